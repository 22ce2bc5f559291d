// The fonts of the Wine prefix the tests run in: the faces our dialogs and language files name resolve to
// fonts of the metrics they have on Windows, so that dialog units come out as there, and Chinese text draws in
// the system fonts of title bars, menus and message boxes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <algorithm>

namespace {

// A font of face at points on the screen's resolution.
HFONT Font(const wchar_t* face, int points, BYTE charset = DEFAULT_CHARSET)
{
    HDC screen = ::GetDC(nullptr);
    LOGFONTW lf = {};
    lf.lfHeight = -::MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    lf.lfCharSet = charset;
    lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
    ::ReleaseDC(nullptr, screen);
    return ::CreateFontIndirectW(&lf);
}

struct Metrics {
    LONG height;     // tmHeight
    LONG average;    // the dialog manager's average width: the 52 Latin letters / 52, rounded
    bool hasHan;     // the face itself has a glyph for a common Han character
};

Metrics Measure(HFONT font)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(dc, &tm);
    SIZE letters = {};
    ::GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    WORD glyph = 0xFFFF;
    ::GetGlyphIndicesW(dc, L"\u4e2d", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return {tm.tmHeight, (letters.cx / 26 + 1) / 2, glyph != 0xFFFF};
}

TEST(PrefixFonts, NamedFacesHaveTheirWindowsMetrics)
{
    struct Row {
        const wchar_t* face;
        int points;
        LONG height, average;
        bool han;
    };
    // On Windows at 96 dpi: Tahoma 8 (MS Shell Dlg) is 13 high with letters 6 wide; the Song and Ming faces at
    // 9 points are 12 high with half-width letters of 6 and have the Han characters of their code page.
    const Row rows[] = {
        {L"MS Shell Dlg", 8, 13, 6, false},
        {L"\u5b8b\u4f53", 9, 12, 6, true},              // 宋体
        {L"\u65b0\u5b8b\u4f53", 9, 12, 6, true},        // 新宋体
        {L"\u65b0\u7d30\u660e\u9ad4", 9, 12, 6, true},  // 新細明體
        {L"\u7d30\u660e\u9ad4", 9, 12, 6, true},        // 細明體
        {L"SimSun", 9, 12, 6, true},
        {L"PMingLiU", 9, 12, 6, true},
    };
    for (const Row& row : rows) {
        HFONT font = Font(row.face, row.points);
        Metrics m = Measure(font);
        ::DeleteObject(font);
        char face[64] = {};
        ::WideCharToMultiByte(CP_UTF8, 0, row.face, -1, face, sizeof face, nullptr, nullptr);
        SCOPED_TRACE(std::string(face) + " " + std::to_string(row.points));
        EXPECT_EQ(m.height, row.height);
        EXPECT_EQ(m.average, row.average);
        EXPECT_EQ(m.hasHan, row.han);
    }
}

// Ink of "中" drawn large in font's face: true when the glyph's middle column is inked over most of its
// height, as the character's vertical stroke is, and an empty box standing for a missing glyph is not.
bool DrawsHan(LOGFONTW lf)
{
    lf.lfHeight = -48;
    HFONT font = ::CreateFontIndirectW(&lf);
    const int size = 96;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::PatBlt(dc, 0, 0, size, size, WHITENESS);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkMode(dc, TRANSPARENT);
    ::TextOutW(dc, 8, 8, L"\u4e2d", 1);
    ::GdiFlush();
    auto ink = [&](int x, int y) { return (bits[y * size + x] & 0xFF) < 128; };
    int left = size, right = -1, top = size, bottom = -1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (ink(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    int inked = 0;
    if (right >= 0) {
        const int middle = (left + right) / 2;
        for (int y = top; y <= bottom; ++y)
            inked += ink(middle - 1, y) || ink(middle, y) || ink(middle + 1, y);
    }
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::DeleteObject(font);
    return right >= 0 && inked * 4 >= (bottom - top + 1) * 3;
}

TEST(PrefixFonts, SystemFontsDrawChineseThroughTheirLinks)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_TRUE(DrawsHan(metrics.lfCaptionFont)) << "title bars";
    EXPECT_TRUE(DrawsHan(metrics.lfMenuFont)) << "menus";
    EXPECT_TRUE(DrawsHan(metrics.lfMessageFont)) << "message boxes";
    LOGFONTW dialog = {};
    lstrcpyW(dialog.lfFaceName, L"MS Shell Dlg");
    EXPECT_TRUE(DrawsHan(dialog)) << "dialogs in MS Shell Dlg";
}

}  // namespace
