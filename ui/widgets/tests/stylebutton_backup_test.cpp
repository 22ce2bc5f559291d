// CStyleButton as the backup program builds it: icon operations and the classic three-dimensional border.
#include "StyleButton.h"
#include "WinApp.h"
#include "harness.h"

#include <gtest/gtest.h>

using namespace widgets_test;

namespace {

const COLORREF kGreen = RGB(0, 200, 0);

COLORREF IconPixel(HICON icon, int x, int y)
{
    ICONINFO info;
    if (!::GetIconInfo(icon, &info))
        return CLR_INVALID;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, info.hbmColor);
    COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return c;
}

TEST(CStyleButtonBackup, IconResourcesWithAndWithoutAGreyCopy)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton button;
        ASSERT_TRUE(button.SubclassDlgItem(207, &host));

        EXPECT_EQ(button.SetIconResources(138, 0), 0);
        ASSERT_NE(button.m_icons[0].icon, nullptr);
        EXPECT_EQ(button.m_icons[0].width, 16);
        EXPECT_EQ(button.m_icons[0].height, 16);
        EXPECT_EQ(button.m_icons[1].icon, nullptr);
        // The icon is drawn left of the caption, centred vertically.
        Rendered shown(button.m_hWnd);
        EXPECT_EQ(shown.At(3 + 8, shown.height() / 2), kGreen);

        EXPECT_EQ(button.SetIconResources(138, UINT(-2)), 0);
        ASSERT_NE(button.m_icons[1].icon, nullptr);
        const int grey = int(0.587 * 200) & 0xFF;
        EXPECT_EQ(IconPixel(button.m_icons[1].icon, 5, 5), RGB(grey, grey, grey));
        EXPECT_EQ(IconPixel(button.m_icons[0].icon, 5, 5), kGreen);
        // At rest the grey image shows; under the pointer the coloured one.
        EXPECT_EQ(Rendered(button.m_hWnd).At(3 + 8, shown.height() / 2), RGB(grey, grey, grey));

        EXPECT_EQ(button.SetIcons(reinterpret_cast<HICON>(0x1234), nullptr), 1);
        EXPECT_EQ(button.m_icons[0].icon, nullptr);
        EXPECT_EQ(button.SetIcons(nullptr, nullptr), 0);
    });
}

TEST(CStyleButtonBackup, RaisedButtonsHaveAClassicBorderFlatOnesOnlyUnderThePointer)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton flat, raised;
        ASSERT_TRUE(flat.SubclassDlgItem(201, &host));
        ASSERT_TRUE(raised.SubclassDlgItem(204, &host));
        raised.m_flat = FALSE;
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_3DDKSHADOW);

        Rendered r(raised.m_hWnd);
        EXPECT_EQ(r.At(0, r.height() / 2), light);
        EXPECT_EQ(r.At(r.width() / 2, r.height() - 1), dark);

        Rendered f(flat.m_hWnd);
        EXPECT_EQ(f.At(0, f.height() / 2), face);
        flat.m_mouseOver = TRUE;
        Rendered hot(flat.m_hWnd);
        EXPECT_EQ(hot.At(0, hot.height() / 2), light);
        EXPECT_EQ(hot.At(hot.width() - 1, hot.height() / 2), ::GetSysColor(COLOR_BTNSHADOW));
    });
}

}  // namespace
