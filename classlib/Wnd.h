// CWnd: a thin holder of a window handle.
#pragma once
#include <windows.h>

#include "String.h"
#include "StringW.h"

// CWnd's members of these names are one name in 8-bit and UTF-16 code alike (windows.h would rename them).
#undef DefWindowProc
#undef SetDlgItemText
#undef GetDlgItemText
#undef SetWindowText

// A control asking its parent for its colours: WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC, which Windows numbers in a
// row. The lParam of each is the control's window.
inline bool IsCtlColorMessage(UINT message)
{
    static_assert(WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX == 6, "the seven WM_CTLCOLOR messages in a row");
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

class CWnd {
public:
    CWnd() : m_hWnd(nullptr) {}
    explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
    // A window the object still subclasses gets its previous procedure back.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Subclassing: the object takes the messages of an existing window (WindowProc) and passes on what it
    // does not handle to the window's previous procedure (DefWindowProc). The object lets go of the window
    // at WM_NCDESTROY. False when the window is missing or already held by an object.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    // The object that subclassed hwnd, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // A notification a parent window received about one of its controls (WM_COMMAND from a control,
    // WM_CTLCOLOR*, WM_DRAWITEM for a control): the control's object may handle it itself. True when it did
    // and the parent is done with it, with the parent's answer in *result.
    static bool ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    HWND GetSafeHwnd() const { return m_hWnd; }

    void GetWindowText(CString& text) const;
    // Child control id's text, 8-bit (the ANSI code page) or UTF-16.
    void SetDlgItemText(int id, const char* text);
    void SetDlgItemText(int id, const wchar_t* text) { ::SetDlgItemTextW(m_hWnd, id, text); }
    void GetDlgItemText(int id, CString& text) const;
    void GetDlgItemText(int id, CStringW& text) const;
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    // Shows or hides child control id.
    void ShowDlgItem(int id, int show) { ::ShowWindow(::GetDlgItem(m_hWnd, id), show); }

    BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
    // The window's own text, 8-bit (the ANSI code page) or UTF-16.
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
    void SetWindowText(const wchar_t* text) { ::SetWindowTextW(m_hWnd, text); }
    void SetFocus() { ::SetFocus(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    // WM_PAINT of a minimised main window: the icon's background, then the icon in the middle.
    void PaintMinimisedIcon(HICON icon);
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

protected:
    // Called before the object takes the window's messages; the window's style may still be changed.
    virtual void PreSubclassWindow() {}
    // Every message of a subclassed window; the base passes menu item painting to the menu's object and the
    // rest to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's previous procedure.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Mouse and keyboard input of a subclassed window before WindowProc sees it; the message may be changed.
    // True swallows it. (Our dialogs run the system's own message loop, so input is offered here on arrival.)
    virtual BOOL PreTranslateMessage(MSG* msg) { return FALSE; }
    // The control's side of ReflectChildNotify.
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }

private:
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_prevProc = nullptr;

protected:
    // The object takes its window's messages in UTF-16 instead of 8-bit form (set before subclassing).
    bool m_unicode = false;
};

// The handle of a window that may be absent.
inline HWND HandleOf(const CWnd* wnd)
{
    return wnd ? wnd->m_hWnd : nullptr;
}
