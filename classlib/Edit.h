// CEdit: an edit control of a dialog, bound with DDX_Control.
#pragma once
#include "Wnd.h"

// Empties an edit control so that its text does not stay behind in the control's buffer: an edit that is
// emptied keeps the old characters past the terminator, so they are first overwritten in place by as many
// others. For password fields, before their dialog closes or hides.
void WipeEditText(HWND edit);

// Whether the control's text, as typed, comes through the conversion to the system's ANSI code page unchanged:
// a character the code page cannot hold becomes '?' (or a look-alike), so "ЖЖЖЖ" and "ДДДД" would be one
// password. True where the control holds 8-bit text only (Windows 9x), which is in the code page already.
bool TextFitsCodePage(HWND control);
// Whether units UTF-16 units of text come back unchanged from the code page codePage (on every code page, UTF-8
// included).
bool TextFitsCodePage(const wchar_t* text, int units, UINT codePage);

class CEdit : public CWnd {
public:
    // ch 0 shows the text as typed.
    void SetPasswordChar(char ch) { ::SendMessageA(m_hWnd, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(ch)), 0); }
    // Empties the edit without leaving what was typed in the control's own memory (WipeEditText).
    void WipeText() { WipeEditText(m_hWnd); }
};
