// Item images: toolbar image numbers, system colours, the shared cache and the raised-image copies.
#include "menu_testing.h"

namespace {

using menutest::Surface;
using menutest::StyleScope;
using menutest::Sys;

// The pixel at (x, y) of image index of list, drawn transparently over a known colour.
COLORREF ImagePixel(HIMAGELIST list, int index, int x, int y)
{
    // Transparent parts show the surface's own background, which the tests below read as RGB(1, 2,
    // 3).
    Surface s(16, 16);
    ImageList_Draw(list, index, s.dc(), 0, 0, ILD_TRANSPARENT);
    return s.Pixel(x, y);
}

TEST(OwnerMenuImages, ToolbarNumbersColourCountsAndSystemColours)
{
    COwnerMenu menu;
    const struct {
        UINT id, toolbar;
        BOOL found;
        int number;
    } cases[] = {
        {101, 400, TRUE, -1},  // image 0 is not stored
        {102, 400, TRUE, 1},   // the separator takes no image
        {103, 400, TRUE, 2},
        {104, 400, FALSE, -1},
        {0, 400, FALSE, -1},
        {101, 999, FALSE, -1},
    };
    for (const auto& c : cases) {
        int number = -1;
        EXPECT_EQ(menu.FindToolbarImage(c.id, c.toolbar, number), c.found) << c.id;
        EXPECT_EQ(number, c.number) << c.id;
    }

    BITMAPINFOHEADER h = {};
    const struct {
        WORD bits;
        DWORD used;
        int count;
    } counts[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {8, 20, 20}};
    for (const auto& c : counts) {
        h.biBitCount = c.bits;
        h.biClrUsed = c.used;
        EXPECT_EQ(COwnerMenu::DibColorCount(h), c.count) << c.bits;
    }

    // 16 colours take the button colours (dark grey frame of image 1 becomes the shadow colour); 256 keep theirs.
    EXPECT_EQ(COwnerMenu::LoadSysColorBitmap16(401), nullptr);
    // A missing resource also yields nullptr rather than a bitmap.
    EXPECT_EQ(COwnerMenu::LoadSysColorBitmap16(999), nullptr);
    HIMAGELIST list = ImageList_Create(16, 15, 0xFF, 1, 1);
    ASSERT_TRUE(menu.AddBitmapToList(list, 400));
    ASSERT_TRUE(menu.AddBitmapToList(list, 401));
    EXPECT_FALSE(menu.AddBitmapToList(list, 999));
    // Each of bitmaps 400 and 401 adds two images, and 999 adds none.
    ASSERT_EQ(ImageList_GetImageCount(list), 4);
    EXPECT_EQ(ImagePixel(list, 1, 3, 3), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(ImagePixel(list, 1, 5, 5), RGB(0, 0, 255));
    // Image 3 is the second image of 401, which has 256 colours and keeps its grey.
    EXPECT_EQ(ImagePixel(list, 3, 3, 3), RGB(128, 128, 128));
    EXPECT_EQ(ImagePixel(list, 0, 1, 1), RGB(1, 2, 3)) << "light grey is transparent";
    ImageList_Destroy(list);

    // Icon handles are added as they are.
    menu.IconHandles = TRUE;
    // Icon 402 is loaded at the list's 16 by 16 size, so it goes in whole.
    HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(402), IMAGE_ICON, 16,
                                                 16, 0));
    ASSERT_NE(icon, nullptr);
    list = ImageList_Create(16, 16, 0xFF, 1, 1);
    EXPECT_TRUE(menu.AddBitmapToList(list, reinterpret_cast<UINT_PTR>(icon)));
    EXPECT_EQ(ImagePixel(list, 0, 8, 8), RGB(255, 0, 255));
    EXPECT_EQ(ImagePixel(list, 0, 1, 1), RGB(1, 2, 3));
    ImageList_Destroy(list);
    ::DestroyIcon(icon);
}

TEST(OwnerMenuImages, CacheHoldsOneImagePerCommandAndReplacesItInPlace)
{
    StyleScope scope;
    COwnerMenu::ClassicDrawStyle = DRAW_STYLE_BEVEL;
    // The cache is static and outlives each test, so a command cached earlier in the process would
    // change the expected indices.
    if (COwnerMenu::FindSharedImage(101) >= 0)
        GTEST_SKIP() << "the cache lives as long as the process; this test needs one of its own";
    COwnerMenu first, second;
    first.CreatePopupMenu();
    second.CreatePopupMenu();
    // Other tests may already have filled the cache, so indices are measured from its size at this
    // point.
    const size_t before = COwnerMenu::SharedImageIds.size();

    // Toolbar 400 puts command 101 at image 0 (red) and command 103 at image 2 (green).
    ASSERT_TRUE(first.AppendItem(L"&Open", 0, 101, 400));
    const int open = first.Items[0]->SharedImageIndex;
    EXPECT_EQ(open, int(before));
    EXPECT_TRUE(first.AppendItem(L"E&xit", 0, 103, 400));
    const int exit = first.Items[1]->SharedImageIndex;
    EXPECT_EQ(exit, int(before + 1));
    // In the bevel style each command adds one id and one image, and the two counts grow together.
    EXPECT_EQ(COwnerMenu::SharedImageIds.size(), before + 2);
    EXPECT_EQ(ImageList_GetImageCount(COwnerMenu::SharedImages), int(before + 2));
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, open, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, exit, 5, 5), RGB(0, 255, 0));

    // Another menu picks the image up by command alone; a new command has none; a missing bitmap none either.
    EXPECT_TRUE(second.AppendItem(L"&Open", 0, 101));
    EXPECT_EQ(second.Items[0]->SharedImageIndex, open);
    EXPECT_TRUE(second.AppendItem(L"&New", 0, 601));
    EXPECT_EQ(second.Items[1]->SharedImageIndex, -1);
    EXPECT_TRUE(second.AppendItem(L"&Lost", 0, 602, 999));
    EXPECT_EQ(second.Items[2]->SharedImageIndex, -1);

    // Entered again, with another image: the slot is replaced, the cache does not grow.
    EXPECT_TRUE(second.AppendItem(L"&Open", 0, 101, 401));
    // 401's image for 101 is blue at (5, 5). It overwrites slot open, and both counts stay at
    // before + 2.
    EXPECT_EQ(second.Items[3]->SharedImageIndex, open);
    EXPECT_EQ(COwnerMenu::SharedImageIds.size(), before + 2);
    EXPECT_EQ(ImageList_GetImageCount(COwnerMenu::SharedImages), int(before + 2));
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, open, 5, 5), RGB(0, 0, 255));

    // An image that is not in the list changes nothing.
    HIMAGELIST empty = ImageList_Create(16, 15, 0xFF, 1, 1);
    // ImageList_GetIcon fails on the empty list, so -1 is returned before any id is pushed.
    EXPECT_EQ(first.AddToSharedImages(empty, 0, 603), -1);
    EXPECT_EQ(COwnerMenu::SharedImageIds.size(), before + 2);
    ImageList_Destroy(empty);
}

TEST(OwnerMenuImages, XpStyleCachesTriplesOfImageWashedAndShadow)
{
    StyleScope scope;
    StyleScope::UseXp();
    if (COwnerMenu::FindSharedImage(102) >= 0)
        GTEST_SKIP() << "the cache lives as long as the process; this test needs one of its own";
    COwnerMenu menu;
    menu.CreatePopupMenu();
    const size_t before = COwnerMenu::SharedImageIds.size();

    ASSERT_TRUE(menu.AppendItem(L"&Save", 0, 102, 400));
    const int slot = menu.Items[0]->SharedImageIndex;
    EXPECT_EQ(slot, int(before));
    // In the raised XP style one command takes three ids and three images: the plain image, the
    // washed-out copy and the shadow copy.
    ASSERT_EQ(COwnerMenu::SharedImageIds.size(), before + 3);
    EXPECT_EQ(ImageList_GetImageCount(COwnerMenu::SharedImages), int(before + 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(COwnerMenu::SharedImageIds[slot + i], 102u);
    EXPECT_TRUE(COwnerMenu::HasSharedImageTriple(slot));
    // From slot + 1, the check at index + 2 runs past the end of the ids, so FALSE is returned.
    EXPECT_FALSE(COwnerMenu::HasSharedImageTriple(slot + 1)) << "next-to-last";
    EXPECT_FALSE(COwnerMenu::HasSharedImageTriple(slot + 2)) << "last";

    const COLORREF blue = RGB(0, 0, 255);
    const COLORREF shadow = COwnerMenu::BlendTowardWhite(Sys(COLOR_BTNSHADOW), 0.49);
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, slot, 5, 5), blue);
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, slot + 1, 5, 5), COwnerMenu::BlendTowardWhite(blue, 0.3));
    // The frame, already mapped to the shadow colour by the 16-colour load, is washed out in the
    // second copy.
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, slot + 1, 3, 3),
              COwnerMenu::BlendTowardWhite(Sys(COLOR_BTNSHADOW), 0.3));
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, slot + 2, 5, 5), shadow);
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, slot + 2, 1, 1), RGB(1, 2, 3)) << "face stays transparent";

    // Entered again: all three slots replaced in place.
    EXPECT_TRUE(menu.AppendItem(L"&Save", 0, 102, 401));
    EXPECT_EQ(menu.Items[1]->SharedImageIndex, slot);
    EXPECT_EQ(COwnerMenu::SharedImageIds.size(), before + 3);
    // 401's grey frame, washed out, shows that the copy slots were replaced along with the plain
    // image.
    EXPECT_EQ(ImagePixel(COwnerMenu::SharedImages, slot + 1, 3, 3), COwnerMenu::BlendTowardWhite(RGB(128, 128, 128), 0.3));
}

TEST(OwnerMenuImages, WashOutAndShadowLeaveTheButtonFace)
{
    StyleScope scope;
    COwnerMenu menu;
    const COLORREF face = Sys(COLOR_BTNFACE);
    const COLORREF colours[] = {face, RGB(255, 0, 0), RGB(10, 20, 30), face, RGB(0, 0, 0), RGB(200, 100, 0)};
    auto make = [&](Surface& s) {
        for (int i = 0; i < 6; ++i)
            ::SetPixelV(s.dc(), i % 3, i / 3, colours[i]);
    };
    Surface washed(3, 2), shadowed(3, 2);
    make(washed);
    make(shadowed);
    // The bitmaps are taken from the surfaces so that WashOutBitmap and ShadowBitmap can select
    // them into contexts of their own.
    HBITMAP a = static_cast<HBITMAP>(::GetCurrentObject(washed.dc(), OBJ_BITMAP));
    HBITMAP b = static_cast<HBITMAP>(::GetCurrentObject(shadowed.dc(), OBJ_BITMAP));
    // The bitmaps are worked on in contexts of their own, so they leave the surfaces meanwhile.
    HBITMAP spare1 = ::CreateBitmap(1, 1, 1, 1, nullptr), spare2 = ::CreateBitmap(1, 1, 1, 1, nullptr);
    ::SelectObject(washed.dc(), spare1);
    ::SelectObject(shadowed.dc(), spare2);
    menu.WashOutBitmap(a);
    menu.ShadowBitmap(b);
    ::SelectObject(washed.dc(), a);
    ::SelectObject(shadowed.dc(), b);
    ::DeleteObject(spare1);
    ::DeleteObject(spare2);

    const COLORREF shadow = COwnerMenu::BlendTowardWhite(Sys(COLOR_BTNSHADOW), 0.49);
    for (int i = 0; i < 6; ++i) {
        bool isFace = colours[i] == face;
        // Entries 0 and 3 equal the face and stay unchanged. Every other pixel is either washed
        // out or set to the single shadow colour.
        EXPECT_EQ(washed.Pixel(i % 3, i / 3), isFace ? face : COwnerMenu::BlendTowardWhite(colours[i], 0.3)) << i;
        EXPECT_EQ(shadowed.Pixel(i % 3, i / 3), isFace ? face : shadow) << i;
    }
}

}  // namespace
