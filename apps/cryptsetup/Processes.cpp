#include "Processes.h"

#include <tlhelp32.h>

#include <cstring>
#include <string>

namespace {
const size_t kPathLimit = 199;

// Processes and windows that must not run while the enclosure's drives come and go.
const char KillTable[2][24] = {"OrvPassword.exe", "Launcher.exe"};
// (The Chinese AutoPlay titles are those of traditional and simplified Chinese Windows.)
const wchar_t* const kClosedTitles[] = {L"Microsoft Windows", L"AutoPlay", L"自動播放", L"自动播放"};
}  // namespace

bool IsProcessRunning(const char* name, DWORD* pid)
{
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry)) {
        if (std::strcmp(entry.szExeFile, name) == 0) {
            found = true;
            if (pid)
                *pid = entry.th32ProcessID;
        }
    }
    ::CloseHandle(snapshot);
    return found;
}

bool KillProcessNamed(const char* name)
{
    ::Sleep(100);
    DWORD pid = 0;
    if (!IsProcessRunning(name, &pid))
        return false;
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (!process)
        return false;
    bool ended = ::TerminateProcess(process, 0) != FALSE;
    ::CloseHandle(process);
    return ended;
}

bool CloseWindowTitled(const wchar_t* title)
{
    HWND window = ::FindWindowW(nullptr, title);
    if (!window)
        return false;
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    return true;
}

DWORD WINAPI CloseIntruders(LPVOID closerState)
{
    const volatile int* state = static_cast<const volatile int*>(closerState);
    while (*state != CLOSER_STOP) {
        for (const char* name : KillTable)
            if (IsProcessRunning(name))
                KillProcessNamed(name);
        for (const wchar_t* title : kClosedTitles)
            CloseWindowTitled(title);
        ::Sleep(100);
    }
    return 0;
}

namespace {
// Removes one entry as its listing found it (attributes). A link or junction is removed as a link and never
// entered. A folder is opened first - as itself, not as what a link would lead to - and held without leave
// to delete or rename it while it is emptied, so that it cannot be swapped for a link after it was found to
// be none. Paths are UTF-16: a user's profile, and what lies in it, may be named outside the code page.
bool DeleteEntry(const std::wstring& path, DWORD attributes)
{
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !folder)
        return folder ? ::RemoveDirectoryW(path.c_str()) != FALSE : ::DeleteFileW(path.c_str()) != FALSE;
    const std::wstring pattern = path + L"\\*.*";
    if (pattern.size() > kPathLimit)
        return false;
    HANDLE held = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool plainFolder = ::GetFileInformationByHandle(held, &info) &&
                             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                             !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    WIN32_FIND_DATAW found;
    HANDLE search = plainFolder ? ::FindFirstFileW(pattern.c_str(), &found) : INVALID_HANDLE_VALUE;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring entry = path + L"\\" + name;
            if (entry.size() > kPathLimit)
                continue;
            DeleteEntry(entry, found.dwFileAttributes);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::CloseHandle(held);
    // Removed by name: should a link have taken its place meanwhile, the link goes, not its target.
    return ::RemoveDirectoryW(path.c_str()) != FALSE;
}
}  // namespace

bool DeleteFolderTree(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           DeleteEntry(path, attributes);
}
