// CStyleButton: an owner-drawn push button that paints its own face (colours per state, an icon or bitmap
// beside the caption, a focus rectangle), lights up while the pointer is over it when flat, can act as a
// check box, shows a hover cursor, and on a click drops down a menu, opens a link or plays a sound.
//
// Two builds come from this one source. The set-up program's (8-bit texts) has the face colour table,
// adjustable image margins and pressed offsets, the tooltip style, the menu callback, the sounds and the
// glyphs of the main dialog's close and minimise buttons. The backup program's (ORV_STYLEBUTTON_BACKUP,
// UTF-16 texts) paints a classic 3-D border and has the icon operations.
#pragma once
#include "Controls.h"
#include "Gdi.h"
#include "OwnerMenu.h"

#ifdef ORV_STYLEBUTTON_BACKUP
#define STYLEBUTTON_SETUP_VIRTUAL
typedef wchar_t StyleChar;
#else
#define STYLEBUTTON_SETUP_VIRTUAL virtual
typedef char StyleChar;
#endif

class CStyleButton : public CButton {
public:
    // The six colours, in the order of m_colors.
    enum { BTNST_COLOR_BK_IN, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT, BTNST_COLOR_BK_FOCUS,
           BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };
    // Image placement against the caption.
    enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2 };
    enum { kCloseButtonId = 1012, kMinimiseButtonId = 1025, kHoverCursorId = 148 };

    CStyleButton();
    ~CStyleButton() override;

    void DrawItem(const DRAWITEMSTRUCT* item) override;
    // The face (set-up build: face and frame); returns 0.
    virtual int PaintFace(CDC* dc, RECT* rect);
    // The border of flat buttons (backup build: a 3-D rectangle; set-up build: nothing); returns 0.
    virtual int PaintBorder(CDC* dc, RECT* rect);
    STYLEBUTTON_SETUP_VIRTUAL void PaintIcon(CDC* dc, BOOL hasCaption, const RECT* item, RECT* caption, BOOL pressed,
                                             BOOL disabled);
    STYLEBUTTON_SETUP_VIRTUAL void PaintBitmap(CDC* dc, BOOL hasCaption, const RECT* item, RECT* caption,
                                               BOOL pressed, BOOL disabled);
#ifndef ORV_STYLEBUTTON_BACKUP
    virtual void PaintCaption(CDC* dc, const char* caption, const RECT* item, RECT* captionRect, BOOL pressed,
                              BOOL disabled);

    // Loads the hover cursor (cursor resource 148) and repaints; 1 when the cursor did not load, else 0.
    int SetHoverCursor();
#else
    // Takes the icons for the active (in) and resting (out) states; out = -2 makes a grey copy of in. 1 when an
    // icon's size cannot be read (no images are kept), else 0.
    int SetIcons(HICON in, HICON out);
    // The same from icon resources; out 0 (none) and -2 (grey copy) are passed on as they are.
    int SetIconResources(UINT in, UINT out);
    // A grey copy of icon (the caller owns it), or null.
    HICON CreateGrayIcon(HICON icon);
#endif

    struct IconImage {
        HICON icon;
        int width;
        int height;
    };
    struct BitmapImage {
        HBITMAP bitmap;
        int width;
        int height;
        HBITMAP mask;  // monochrome
        COLORREF transparent;
    };
#ifndef ORV_STYLEBUTTON_BACKUP
    struct MenuCallback {
        HWND target;
        UINT message;
        WORD unused;
        LPARAM value;
    };
    struct Sound {
        char name[MAX_PATH];
        const char* sound;
        HMODULE module;
        DWORD flags;
    };

    int m_faceColorIndex = 0;
    COLORREF m_faceColors[256];
#endif
    BOOL m_greyDisabledBitmap = TRUE;
#ifndef ORV_STYLEBUTTON_BACKUP
    int m_imageMarginX = 3;
    int m_imageMarginY = 3;
    int m_pressedOffsetX = 1;
    int m_pressedOffsetY = 1;
#endif
    BOOL m_flat = TRUE;
    BOOL m_mouseOver = FALSE;
    BOOL m_drawTransparent = FALSE;
    BOOL m_pressed = FALSE;
    BOOL m_focused = FALSE;
    BOOL m_disabled = FALSE;
    BOOL m_default = FALSE;
    BOOL m_checkBoxMode = FALSE;
    BYTE m_imageAlign = ST_ALIGN_HORIZ;
    BOOL m_drawBorder = TRUE;
    BOOL m_flatFocus = FALSE;
    COLORREF m_colors[BTNST_MAX_COLORS];
    HWND m_menuOwner = nullptr;
    BOOL m_menuShown = FALSE;
    COwnerMenu m_menu;
    HCURSOR m_hoverCursor = nullptr;
    CToolTipCtrl m_toolTip;
    CDC m_bkDC;
    CBitmap m_bkBitmap;
    HBITMAP m_oldBkBitmap = nullptr;
    BOOL m_alwaysTrack = TRUE;
    BOOL m_checked = FALSE;
    UINT m_buttonType = 31;
#ifndef ORV_STYLEBUTTON_BACKUP
    DWORD m_toolTipStyle = 0;
#endif
    StyleChar m_link[MAX_PATH];
    IconImage m_icons[2];
    BitmapImage m_bitmaps[2];
#ifndef ORV_STYLEBUTTON_BACKUP
    MenuCallback m_menuCallback;
    Sound m_sounds[2];  // 0 when the pointer enters, 1 on a click
#endif

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
#ifdef ORV_STYLEBUTTON_BACKUP
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
#endif
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void CancelHover();
    void OnMouseMove(WPARAM flags, LPARAM point);
    void OnClicked();
    void PaintParentBackground(HDC dc);
    void FreeImages();
    // Where an image of w x h goes, and what room it leaves the caption.
    RECT PlaceImage(const RECT* item, RECT* caption, BOOL hasCaption, BOOL pressed, int w, int h) const;
    // Engraved when disabled, else in the colours of the state.
    void DrawCaption(HDC dc, const StyleChar* caption, RECT* captionRect, BOOL pressed, BOOL disabled,
                     int offsetX, int offsetY, bool focusColours);
    void PlaySoundOf(int which);
};
