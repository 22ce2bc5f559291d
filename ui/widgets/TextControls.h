// Text controls that colour themselves through their parent's colour messages: CTintStatic and CTintEdit
// (colours from the CTintControl mix-in, hover colours for the edit), CHoverEdit (a frame while the pointer
// is over it or while it has the focus) and CTextLabel (own font, flashing, a click opens its text).
#pragma once
#include "Controls.h"
#include "Edit.h"
#include "Gdi.h"

// The colours of a tinted control and their brushes.
class CTintControl {
public:
    CTintControl();
    virtual ~CTintControl();
    CTintControl(const CTintControl&) = delete;
    CTintControl& operator=(const CTintControl&) = delete;

    // Stores the colours and makes new background and hover brushes; seen at the next repaint.
    void SetColors(COLORREF text, COLORREF background, COLORREF hoverText, COLORREF hoverBackground);

    COLORREF m_textColor = RGB(255, 255, 255);
    COLORREF m_backColor;
    COLORREF m_disabledTextColor = 0;
    COLORREF m_disabledBackColor = 0;
    COLORREF m_hoverTextColor = RGB(0, 0, 0);
    COLORREF m_hoverBackColor;
    UINT m_hoverTimerId = 1;
    UINT m_hoverTimerPeriod = 10;  // ms
    BOOL m_hovering = FALSE;
    CBrush* m_backBrush = nullptr;
    CBrush* m_hoverBrush = nullptr;
    CBrush* m_disabledBrush = nullptr;
    BYTE m_hoverEnabled = 0;

protected:
    // Answers a colour message with the given pair; the brush handle, or null without a brush.
    static LRESULT Colour(HDC dc, COLORREF text, COLORREF background, const CBrush* brush);

private:
    void SetDisabledColors(COLORREF text, COLORREF background);
};

class CTintStatic : public CStatic, public CTintControl {
protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CTintEdit : public CEdit, public CTintControl {
protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CHoverEdit : public CEdit {
public:
    CHoverEdit();

    // Frames the control in the frame colour, and in the hot frame colour when hot or disabled.
    virtual void PaintFrame(BOOL hot);

    COLORREF m_frameColor;
    COLORREF m_hotFrameColor;
    COLORREF m_textColor = RGB(255, 0, 0);
    COLORREF m_backColor;
    CBrush m_backBrush;
    BYTE m_hot = 0;
    BYTE m_focused = 0;

protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CTextLabel : public CStatic {
public:
    enum { FLASH_NONE = 0, FLASH_TEXT = 1, FLASH_BACKGROUND = 2 };

    CTextLabel();
    ~CTextLabel() override;

    // A new face for the label's font (cut to the 31 characters a face name holds); redraws the label.
    CTextLabel& SetFontName(const char* face);

    COLORREF m_textColor;
    HBRUSH m_backBrush;
    HBRUSH m_flashBrush;
    LOGFONTA m_logFont;
    CFont m_font;
    CString m_savedText;
    BOOL m_flashPhase = FALSE;
    int m_flashKind = FLASH_NONE;
    HCURSOR m_hoverCursor = nullptr;

protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
