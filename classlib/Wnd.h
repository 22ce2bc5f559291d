// CWnd: a thin holder of a window handle.
#pragma once
#include <windows.h>

#include "String.h"

class CWnd {
public:
    CWnd() : m_hWnd(nullptr) {}
    explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
    virtual ~CWnd() {}

    HWND GetSafeHwnd() const { return m_hWnd; }

    void GetWindowText(CString& text) const;
    void SetDlgItemText(int id, const char* text);
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

    HWND m_hWnd;
};

// The handle of a window that may be absent.
inline HWND HandleOf(const CWnd* wnd)
{
    return wnd ? wnd->m_hWnd : nullptr;
}
