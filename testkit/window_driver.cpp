#include "window_driver.h"

#include <dbt.h>

#include <vector>

namespace testkit {
namespace {

constexpr int kMessageBoxText = 0xFFFF;

struct Search {
    DWORD pid;
    bool visibleOnly;
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param)
{
    Search* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid != s->pid || (s->visibleOnly && !::IsWindowVisible(window)))
        return TRUE;
    wchar_t cls[64] = {};
    ::GetClassNameW(window, cls, 64);
    if (lstrcmpW(cls, s->className) == 0)
        s->found.push_back(window);
    return TRUE;
}

std::vector<HWND> Windows(DWORD pid, const wchar_t* className, bool visibleOnly)
{
    Search s = {pid, visibleOnly, className, {}};
    ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool IsMessageBox(HWND window)
{
    return ::GetDlgItem(window, kMessageBoxText) != nullptr;
}

template <class F>
HWND Poll(DWORD ms, F find)
{
    DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND w = find())
            return w;
        if (::GetTickCount() - start >= ms)
            return nullptr;
        ::Sleep(40);
    }
}

}  // namespace

ProgramDriver::~ProgramDriver()
{
    if (!info_.hProcess)
        return;
    if (Running()) {
        ::TerminateProcess(info_.hProcess, 1);
        ::WaitForSingleObject(info_.hProcess, 5000);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
}

bool ProgramDriver::Start(const char* directory)
{
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    std::string path = std::string(suite) + "\\" + program_;
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return ::CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory ? directory : suite, &startup,
                            &info_) != FALSE;
}

bool ProgramDriver::Running() const
{
    return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

long ProgramDriver::WaitExit(DWORD ms)
{
    if (::WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return long(code);
}

HWND ProgramDriver::MainWindow() const
{
    for (HWND w : Windows(Id(), L"#32770", false))
        if (::GetDlgItem(w, mainItem_))
            return w;
    return nullptr;
}

HWND ProgramDriver::WaitDialog(const wchar_t* title, DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        for (HWND w : Windows(Id(), L"#32770", true))
            if (!IsMessageBox(w) && TextOf(w) == title)
                return w;
        return nullptr;
    });
}

HWND ProgramDriver::WaitDialogWith(int item, DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        for (HWND w : Windows(Id(), L"#32770", true))
            if (!IsMessageBox(w) && ::GetDlgItem(w, item))
                return w;
        return nullptr;
    });
}

HWND ProgramDriver::WaitMessageBox(DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        for (HWND w : Windows(Id(), L"#32770", true))
            if (IsMessageBox(w))
                return w;
        return nullptr;
    });
}

std::wstring ProgramDriver::Answer(int button, DWORD ms, std::wstring* caption) const
{
    HWND box = WaitMessageBox(ms);
    if (!box)
        return std::wstring();
    std::wstring text = ItemText(box, kMessageBoxText);
    if (caption)
        *caption = TextOf(box);
    Click(box, button);
    // Gone before the next question is looked for.
    Poll(5000, [&]() -> HWND { return ::IsWindow(box) && ::IsWindowVisible(box) ? nullptr : HWND(1); });
    return text;
}

HWND ProgramDriver::WaitPopupMenu(DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        std::vector<HWND> menus = Windows(Id(), L"#32768", true);
        return menus.empty() ? nullptr : menus.front();
    });
}

bool ProgramDriver::WaitMainVisible(bool visible, DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        HWND main = MainWindow();
        return main && (::IsWindowVisible(main) != FALSE) == visible ? main : nullptr;
    }) != nullptr;
}

bool ProgramDriver::StaysHidden(DWORD ms) const
{
    if (!WaitMainVisible(false))
        return false;
    HWND main = MainWindow();
    ::WaitForInputIdle(info_.hProcess, 10000);
    // A sent message is taken only when the thread looks into its queue: the first round trip may come back
    // before the queue has run empty once, the second cannot.
    for (int i = 0; i < 2; ++i) {
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
            return false;
    }
    for (DWORD start = ::GetTickCount();; ::Sleep(20)) {
        if (!::IsWindow(main) || ::IsWindowVisible(main))
            return false;
        if (::GetTickCount() - start >= ms)
            return true;
    }
}

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

std::wstring ItemText(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    return item ? TextOf(item) : std::wstring();
}

void Type(HWND dialog, int id, const wchar_t* text)
{
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          5000, &result);
}

void Click(HWND dialog, int id)
{
    ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool ItemVisible(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    return item && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE);
}

void ChooseMenuItem(HWND menu, int position)
{
    for (int i = 0; i <= position; ++i)
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

void SendVolumeChange(HWND window, WPARAM event)
{
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ('E' - 'A');
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG, 10000,
                          &result);
}

}  // namespace testkit
