// CCaptionProgressCtrl, CRoundButton and CNotifyIcon on real windows.
#include "CaptionProgressCtrl.h"
#include "NotifyIcon.h"
#include "RoundButton.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace widgets_test;

namespace {

const COLORREF kBar = RGB(121, 188, 226), kBack = RGB(245, 224, 121);

// The progress bar as the screen shows it: one row of pixels through its middle.
std::vector<COLORREF> MiddleRow(HWND w)
{
    ::UpdateWindow(w);
    SIZE s = ClientSize(w);
    HDC dc = ::GetDC(w);
    std::vector<COLORREF> row;
    for (int x = 0; x < s.cx; ++x)
        row.push_back(::GetPixel(dc, x, s.cy / 2));
    ::ReleaseDC(w, dc);
    return row;
}

TEST(CCaptionProgressCtrl, BarAndCaptionChangeColourWhereTheBarEnds)
{
    RunInDialog([](CHost<>& host) {
        CCaptionProgressCtrl progress;
        EXPECT_EQ(progress.SetPos(5), -1);
        ASSERT_TRUE(progress.SubclassDlgItem(1010, &host));
        progress.m_barColor = kBar;
        progress.m_backColor = kBack;
        progress.m_textColor = RGB(0, 0, 160);
        progress.m_textOnBarColor = RGB(255, 255, 255);
        const int width = ClientSize(progress.m_hWnd).cx;

        EXPECT_EQ(progress.SetPos(10), 0);  // the call without a window changed nothing
        std::vector<COLORREF> row = MiddleRow(progress.m_hWnd);
        const int bar = width / 10;
        EXPECT_EQ(progress.m_barWidth, bar) << "client width " << width;
        EXPECT_EQ(row[0], kBar);
        EXPECT_EQ(row[size_t(bar - 1)], kBar);
        EXPECT_EQ(row[size_t(bar)], kBack);
        EXPECT_EQ(row[size_t(width - 1)], kBack);
        // "10%" is drawn in the middle, beside the bar.
        EXPECT_GT(std::count(row.begin() + bar, row.end(), RGB(0, 0, 160)), 0);

        // At 50 the caption straddles the end of the bar, in the bar's text colour left of it.
        progress.SetPos(50);
        row = MiddleRow(progress.m_hWnd);
        const int half = width / 2;
        EXPECT_GT(std::count(row.begin(), row.begin() + half, RGB(255, 255, 255)), 0);
        EXPECT_EQ(std::count(row.begin(), row.begin() + half, RGB(0, 0, 160)), 0);
        EXPECT_GT(std::count(row.begin() + half, row.end(), RGB(0, 0, 160)), 0);

        // Below the minimum: an empty bar.
        progress.SetPos(-20);
        row = MiddleRow(progress.m_hWnd);
        EXPECT_EQ(row[0], kBack);

        // An empty range draws nothing and does not fail.
        progress.m_min = progress.m_max = 100;
        EXPECT_EQ(progress.SetPos(30), -20);
        ::RedrawWindow(progress.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
}

TEST(CCaptionProgressCtrl, TextIsKeptByTheControlAndCopiedWithinTheBuffer)
{
    RunInDialog([](CHost<>& host) {
        CCaptionProgressCtrl progress;
        ASSERT_TRUE(progress.SubclassDlgItem(1010, &host));
        ::SetWindowTextA(progress.m_hWnd, "Copying");
        EXPECT_EQ(progress.m_text, "Copying");
        char buffer[8] = "xxxxxxx";
        EXPECT_EQ(progress.SendMessage(WM_GETTEXT, 4, LPARAM(buffer)), 3);
        EXPECT_STREQ(buffer, "Cop");
        EXPECT_EQ(buffer[4], 'x');
        EXPECT_EQ(progress.SendMessage(WM_GETTEXT, 4, 0), 0);
    });
}

TEST(CRoundButton, FaceAndRimForHoverAndFocus)
{
    RunInDialog([](CHost<>& host) {
        CRoundButton button, other;
        ASSERT_TRUE(button.SubclassDlgItem(205, &host));
        ASSERT_TRUE(other.SubclassDlgItem(201, &host));
        EXPECT_EQ(::GetWindowLongA(button.m_hWnd, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
        const int ex = ::GetSystemMetrics(SM_CXEDGE), ey = ::GetSystemMetrics(SM_CYEDGE);
        ::SetFocus(other.m_hWnd);

        Rendered resting(button.m_hWnd);
        EXPECT_EQ(resting.At(resting.width() / 2, ey), RGB(255, 255, 255));  // top of the gradient
        EXPECT_NE(resting.At(ex + 1, resting.height() / 2), RGB(24, 179, 230));

        ::SetFocus(button.m_hWnd);
        Rendered focused(button.m_hWnd);
        EXPECT_EQ(focused.At(ex + 1, focused.height() / 2), RGB(153, 198, 252));

        button.SendMessage(WM_MOUSEHOVER);
        EXPECT_TRUE(button.m_hover);
        Rendered hover(button.m_hWnd);
        EXPECT_EQ(hover.At(ex + 1, hover.height() / 2), RGB(24, 179, 230));
        // Below the top rim the hover gradient: RGB(230 - i/4, 245 - i/4, ...) for row i of 63 steps.
        const int height = hover.height() - 2 * ey, i = std::min((3 * 63) / height, 63);
        COLORREF top = hover.At(hover.width() / 2, ey + 3);
        EXPECT_EQ(GetRValue(top), 230 - i / 4);
        EXPECT_EQ(GetGValue(top), 245 - i / 4);

        button.SendMessage(WM_MOUSELEAVE);
        EXPECT_FALSE(button.m_hover);
        EXPECT_FALSE(button.m_tracking);
    });
}

TEST(CNotifyIcon, AddsChangesAndRemovesTheIconAndAnswersItsMessages)
{
    RunInDialog([](CHost<>& host) {
        const HICON icon = ::LoadIconA(nullptr, MAKEINTRESOURCEA(32512));
        NOTIFYICONDATAA probe;
        {
            CNotifyIcon tray;
            EXPECT_STREQ(tray.m_data.szTip, "Orvane set-up");
            tray.m_data.hWnd = host.m_hWnd;
            tray.m_data.uCallbackMessage = WM_APP + 7;
            EXPECT_TRUE(tray.SetTrayIcon(nullptr));  // nothing to remove
            ASSERT_TRUE(tray.SetTrayIcon(icon));
            EXPECT_EQ(tray.m_data.uFlags, UINT(NIF_ICON | NIF_TIP | NIF_MESSAGE));
            EXPECT_TRUE(tray.SetTrayIcon(icon));  // a change of the icon that is there
            probe = tray.m_data;

            EXPECT_EQ(tray.HandleTrayMessage(7, WM_RBUTTONUP), 0);
            EXPECT_EQ(tray.HandleTrayMessage(CNotifyIcon::kIconId, WM_LBUTTONUP), 0);
            host.commands.clear();
            EXPECT_EQ(tray.HandleTrayMessage(CNotifyIcon::kIconId, WM_LBUTTONDBLCLK), 1);
            EXPECT_EQ(host.commands, std::vector<WPARAM>{401});
        }
        // The destructor took the icon away: the shell no longer knows it.
        probe.uFlags = NIF_ICON;
        EXPECT_FALSE(::Shell_NotifyIconA(NIM_MODIFY, &probe));
    });
}

}  // namespace
