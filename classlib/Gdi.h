// Thin holders of GDI handles: device contexts and bitmaps, and the system-colour bitmap loader.
#pragma once
#include <windows.h>

class CDC {
public:
    CDC() = default;
    // A context made by CreateCompatibleDC is deleted; a borrowed one (Attach) is left alone.
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL IsPrinting() const { return m_bPrinting; }

    // Borrows a context for output and attributes.
    void Attach(HDC dc);
    HDC Detach();
    // A memory context compatible with dc (the screen when dc is null), owned by the object.
    BOOL CreateCompatibleDC(const CDC* dc);
    BOOL DeleteDC();

    // Fills r with colour c (the background colour is kept).
    void FillSolidRect(const RECT& r, COLORREF c);
    // A one-pixel frame inside r: top and left in topLeft, bottom and right in bottomRight.
    void Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight);

    HDC m_hDC = nullptr;        // output
    HDC m_hAttribDC = nullptr;  // attribute queries
    BOOL m_bPrinting = FALSE;

protected:
    bool m_owned = false;
};

class CBitmap {
public:
    CBitmap() = default;
    ~CBitmap() { DeleteObject(); }
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    BOOL CreateCompatibleBitmap(const CDC* dc, int width, int height);
    BOOL DeleteObject();
    HBITMAP GetSafeHandle() const { return m_hObject; }

    HBITMAP m_hObject = nullptr;
};

// Loads a bitmap resource whose colour table is mapped to the current system colours: black, dark grey, light
// grey and white become the button text, shadow, face and highlight colours. Null when the resource is not a
// bitmap with a colour table that can be read.
HBITMAP AfxLoadSysColorBitmap(HINSTANCE instance, HRSRC resource);

// Holders of one pen, brush, font or palette each, deleted with the holder.
template <class Handle>
class CGdiHandle {
public:
    CGdiHandle() = default;
    ~CGdiHandle() { DeleteObject(); }
    CGdiHandle(const CGdiHandle&) = delete;
    CGdiHandle& operator=(const CGdiHandle&) = delete;

    BOOL DeleteObject()
    {
        if (!m_hObject)
            return FALSE;
        BOOL ok = ::DeleteObject(m_hObject);
        m_hObject = nullptr;
        return ok;
    }
    Handle GetSafeHandle() const { return m_hObject; }
    operator Handle() const { return m_hObject; }

    Handle m_hObject = nullptr;

protected:
    BOOL Hold(Handle handle)
    {
        DeleteObject();
        m_hObject = handle;
        return handle != nullptr;
    }
};

class CPen : public CGdiHandle<HPEN> {
public:
    BOOL CreatePen(int style, int width, COLORREF colour) { return Hold(::CreatePen(style, width, colour)); }
};

class CBrush : public CGdiHandle<HBRUSH> {
public:
    BOOL CreateSolidBrush(COLORREF colour) { return Hold(::CreateSolidBrush(colour)); }
    // A stock brush (NULL_BRUSH, ...); deleting it later does nothing.
    BOOL CreateStockObject(int which) { return Hold(static_cast<HBRUSH>(::GetStockObject(which))); }
};

class CFont : public CGdiHandle<HFONT> {
public:
    BOOL CreateFontIndirect(const LOGFONTA* font) { return Hold(::CreateFontIndirectA(font)); }
};

class CPalette : public CGdiHandle<HPALETTE> {
public:
    BOOL CreatePalette(const LOGPALETTE* palette) { return Hold(::CreatePalette(palette)); }
};
