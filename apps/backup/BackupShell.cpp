/*
 * Gives the defaults of the shell seam and the helpers that go through it: every box of
 * ShowMessage and Warn goes to ShellSeam.messageBox, so a test that swaps it answers them all. A
 * report opens with the shell, or a box names its file.
 */
#include "BackupShell.h"

#include "Files.h"
#include "RemindDlg.h"
#include "Sync.h"
#include "load.h"

#include <shellapi.h>

#include <cwchar>
#include <map>
#include <string>

namespace {

int SystemMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    return ::MessageBoxW(owner, text, caption, flags);
}


void FinishedDialog(int count)
{
    RunFinishedDialog(count);
}

}  // namespace

BackupShell ShellSeam = {SystemMessageBox, OpenReportWithShell, FinishedDialog, nullptr, nullptr, FatVolume};
LANGID BackupLanguage = 0;
HWND MainDialogWindow = nullptr;

bool PathBesideProgram(const wchar_t* name, wchar_t* path, DWORD units)
{
    const std::wstring beside = hw::PathBeside(nullptr, name);
    // The path must leave room for its closing null: with units 260, at most 259 characters fit.
    if (beside.empty() || beside.size() >= units)
        return false;
    std::wcscpy(path, beside.c_str());
    return true;
}

void OpenReportWithShell(const wchar_t* path)
{
    INT_PTR result = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", path, nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return;
    // Nothing opens the report (no program for its type): the user is told where it is.
    std::wstring text = std::wstring(L"The error report could not be opened. It is saved as:\n") + path;
    ShowMessage(nullptr, text.c_str(), L"Error Message", MB_ICONWARNING);
}

int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    return ShellSeam.messageBox(owner, text, caption, flags);
}

void Warn(HWND owner, const wchar_t* text)
{
    ShowMessage(owner, text, L"Warning", MB_ICONEXCLAMATION);
}

const wchar_t* LoadText(UINT id)
{
    // Strings are loaded once and kept: callers hold the pointer.
    static CCriticalSection lock;
    static std::map<UINT, std::wstring> cache;
    CSingleLock g(&lock, TRUE);
    auto it = cache.find(id);
    if (it == cache.end()) {
        const wchar_t* text = nullptr;
        // With a length of 0, LoadStringW gives a pointer into the resource text, which has no
        // closing null, and its length; hence the copy of n units.
        int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
        // An id without a string caches an empty one, so it is not looked up again.
        it = cache.emplace(id, n > 0 ? std::wstring(text, size_t(n)) : std::wstring()).first;
    }
    return it->second.c_str();
}
