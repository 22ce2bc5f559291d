#include "Wnd.h"

void CWnd::GetWindowText(CString& text) const
{
    int n = m_hWnd ? ::GetWindowTextLengthA(m_hWnd) : 0;
    char* p = text.GetBuffer(n);
    p[0] = 0;
    if (n > 0)
        ::GetWindowTextA(m_hWnd, p, n + 1);
    text.ReleaseBuffer();
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    ::SetDlgItemTextA(m_hWnd, id, text);
}
