// CDibImage and CDibPalette against BMP files written by the test, CBackdropDialog's background and colours.
#include "BackdropDialog.h"
#include "Dib.h"
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

// A BMP file built in memory: file header, info header, a table of RGBQUAD slots (colour masks go
// here too) and the pixel or code bytes. Bytes lays them end to end with no gap, so each builder
// must set bfOffBits to the size of both headers plus the table.
struct Bmp {
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    std::vector<RGBQUAD> table;
    std::vector<BYTE> pixels;

    std::vector<BYTE> Bytes() const
    {
        // Both headers are copied byte for byte as their structs lie in memory, which is the
        // on-disk layout Load reads back.
        std::vector<BYTE> out(sizeof file + sizeof info);
        std::memcpy(out.data(), &file, sizeof file);
        std::memcpy(out.data() + sizeof file, &info, sizeof info);
        // The guard keeps memcpy from being handed the data pointer of an empty vector, which may
        // be null.
        out.resize(out.size() + table.size() * sizeof(RGBQUAD));
        if (!table.empty())
            std::memcpy(out.data() + sizeof file + sizeof info, table.data(), table.size() * sizeof(RGBQUAD));
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// A 24-bit bitmap of width x height pixels, colours[y][x] with y counted from the top.
Bmp Make24(int width, int height, const std::vector<std::vector<COLORREF>>& colours)
{
    Bmp b;
    // A positive height marks a bottom-up bitmap; biSizeImage is left 0, which is allowed for
    // uncompressed BI_RGB.
    b.info = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Rows are padded to whole 32-bit words: for width 2, (48 + 31) / 32 = 2 words, so 8 bytes a
    // row, 6 of them pixels and 2 padding; kQuad's pixels are therefore 16 bytes.
    const int stride = ((width * 24 + 31) / 32) * 4;
    b.pixels.assign(size_t(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bottom-up storage puts the top row last: in the 2 x 2 quad, row y = 0 goes to stored
            // row 1, at byte 8.
            BYTE* p = &b.pixels[size_t((height - 1 - y) * stride + x * 3)];
            COLORREF c = colours[size_t(y)][size_t(x)];
            // Pixels are stored blue, green, red, the reverse of COLORREF's order.
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    // The signature a BMP file starts with; the reject test changes it to prove Load checks it.
    b.file.bfType = 0x4D42;
    // There is no colour table, so the pixels follow the two headers directly.
    b.file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    b.file.bfSize = DWORD(b.file.bfOffBits + b.pixels.size());
    return b;
}

std::string WriteFile(const std::string& name, const std::vector<BYTE>& bytes)
{
    char dir[MAX_PATH];
    ::GetTempPathA(MAX_PATH, dir);
    // The process id keeps parallel test processes from writing the same file; the name keeps each
    // test's files apart.
    std::string path = std::string(dir) + "orv_widgets_" + std::to_string(::GetCurrentProcessId()) + "_" + name;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    ::WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    ::CloseHandle(f);
    return path;
}

const COLORREF kA = RGB(200, 10, 10), kB = RGB(10, 200, 10), kC = RGB(10, 10, 200), kD = RGB(250, 250, 0);
// The quad reads, from the top: kA kB, then kC kD. Every drawing check below looks for these four
// colours in these places.
const Bmp kQuad = Make24(2, 2, {{kA, kB}, {kC, kD}});

TEST(CDibImage, LoadsDrawsAndSavesA24BitBitmapWithoutPalette)
{
    CDibImage image;
    std::string path = WriteFile("quad.bmp", kQuad.Bytes());
    ASSERT_TRUE(image.Load(CString(path.c_str())));
    EXPECT_EQ(image.m_palette, nullptr);
    // The 24-bit file carries no colour table, so Load makes no palette.
    EXPECT_TRUE(image.m_rowsAligned);

    Canvas canvas(4, 4);
    CDC dc;
    dc.Attach(canvas.dc());
    // The DC's palette before Draw is kept: an image without a palette must leave the selected
    // palette alone.
    HPALETTE before = static_cast<HPALETTE>(::GetCurrentObject(canvas.dc(), OBJ_PAL));
    RECT dst = {1, 1, 3, 3}, src = {0, 0, 2, 2};
    // Source and destination are both 2 x 2, so the image is copied one to one with its top-left
    // at (1, 1).
    EXPECT_EQ(image.Draw(&dc, &dst, &src), 2);
    EXPECT_EQ(static_cast<HPALETTE>(::GetCurrentObject(canvas.dc(), OBJ_PAL)), before);
    EXPECT_EQ(canvas.At(1, 1), kA);
    EXPECT_EQ(canvas.At(2, 1), kB);
    EXPECT_EQ(canvas.At(1, 2), kC);
    EXPECT_EQ(canvas.At(2, 2), kD);
    // Drawn at (2, 0), image pixel (1, 1), which is kD, lands on canvas pixel (3, 1).
    image.DrawAt(&dc, 2, 0);
    EXPECT_EQ(canvas.At(3, 1), kD);
    dc.Detach();

    std::string copy = path + ".saved.bmp";
    ASSERT_TRUE(image.Save(CString(copy.c_str())));
    CDibImage again;
    ASSERT_TRUE(again.Load(CString(copy.c_str())));
    // The saved bits equal the original bytes, row padding included, so Save writes the rows in
    // the stored order.
    ASSERT_EQ(std::memcmp(again.m_bits, kQuad.pixels.data(), kQuad.pixels.size()), 0);
    ::DeleteFileA(path.c_str());
    ::DeleteFileA(copy.c_str());
}

// The same picture stored top-down (negative height).
Bmp TopDown(Bmp b)
{
    // The height is still positive here: 16 bytes over 2 rows gives a stride of 8.
    const size_t rows = size_t(b.info.biHeight), stride = b.pixels.size() / rows;
    std::vector<BYTE> flipped;
    // The rows are appended last stored row first, which reverses their order; the r-- > 0 form
    // stops at row 0 without wrapping the unsigned counter.
    for (size_t r = rows; r-- > 0;)
        flipped.insert(flipped.end(), b.pixels.begin() + long(r * stride), b.pixels.begin() + long((r + 1) * stride));
    b.pixels = flipped;
    // A negative height marks the rows as stored top row first.
    b.info.biHeight = -b.info.biHeight;
    return b;
}

// The file as it comes back from Save, loaded again.
bool SavedAndLoaded(CDibImage& image, const std::string& path, CDibImage& again)
{
    std::string copy = path + ".saved.bmp";
    // The && means Load runs only after Save succeeded; the copy is deleted in either case.
    bool ok = image.Save(CString(copy.c_str())) && again.Load(CString(copy.c_str()));
    ::DeleteFileA(copy.c_str());
    return ok;
}

// The four corners of a canvas the image has been stretched over, and of one it has been drawn at (1, 1) on
// at its own size (the rest of that canvas stays white).
void ExpectQuadDrawn(CDibImage& image)
{
    Canvas stretched(4, 4), placed(4, 4);
    ::PatBlt(placed.dc(), 0, 0, 4, 4, WHITENESS);
    CDC dc;
    dc.Attach(stretched.dc());
    // Each source pixel covers a 2 x 2 block of the 4 x 4 canvas, so each corner shows one of the
    // four colours.
    image.Stretch(&dc, 0, 0, 4, 4);
    dc.Detach();
    EXPECT_EQ(stretched.At(0, 0), kA);
    EXPECT_EQ(stretched.At(3, 0), kB);
    EXPECT_EQ(stretched.At(0, 3), kC);
    EXPECT_EQ(stretched.At(3, 3), kD);
    dc.Attach(placed.dc());
    image.DrawAt(&dc, 1, 1);
    dc.Detach();
    EXPECT_EQ(placed.At(1, 1), kA);
    EXPECT_EQ(placed.At(2, 1), kB);
    EXPECT_EQ(placed.At(1, 2), kC);
    EXPECT_EQ(placed.At(2, 2), kD);
    // 16 pixels less the 4 drawn leave 12 white ones, which shows DrawAt draws at the image's own
    // 2 x 2 size and nowhere else.
    EXPECT_EQ(placed.Count(RGB(255, 255, 255), 0, 0, 4, 4), 12);
}

// An empty image draws nothing, stretched or at a point.
void ExpectDrawsNothing(CDibImage& image)
{
    Canvas canvas(4, 4);
    CDC dc;
    dc.Attach(canvas.dc());
    RECT r = {0, 0, 4, 4};
    // An empty image reports 0 from Draw; DrawAt must simply draw nothing.
    EXPECT_EQ(image.Draw(&dc, &r, &r), 0);
    image.DrawAt(&dc, 0, 0);
    dc.Detach();
}

TEST(CDibImage, TopDownBitmapsDrawTheRightWayUpAndSaveAsTheyCame)
{
    const Bmp topDown = TopDown(kQuad);
    std::string path = WriteFile("topdown.bmp", topDown.Bytes());
    CDibImage image;
    ASSERT_TRUE(image.Load(CString(path.c_str())));
    {
        SCOPED_TRACE("stretched and at its own size");
        ExpectQuadDrawn(image);
    }

    // Draw's source rectangle counts from the top in either storage: the lower row alone.
    Canvas canvas(2, 1);
    CDC dc;
    dc.Attach(canvas.dc());
    // Source row y = 1 counted from the top is the kC kD row, even though the file stores that row
    // first.
    RECT dst = {0, 0, 2, 1}, src = {0, 1, 2, 2};
    image.Draw(&dc, &dst, &src);
    dc.Detach();
    EXPECT_EQ(canvas.At(0, 0), kC);
    EXPECT_EQ(canvas.At(1, 0), kD);

    CDibImage again;
    ASSERT_TRUE(SavedAndLoaded(image, path, again));
    // Save keeps the top-down height of -2 and the stored row order rather than turning the image
    // bottom-up.
    EXPECT_EQ(again.Header()->biHeight, -2);
    EXPECT_EQ(std::memcmp(again.m_bits, topDown.pixels.data(), topDown.pixels.size()), 0);
    ::DeleteFileA(path.c_str());
}

TEST(CDibImage, SaveWritesTheColourMasksAndTheTableTheHeaderDeclares)
{
    // 16 bits with 5-6-5 masks; 32 bits with masks and a two-colour table for palette devices; 24 bits with
    // such a table; 8 bits with three colours in use.
    auto with = [](WORD bits, DWORD compression, std::vector<RGBQUAD> table, std::vector<BYTE> pixels) {
        Bmp b;
        b.info = {sizeof(BITMAPINFOHEADER), 2, 1, 1, bits, compression, 0, 0, 0, 0, 0};
        b.table = table;
        b.pixels = pixels;
        // With BI_RGB every table entry counts toward biClrUsed. With BI_BITFIELDS the first three
        // slots hold the masks, so only the slots after them count: 5 slots give 2.
        if (compression == BI_RGB)
            b.info.biClrUsed = DWORD(table.size());
        else if (table.size() > 3)
            b.info.biClrUsed = DWORD(table.size() - 3);
        b.file.bfType = 0x4D42;
        b.file.bfOffBits = DWORD(sizeof b.file + sizeof b.info + table.size() * sizeof(RGBQUAD));
        b.file.bfSize = DWORD(b.file.bfOffBits + pixels.size());
        return b;
    };
    // The mask's four bytes are copied into an RGBQUAD slot, so masks and colours share one table
    // vector.
    auto mask = [](DWORD m) { RGBQUAD q; std::memcpy(&q, &m, 4); return q; };
    const RGBQUAD grey = {128, 128, 128, 0}, black = {0, 0, 0, 0};
    // The pixel bytes of each case decode to red then blue. 16 bits: the words 0xF800 and 0x001F.
    // 32 bits: 0x00FF0000 and 0xFF. 24 bits: blue-green-red triples plus 2 padding bytes. 8 bits:
    // indices 0 and 2 of a table whose RGBQUADs list blue first.
    const std::vector<std::pair<const char*, Bmp>> cases = {
        {"16-bit masks", with(16, BI_BITFIELDS, {mask(0xF800), mask(0x07E0), mask(0x001F)}, {0x00, 0xF8, 0x1F, 0x00})},
        {"32-bit masks and table", with(32, BI_BITFIELDS, {mask(0xFF0000), mask(0xFF00), mask(0xFF), grey, black},
                                       {0, 0, 255, 0, 255, 0, 0, 0})},
        {"24-bit table", with(24, BI_RGB, {grey, black}, {0, 0, 255, 255, 0, 0, 0, 0})},
        {"8-bit three colours", with(8, BI_RGB, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}}, {0, 2, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string path = WriteFile("saved.bmp", c.second.Bytes());
        CDibImage image, again;
        ASSERT_TRUE(image.Load(CString(path.c_str())));
        ASSERT_TRUE(SavedAndLoaded(image, path, again));
        // Comparing the whole header byte for byte means Save must keep biClrUsed, the compression
        // and every other field as loaded.
        EXPECT_EQ(std::memcmp(again.Header(), image.Header(), sizeof(BITMAPINFOHEADER)), 0);
        // What follows the header must be the masks and then the declared colours, in the file's
        // order.
        EXPECT_EQ(std::memcmp(again.ColourTable(), c.second.table.data(), c.second.table.size() * sizeof(RGBQUAD)), 0);
        EXPECT_EQ(std::memcmp(again.m_bits, c.second.pixels.data(), c.second.pixels.size()), 0);
        // Both draw red then blue.
        Canvas canvas(2, 1);
        CDC dc;
        dc.Attach(canvas.dc());
        again.DrawAt(&dc, 0, 0);
        dc.Detach();
        EXPECT_EQ(canvas.At(0, 0), RGB(255, 0, 0));
        EXPECT_EQ(canvas.At(1, 0), RGB(0, 0, 255));
        ::DeleteFileA(path.c_str());
    }
}

TEST(CDibImage, RunLengthBitmapsLoadDrawAndSaveWithTheSizeChecksOfTheOthers)
{
    // RGBQUAD lists blue, green, red, so these four entries are, in order, kA, kB, kC and kD.
    const std::vector<RGBQUAD> table = {{10, 10, 200, 0}, {10, 200, 10, 0}, {200, 10, 10, 0}, {0, 250, 250, 0}};
    auto rle = [&](WORD bits, DWORD compression, std::vector<BYTE> codes) {
        Bmp b;
        // biSizeImage holds the exact number of code bytes, and biClrUsed declares the four table
        // entries.
        b.info = {sizeof(BITMAPINFOHEADER), 2, 2, 1, bits, compression, DWORD(codes.size()), 0, 0, 4, 0};
        b.table = table;
        b.pixels = codes;
        b.file.bfType = 0x4D42;
        b.file.bfOffBits = DWORD(sizeof b.file + sizeof b.info + table.size() * sizeof(RGBQUAD));
        b.file.bfSize = DWORD(b.file.bfOffBits + codes.size());
        return b;
    };
    // Bottom row C D, top row A B; each row ends with 00 00, the bitmap with 00 01.
    const Bmp rle8 = rle(8, BI_RLE8, {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1});
    // In RLE4 the second byte holds two indices, high nibble first: 2,0x23 is kC then kD, and
    // 2,0x01 is kA then kB.
    const Bmp rle4 = rle(4, BI_RLE4, {2, 0x23, 0, 0, 2, 0x01, 0, 0, 0, 1});
    for (const Bmp* b : {&rle8, &rle4}) {
        SCOPED_TRACE(b->info.biCompression == BI_RLE8 ? "RLE8" : "RLE4");
        std::string path = WriteFile("rle.bmp", b->Bytes());
        CDibImage image;
        ASSERT_TRUE(image.Load(CString(path.c_str())));
        ASSERT_NE(image.m_palette, nullptr);
        ExpectQuadDrawn(image);
        CDibImage again;
        ASSERT_TRUE(SavedAndLoaded(image, path, again));
        // Save writes the run-length codes back unexpanded, with their byte count in biSizeImage.
        EXPECT_EQ(again.Header()->biSizeImage, b->pixels.size());
        EXPECT_EQ(std::memcmp(again.m_bits, b->pixels.data(), b->pixels.size()), 0);
        ::DeleteFileA(path.c_str());

        // Without biSizeImage the codes are the rest of the file by its header.
        Bmp unsized = *b;
        unsized.info.biSizeImage = 0;
        path = WriteFile("rle.bmp", unsized.Bytes());
        ASSERT_TRUE(image.Load(CString(path.c_str())));
        // Load fills in the missing size from the file: the code bytes counted by the header, here
        // 14 for RLE8 and 10 for RLE4.
        EXPECT_EQ(image.Header()->biSizeImage, b->pixels.size());
        ::DeleteFileA(path.c_str());

        // Each edit turns the valid file into one Load must refuse. A table of 16 entries needs 64
        // bytes, but bfOffBits leaves room for only 4.
        const std::vector<std::pair<const char*, void (*)(Bmp&)>> bad = {
            {"codes past the end", [](Bmp& x) { x.info.biSizeImage += 1; }},
            {"file size past the end", [](Bmp& x) { x.info.biSizeImage = 0; x.file.bfSize += 1; }},
            {"no codes", [](Bmp& x) { x.info.biSizeImage = 0; x.file.bfSize = x.file.bfOffBits; }},
            {"top-down", [](Bmp& x) { x.info.biHeight = -2; }},
            {"wrong depth", [](Bmp& x) { x.info.biBitCount = 24; }},
            {"table past the pixels", [](Bmp& x) { x.info.biClrUsed = 16; }},
        };
        for (const auto& c : bad) {
            SCOPED_TRACE(c.first);
            Bmp spoilt = *b;
            c.second(spoilt);
            path = WriteFile("rle-bad.bmp", spoilt.Bytes());
            // The image still holds the valid file loaded above, so a refusal must also drop those
            // bits.
            EXPECT_FALSE(image.Load(CString(path.c_str())));
            EXPECT_EQ(image.m_bits, nullptr);
            ::DeleteFileA(path.c_str());
        }
    }
}

// Images are bounded to what a window of the programs could show (2^26 pixels, 32767 on a side) before anything
// is allocated or drawn, for run-length images as for the others: a short file of codes may declare an image
// far larger than anything the programs draw.
TEST(CDibImage, RefusesImagesLargerThanAnyWindowBeforeAnythingIsAllocated)
{
    auto make = [](WORD bits, DWORD compression, LONG width, LONG height, std::vector<BYTE> codes) {
        Bmp b;
        b.info = {sizeof(BITMAPINFOHEADER), width, height, 1, bits, compression, DWORD(codes.size()), 0, 0, 0, 0};
        // Indexed depths get a full table of 2^bits entries (16 for RLE4, 256 for RLE8); deeper
        // images get none.
        b.table.assign(bits <= 8 ? size_t(1) << bits : 0, RGBQUAD{10, 200, 10, 0});
        b.pixels = codes;
        b.file.bfType = 0x4D42;
        b.file.bfOffBits = DWORD(sizeof b.file + sizeof b.info + b.table.size() * sizeof(RGBQUAD));
        b.file.bfSize = DWORD(b.file.bfOffBits + codes.size());
        return b;
    };
    // 29 rows of runs, each ending its line, the last ending the bitmap; one byte after the codes.
    std::vector<BYTE> rows = {0x10, 0x56};
    for (int y = 0; y < 29; ++y)
        rows.insert(rows.end(), {0xFF, 0x12, 0xFF, 0x34, 0, BYTE(y == 28 ? 1 : 0)});
    rows.push_back(0);
    const std::vector<BYTE> end = {0, 1};
    // One bit a pixel, rows of 1024 bytes: 8192 x 8192 is 2^26 pixels in 8 MB.
    const std::vector<BYTE> plane(size_t(1024) * 8192, 0x5A);
    struct Case {
        const char* name;
        Bmp bmp;
        bool loads;
    };
    // The limits are checked on the declared size, not the file length. 32767 x 2048 is 67,106,816
    // pixels, just under 2^26 = 67,108,864, so it loads. A side of 32768 is refused even at one
    // row. LONG(0x80000000u) is the most negative height, whose 2^31 rows no positive LONG can
    // hold.
    const Case cases[] = {
        {"RLE8 8192 x 8192, 2^26 pixels", make(8, BI_RLE8, 8192, 8192, end), true},
        {"RLE8 8192 x 8193", make(8, BI_RLE8, 8192, 8193, end), false},
        {"RLE8 8193 x 8192", make(8, BI_RLE8, 8193, 8192, end), false},
        {"RLE4 32767 x 2048, the longest side", make(4, BI_RLE4, 32767, 2048, end), true},
        {"RLE4 32768 x 1", make(4, BI_RLE4, 32768, 1, end), false},
        {"RLE8 1 x 32768", make(8, BI_RLE8, 1, 32768, end), false},
        {"RLE4 2^30 x 29 in 295 bytes", make(4, BI_RLE4, 1 << 30, 29, rows), false},
        {"1 bit top-down 8192 x 8192", make(1, BI_RGB, 8192, -8192, plane), true},
        {"1 bit top-down 8192 x 8193", make(1, BI_RGB, 8192, -8193, plane), false},
        {"uncompressed 2^31 rows of nothing", make(8, BI_RGB, 0, LONG(0x80000000u), {}), false},
    };
    // 14 + 40 header bytes, a 64-byte table for 16 colours, and 2 + 29 x 6 + 1 = 177 code bytes
    // make 295.
    ASSERT_EQ(cases[6].bmp.Bytes().size(), 295u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteFile("huge.bmp", c.bmp.Bytes());
        CDibImage image;
        EXPECT_EQ(image.Load(CString(path.c_str())), c.loads ? TRUE : FALSE);
        ::DeleteFileA(path.c_str());
        if (c.loads)
            continue;
        // A refused image keeps neither header nor bits, so ExpectDrawsNothing sees an empty
        // object.
        EXPECT_EQ(image.m_info, nullptr);
        EXPECT_EQ(image.m_bits, nullptr);
        ExpectDrawsNothing(image);
    }
}

TEST(CDibImage, EightBitBitmapGetsThePaletteOfItsColourTable)
{
    Bmp b;
    // biClrUsed is 3, so the table holds exactly three entries.
    b.info = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 8, BI_RGB, 0, 0, 0, 3, 0};
    b.table = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    // Pixel 0 uses index 2, {70, 80, 90}, which is blue 70, green 80, red 90, so RGB(90, 80, 70);
    // pixel 1 uses index 1, giving RGB(60, 50, 40). The last two bytes pad the row to 4.
    b.pixels = {2, 1, 0, 0};
    b.file.bfType = 0x4D42;
    b.file.bfOffBits = DWORD(sizeof b.file + sizeof b.info + 3 * sizeof(RGBQUAD));
    b.file.bfSize = DWORD(b.file.bfOffBits + b.pixels.size());

    CDibImage image;
    std::string path = WriteFile("eight.bmp", b.Bytes());
    ASSERT_TRUE(image.Load(CString(path.c_str())));
    ASSERT_NE(image.m_palette, nullptr);
    PALETTEENTRY entries[4] = {};
    // Asking for 4 entries returns 3: the palette is built from the declared table only.
    ASSERT_EQ(::GetPaletteEntries(image.m_palette->m_hObject, 0, 4, entries), 3u);
    EXPECT_EQ(RGB(entries[2].peRed, entries[2].peGreen, entries[2].peBlue), RGB(90, 80, 70));

    Canvas canvas(2, 1);
    CDC dc;
    dc.Attach(canvas.dc());
    image.Stretch(&dc, 0, 0, 2, 1);
    dc.Detach();
    EXPECT_EQ(canvas.At(0, 0), RGB(90, 80, 70));
    EXPECT_EQ(canvas.At(1, 0), RGB(60, 50, 40));
    ::DeleteFileA(path.c_str());
}

TEST(CDibImage, RejectsFilesWhoseHeadersDoNotMatchTheirContent)
{
    // spoilt changes one field of a copy of the valid quad; cut keeps only the first size bytes of
    // its file.
    auto spoilt = [](void (*spoil)(Bmp&)) {
        Bmp b = kQuad;
        spoil(b);
        return b.Bytes();
    };
    auto cut = [](size_t size) {
        std::vector<BYTE> bytes = kQuad.Bytes();
        bytes.resize(size);
        return bytes;
    };
    const std::vector<std::pair<const char*, std::vector<BYTE>>> cases = {
        {"not a BMP", spoilt([](Bmp& b) { b.file.bfType = 0x5A4D; })},
        {"OS/2 header", spoilt([](Bmp& b) { b.info.biSize = 12; })},
        {"more rows than pixels", spoilt([](Bmp& b) { b.info.biHeight = 4000; })},
        {"wider than the pixels", spoilt([](Bmp& b) { b.info.biWidth = 0x7FFFFFFF; })},
        {"pixels inside the header", spoilt([](Bmp& b) { b.file.bfOffBits = 20; })},
        {"pixels past the end", spoilt([](Bmp& b) { b.file.bfOffBits = 0xFFFFFF00; })},
        {"colour table too large", spoilt([](Bmp& b) { b.info.biClrUsed = 300; })},
        {"odd bit count", spoilt([](Bmp& b) { b.info.biBitCount = 7; })},
        {"compressed 24 bits", spoilt([](Bmp& b) { b.info.biCompression = BI_RLE8; })},
        {"masks for 24 bits", spoilt([](Bmp& b) { b.info.biCompression = BI_BITFIELDS; })},
        {"truncated pixels", cut(kQuad.Bytes().size() - 3)},
        {"truncated header", cut(30)},
    };
    std::string good = WriteFile("good.bmp", kQuad.Bytes());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string path = WriteFile("bad.bmp", c.second);
        // A failed load after a good one leaves the object empty.
        CDibImage image;
        // Each case first loads the valid file into a fresh image, so the failed load must undo
        // that earlier success.
        ASSERT_TRUE(image.Load(CString(good.c_str())));
        EXPECT_FALSE(image.Load(CString(path.c_str())));
        EXPECT_EQ(image.m_bits, nullptr);
        ExpectDrawsNothing(image);
        // With nothing loaded, Save has nothing to write and fails.
        EXPECT_FALSE(image.Save(CString((path + ".out").c_str())));
        ::DeleteFileA(path.c_str());
    }
    ::DeleteFileA(good.c_str());
    CDibImage missing;
    EXPECT_FALSE(missing.Load(CString("C:\\no\\such\\file.bmp")));
}

using Backdrop = CHost<CBackdropDialog>;

// The dialog's background as WM_ERASEBKGND paints it.
void Erase(Backdrop& host, Canvas& canvas)
{
    // The canvas DC goes in wParam, so the dialog paints its background into the canvas.
    host.SendMessage(WM_ERASEBKGND, WPARAM(canvas.dc()));
}

TEST(CBackdropDialog, PaintsItsBitmapTiledStretchedOrCentred)
{
    for (const Bmp& bmp : {kQuad, TopDown(kQuad)}) {
        SCOPED_TRACE(bmp.info.biHeight < 0 ? "top-down" : "bottom-up");
        std::string path = WriteFile("backdrop.bmp", bmp.Bytes());
        Backdrop host([&](Backdrop& dlg) {
            ASSERT_TRUE(dlg.m_background.Load(CString(path.c_str())));
            SIZE size = ClientSize(dlg.m_hWnd);
            Canvas canvas(size.cx, size.cy);

            dlg.m_mode = CBackdropDialog::MODE_TILE;
            Erase(dlg, canvas);
            // The bitmap repeats from the top-left corner up to the client edge.
            const COLORREF tile[2][2] = {{kA, kB}, {kC, kD}};
            // Tiling starts at the top-left corner: pixel (x, y) shows tile[y % 2][x % 2], so (4,
            // 5) shows kC.
            for (POINT p : {POINT{0, 0}, POINT{3, 0}, POINT{4, 5}, POINT{size.cx - 1, size.cy - 1}})
                EXPECT_EQ(canvas.At(p.x, p.y), tile[p.y % 2][p.x % 2]) << p.x << "," << p.y;

            dlg.m_mode = CBackdropDialog::MODE_STRETCH;
            Erase(dlg, canvas);
            EXPECT_EQ(canvas.At(0, 0), kA);
            EXPECT_EQ(canvas.At(size.cx - 1, 0), kB);
            EXPECT_EQ(canvas.At(size.cx - 1, size.cy - 1), kD);

            dlg.m_mode = CBackdropDialog::MODE_CENTRE;
            Erase(dlg, canvas);
            // Centring puts the 2 x 2 image at ((cx - 2) / 2, (cy - 2) / 2); everything around it
            // is filled with the button-face colour.
            const int x = (size.cx - 2) / 2, y = (size.cy - 2) / 2;
            EXPECT_EQ(canvas.At(x, y), kA);
            EXPECT_EQ(canvas.At(x + 1, y + 1), kD);
            EXPECT_EQ(canvas.At(0, 0), ::GetSysColor(COLOR_BTNFACE));
        });
        host.DoModal();
        ::DeleteFileA(path.c_str());
    }
}

TEST(CBackdropDialog, StaticsAndButtonsAreTransparentOverTheBitmapTrackbarsAreNot)
{
    std::string path = WriteFile("transparent.bmp", kQuad.Bytes());
    Backdrop host([&](Backdrop& dlg) {
        HDC dc = ::GetDC(dlg.m_hWnd);
        auto colour = [&](UINT message, int id) {
            // The colour message goes out with the window DC and the control's handle, and the
            // reply is read as a brush.
            return HBRUSH(dlg.SendMessage(message, WPARAM(dc), LPARAM(dlg.Item(id))));
        };
        const HBRUSH none = static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
        // Without a bitmap, static 1024 is given a real brush rather than the null brush.
        EXPECT_NE(colour(WM_CTLCOLORSTATIC, 1024), none);  // no bitmap yet

        ASSERT_TRUE(dlg.m_background.Load(CString(path.c_str())));
        // With a bitmap loaded, static 1024 gets the null brush and a transparent background mode,
        // and button 201 gets the null brush too; control 206 under the same static message, and
        // edit 1003, still get a brush.
        EXPECT_EQ(colour(WM_CTLCOLORSTATIC, 1024), none);
        EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
        EXPECT_EQ(colour(WM_CTLCOLORBTN, 201), none);
        EXPECT_NE(colour(WM_CTLCOLORSTATIC, 206), none);
        EXPECT_NE(colour(WM_CTLCOLOREDIT, 1003), none);
        ::ReleaseDC(dlg.m_hWnd, dc);
    });
    // DoModal shows the dialog, which runs the body once and then closes.
    host.DoModal();
    ::DeleteFileA(path.c_str());
}

}  // namespace
