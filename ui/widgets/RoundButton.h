// CRoundButton: an owner-drawn rounded button with a vertical gradient face, a coloured rim while the pointer
// is over it or while it has the focus, and a centred caption.
#pragma once
#include "Controls.h"
#include "Gdi.h"

class CRoundButton : public CButton {
public:
    CRoundButton();
    ~CRoundButton() override;

    void DrawItem(const DRAWITEMSTRUCT* item) override;
    // The 64-step gradient in the hover or resting colours.
    virtual void DrawFace(CDC* dc, RECT* rect);
    // Left, right, top and bottom strokes in the unfocused or focused pens.
    virtual void DrawRim(CDC* dc, RECT* rect);

    // Outline, then unfocused left, right, top, bottom, then focused left, right, top, bottom.
    enum { PEN_OUTLINE, PEN_LEFT, PEN_RIGHT, PEN_TOP, PEN_BOTTOM, PEN_FOCUS_LEFT = 5, PEN_COUNT = 9 };
    CPen m_pens[PEN_COUNT];
    CBrush m_hoverBrush;
    CBrush m_normalBrush;
    BOOL m_hover = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_focused = FALSE;
    BOOL m_emphasised = FALSE;
    HICON m_iconA = nullptr;
    HICON m_iconB = nullptr;
    BYTE m_iconHeight = 0;
    BYTE m_iconWidth = 0;
    int m_iconAlign = 0;   // 0 left of the caption, 1 above it
    int m_iconChoice = 0;  // 1: always icon A

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawIcon(HDC dc, const RECT& item, RECT& caption, bool hasCaption, bool pressed, bool disabled);
};
