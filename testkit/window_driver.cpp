/*
 * Drives a program of the suite from the test process. ProgramDriver starts the program, finds its
 * dialogs (class #32770) among the top-level windows of its process, waits for them by polling,
 * and answers its message boxes. Free functions read and set controls by message, with a timeout
 * wherever the program could hang; list-view requests that carry pointers go through memory
 * allocated in the program's process. Two window hooks from orvtexts.dll reach inside the program:
 * one watches posted messages through shared memory, and the other measures dialog texts into a
 * mapping named after the test's process id.
 */
#include "window_driver.h"

#include "languages.h"
#include "posted_watch.h"

#include <commctrl.h>
#include <dbt.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace testkit {
namespace {

// The id under which a message box holds its text; Answer reads the question through it, and
// IsMessageBox requires it.
constexpr int kMessageBoxText = 0xFFFF;

// State that EnumWindows hands to Collect: the filter, and the windows that pass it in enumeration
// order.
struct Search {
    DWORD pid;
    bool visibleOnly;
    const wchar_t* className;
    std::vector<HWND> found;
};

// Keeps the top-level windows of the process whose class name matches exactly, case included;
// returning TRUE lets the enumeration go on over every window.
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

BOOL CALLBACK NotOfAMessageBox(HWND child, LPARAM found)
{
    // A message box holds its text (0xFFFF), its icon and buttons IDOK to IDCONTINUE, nothing else: a
    // dialog of ours with an unnamed label (also 0xFFFF) has other controls too.
    wchar_t cls[16] = {};
    ::GetClassNameW(child, cls, 16);
    int id = ::GetDlgCtrlID(child);
    // IDOK is 1 and IDCONTINUE is 11. Returning FALSE at the first misfit ends EnumChildWindows
    // early.
    bool fits = lstrcmpiW(cls, L"Static") == 0 || (lstrcmpiW(cls, L"Button") == 0 && id >= IDOK && id <= 11);
    if (!fits) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// A window counts only if it has the text item and no child other than statics and those buttons.
bool IsMessageBox(HWND window)
{
    if (!::GetDlgItem(window, kMessageBoxText))
        return false;
    bool other = false;
    ::EnumChildWindows(window, NotOfAMessageBox, reinterpret_cast<LPARAM>(&other));
    return !other;
}

// Memory in another process for a control request that carries pointers.
class Remote {
public:
    // Opens the window's process for memory access and commits size bytes in it; At is null when
    // either step fails. The destructor releases whatever was obtained.
    Remote(HWND window, size_t size)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        memory_ = process_ ? ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE) : nullptr;
    }
    ~Remote()
    {
        if (memory_)
            ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
        if (process_)
            ::CloseHandle(process_);
    }
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;
    void* At() const { return memory_; }
    // The offset counts bytes from the start of the block; failures of the copy are not reported.
    void Write(const void* data, size_t n, size_t offset = 0)
    {
        ::WriteProcessMemory(process_, static_cast<char*>(memory_) + offset, data, n, nullptr);
    }
    void Read(void* data, size_t n, size_t offset = 0)
    {
        ::ReadProcessMemory(process_, static_cast<char*>(memory_) + offset, data, n, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    void* memory_ = nullptr;
};

// Calls find at once and then every 40 ms until it returns a window or ms have passed. Subtracting
// unsigned tick counts stays right across the counter's wrap. With ms 0, find runs exactly once.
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

// The first shown dialog of process pid that is no message box and passes keep, or null.
template <class F>
HWND ShownDialog(DWORD pid, F keep)
{
    // Only visible windows are enumerated, so a hidden dialog is never found here.
    for (HWND w : Windows(pid, L"#32770", true))
        if (!IsMessageBox(w) && keep(w))
            return w;
    return nullptr;
}

}  // namespace

// A program still running when the driver is destroyed is killed with exit code 1 and waited for
// up to 5 s, and then its handles are closed.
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

// A null directory or folder falls back to ORV_SUITE_DIR (empty if unset), for the working folder
// and the program folder alike.
bool ProgramDriver::Start(const char* directory, const char* folder, const char* arguments)
{
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    const auto wide = [](const char* text) {
        // One UTF-16 unit per byte plus the zero is enough, since an ANSI text never yields more
        // units than bytes. The returned count includes the zero, hence the minus 1, and a failed
        // conversion (0) leaves an empty string.
        std::wstring out(std::strlen(text) + 1, L'\0');
        out.resize(size_t(std::max(0, ::MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], int(out.size())) - 1)));
        return out;
    };
    return StartWide(wide(directory ? directory : suite), wide(folder ? folder : suite), arguments);
}

bool ProgramDriver::StartWide(const std::wstring& directory, const std::wstring& folder, const char* arguments)
{
    // The program name is widened byte by byte, so it has to be ASCII.
    const std::wstring path = folder + L"\\" + std::wstring(program_, program_ + std::strlen(program_));
    // Quoted so that a folder with spaces stays one argument. CreateProcessW may write into the
    // command line, hence the mutable string.
    std::wstring commandLine = L"\"" + path + L"\"";
    if (arguments && arguments[0])
        commandLine += L" " + std::wstring(arguments, arguments + std::strlen(arguments));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    return ::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                            &startup, &info_) != FALSE;
}

bool ProgramDriver::Running() const
{
    // A zero-length wait that times out means the process has not yet ended.
    return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

long ProgramDriver::WaitExit(DWORD ms)
{
    // Gives -1 when the process is still running after ms, and the exit code once it has ended.
    if (::WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return long(code);
}

// Any dialog of the process, shown or hidden, that holds the control mainItem_.
HWND ProgramDriver::MainWindow() const
{
    for (HWND w : Windows(Id(), L"#32770", false))
        if (::GetDlgItem(w, mainItem_))
            return w;
    return nullptr;
}

HWND ProgramDriver::WaitDialog(const wchar_t* title, DWORD ms) const
{
    // The title is compared exactly, case included.
    return Poll(ms, [&] { return ShownDialog(Id(), [&](HWND w) { return TextOf(w) == title; }); });
}

HWND ProgramDriver::WaitDialogWith(int item, DWORD ms) const
{
    return Poll(ms, [&] { return ShownDialog(Id(), [&](HWND w) { return ::GetDlgItem(w, item) != nullptr; }); });
}

HWND ProgramDriver::WaitDialogShowing(int item, DWORD ms) const
{
    return Poll(ms, [&] { return ShownDialog(Id(), [&](HWND w) { return ItemVisible(w, item); }); });
}

bool ProgramDriver::WaitGone(const wchar_t* title, DWORD ms) const
{
    // Poll ends only on a non-null window, so absence is turned into the dummy handle 1. The
    // result is true once no shown dialog has that title.
    return Poll(ms, [&]() -> HWND {
        return ShownDialog(Id(), [&](HWND w) { return TextOf(w) == title; }) ? nullptr : HWND(1);
    }) != nullptr;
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
    // With no message box within ms, both the text and caption come back untouched or empty and
    // nothing is clicked.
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
        // Class #32768 is the system's popup menu; the first one enumerated is taken.
        std::vector<HWND> menus = Windows(Id(), L"#32768", true);
        return menus.empty() ? nullptr : menus.front();
    });
}

bool ProgramDriver::WaitMainVisible(bool visible, DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        HWND main = MainWindow();
        // A missing main window never matches, so the wait goes on until it appears in the wanted
        // state or time runs out.
        return main && (::IsWindowVisible(main) != FALSE) == visible ? main : nullptr;
    }) != nullptr;
}

bool ProgramDriver::Responds(DWORD ms) const
{
    DWORD_PTR result = 0;
    // WM_NULL does nothing but has to be taken from the thread's queue, so success shows that the
    // thread is pumping messages; SMTO_ABORTIFHUNG gives up early on a thread the system deems
    // hung.
    return ::SendMessageTimeoutW(MainWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ms, &result) != 0;
}

// True only when the main window is hidden, the program answers twice, and the window then stays
// both alive and hidden for ms.
bool ProgramDriver::StaysHidden(DWORD ms) const
{
    if (!WaitMainVisible(false))
        return false;
    HWND main = MainWindow();
    ::WaitForInputIdle(info_.hProcess, 10000);
    // A sent message is taken only when the thread looks into its queue: the first round trip may come back
    // before the queue has run empty once, the second cannot.
    if (!Responds() || !Responds())
        return false;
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

void TypeKeys(HWND dialog, int id, const char* text)
{
    HWND edit = ::GetDlgItem(dialog, id);
    // One posted WM_CHAR per byte, with a repeat count of 1, as typing produces. Afterwards it
    // waits, with a 5000 limit passed to WaitFor, until the edit reports that many characters, so
    // a later read sees the whole text.
    for (const char* c = text; *c; ++c)
        ::PostMessageW(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(*c)), 1);
    const LRESULT length = LRESULT(std::strlen(text));
    WaitFor([&] { return ::SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) == length; }, 5000);
}

// Posted, so Click returns before the program handles the click, and a modal dialog the click
// opens cannot block the test.
void Click(HWND dialog, int id)
{
    ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool ItemVisible(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    // Reads the WS_VISIBLE style bit rather than calling IsWindowVisible, so a control counts as
    // shown even while its dialog is hidden.
    return item && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE);
}

int ListRows(HWND list)
{
    DWORD_PTR rows = 0;
    ::SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &rows);
    // 0 when the send fails or times out.
    return int(rows);
}

std::wstring ListText(HWND list, int row, int column)
{
    constexpr size_t kText = 1024;
    // One block holds the LVITEMW and, right after it, the 1024-character buffer its pszText
    // points at. That address is valid only in the list's process.
    Remote remote(list, sizeof(LVITEMW) + kText * sizeof(wchar_t));
    if (!remote.At())
        return L"<no access>";
    LVITEMW item = {};
    item.iSubItem = column;
    item.cchTextMax = int(kText);
    item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote.At()) + sizeof(LVITEMW));
    remote.Write(&item, sizeof item);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.At()), SMTO_ABORTIFHUNG, 5000,
                          &result);
    std::vector<wchar_t> text(kText, 0);
    remote.Read(text.data(), kText * sizeof(wchar_t), sizeof(LVITEMW));
    // The forced terminator bounds the string even when the list filled the buffer to its end.
    text.back() = 0;
    return text.data();
}

void SelectListRow(HWND list, int row)
{
    // As a click does: the row alone is selected.
    Remote remote(list, 2 * sizeof(LVITEMW));
    LVITEMW none = {};
    none.stateMask = LVIS_SELECTED;
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    remote.Write(&none, sizeof none);
    remote.Write(&item, sizeof item, sizeof none);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(list, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(remote.At()), SMTO_ABORTIFHUNG,
                          5000, &result);
    ::SendMessageTimeoutW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(static_cast<char*>(remote.At()) + sizeof none),
                          SMTO_ABORTIFHUNG, 5000, &result);
}

void ChooseMenuItem(HWND menu, int position)
{
    // Posts position+1 Down keys, the first of which highlights the first item, then Enter. For
    // example, position 2 sends three Downs and chooses the third item.
    for (int i = 0; i <= position; ++i)
        ::PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

void SendVolumeChange(HWND window, WPARAM event)
{
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // Bit 4 stands for drive E, with A at bit 0.
    volume.dbcv_unitmask = 1u << ('E' - 'A');
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG, 10000,
                          &result);
}

bool NotifyIconShown(HWND owner, UINT id)
{
    // A change of nothing succeeds exactly when the shell has the icon.
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = owner;
    icon.uID = id;
    return ::Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
}

// Removes the icon and then sends the message the shell broadcasts when the taskbar is recreated;
// a program that handles it adds its icon back, which NotifyIconShown can then check.
void RestartTaskbar(HWND owner, UINT id)
{
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = owner;
    icon.uID = id;
    ::Shell_NotifyIconW(NIM_DELETE, &icon);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(owner, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG, 10000, &result);
}

PostedMessages::PostedMessages(HWND window, UINT message)
{
    // Loaded once per process and kept loaded, since a hook needs the DLL's module handle.
    static HMODULE hooks = ::LoadLibraryA("orvtexts.dll");
    // @12 is the stdcall decoration of a three-argument export in a 32-bit build.
    HOOKPROC proc = hooks ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(hooks, "OrvPostedHook@12")))
                          : nullptr;
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    wchar_t name[64];
    PostedWatchName(thread, name, 64);
    // The mapping is named after the window's thread through PostedWatchName, so both processes
    // open the same memory.
    mapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(PostedWatch), name);
    view_ = mapping_ ? ::MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, sizeof(PostedWatch)) : nullptr;
    // With any piece missing, no hook is set; Count still reads the mapping if a view was made.
    if (!proc || !view_ || !thread)
        return;
    // Target and counter are written before SetWindowsHookExW, so the hook starts from a zero
    // count for this window and message.
    auto* watch = static_cast<PostedWatch*>(view_);
    watch->window = window;
    watch->message = message;
    watch->count = 0;
    hook_ = ::SetWindowsHookExW(WH_GETMESSAGE, proc, hooks, thread);
}

PostedMessages::~PostedMessages()
{
    if (hook_)
        ::UnhookWindowsHookEx(hook_);
    if (view_)
        ::UnmapViewOfFile(view_);
    if (mapping_)
        ::CloseHandle(mapping_);
}

long PostedMessages::Count() const
{
    // -1 when there is no shared view; the count stays at 0 if the hook was never set.
    return view_ ? static_cast<const PostedWatch*>(view_)->count : -1;
}

}  // namespace testkit

namespace testkit {

// Loads orvtexts.dll once and hooks the dialog's thread with WH_CALLWNDPROC. It then sends the
// registered message with this process id, the same id that names the mapping the hook opens, and
// unhooks. Every problem comes back as a line prefixed with the dialog's title, so an empty vector
// means the report ran and found nothing.
std::vector<std::wstring> TextsThatDoNotFit(HWND dialog)
{
    const std::wstring title = TextOf(dialog);
    auto fail = [&](const wchar_t* why) { return std::vector<std::wstring>{L"\"" + title + L"\": " + why}; };
    static HMODULE hook = ::LoadLibraryA("orvtexts.dll");
    HOOKPROC proc = nullptr;
    if (hook)
        proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(hook, "OrvTextsHook@12")));
    if (!proc)
        return fail(L"orvtexts.dll, which measures the texts, is missing");
    const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
    const DWORD bytes = 64 * 1024;
    const std::wstring name = L"OrvTextsFit-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name.c_str());
    wchar_t* view = mapping ? static_cast<wchar_t*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes)) : nullptr;
    if (!view) {
        if (mapping)
            ::CloseHandle(mapping);
        return fail(L"no shared memory for the report");
    }
    // Zeroed so that the last slot holds no '.' from an earlier report, and an untouched view
    // reads as no lines.
    std::memset(view, 0, bytes);
    HHOOK installed = ::SetWindowsHookExW(WH_CALLWNDPROC, proc, hook, thread);
    DWORD_PTR result = 0;
    // The send is synchronous, so by the time it returns (or its 10 s run out) the hook has
    // written whatever it will write.
    if (installed)
        ::SendMessageTimeoutW(dialog, ::RegisterWindowMessageW(L"OrvTextsFit"), ::GetCurrentProcessId(), 0,
                              SMTO_ABORTIFHUNG, 10000, &result);
    if (installed)
        ::UnhookWindowsHookEx(installed);
    std::vector<std::wstring> lines;
    // Without the final '.', as when the hook was not set or the send timed out, the result is a
    // single failure line.
    if (view[bytes / sizeof(wchar_t) - 1] != L'.') {
        lines = fail(L"the program did not measure its texts");
    } else {
        std::wstring report(view);
        // Only text ending in a newline becomes a line: for example, "a\nb\n" yields "a" and "b".
        for (size_t start = 0, end; (end = report.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(L"\"" + title + L"\": " + report.substr(start, end - start));
    }
    ::UnmapViewOfFile(view);
    ::CloseHandle(mapping);
    return lines;
}

namespace {

// Writes a bitmap as PNG through GDI+, looked up at run time so that tests link nothing more.
bool SavePng(HBITMAP bitmap, const std::wstring& path)
{
    // Laid out as GDI+'s startup input, version 1.
    struct StartupInput {
        UINT32 version = 1;
        void* callback = nullptr;
        BOOL noBackgroundThread = FALSE;
        BOOL noCodecs = FALSE;
    };
    using Startup = int(WINAPI*)(ULONG_PTR*, const StartupInput*, void*);
    using FromHbitmap = int(WINAPI*)(HBITMAP, HPALETTE, void**);
    using SaveToFile = int(WINAPI*)(void*, const WCHAR*, const CLSID*, const void*);
    using Dispose = int(WINAPI*)(void*);
    static HMODULE gdiplus = ::LoadLibraryA("gdiplus.dll");
    if (!gdiplus)
        return false;
    auto startup = reinterpret_cast<Startup>(reinterpret_cast<void*>(::GetProcAddress(gdiplus, "GdiplusStartup")));
    auto fromHbitmap =
        reinterpret_cast<FromHbitmap>(reinterpret_cast<void*>(::GetProcAddress(gdiplus, "GdipCreateBitmapFromHBITMAP")));
    auto save = reinterpret_cast<SaveToFile>(reinterpret_cast<void*>(::GetProcAddress(gdiplus, "GdipSaveImageToFile")));
    auto dispose = reinterpret_cast<Dispose>(reinterpret_cast<void*>(::GetProcAddress(gdiplus, "GdipDisposeImage")));
    // GDI+ is started at most once per process and never shut down; a non-zero token records that
    // it has started.
    static ULONG_PTR token = 0;
    StartupInput input;
    if (!startup || !fromHbitmap || !save || !dispose || (!token && startup(&token, &input, nullptr) != 0))
        return false;
    static const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
    void* image = nullptr;
    // GDI+ flat calls return 0 on success.
    if (fromHbitmap(bitmap, nullptr, &image) != 0)
        return false;
    bool ok = save(image, path.c_str(), &png, nullptr) == 0;
    dispose(image);
    return ok;
}

}  // namespace

// Returns the PNG path, or an empty string when the window is gone, has no area, or the save
// fails.
std::string Snapshot(HWND window, const std::string& name)
{
    RECT r;
    if (!::IsWindow(window) || !::GetWindowRect(window, &r) || r.right <= r.left || r.bottom <= r.top)
        return std::string();
    // Above everything for the picture (Wine's stand-in notification area is a topmost window of its own), and
    // drawn through before it is taken.
    const bool wasTopmost = (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, keep);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    // The display catches up with a moved or resized window a little later: the picture is the one that
    // stays the same between two looks.
    BITMAPINFO info = {};
    // The negative height asks GetDIBits for top-down rows, and 32 bits per pixel make each pixel
    // one DWORD.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // last starts empty, so the first look never matches.
    std::vector<DWORD> last, now(size_t(w) * size_t(h));
    // Takes up to 10 captures, 50 ms before the first and 100 ms before each later one, stopping
    // when two in a row are equal. The saved picture is the bitmap itself, always the latest
    // capture; the vectors only serve the comparison.
    for (int look = 0; look < 10; ++look) {
        ::Sleep(look ? 100 : 50);
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
        ::SelectObject(mem, old);
        ::GetDIBits(mem, bitmap, 0, UINT(h), now.data(), &info, DIB_RGB_COLORS);
        if (now == last)
            break;
        last.swap(now);
    }
    // The topmost state is dropped only if the window did not have it before.
    if (!wasTopmost)
        ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, keep);

    wchar_t dir[MAX_PATH] = L".";
    DWORD n = ::GetEnvironmentVariableW(L"ORV_ARTIFACTS", dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        lstrcpyW(dir, L".");
    std::wstring folder = std::wstring(dir) + L"\\gallery";
    ::CreateDirectoryW(dir, nullptr);
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // The name is widened byte by byte, so it has to be ASCII; the returned path is narrowed the
    // same way.
    std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
    bool ok = SavePng(bitmap, path);
    ::DeleteObject(bitmap);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return ok ? std::string(path.begin(), path.end()) : std::string();
}

const char* LanguageTag()
{
    return LanguageOf(::GetSystemDefaultLangID()).code;
}

std::vector<std::wstring> Look(HWND window, const std::string& name)
{
    // The texts are measured first, then the picture is taken; the picture's path and success are
    // not returned.
    std::vector<std::wstring> misfits = TextsThatDoNotFit(window);
    Snapshot(window, name);
    return misfits;
}

}  // namespace testkit
