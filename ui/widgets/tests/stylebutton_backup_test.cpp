// CStyleButton as the backup program builds it: icon operations and the classic three-dimensional border.
#include "StyleButton.h"
#include "WinApp.h"
#include "harness.h"

#include <gtest/gtest.h>

using namespace widgets_test;

namespace {

// The colour that icon resource 138 is expected to be filled with, as the checks on m_icons[0]
// show.
const COLORREF kGreen = RGB(0, 200, 0);

// Reads one pixel of an icon's colour bitmap, or gives CLR_INVALID if GetIconInfo fails.
// GetIconInfo hands back new colour and mask bitmaps that the caller owns, hence the two
// DeleteObject calls.
COLORREF IconPixel(HICON icon, int x, int y)
{
    ICONINFO info;
    if (!::GetIconInfo(icon, &info))
        return CLR_INVALID;
    HDC dc = ::CreateCompatibleDC(nullptr);
    // GetPixel reads from a DC, so the colour bitmap is selected into a memory DC, and the old
    // object is put back before the DC is deleted.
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

        // With 0 as second argument only slot 0 is filled, 16 by 16, and the call returns 0 for
        // success.
        EXPECT_EQ(button.SetIconResources(138, 0), 0);
        ASSERT_NE(button.m_icons[0].icon, nullptr);
        EXPECT_EQ(button.m_icons[0].width, 16);
        EXPECT_EQ(button.m_icons[0].height, 16);
        EXPECT_EQ(button.m_icons[1].icon, nullptr);
        // The icon is drawn left of the caption, centred vertically.
        Rendered shown(button.m_hWnd);
        // x is 3 pixels in from the left edge plus half the 16-pixel icon width, which lands on
        // the icon's middle column.
        EXPECT_EQ(shown.At(3 + 8, shown.height() / 2), kGreen);

        // With UINT(-2) slot 1 is expected to be filled with a grey copy of the coloured icon.
        EXPECT_EQ(button.SetIconResources(138, UINT(-2)), 0);
        ASSERT_NE(button.m_icons[1].icon, nullptr);
        // Worked: green channel 200 × 0.587 = 117.4, truncated to 117; the mask keeps it within a
        // byte, so all three channels of the grey pixel should be 117.
        const int grey = int(0.587 * 200) & 0xFF;
        EXPECT_EQ(IconPixel(button.m_icons[1].icon, 5, 5), RGB(grey, grey, grey));
        // Building the grey copy must leave the pixels of slot 0 green.
        EXPECT_EQ(IconPixel(button.m_icons[0].icon, 5, 5), kGreen);
        // At rest the grey image shows; under the pointer the coloured one.
        EXPECT_EQ(Rendered(button.m_hWnd).At(3 + 8, shown.height() / 2), RGB(grey, grey, grey));

        // A handle that was never created as an icon: SetIcons is expected to fail with 1 and
        // leave slot 0 empty rather than keep the previous icon.
        EXPECT_EQ(button.SetIcons(reinterpret_cast<HICON>(0x1234), nullptr), 1);
        EXPECT_EQ(button.m_icons[0].icon, nullptr);
        // Two null icons are accepted and return 0.
        EXPECT_EQ(button.SetIcons(nullptr, nullptr), 0);
    });
}

TEST(CStyleButtonBackup, RaisedButtonsHaveAClassicBorderFlatOnesOnlyUnderThePointer)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton flat, raised;
        ASSERT_TRUE(flat.SubclassDlgItem(201, &host));
        ASSERT_TRUE(raised.SubclassDlgItem(204, &host));
        // m_flat is read at paint time, so clearing it after subclassing is enough for the render
        // below.
        raised.m_flat = FALSE;
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), dark = ::GetSysColor(COLOR_3DDKSHADOW);

        Rendered r(raised.m_hWnd);
        // A raised button has the highlight on its left edge and the darkest shadow on its bottom
        // edge, without the pointer over it.
        EXPECT_EQ(r.At(0, r.height() / 2), light);
        EXPECT_EQ(r.At(r.width() / 2, r.height() - 1), dark);

        Rendered f(flat.m_hWnd);
        // A flat button at rest shows only face colour at its edge; setting m_mouseOver by hand
        // gives it a highlight and shadow border without moving the pointer.
        EXPECT_EQ(f.At(0, f.height() / 2), face);
        flat.m_mouseOver = TRUE;
        Rendered hot(flat.m_hWnd);
        EXPECT_EQ(hot.At(0, hot.height() / 2), light);
        // The hover border's right edge uses COLOR_BTNSHADOW, not the COLOR_3DDKSHADOW of the
        // raised border.
        EXPECT_EQ(hot.At(hot.width() - 1, hot.height() / 2), ::GetSysColor(COLOR_BTNSHADOW));
    });
}

// The raised border's four lines, inside the black frame of a default button, and the shadow frame that takes
// their place while the button is pressed.
TEST(CStyleButtonBackup, RaisedBorderLinesAndThePressedFrame)
{
    RunInDialog([](CHost<>& host) {
        CStyleButton plain, def;
        ASSERT_TRUE(plain.SubclassDlgItem(204, &host));
        ASSERT_TRUE(def.SubclassDlgItem(203, &host));
        plain.m_flat = def.m_flat = FALSE;
        const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), light3d = ::GetSysColor(COLOR_3DLIGHT);
        const COLORREF dark = ::GetSysColor(COLOR_3DDKSHADOW), shadow = ::GetSysColor(COLOR_BTNSHADOW);
        for (CStyleButton* b : {&plain, &def}) {
            // Every coordinate below shifts inward by this inset. Worked: for the default button
            // the highlight is at x=1 and the 3D light at x=2; for the plain one they are at x=0
            // and x=1.
            const int in = b == &def ? 1 : 0;  // the default button's black frame comes first
            SCOPED_TRACE(b == &def ? "default" : "plain");
            Rendered r(b->m_hWnd);
            const int w = r.width(), h = r.height();
            if (in) {
                EXPECT_EQ(r.At(0, h / 2), RGB(0, 0, 0));
            }
            // Left and top edges take highlight then 3D light; right and bottom edges take dark
            // shadow on the outside and shadow inside it.
            EXPECT_EQ(r.At(in, h / 2), light);
            EXPECT_EQ(r.At(w / 2, in), light);
            EXPECT_EQ(r.At(in + 1, h / 2), light3d);
            EXPECT_EQ(r.At(w / 2, in + 1), light3d);
            EXPECT_EQ(r.At(w - 1 - in, h / 2), dark);
            EXPECT_EQ(r.At(w / 2, h - 1 - in), dark);
            EXPECT_EQ(r.At(w - 2 - in, h / 2), shadow);
            EXPECT_EQ(r.At(w / 2, h - 2 - in), shadow);

            // In the pressed state a single shadow-coloured frame replaces the four lines, so
            // neither the inner light line nor the outer dark line remains.
            b->SendMessage(BM_SETSTATE, TRUE);
            Rendered pressed(b->m_hWnd);
            EXPECT_EQ(pressed.At(in, h / 2), shadow);
            EXPECT_EQ(pressed.At(w / 2, h - 1 - in), shadow);
            EXPECT_NE(pressed.At(in + 1, h / 2), light3d);
            EXPECT_NE(pressed.At(w - 1 - in, h / 2), dark);
            // The pressed state is cleared so it cannot carry over into the next button's checks.
            b->SendMessage(BM_SETSTATE, FALSE);
        }
    });
}

}  // namespace
