// CTintStatic, CTintEdit, CHoverEdit and CTextLabel inside a dialog: the colours their parent's colour
// messages get, hover through the pointer and the 10 ms timer, frames, flashing and the font face.
#include "TextControls.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace widgets_test;

namespace {

struct Colours {
    HBRUSH brush;
    COLORREF text, back;
    int mode;      // background mode
    HGDIOBJ font;  // selected into the DC
};

// What the dialog answers for a control's colour message, and what the control did to the DC it is to paint
// with (a fresh one, in its defaults: opaque, the system font).
Colours Ask(CHost<>& host, UINT message, HWND control)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    Colours c;
    c.brush = HBRUSH(host.SendMessage(message, WPARAM(dc), LPARAM(control)));
    c.text = ::GetTextColor(dc);
    c.back = ::GetBkColor(dc);
    c.mode = ::GetBkMode(dc);
    c.font = ::GetCurrentObject(dc, OBJ_FONT);
    ::DeleteDC(dc);
    return c;
}

TEST(CTintEdit, ColoursForNormalHoverAndDisabledStates)
{
    RunInDialog([](CHost<>& host) {
        CTintEdit edit;
        ASSERT_TRUE(edit.SubclassDlgItem(1003, &host));
        edit.SetColors(RGB(1, 2, 3), RGB(10, 20, 30), RGB(4, 5, 6), RGB(40, 50, 60));
        edit.m_hoverEnabled = 1;
        PointAt(nullptr);

        Colours normal = Ask(host, WM_CTLCOLOREDIT, edit.m_hWnd);
        EXPECT_EQ(normal.brush, edit.m_backBrush->m_hObject);
        EXPECT_EQ(normal.text, RGB(1, 2, 3));
        EXPECT_EQ(normal.back, RGB(10, 20, 30));

        PointAt(edit.m_hWnd);
        ASSERT_TRUE(WaitFor([&] { return edit.m_hovering == TRUE; }));
        Colours hover = Ask(host, WM_CTLCOLOREDIT, edit.m_hWnd);
        EXPECT_EQ(hover.brush, edit.m_hoverBrush->m_hObject);
        EXPECT_EQ(hover.text, RGB(4, 5, 6));

        // Disabled wins over hovering; a read-only or disabled edit asks with WM_CTLCOLORSTATIC.
        ::EnableWindow(edit.m_hWnd, FALSE);
        Colours disabled = Ask(host, WM_CTLCOLORSTATIC, edit.m_hWnd);
        EXPECT_EQ(disabled.brush, edit.m_disabledBrush->m_hObject);
        EXPECT_EQ(disabled.text, ::GetSysColor(COLOR_GRAYTEXT));
        ::EnableWindow(edit.m_hWnd, TRUE);

        // The timer sees the pointer gone and ends the hover.
        PointAt(nullptr);
        EXPECT_TRUE(WaitFor([&] { return edit.m_hovering == FALSE; }, 1000));
        EXPECT_EQ(Ask(host, WM_CTLCOLOREDIT, edit.m_hWnd).brush, edit.m_backBrush->m_hObject);
    });
}

TEST(CTintStatic, NewColoursShowAtTheNextRepaintOnly)
{
    RunInDialog([](CHost<>& host) {
        CTintStatic label;
        ASSERT_TRUE(label.SubclassDlgItem(1024, &host));
        ::UpdateWindow(host.m_hWnd);
        label.SetColors(RGB(0, 0, 0), RGB(244, 244, 244), RGB(192, 128, 128), RGB(255, 255, 255));
        EXPECT_FALSE(::GetUpdateRect(label.m_hWnd, nullptr, FALSE));
        Colours c = Ask(host, WM_CTLCOLORSTATIC, label.m_hWnd);
        EXPECT_EQ(c.brush, label.m_backBrush->m_hObject);
        EXPECT_EQ(c.back, RGB(244, 244, 244));
        ::RedrawWindow(label.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(Shown(label.m_hWnd, ClientSize(label.m_hWnd).cx - 1, 0), RGB(244, 244, 244));
    });
}

TEST(CHoverEdit, FrameWhileThePointerIsOverOrWhileFocused)
{
    RunInDialog([](CHost<>& host) {
        CHoverEdit edit;
        CHoverEdit other;
        ASSERT_TRUE(edit.SubclassDlgItem(1000, &host));
        ASSERT_TRUE(other.SubclassDlgItem(1003, &host));
        edit.m_hotFrameColor = RGB(255, 0, 255);
        edit.m_frameColor = RGB(0, 128, 128);
        ::SetFocus(other.m_hWnd);
        PointAt(nullptr);
        ::RedrawWindow(edit.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        auto frame = [&] { return Shown(edit.m_hWnd, 0, 5, true); };
        EXPECT_EQ(frame(), RGB(0, 128, 128));

        PointAt(edit.m_hWnd);
        ASSERT_TRUE(WaitFor([&] { return edit.m_hot == 1; }));
        EXPECT_EQ(frame(), RGB(255, 0, 255));
        PointAt(nullptr);
        ASSERT_TRUE(WaitFor([&] { return edit.m_hot == 0; }, 1000));
        EXPECT_EQ(frame(), RGB(0, 128, 128));

        // Focused: mouse moves are ignored, a non-client move still starts the timer, and the tick that finds
        // the pointer outside stops it without taking the frame away.
        ::SetFocus(edit.m_hWnd);
        EXPECT_EQ(frame(), RGB(255, 0, 255));
        edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        EXPECT_EQ(edit.m_hot, 0);
        edit.SendMessage(WM_NCMOUSEMOVE, HTBORDER, 0);
        EXPECT_EQ(edit.m_hot, 1);
        ASSERT_TRUE(WaitFor([&] { return edit.m_hot == 0; }, 1000));
        EXPECT_EQ(frame(), RGB(255, 0, 255));

        // Text in red on the edit's own background.
        Colours c = Ask(host, WM_CTLCOLOREDIT, edit.m_hWnd);
        EXPECT_EQ(c.text, RGB(255, 0, 0));
        EXPECT_EQ(c.brush, edit.m_backBrush.m_hObject);
    });
}

TEST(CTextLabel, FlashesTextOrBackgroundOnItsTimer)
{
    RunInDialog([](CHost<>& host) {
        CTextLabel label;
        ASSERT_TRUE(label.SubclassDlgItem(1013, &host));
        label.m_savedText = "Device:";
        label.m_flashKind = CTextLabel::FLASH_TEXT;
        CString text;
        label.SendMessage(WM_TIMER, 1);
        label.GetWindowText(text);
        EXPECT_EQ(text, "");
        label.SendMessage(WM_TIMER, 1);
        label.GetWindowText(text);
        EXPECT_EQ(text, "Device:");

        label.m_flashKind = CTextLabel::FLASH_BACKGROUND;
        EXPECT_EQ(Ask(host, WM_CTLCOLORSTATIC, label.m_hWnd).brush, label.m_flashBrush);
        label.SendMessage(WM_TIMER, 1);
        // Either phase, the label's text is drawn transparently in its own font and colour over the brush.
        Colours c = Ask(host, WM_CTLCOLORSTATIC, label.m_hWnd);
        EXPECT_EQ(c.brush, label.m_backBrush);
        EXPECT_EQ(c.mode, TRANSPARENT);
        EXPECT_EQ(c.font, label.m_font.m_hObject);
        EXPECT_EQ(c.text, label.m_textColor);
    });
}

TEST(CTextLabel, FontFaceIsCutToWhatAFaceNameHolds)
{
    RunInDialog([](CHost<>& host) {
        CTextLabel label;
        ASSERT_TRUE(label.SubclassDlgItem(1013, &host));
        label.SetFontName("Arial");
        EXPECT_STREQ(label.m_logFont.lfFaceName, "Arial");
        EXPECT_EQ(HFONT(label.SendMessage(WM_GETFONT)), label.m_font.m_hObject);

        const char* longName = "An extraordinarily long typeface name of 48 chars";
        label.SetFontName(longName);
        EXPECT_EQ(std::strlen(label.m_logFont.lfFaceName), size_t(LF_FACESIZE - 1));
        EXPECT_EQ(std::strncmp(label.m_logFont.lfFaceName, longName, LF_FACESIZE - 1), 0);
        EXPECT_NE(label.m_font.m_hObject, nullptr);
    });
}

}  // namespace
