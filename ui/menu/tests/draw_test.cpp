// Measuring items, and painting both styles into a 32-bit surface.
#include "menu_testing.h"

#include <algorithm>
#include <string>

namespace {

using menutest::Surface;
using menutest::StyleScope;
using menutest::Sys;

const COLORREF kRed = RGB(255, 0, 0);
const int kRow = 22;  // item height used for painting
const int kWidth = 200;

RECT Row(int i)
{
    return {0, i * kRow, kWidth, (i + 1) * kRow};
}

LONG MenuTextWidth(const std::wstring& text)
{
    HDC dc = ::GetDC(nullptr);
    HFONT font = CreateMenuFont();
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, dc);
    return extent.cx;
}

TEST(OwnerMenuMeasure, WidthsAndHeightsInBothStyles)
{
    StyleScope scope;
    COwnerMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItem(L"&Open\tCtrl+O", 0, 501);
    menu.AppendItem(L"", 0, 0);
    const LONG text = MenuTextWidth(L"&Open\tCtrl+O");
    const UINT cy = ::GetSystemMetrics(SM_CYMENU);

    const struct {
        int style;
        BOOL raised;
        int version;
        UINT width, height, separatorHeight;
    } cases[] = {
        {DRAW_STYLE_BEVEL, TRUE, 1, UINT(text + 33), std::max(cy, 19u), std::max(cy / 2, 9u)},
        {DRAW_STYLE_XP, TRUE, 1, UINT(text + 16 + 7 + 8), std::max(cy, 22u), std::max(cy / 2, 11u)},
        {DRAW_STYLE_XP, FALSE, 1, UINT(text + 16 + 4 + 8), std::max(cy, 19u), std::max(cy / 2, 9u)},
        {DRAW_STYLE_BEVEL, TRUE, 0, 33u, std::max(cy, 19u), std::max(cy / 2, 9u)},  // no text measured
    };
    for (const auto& c : cases) {
        COwnerMenu::ClassicDrawStyle = c.style;
        COwnerMenu::XpRaisedImages = c.raised;
        COwnerMenu::WindowsVersion = c.version;
        MEASUREITEMSTRUCT m = {ODT_MENU, 0, 501, 0, 0, reinterpret_cast<ULONG_PTR>(menu.Items[0])};
        menu.MeasureItem(&m);
        EXPECT_EQ(m.itemWidth, c.width) << c.style << c.raised << c.version;
        EXPECT_EQ(m.itemHeight, c.height);
        MEASUREITEMSTRUCT s = {ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(menu.Items[1])};
        menu.MeasureItem(&s);
        EXPECT_EQ(s.itemWidth, 0u);
        EXPECT_EQ(s.itemHeight, c.separatorHeight);
    }
}

// Items 0 to 6: plain, image, checked, radio, greyed with image, separator, text with a shortcut.
// Commands from base up, so that each test caches images of its own.
void Fill(COwnerMenu& menu, UINT base)
{
    menu.CreatePopupMenu();
    menu.AppendItem(L"&Plain", 0, base);
    menu.AppendItem(L"&Image", 0, base + 1, 400);  // not on the toolbar: image 0, the red square
    menu.AppendItem(L"&Checked", 0, base + 2);
    menu.AppendItem(L"&Radio", 0, base + 3);
    menu.AppendItem(L"&Greyed", 0, base + 4, 400);
    menu.AppendItem(L"", 0, 0);
    menu.AppendItem(L"&Open\tCtrl+O", 0, base + 6);
    static HBITMAP dot = ::CreateBitmap(8, 8, 1, 1, nullptr);
    ::SetMenuItemBitmaps(menu.m_hMenu, base + 3, MF_BYCOMMAND, nullptr, dot);
}

// Text pixels of the row in columns [from, to).
int Ink(const Surface& s, int row, int from, int to, COLORREF ink)
{
    return s.Count({from, row * kRow, to, (row + 1) * kRow}, ink);
}

TEST(OwnerMenuBevel, SelectionChecksGreyedItemsImagesAndShortcuts)
{
    StyleScope scope;
    COwnerMenu::ClassicDrawStyle = DRAW_STYLE_BEVEL;
    COwnerMenu menu;
    Fill(menu, 510);
    Surface s(kWidth, kRow * 14);
    const COLORREF menuColour = Sys(COLOR_MENU), highlight = Sys(COLOR_HIGHLIGHT);

    s.Draw(menu, 0, 0, Row(0));
    s.Draw(menu, 0, ODS_SELECTED, Row(1));
    EXPECT_EQ(s.Pixel(190, 2), menuColour);
    EXPECT_EQ(s.Pixel(190, kRow + 2), highlight);
    EXPECT_EQ(s.Pixel(2, kRow + 2), highlight) << "without an image the whole row is highlighted";
    EXPECT_GT(Ink(s, 0, 25, 100, Sys(COLOR_MENUTEXT)), 0);
    EXPECT_GT(Ink(s, 1, 25, 100, Sys(COLOR_HIGHLIGHTTEXT)), 0);

    // The image at (2, dy + 2), dy = (22 - 15 - 4) / 2; its square starts 3 pixels in.
    s.Draw(menu, 1, 0, Row(2));
    s.Draw(menu, 1, ODS_SELECTED, Row(3));
    EXPECT_EQ(s.Pixel(8, 2 * kRow + 9), kRed);
    EXPECT_EQ(s.Pixel(8, 3 * kRow + 9), kRed);
    EXPECT_EQ(s.Pixel(3, 3 * kRow + 3), menuColour) << "the image box stays in the menu colour";
    EXPECT_EQ(s.Pixel(21, 3 * kRow + 2), highlight) << "the highlight starts beside the image";
    EXPECT_NE(s.Pixel(20, 3 * kRow + 2), highlight);

    // A check mark on a lightened box; a radio dot for an item with a checked-state bitmap.
    s.Draw(menu, 2, ODS_CHECKED, Row(4));
    s.Draw(menu, 2, ODS_CHECKED | ODS_SELECTED, Row(5));
    s.Draw(menu, 3, ODS_CHECKED, Row(6));
    const int boxTop = 1 + 2;
    EXPECT_EQ(s.Pixel(2, 4 * kRow + boxTop + 1), COwnerMenu::BlendTowardWhite(menuColour, 0.6));
    EXPECT_EQ(s.Pixel(5, 4 * kRow + boxTop + 4 + 3), Sys(COLOR_MENUTEXT)) << "first stroke of the mark";
    EXPECT_EQ(s.Pixel(2, 5 * kRow + boxTop + 1), menuColour) << "selected: the box is not lightened";
    EXPECT_EQ(s.Pixel(9, 6 * kRow + boxTop + 4 + 3), Sys(COLOR_MENUTEXT)) << "the dot's middle";
    EXPECT_NE(s.Pixel(5, 6 * kRow + boxTop + 4 + 3), Sys(COLOR_MENUTEXT)) << "no check mark";

    // Greyed: an embossed image, no red; text in grey over a highlight copy. Selected, it is still
    // highlighted unless that is switched off.
    s.Draw(menu, 4, ODS_GRAYED, Row(7));
    EXPECT_EQ(Ink(s, 7, 0, 20, kRed), 0);
    EXPECT_GT(Ink(s, 7, 0, 20, Sys(COLOR_BTNSHADOW)), 20);
    EXPECT_GT(Ink(s, 7, 25, 100, Sys(COLOR_GRAYTEXT)), 0);
    EXPECT_GT(Ink(s, 7, 25, 100, Sys(COLOR_BTNHIGHLIGHT)), 0);
    s.Draw(menu, 4, ODS_GRAYED | ODS_SELECTED, Row(8));
    EXPECT_EQ(s.Pixel(190, 8 * kRow + 2), highlight);
    COwnerMenu::BevelSelectDisabled = FALSE;
    s.Draw(menu, 4, ODS_GRAYED | ODS_SELECTED, Row(9));
    EXPECT_EQ(s.Pixel(190, 9 * kRow + 2), menuColour);

    // Separator: an etched line across the middle.
    s.Draw(menu, 5, 0, Row(10));
    EXPECT_EQ(s.Pixel(100, 10 * kRow + 11), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(s.Pixel(100, 10 * kRow + 12), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(s.Pixel(100, 10 * kRow + 5), menuColour);

    // The shortcut is right-aligned in a rectangle shortened by the image width; with two TABs the middle
    // part is not shown.
    s.Draw(menu, 6, 0, Row(11));
    EXPECT_GT(Ink(s, 11, kWidth - 16 - 8, kWidth - 16, Sys(COLOR_MENUTEXT)), 0);
    EXPECT_EQ(Ink(s, 11, kWidth - 16, kWidth, Sys(COLOR_MENUTEXT)), 0);
    menu.Items[6]->SetText(L"&Open\tmiddle\tCtrl+O");
    s.Draw(menu, 6, 0, Row(12));
    for (int x = 0; x < kWidth; ++x)
        for (int y = 0; y < kRow; ++y)
            ASSERT_EQ(s.Pixel(x, 11 * kRow + y), s.Pixel(x, 12 * kRow + y)) << x << "," << y;
}

// The image box is framed raised when selected and sunken when checked, and the check box has a sunken edge,
// from Windows 95 and NT 4 on; Windows 3.x and NT 3.x (and Wine's Windows 7, version code 1) draw no frames.
TEST(OwnerMenuBevel, ImageAndCheckBoxFramesOnTheWindowsVersionsThatDrawThem)
{
    StyleScope scope;
    COwnerMenu::ClassicDrawStyle = DRAW_STYLE_BEVEL;
    COwnerMenu::ClassicThemeChecked = TRUE;
    COwnerMenu::ClassicTheme = TRUE;
    COwnerMenu menu;
    Fill(menu, 530);
    const COLORREF menuColour = Sys(COLOR_MENU), shadow = Sys(COLOR_BTNSHADOW), light = Sys(COLOR_BTNHIGHLIGHT);
    const COLORREF untouched = RGB(1, 2, 3), lightened = COwnerMenu::BlendTowardWhite(menuColour, 0.6);
    // The image box of row 0 is (0, 1) to (20, 20), the check box of row 0 (1, 3) to (17, 18).
    struct Edge {
        const char* name;
        int x, y;
    } const box[] = {{"box top", 10, 1}, {"box left", 0, 10}, {"box right", 19, 10}, {"box bottom", 10, 19}},
            check[] = {{"check top", 8, 3}, {"check left", 1, 10}, {"check right", 16, 10}, {"check bottom", 8, 17}};
    for (int version : {0, 1, 2, 5, 7}) {
        COwnerMenu::WindowsVersion = version;
        const bool bevel = version > 1;
        Surface s(kWidth, kRow * 3);
        s.Draw(menu, 1, ODS_SELECTED, Row(0));  // image, selected: raised
        s.Draw(menu, 1, ODS_CHECKED, Row(1));   // image, checked: sunken
        s.Draw(menu, 2, ODS_CHECKED, Row(2));   // no image, checked: a check box
        for (int i = 0; i < 4; ++i) {
            const bool topLeft = i < 2;
            EXPECT_EQ(s.Pixel(box[i].x, box[i].y), bevel ? (topLeft ? light : shadow) : untouched)
                << "raised " << box[i].name << ", version " << version;
            EXPECT_EQ(s.Pixel(box[i].x, kRow + box[i].y), bevel ? (topLeft ? shadow : light) : menuColour)
                << "sunken " << box[i].name << ", version " << version;
            EXPECT_EQ(s.Pixel(check[i].x, 2 * kRow + check[i].y), bevel ? (topLeft ? shadow : light) : lightened)
                << check[i].name << ", version " << version;
        }
    }
}

TEST(OwnerMenuXp, ColumnSelectionRaisedImagesChecksAndGreyedItems)
{
    StyleScope scope;
    StyleScope::UseXp();
    COwnerMenu menu;
    Fill(menu, 520);
    Surface s(kWidth, kRow * 10);
    const COLORREF highlight = Sys(COLOR_HIGHLIGHT), window = Sys(COLOR_WINDOW);
    const COLORREF column = COwnerMenu::BlendTowardWhite(Sys(COLOR_BTNFACE), 0.25);
    const COLORREF select = COwnerMenu::BlendTowardWhite(highlight, 0.85);

    s.Draw(menu, 0, 0, Row(0));
    s.Draw(menu, 0, ODS_SELECTED, Row(1));
    EXPECT_EQ(s.Pixel(2, 11), column);
    EXPECT_EQ(s.Pixel(190, 11), window);
    EXPECT_EQ(s.Pixel(190, kRow + 11), select);
    EXPECT_EQ(s.Pixel(0, kRow + 11), highlight);
    EXPECT_EQ(s.Pixel(kWidth - 1, kRow + 11), highlight);

    // Image column 16 + 7 wide; the image at (4, 4). Unhovered: the washed-out copy; hovered: raised one pixel
    // up and left over its shadow one pixel down and right.
    s.Draw(menu, 1, 0, Row(2));
    s.Draw(menu, 1, ODS_SELECTED, Row(3));
    EXPECT_EQ(s.Pixel(4 + 5, 2 * kRow + 4 + 5), COwnerMenu::BlendTowardWhite(kRed, 0.3));
    EXPECT_EQ(s.Pixel(3 + 3, 3 * kRow + 3 + 3), kRed);
    EXPECT_EQ(s.Pixel(5 + 12, 3 * kRow + 5 + 11), COwnerMenu::BlendTowardWhite(Sys(COLOR_BTNSHADOW), 0.49));

    // Checked without an image: a 16 by 16 box at (4, 3), tinted, framed, with the mark at (+5, +4).
    s.Draw(menu, 2, ODS_CHECKED, Row(4));
    EXPECT_EQ(s.Pixel(4, 4 * kRow + 10), highlight);
    EXPECT_EQ(s.Pixel(6, 4 * kRow + 5), select);
    EXPECT_EQ(s.Pixel(9, 4 * kRow + 3 + 4 + 3), Sys(COLOR_MENUTEXT));

    // Greyed, even selected: not highlighted, painted off-screen and copied; lighter grey text.
    s.Draw(menu, 4, ODS_GRAYED | ODS_SELECTED, Row(5));
    EXPECT_EQ(s.Pixel(190, 5 * kRow + 11), window);
    EXPECT_EQ(s.Pixel(2, 5 * kRow + 11), column);
    EXPECT_EQ(Ink(s, 5, 0, 23, kRed), 0);
    EXPECT_GT(Ink(s, 5, 30, 100, COwnerMenu::BlendTowardWhite(Sys(COLOR_GRAYTEXT), 0.4)), 0);

    // Separator: the column continues, the line starts after it.
    s.Draw(menu, 5, 0, Row(6));
    EXPECT_EQ(s.Pixel(2, 6 * kRow + 11), column);
    EXPECT_EQ(s.Pixel(100, 6 * kRow + 11), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(s.Pixel(25, 6 * kRow + 11), window);
}

TEST(OwnerMenuXp, ACachedImageWithoutCopiesIsPaintedAsItIs)
{
    StyleScope scope;
    if (!COwnerMenu::SharedImageIds.empty())
        GTEST_SKIP() << "needs the cache of a fresh process";
    // Cached in the bevel style: slots 0, 1, 2 hold single images (red, blue, green), no copies.
    COwnerMenu menu;
    menu.CreatePopupMenu();
    for (UINT id : {101u, 102u, 103u})
        menu.AppendItem(L"&Item", 0, id, 400);
    ASSERT_EQ(menu.Items[0]->SharedImageIndex, 0);
    StyleScope::UseXp();
    Surface s(kWidth, kRow);
    s.Draw(menu, 0, 0, Row(0));
    EXPECT_EQ(s.Pixel(4 + 5, 4 + 5), kRed) << "not another command's image as its washed-out copy";
}

}  // namespace
