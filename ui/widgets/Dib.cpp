#include "Dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

const WORD kBmpSignature = 0x4D42;  // "BM"

// Bytes of one pixel row padded to 32 bits.
ULONGLONG AlignedRowBytes(const BITMAPINFOHEADER& h)
{
    return ((ULONGLONG(h.biBitCount) * ULONGLONG(std::abs(LONGLONG(h.biWidth))) + 31) / 32) * 4;
}

ULONGLONG PixelBytes(const BITMAPINFOHEADER& h)
{
    return AlignedRowBytes(h) * ULONGLONG(std::abs(LONGLONG(h.biHeight)));
}

bool IsRle(const BITMAPINFOHEADER& h)
{
    return h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
}

// Rows of the image, whichever way they are stored (a negative height means top-down rows).
LONG Rows(const BITMAPINFOHEADER& h)
{
    return h.biHeight < 0 ? -h.biHeight : h.biHeight;
}

// Colour-table entries after the header (and after the colour masks of a BI_BITFIELDS image).
DWORD ColourEntries(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed)
        return h.biClrUsed;
    return h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
}

// Everything between the header and the pixels that drawing reads: the three colour masks of a BI_BITFIELDS
// image, then the colour table.
DWORD TableEntries(const BITMAPINFOHEADER& h)
{
    return (h.biCompression == BI_BITFIELDS ? 3 : 0) + ColourEntries(h);
}

// The largest image the programs could ever draw. Their bitmaps are window backgrounds, and no window is larger
// than a desktop of 8192 x 8192 pixels: 2^26 pixels in all, and at most 32767 on a side (the largest coordinate
// of the 16-bit GDI of Windows 9x). Anything larger is refused before it is allocated or reaches GDI, where
// images far larger than any screen (some hundreds of megabytes once decoded) corrupted the heap. Run-length
// images decode to the same rows when drawn, so the bound is theirs too, however few bytes their codes take.
const ULONGLONG kMostPixels = ULONGLONG(1) << 26;
const ULONGLONG kLongestSide = 32767;

bool DimensionsFit(const BITMAPINFOHEADER& h)
{
    const ULONGLONG width = ULONGLONG(std::abs(LONGLONG(h.biWidth)));
    const ULONGLONG rows = ULONGLONG(std::abs(LONGLONG(h.biHeight)));
    return width <= kLongestSide && rows <= kLongestSide && width * rows <= kMostPixels;
}

// The compression each bit depth allows.
bool CompressionFits(const BITMAPINFOHEADER& h)
{
    switch (h.biCompression) {
    case BI_RGB: return true;
    case BI_BITFIELDS: return h.biBitCount == 16 || h.biBitCount == 32;
    case BI_RLE8: return h.biBitCount == 8 && h.biHeight > 0;  // compressed images are bottom-up only
    case BI_RLE4: return h.biBitCount == 4 && h.biHeight > 0;
    default: return false;
    }
}

}  // namespace

CDibImage::~CDibImage()
{
    delete[] m_info;
    delete[] m_bits;
    delete m_palette;
}

BOOL CDibImage::Fail(const char* reason)
{
    ::OutputDebugStringA(reason);
    delete[] m_info;
    delete[] m_bits;
    delete m_palette;
    m_info = m_bits = nullptr;
    m_palette = nullptr;
    m_rowsAligned = FALSE;
    return FALSE;
}

BOOL CDibImage::Load(CString path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return FALSE;
    return Load(file);
}

BOOL CDibImage::Load(CFile& file)
{
    delete[] m_info;
    delete[] m_bits;
    m_info = m_bits = nullptr;
    LONGLONG start = file.GetPosition();
    LONGLONG length = file.GetLength();

    BITMAPFILEHEADER fileHeader;
    if (file.Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader || fileHeader.bfType != kBmpSignature)
        return Fail("Error:Unexpected file type, not a DIB\n");
    BITMAPINFOHEADER header;
    if (file.Read(&header, sizeof header) != sizeof header || header.biSize != sizeof header)
        return Fail("Error:OS2 PM BMP Format not supported\n");

    // The declared sizes are checked against what drawing will read and against what the file holds.
    static const WORD depths[] = {1, 4, 8, 16, 24, 32};
    if (std::find(std::begin(depths), std::end(depths), header.biBitCount) == std::end(depths))
        return Fail("Error:Unsupported bits per pixel\n");
    if (!CompressionFits(header))
        return Fail("Error:Unsupported BMP compression\n");
    if (!DimensionsFit(header))
        return Fail("Error:BMP image larger than a program can draw (2^26 pixels, 32767 on a side)\n");
    DWORD entries = TableEntries(header);
    if (ULONGLONG(header.biClrUsed) > 256 || entries > 256)
        return Fail("Error:Colour table too large\n");
    // Run-length pixels take the bytes the header declares (or, without that, the rest of the file by its
    // header); drawing decodes no further than biSizeImage, which is set to what is held.
    ULONGLONG pixelBytes = PixelBytes(header);
    if (IsRle(header)) {
        pixelBytes = header.biSizeImage ? header.biSizeImage
                     : fileHeader.bfSize > fileHeader.bfOffBits ? fileHeader.bfSize - fileHeader.bfOffBits
                                                                 : 0;
        if (pixelBytes == 0)
            return Fail("Error:BMP file shorter than its header declares\n");
        header.biSizeImage = DWORD(pixelBytes);
    }
    ULONGLONG tableEnd = sizeof fileHeader + sizeof header + ULONGLONG(entries) * sizeof(RGBQUAD);
    if (fileHeader.bfOffBits < tableEnd || length < 0 || start < 0 ||
        ULONGLONG(start) + fileHeader.bfOffBits + pixelBytes > ULONGLONG(length))
        return Fail("Error:BMP file shorter than its header declares\n");

    m_info = new BYTE[kInfoSize]();
    std::memcpy(m_info, &header, sizeof header);
    if (file.Read(m_info + sizeof header, 256 * sizeof(RGBQUAD)) < entries * sizeof(RGBQUAD))
        return Fail("Error:BMP colour table unreadable\n");

    m_bits = new (std::nothrow) BYTE[size_t(pixelBytes) + 1];
    if (!m_bits || file.Seek(start + fileHeader.bfOffBits, CFile::begin) < 0 ||
        file.Read(m_bits, UINT(pixelBytes)) != pixelBytes)
        return Fail("Error:BMP pixels unreadable\n");

    MakePalette();
    m_rowsAligned = TRUE;
    return TRUE;
}

BOOL CDibImage::MakePalette()
{
    delete m_palette;
    m_palette = nullptr;
    if (m_info && Header()->biBitCount <= 8)
        m_palette = new CDibPalette(*this);
    return m_palette != nullptr;
}

HPALETTE CDibImage::SelectPalette(CDC* dc)
{
    if (!m_palette || !m_palette->m_hObject)
        return nullptr;
    HPALETTE previous = ::SelectPalette(dc->m_hDC, m_palette->m_hObject, FALSE);
    ::RealizePalette(dc->m_hDC);
    ::SetStretchBltMode(dc->m_hDC, COLORONCOLOR);
    return previous;
}

void CDibImage::RestorePalette(CDC* dc, HPALETTE previous)
{
    if (previous)
        ::SelectPalette(dc->m_hDC, previous, FALSE);
}

int CDibImage::Draw(CDC* dc, const RECT* destination, const RECT* source)
{
    if (!m_info || !m_bits)
        return 0;
    const BITMAPINFOHEADER& h = *Header();
    // The source's y counts up from the picture's bottom row, however its rows are stored.
    const int sourceY = Rows(h) - source->bottom;
    HPALETTE previous = SelectPalette(dc);
    int lines = ::SetDIBitsToDevice(dc->m_hDC, destination->left, destination->top,
                                    DWORD(destination->right - destination->left),
                                    DWORD(destination->bottom - destination->top), source->left,
                                    sourceY, 0, UINT(Rows(h)), m_bits,
                                    reinterpret_cast<const BITMAPINFO*>(m_info), DIB_RGB_COLORS);
    RestorePalette(dc, previous);
    return lines;
}

void CDibImage::Stretch(CDC* dc, int x, int y, int width, int height)
{
    if (!m_info || !m_bits)
        return;
    const BITMAPINFOHEADER& h = *Header();
    HPALETTE previous = SelectPalette(dc);
    ::StretchDIBits(dc->m_hDC, x, y, width, height, 0, 0, h.biWidth, Rows(h), m_bits,
                    reinterpret_cast<const BITMAPINFO*>(m_info), DIB_RGB_COLORS, SRCCOPY);
    RestorePalette(dc, previous);
}

void CDibImage::DrawAt(CDC* dc, int x, int y)
{
    if (m_info)
        Stretch(dc, x, y, Header()->biWidth, Rows(*Header()));
}

BOOL CDibImage::Save(CString path)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    return Save(file);
}

BOOL CDibImage::Save(CFile& file)
{
    // Pixel rows come only from Load, which keeps them 32-bit aligned as in the file.
    if (!m_info || !m_bits || !m_rowsAligned)
        return FALSE;
    BITMAPINFOHEADER& h = *reinterpret_cast<BITMAPINFOHEADER*>(m_info);
    // The whole table of the bit depth, and never less than the header declares, so that the file reads back:
    // colour masks first for BI_BITFIELDS, and the colours biClrUsed announces for deeper images too.
    DWORD colours = ColourEntries(h);
    if (h.biBitCount <= 8)
        colours = std::max<DWORD>(colours, 1u << h.biBitCount);
    DWORD entries = (h.biCompression == BI_BITFIELDS ? 3 : 0) + colours;
    DWORD pixelBytes = IsRle(h) ? h.biSizeImage : DWORD(PixelBytes(h));
    if (!IsRle(h))
        h.biSizeImage = 0;
    DWORD infoBytes = h.biSize + entries * sizeof(RGBQUAD);

    BITMAPFILEHEADER fileHeader = {};
    fileHeader.bfType = kBmpSignature;
    fileHeader.bfSize = sizeof fileHeader + infoBytes + pixelBytes;
    fileHeader.bfOffBits = sizeof fileHeader + infoBytes;
    return file.Write(&fileHeader, sizeof fileHeader) && file.Write(m_info, infoBytes) &&
           file.Write(m_bits, pixelBytes);
}

CDibPalette::CDibPalette(const CDibImage& image)
{
    const BITMAPINFOHEADER& h = *image.Header();
    DWORD count = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    count = std::min<DWORD>(count, 256);
    std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = WORD(count);
    const RGBQUAD* table = image.ColourTable();
    for (DWORD i = 0; i < count; ++i)
        palette->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
    CreatePalette(palette);
}

COffscreenDC::COffscreenDC(CDC* target) : m_target(target)
{
    m_memDC = !target->IsPrinting();
    if (m_memDC) {
        ::GetClipBox(target->m_hDC, &m_rect);
        CreateCompatibleDC(target);
        m_bitmap.CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
        m_oldBitmap = static_cast<HBITMAP>(::SelectObject(m_hDC, m_bitmap.m_hObject));
        ::SetWindowOrgEx(m_hDC, m_rect.left, m_rect.top, nullptr);
    } else {
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
        m_bPrinting = target->m_bPrinting;
    }
}

COffscreenDC::~COffscreenDC()
{
    if (m_memDC) {
        ::BitBlt(m_target->m_hDC, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                 m_hDC, m_rect.left, m_rect.top, SRCCOPY);
        ::SelectObject(m_hDC, m_oldBitmap);
    } else {
        m_hDC = m_hAttribDC = nullptr;
    }
}
