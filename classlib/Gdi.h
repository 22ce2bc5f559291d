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
