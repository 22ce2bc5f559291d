// Device-independent bitmaps read from .bmp files, their palettes, and the off-screen DC that controls paint
// through without flicker.
#pragma once
#include <windows.h>

#include "File.h"
#include "Gdi.h"
#include "String.h"

class CDibPalette;

class CDibImage {
public:
    CDibImage() = default;
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    // SetDIBitsToDevice of the source part to the destination; the number of scan lines drawn, 0 when empty.
    virtual int Draw(CDC* dc, const RECT* destination, const RECT* source);
    // The whole bitmap stretched to the given rectangle.
    virtual void Stretch(CDC* dc, int x, int y, int width, int height);
    // The whole bitmap at its own size.
    virtual void DrawAt(CDC* dc, int x, int y);
    // Reads a BMP file; on failure the object is left empty.
    virtual BOOL Load(CString path);
    virtual BOOL Load(CFile& file);
    virtual BOOL Save(CString path);
    virtual BOOL Save(CFile& file);

    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(m_info); }
    const RGBQUAD* ColourTable() const { return reinterpret_cast<const RGBQUAD*>(m_info + sizeof(BITMAPINFOHEADER)); }

    enum { kInfoSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) };

    BYTE* m_info = nullptr;         // header and room for a 256-entry colour table
    BYTE* m_bits = nullptr;         // pixel rows as in the file, each padded to 4 bytes
    CDibPalette* m_palette = nullptr;
    BOOL m_rowsAligned = FALSE;

private:
    BOOL Fail(const char* reason);
    BOOL MakePalette();
    // Realises the palette into dc around a drawing; returns the palette that was selected before.
    HPALETTE SelectPalette(CDC* dc);
    void RestorePalette(CDC* dc, HPALETTE previous);
};

// The logical palette of a bitmap's colour table.
class CDibPalette : public CPalette {
public:
    explicit CDibPalette(const CDibImage& image);
};

// Stands in for a paint DC: drawing goes to an off-screen bitmap of the target's clip box, copied onto the
// target when the object goes away. A printing target is drawn on directly.
class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* target);
    ~COffscreenDC() override;

    CBitmap m_bitmap;
    HBITMAP m_oldBitmap = nullptr;
    CDC* m_target;
    RECT m_rect = {0, 0, 0, 0};
    BOOL m_memDC = FALSE;
};
