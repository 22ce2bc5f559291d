// CEdit: an edit control of a dialog, bound with DDX_Control.
#pragma once
#include "Wnd.h"

// Empties an edit control so that its text does not stay behind in the control's buffer: an edit that is
// emptied keeps the old characters past the terminator, so they are first overwritten in place by as many
// others. For password fields, before their dialog closes or hides.
void WipeEditText(HWND edit);

class CEdit : public CWnd {
public:
    // ch 0 shows the text as typed.
    void SetPasswordChar(char ch) { ::SendMessageA(m_hWnd, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(ch)), 0); }
    // Empties the edit without leaving what was typed in the control's own memory (WipeEditText).
    void WipeText() { WipeEditText(m_hWnd); }
};
