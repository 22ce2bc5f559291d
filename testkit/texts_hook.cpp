// Loaded into a program of the suite by a window hook of the test that drives it: on the registered message
// "OrvTextsFit" sent to one of the program's dialogs, measures every visible static text, button caption and
// check-box label of the dialog in the control's own font against the control's client rectangle, and writes
// the ones that do not fit into the test's shared memory "OrvTextsFit-<test process id>" (wParam), one line
// each, UTF-16.
#include <windows.h>

#include <cwchar>

namespace {

struct Report {
    wchar_t* out;
    size_t room;  // characters left, the terminating zero included
};

void Append(Report& r, const wchar_t* line)
{
    size_t n = std::wcslen(line);
    if (n + 1 > r.room)
        return;
    std::wmemcpy(r.out, line, n + 1);
    r.out += n;
    r.room -= n;
}

// What kind of text a control shows, by its class and style: 0 none we measure.
enum Kind { NONE, WRAPPED_STATIC, LINE_STATIC, PUSH, CHECK, GROUP };

Kind KindOf(HWND control, DWORD style)
{
    wchar_t cls[32] = {};
    ::GetClassNameW(control, cls, 32);
    if (lstrcmpiW(cls, L"Static") == 0) {
        switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT: return (style & SS_ENDELLIPSIS) || (style & SS_PATHELLIPSIS) ? NONE : WRAPPED_STATIC;
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP: return LINE_STATIC;
        default: return NONE;
        }
    }
    if (lstrcmpiW(cls, L"Button") == 0) {
        if (style & (BS_ICON | BS_BITMAP))
            return NONE;
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: return PUSH;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE: return CHECK;
        case BS_GROUPBOX: return GROUP;
        default: return NONE;
        }
    }
    return NONE;
}

struct Walk {
    HWND dialog;
    Report report;
};

BOOL CALLBACK CheckControl(HWND control, LPARAM param)
{
    Walk& walk = *reinterpret_cast<Walk*>(param);
    if (::GetParent(control) != walk.dialog || !::IsWindowVisible(control))
        return TRUE;
    const DWORD style = DWORD(::GetWindowLongW(control, GWL_STYLE));
    const Kind kind = KindOf(control, style);
    if (kind == NONE)
        return TRUE;
    wchar_t text[512] = {};
    ::GetWindowTextW(control, text, 512);
    if (!text[0])
        return TRUE;
    wchar_t cls[32] = {};
    ::GetClassNameW(control, cls, 32);
    const int id = ::GetDlgCtrlID(control);
    wchar_t line[800];

    // A resource ordinal shown as text (0xFFFF and a number) is an image control that lost its image.
    if (text[0] == 0xFFFF || text[0] == 0xFF) {
        swprintf(line, 800, L"control %d (%ls): shows a resource ordinal as text instead of its image\n", id, cls);
        Append(walk.report, line);
        return TRUE;
    }

    RECT client;
    ::GetClientRect(control, &client);
    const int width = client.right, height = client.bottom;
    HDC dc = ::GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    UINT prefix = kind == WRAPPED_STATIC || kind == LINE_STATIC ? ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) : 0;
    const bool multiline = (kind == PUSH || kind == CHECK) && (style & BS_MULTILINE);

    // Room the control leaves around its text: a push button's edges, a check box's box and gap, a group
    // box's frame on either side of its caption.
    int margin = 0;
    if (kind == PUSH)
        margin = 2 * ::GetSystemMetrics(SM_CXEDGE) + 2;
    else if (kind == CHECK)
        margin = ::GetSystemMetrics(SM_CXMENUCHECK) + 3;
    else if (kind == GROUP)
        margin = 2 * 8;

    RECT need = {0, 0, width - margin, 0};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | prefix;
    if (kind == WRAPPED_STATIC || multiline)
        flags |= DT_WORDBREAK;
    else
        flags |= DT_SINGLELINE;
    ::DrawTextW(dc, text, -1, &need, flags);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);

    const int needWidth = need.right - need.left + margin, needHeight = need.bottom - need.top;
    // A single-line control draws its line centred (buttons, check boxes) or from the top; a group box's
    // caption sits on its frame, so only its width counts.
    const bool tooWide = needWidth > width;
    const bool tooHigh = kind != GROUP && needHeight > height;
    if (tooWide || tooHigh) {
        swprintf(line, 800, L"control %d (%ls): \"%ls\" needs %dx%d, has %dx%d\n", id, cls, text, needWidth,
                 needHeight, width, height);
        Append(walk.report, line);
    }
    return TRUE;
}

void CheckDialog(HWND dialog, DWORD testProcess)
{
    wchar_t name[64];
    swprintf(name, 64, L"OrvTextsFit-%lu", testProcess);
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name);
    if (!mapping)
        return;
    const size_t bytes = 64 * 1024;
    wchar_t* view = static_cast<wchar_t*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes));
    if (view) {
        Walk walk = {dialog, {view, bytes / sizeof(wchar_t)}};
        view[0] = 0;
        ::EnumChildWindows(dialog, CheckControl, reinterpret_cast<LPARAM>(&walk));
        // Written last: the test tells a finished report from none by it.
        view[bytes / sizeof(wchar_t) - 1] = L'.';
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK OrvTextsHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT message = ::RegisterWindowMessageW(L"OrvTextsFit");
    if (code == HC_ACTION) {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (call->message == message)
            CheckDialog(call->hwnd, DWORD(call->wParam));
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
