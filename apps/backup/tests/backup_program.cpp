/*
 * Lets tests read and select rows of a list view that lives in the program's own process. List
 * view messages take pointers that the control uses in its own address space, so Remote allocates
 * memory there. ListText writes an LVITEMW into that memory, sends the message and reads the text
 * back. IsMessageBox tells a real message box from the program's dialogs by the items it has.
 */
#include "backup_program.h"

#include <commctrl.h>

#include <vector>

namespace {

// Memory in the program's process for a list view request.
class Remote {
public:
    // Finds the process through the window's thread. At() stays null if either the open or the
    // allocation fails.
    Remote(HWND window, size_t size) : size_(size)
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

bool BackupProgram::IsMessageBox(HWND window) const
{
    // A message box has its text in 0xFFFF and nothing of our templates.
    HWND text = ::GetDlgItem(window, testkit::kMessageBoxText);
    wchar_t cls[16] = {};
    if (text)
        ::GetClassNameW(text, cls, 16);
    // A static at the message-box text id alone is not enough. The window must also lack items
    // 1000 and 1064.
    return text && lstrcmpiW(cls, L"Static") == 0 && !::GetDlgItem(window, 1000) && !::GetDlgItem(window, 1064);
}

int ListRows(HWND list)
{
    return int(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

std::wstring ListText(HWND list, int row, int column)
{
    constexpr size_t kText = 1024;
    // Layout: the LVITEMW at offset 0, then 1024 wide characters of text. pszText must point at
    // that remote text area.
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
    // Forces termination even if the control filled all 1024 units.
    text.back() = 0;
    return text.data();
}

void SelectListRow(HWND list, int row)
{
    Remote remote(list, sizeof(LVITEMW));
    LVITEMW item = {};
    // Mask and state both carry the two bits, so the row becomes selected and focused.
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    remote.Write(&item, sizeof item);
    ::SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(remote.At()));
}
