/*
 * Drives the OrvBackup.exe process from a test through its windows. Start launches it from the
 * folder named by ORV_SUITE_DIR, and the waits find its dialogs by listing the visible "#32770"
 * windows that belong to its process id. Message boxes are told apart from the program's own
 * dialogs by their child controls. Every wait goes through Poll, which retries a finder every 40
 * ms until it returns a window or the time runs out. List view requests go through Remote, because
 * the list view reads and writes its LVITEMW in its own process.
 */
#include "program_driver.h"

#include <commctrl.h>

#include <vector>

namespace {

// Control id of the static text inside a standard message box; Answer reads the box's text from
// it.
constexpr int kMessageBoxText = 0xFFFF;

// State that EnumWindows hands to Collect: the process to match and the windows matched so far.
struct Search {
    DWORD pid;
    std::vector<HWND> found;
};

// Returns TRUE every time so that the enumeration visits each top-level window.
BOOL CALLBACK Collect(HWND window, LPARAM param)
{
    Search* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    wchar_t cls[64] = {};
    ::GetClassNameW(window, cls, 64);
    if (pid == s->pid && ::IsWindowVisible(window) && lstrcmpW(cls, L"#32770") == 0)
        s->found.push_back(window);
    return TRUE;
}

std::vector<HWND> Dialogs(DWORD pid)
{
    Search s = {pid, {}};
    ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool IsMessageBox(HWND window)
{
    // A message box has its text in 0xFFFF and nothing of our templates.
    HWND text = ::GetDlgItem(window, kMessageBoxText);
    wchar_t cls[16] = {};
    if (text)
        ::GetClassNameW(text, cls, 16);
    // A window that has control 1000 or 1064 counts as one of the program's dialogs, even when it
    // also has a Static control 0xFFFF.
    return text && lstrcmpiW(cls, L"Static") == 0 && !::GetDlgItem(window, 1000) && !::GetDlgItem(window, 1064);
}

template <class F>
HWND Poll(DWORD ms, F find)
{
    // The finder runs once before the first sleep, so a timeout of 0 still checks once. Unsigned
    // subtraction keeps the elapsed time right across a GetTickCount wrap.
    for (DWORD start = ::GetTickCount();; ::Sleep(40)) {
        if (HWND w = find())
            return w;
        if (::GetTickCount() - start >= ms)
            return nullptr;
    }
}

// Memory in the program's process for a list view request.
class Remote {
public:
    Remote(HWND window, size_t size) : size_(size)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        // If OpenProcess fails, both handles stay null: At returns null and the destructor frees
        // nothing.
        memory_ = process_ ? ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE) : nullptr;
    }
    ~Remote()
    {
        if (memory_)
            ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
        if (process_)
            ::CloseHandle(process_);
    }
    void* At() const { return memory_; }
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
    size_t size_;
};

}  // namespace

BackupProgram::~BackupProgram()
{
    if (!info_.hProcess)
        return;
    // Ends a program that is still running and waits up to 5 s for it, so no window is left open
    // when the driver goes away.
    if (Running()) {
        ::TerminateProcess(info_.hProcess, 1);
        ::WaitForSingleObject(info_.hProcess, 5000);
    }
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
}

bool BackupProgram::Start(const wchar_t* arguments)
{
    wchar_t suite[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"ORV_SUITE_DIR", suite, MAX_PATH);
    std::wstring path = std::wstring(suite) + L"\\OrvBackup.exe";
    // The path is quoted so spaces in the suite folder do not split it. CreateProcessW may write
    // into the command line, hence &commandLine[0].
    std::wstring commandLine = L"\"" + path + L"\"";
    if (arguments && arguments[0])
        commandLine += std::wstring(L" ") + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    return ::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, suite, &startup,
                            &info_) != FALSE;
}

bool BackupProgram::Running() const
{
    return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

long BackupProgram::WaitExit(DWORD ms)
{
    // Also returns -1 when the wait fails, for example before Start has filled info_.
    if (::WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return long(code);
}

HWND BackupProgram::WaitDialog(const wchar_t* title, DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        // The windows are listed again on each poll, so dialogs that open after the wait began are
        // found.
        for (HWND w : Dialogs(Id()))
            if (!IsMessageBox(w) && TextOf(w) == title)
                return w;
        return nullptr;
    });
}

bool BackupProgram::WaitGone(const wchar_t* title, DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        for (HWND w : Dialogs(Id()))
            if (!IsMessageBox(w) && TextOf(w) == title)
                return nullptr;
        // The result is inverted: HWND(1) is a non-null marker meaning "no matching dialog", which
        // stops Poll. nullptr means the dialog is still shown.
        return HWND(1);
    }) != nullptr;
}

HWND BackupProgram::WaitMessageBox(DWORD ms) const
{
    return Poll(ms, [&]() -> HWND {
        for (HWND w : Dialogs(Id()))
            if (IsMessageBox(w))
                return w;
        return nullptr;
    });
}

std::wstring BackupProgram::Answer(int button, DWORD ms, std::wstring* caption) const
{
    HWND box = WaitMessageBox(ms);
    if (!box)
        return std::wstring();
    // Text and caption are read before the click, because the box goes away once the button takes
    // effect.
    std::wstring text = ItemText(box, kMessageBoxText);
    if (caption)
        *caption = TextOf(box);
    Click(box, button);
    // Click only posts, so this waits up to 5 s for the box to close; the result of that wait is
    // ignored.
    Poll(5000, [&]() -> HWND { return ::IsWindow(box) && ::IsWindowVisible(box) ? nullptr : HWND(1); });
    return text;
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

// PostMessageW returns at once and the click runs later on the program's thread, which is why
// callers wait for its effect.
void Click(HWND dialog, int id)
{
    ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

int ListRows(HWND list)
{
    return int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::wstring ListText(HWND list, int row, int column)
{
    constexpr size_t kText = 1024;
    // One remote block holds the LVITEMW at offset 0 and 1024 text units right after it. pszText
    // holds the remote address, so the list view writes the text into the program's own memory.
    Remote remote(list, sizeof(LVITEMW) + kText * sizeof(wchar_t));
    if (!remote.At())
        return L"<no access>";
    LVITEMW item = {};
    item.iSubItem = column;
    item.cchTextMax = int(kText);
    item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(remote.At()) + sizeof(LVITEMW));
    remote.Write(&item, sizeof item);
    ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote.At()));
    std::vector<wchar_t> text(kText, 0);
    remote.Read(text.data(), kText * sizeof(wchar_t), sizeof(LVITEMW));
    // Forces a terminator when the text filled the whole buffer.
    text.back() = 0;
    return text.data();
}

void SelectListRow(HWND list, int row)
{
    Remote remote(list, sizeof(LVITEMW));
    LVITEMW item = {};
    // With both bits in the mask and in the state, the row becomes selected and focused and its
    // other state bits are left as they were.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    remote.Write(&item, sizeof item);
    ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.At()));
}
