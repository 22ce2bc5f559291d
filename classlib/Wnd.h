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
    // Shows or hides child control id.
    void ShowDlgItem(int id, int show) { ::ShowWindow(::GetDlgItem(m_hWnd, id), show); }

    BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    void SetFocus() { ::SetFocus(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    void SetIcon(HICON icon, BOOL big) { ::SendMessageA(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, LPARAM(icon)); }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }

    HWND m_hWnd;
};

// The handle of a window that may be absent.
inline HWND HandleOf(const CWnd* wnd)
{
    return wnd ? wnd->m_hWnd : nullptr;
}
