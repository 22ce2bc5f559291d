// CEdit: an edit control of a dialog, bound with DDX_Control.
#pragma once
#include "Wnd.h"

class CEdit : public CWnd {
public:
    // ch 0 shows the text as typed.
    void SetPasswordChar(char ch) { ::SendMessageA(m_hWnd, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(ch)), 0); }
};
