/*
 * Subclasses existing windows with CWnd objects: SubclassWindow stores the object in a window
 * property and installs SubclassProc, which finds the object again through that property for every
 * message. Mouse and keyboard input passes PreTranslateMessage first, then everything goes to
 * WindowProc, whose default forwards to the previous procedure; WM_NCDESTROY restores that
 * procedure. Whether the 8-bit or UTF-16 calls are used follows m_unicode, with the UTF-16 ones
 * found at run time. The file also reads window text, paints a minimised icon, overwrites edit
 * text and checks whether typed text survives a round trip through a code page.
 */
#include "Wnd.h"

#include "Edit.h"
#include "Menu.h"

#include <algorithm>
#include <vector>

void CWnd::GetWindowText(CString& text) const
{
    int n = m_hWnd ? ::GetWindowTextLengthA(m_hWnd) : 0;
    char* p = text.GetBuffer(n);
    // The terminator is written first so a failed read leaves an empty string; ReleaseBuffer()
    // then counts up to it, which also covers text shorter than the reported length.
    p[0] = 0;
    if (n > 0)
        ::GetWindowTextA(m_hWnd, p, n + 1);
    text.ReleaseBuffer();
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    ::SetDlgItemTextA(m_hWnd, id, text);
}

void CWnd::GetDlgItemText(int id, CString& text) const
{
    CWnd(::GetDlgItem(m_hWnd, id)).GetWindowText(text);
}

void CWnd::PaintMinimisedIcon(HICON icon)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    ::SendMessageA(m_hWnd, WM_ICONERASEBKGND, WPARAM(dc), 0);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Centres the icon: for a 36-pixel client and a 32-pixel icon, x = (36 - 32 + 1) / 2 = 2.
    int x = (client.right - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, icon);
    ::EndPaint(m_hWnd, &paint);
}

namespace {
// The window property that names the object subclassing a window.
const char kObjectProperty[] = "OrvWndObject";

// The UTF-16 forms of the window procedure calls are found by name when an object first needs them: 8-bit
// programs never do, and the button monitor, which also runs on Windows 9x (where user32 has them only as
// stubs that fail), must not import them.
typedef LRESULT(WINAPI* CallProcW)(WNDPROC, HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(WINAPI* DefProcW)(HWND, UINT, WPARAM, LPARAM);
typedef LONG(WINAPI* SetLongW)(HWND, int, LONG);
CallProcW g_callWindowProcW = nullptr;
DefProcW g_defWindowProcW = nullptr;
SetLongW g_setWindowLongW = nullptr;

template <class F>
F UserWide(F* slot, const char* name)
{
    // The lookup runs once and the result is kept in the slot for later calls.
    if (!*slot) {
        HMODULE user = ::GetModuleHandleA("user32.dll");
        *slot = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user, name)));
    }
    return *slot;
}

LRESULT CallWindowProcWide(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return UserWide(&g_callWindowProcW, "CallWindowProcW")(proc, hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcWide(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return UserWide(&g_defWindowProcW, "DefWindowProcW")(hwnd, message, wParam, lParam);
}

LONG_PTR SetWindowProc(HWND hwnd, LONG_PTR proc, bool unicode)
{
    // The procedure is installed through the same character set that m_unicode names, which
    // decides whether messages reach it as 8-bit or UTF-16 text.
    return unicode ? UserWide(&g_setWindowLongW, "SetWindowLongW")(hwnd, GWLP_WNDPROC, LONG(proc))
                   : ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, proc);
}
}  // namespace

CWnd::~CWnd()
{
    if (m_prevProc)
        UnsubclassWindow();
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // Refuses a null or dead window, an object that already subclasses one, and a window that
    // another object already holds.
    if (!hwnd || !::IsWindow(hwnd) || m_prevProc || FromHandlePermanent(hwnd))
        return FALSE;
    m_hWnd = hwnd;
    // m_hWnd is set before PreSubclassWindow runs, and the property before the procedure is
    // swapped, so SubclassProc finds the object from the first message on.
    PreSubclassWindow();
    ::SetPropA(hwnd, kObjectProperty, this);
    LONG_PTR proc = reinterpret_cast<LONG_PTR>(&SubclassProc);
    m_prevProc = reinterpret_cast<WNDPROC>(SetWindowProc(hwnd, proc, m_unicode));
    // A null previous procedure means the swap failed, and the property is taken back.
    if (!m_prevProc) {
        ::RemovePropA(hwnd, kObjectProperty);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent ? SubclassWindow(::GetDlgItem(parent->m_hWnd, int(id))) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (!m_prevProc)
        return nullptr;
    // A window already destroyed needs no restoring; the object is detached either way.
    if (::IsWindow(hwnd)) {
        SetWindowProc(hwnd, reinterpret_cast<LONG_PTR>(m_prevProc), m_unicode);
        ::RemovePropA(hwnd, kObjectProperty);
    }
    m_prevProc = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? static_cast<CWnd*>(::GetPropA(hwnd, kObjectProperty)) : nullptr;
}

bool CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HWND child = nullptr;
    // WM_COMMAND and the colour messages carry the child in lParam; WM_DRAWITEM carries it in the
    // item, except for menu items, which CMenu paints.
    if (message == WM_COMMAND || IsCtlColorMessage(message)) {
        child = reinterpret_cast<HWND>(lParam);
    } else if (message == WM_DRAWITEM) {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlType != ODT_MENU)
            child = item->hwndItem;
    } else {
        return false;
    }
    CWnd* object = FromHandlePermanent(child);
    LRESULT answer = 0;
    // Reflected only to a child held by an object, and only when its OnChildNotify takes the
    // message.
    if (!object || !object->OnChildNotify(message, wParam, lParam, &answer))
        return false;
    if (result)
        *result = answer;
    return true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM && CMenu::DrawMenuItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)))
        return TRUE;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_prevProc)
        return m_unicode ? CallWindowProcWide(m_prevProc, m_hWnd, message, wParam, lParam)
                         : ::CallWindowProcA(m_prevProc, m_hWnd, message, wParam, lParam);
    return m_unicode ? DefWindowProcWide(m_hWnd, message, wParam, lParam)
                     : ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = FromHandlePermanent(hwnd);
    // With no object (for example after the property was removed) the window gets default handling
    // in its own character set.
    if (!self)
        return ::IsWindowUnicode(hwnd) ? DefWindowProcWide(hwnd, message, wParam, lParam)
                                       : ::DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The object still sees WM_NCDESTROY, then lets go of the window before it is gone.
        LRESULT result = self->WindowProc(message, wParam, lParam);
        self->UnsubclassWindow();
        return result;
    }
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYFIRST && message <= WM_KEYLAST)) {
        // Input messages are rebuilt as a MSG with the time and cursor position of the current
        // message; when PreTranslateMessage returns true the message is swallowed and 0 returned.
        MSG msg = {hwnd, message, wParam, lParam, DWORD(::GetMessageTime()), {0, 0}};
        DWORD pos = ::GetMessagePos();
        // The casts through short keep negative coordinates, as on a monitor to the left of the
        // primary one.
        msg.pt = {short(LOWORD(pos)), short(HIWORD(pos))};
        if (self->PreTranslateMessage(&msg))
            return 0;
        return self->WindowProc(msg.message, msg.wParam, msg.lParam);
    }
    return self->WindowProc(message, wParam, lParam);
}

void WipeEditText(HWND edit)
{
    if (!edit)
        return;
    // The 8-bit calls, which every Windows has; one filler character per character of the text.
    const int length = ::GetWindowTextLengthA(edit);
    // The filler is a CString, so its bytes are wiped when it is freed.
    if (length > 0) {
        CString filler;
        char* p = filler.GetBuffer(length);
        for (int i = 0; i < length; ++i)
            p[i] = 'x';
        filler.ReleaseBuffer(length);
        ::SetWindowTextA(edit, filler);
    }
    ::SetWindowTextA(edit, "");
}

bool TextFitsCodePage(const wchar_t* text, int units, UINT codePage)
{
    if (units <= 0)
        return true;
    // No "default character used" flag: UTF-8 (65001) and some other code pages refuse the call with it. What
    // comes back is compared instead, which also tells a look-alike (best fit) from what was typed.
    const int bytes = ::WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
    // A conversion error counts as not fitting.
    if (bytes <= 0)
        return false;
    // The text may be a password: every copy is wiped.
    std::vector<char> narrow(size_t(bytes), '\0');
    std::vector<wchar_t> back(size_t(units) + 1, L'\0');
    // The text fits only when its narrow form converts back to exactly the same units: a character
    // the code page lacks comes back as something else, such as a look-alike.
    const bool fits = ::WideCharToMultiByte(codePage, 0, text, units, narrow.data(), bytes, nullptr, nullptr) == bytes &&
                      ::MultiByteToWideChar(codePage, 0, narrow.data(), bytes, back.data(), units + 1) == units &&
                      std::equal(text, text + units, back.begin());
    ::SecureZeroMemory(back.data(), back.size() * sizeof(wchar_t));
    ::SecureZeroMemory(narrow.data(), narrow.size());
    return fits;
}

bool TextFitsCodePage(HWND control)
{
    // The UTF-16 calls are looked up: Windows 9x has them only as stubs that fail, and its controls hold
    // 8-bit text that is in the code page already.
    HMODULE user = ::GetModuleHandleA("user32.dll");
    auto length = user ? reinterpret_cast<int(WINAPI*)(HWND)>(
                             reinterpret_cast<void*>(::GetProcAddress(user, "GetWindowTextLengthW")))
                       : nullptr;
    auto text = user ? reinterpret_cast<int(WINAPI*)(HWND, LPWSTR, int)>(
                           reinterpret_cast<void*>(::GetProcAddress(user, "GetWindowTextW")))
                     : nullptr;
    // Without the UTF-16 calls, or with an empty control, the text counts as fitting.
    const int units = length && text ? length(control) : 0;
    if (units <= 0)
        return true;
    std::vector<wchar_t> typed(size_t(units) + 1, L'\0');
    const int got = text(control, typed.data(), units + 1);
    // CP_ACP is the code page of the 8-bit calls, and only the units actually read are checked.
    const bool fits = got > 0 && TextFitsCodePage(typed.data(), got, CP_ACP);
    ::SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    return fits;
}
