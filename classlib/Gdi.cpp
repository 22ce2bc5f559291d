/*
 * Wraps GDI device contexts and bitmaps in objects that know whether they own their handle, and
 * builds bitmaps recoloured to the system colours. A CDC owns a memory context from
 * CreateCompatibleDC, which DeleteDC or the destructor deletes, or it borrows one through Attach
 * and hands it back with Detach. Attach and CreateCompatibleDC first delete any context the object
 * owned. AfxLoadSysColorBitmap checks a bitmap resource against its size, copies and recolours its
 * header and colour table, and builds a bitmap from that copy and the resource's own pixels.
 */
#include "Gdi.h"

#include <cstring>
#include <vector>

CDC::~CDC()
{
    if (m_owned)
        DeleteDC();
}

void CDC::Attach(HDC dc)
{
    if (m_owned)
        DeleteDC();
    m_hDC = m_hAttribDC = dc;
    m_owned = false;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return dc;
}

BOOL CDC::CreateCompatibleDC(const CDC* dc)
{
    if (m_owned)
        DeleteDC();
    m_hDC = m_hAttribDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
    m_owned = m_hDC != nullptr;
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // A borrowed context is only forgotten, not deleted, so the result is FALSE for it.
    BOOL ok = m_owned ? ::DeleteDC(m_hDC) : FALSE;
    m_hDC = m_hAttribDC = nullptr;
    m_owned = false;
    return ok;
}

void CDC::FillSolidRect(const RECT& r, COLORREF c)
{
    // ETO_OPAQUE with no text fills r with the background colour; the old colour is put back so
    // later text output keeps its background.
    COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    // Edges are half-open rectangles: for r = {0,0,10,5} the top is {0,0,9,1} and the left
    // {0,0,1,4}, then the right {9,0,10,5} and bottom {0,4,10,5} are drawn last over the corners.
    FillSolidRect({r.left, r.top, r.left + w - 1, r.top + 1}, topLeft);
    FillSolidRect({r.left, r.top, r.left + 1, r.top + h - 1}, topLeft);
    FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

BOOL CBitmap::CreateCompatibleBitmap(const CDC* dc, int width, int height)
{
    DeleteObject();
    m_hObject = ::CreateCompatibleBitmap(dc->m_hDC, width, height);
    return m_hObject != nullptr;
}

BOOL CBitmap::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
}

HBITMAP AfxLoadSysColorBitmap(HINSTANCE instance, HRSRC resource)
{
    HGLOBAL global = resource ? ::LoadResource(instance, resource) : nullptr;
    const BYTE* data = global ? static_cast<const BYTE*>(::LockResource(global)) : nullptr;
    DWORD size = data ? ::SizeofResource(instance, resource) : 0;
    if (size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    if (header.biSize < sizeof header || header.biSize > size || header.biBitCount > 8 ||
        header.biCompression != BI_RGB)
        return nullptr;
    // biClrUsed 0 means a full table: 1 << 4 gives 16 entries for a 4-bit bitmap.
    DWORD colours = header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount;
    if (colours > 256 || header.biSize + colours * sizeof(RGBQUAD) > size)
        return nullptr;

    // Header and colour table copied, so the table can be changed; the pixels stay in the resource.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
    std::memcpy(info.data(), &header, sizeof header);
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = sizeof(BITMAPINFOHEADER);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    std::memcpy(table, data + header.biSize, colours * sizeof(RGBQUAD));

    LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    // Rows are padded to 32 bits: 10 pixels at 4 bits is 40 bits, rounded up to 64, so 8 bytes per
    // row.
    DWORD stride = ((DWORD(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    DWORD bitsOffset = header.biSize + colours * sizeof(RGBQUAD);
    // Negative height means top-down rows, so its absolute value counts the rows; dividing the
    // space left by the stride avoids the overflow a multiplication could give.
    if (header.biWidth <= 0 || DWORD(height) > (size - bitsOffset) / (stride ? stride : 1))
        return nullptr;

    static const struct {
        COLORREF from;
        int to;
    } map[] = {{RGB(0, 0, 0), COLOR_BTNTEXT},
               {RGB(128, 128, 128), COLOR_BTNSHADOW},
               {RGB(192, 192, 192), COLOR_BTNFACE},
               {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
    for (DWORD i = 0; i < colours; ++i) {
        COLORREF c = RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        for (const auto& m : map) {
            if (c == m.from) {
                COLORREF s = ::GetSysColor(m.to);
                // RGBQUAD stores blue first while a COLORREF holds red in its low byte, so the
                // channels are placed one by one.
                table[i] = {GetBValue(s), GetGValue(s), GetRValue(s), 0};
                break;
            }
        }
    }

    HDC screen = ::GetDC(nullptr);
    HBITMAP bitmap = ::CreateDIBitmap(screen, reinterpret_cast<BITMAPINFOHEADER*>(info.data()), CBM_INIT,
                                      data + bitsOffset, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    return bitmap;
}
