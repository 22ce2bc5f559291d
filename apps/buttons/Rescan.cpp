#include "Rescan.h"

#include "hw.h"
#include "load.h"

#include <windows.h>

#include <string>

namespace hid {
namespace {

const char kScript[] = "rescan";

// A new script file of our own in the user's temporary folder, created exclusively: a file that someone else
// has put there under the same name is never opened, written or run, the next name is tried instead.
HANDLE CreateScript(std::wstring* path)
{
    const std::wstring folder = hw::TempFolder();
    if (folder.empty())
        return INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        *path = folder + L"OrvRescan-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) +
                L".txt";
        HANDLE f = hw::CreateFileAt(*path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY);
        if (f != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return f;
    }
    return INVALID_HANDLE_VALUE;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// The script, written, then held open for reading only and shared for reading only: from Diskpart's start to its
// end no process can write, replace or delete it, and Diskpart can read it whichever way it shares. The file
// held is checked to be the one written, holding just the script; INVALID_HANDLE_VALUE otherwise.
HANDLE WriteScript(std::wstring* path)
{
    HANDLE f = CreateScript(path);
    if (f == INVALID_HANDLE_VALUE)
        return f;
    DWORD written = 0;
    BY_HANDLE_FILE_INFORMATION made = {};
    const bool ok = ::WriteFile(f, kScript, sizeof kScript - 1, &written, nullptr) &&
                    written == sizeof kScript - 1 && ::GetFileInformationByHandle(f, &made);
    ::CloseHandle(f);
    HANDLE held = ok ? hw::CreateFileAt(*path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0)
                     : INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION now = {};
    if (held != INVALID_HANDLE_VALUE && (!::GetFileInformationByHandle(held, &now) || !SameFile(made, now))) {
        // Another file took its name meanwhile: not ours to run or to delete.
        ::CloseHandle(held);
        return INVALID_HANDLE_VALUE;
    }
    char text[sizeof kScript + 1] = {};
    DWORD read = 0;
    if (held != INVALID_HANDLE_VALUE && ::ReadFile(held, text, sizeof text, &read, nullptr) &&
        read == sizeof kScript - 1 && std::string(text, read) == kScript)
        return held;
    if (held != INVALID_HANDLE_VALUE)
        ::CloseHandle(held);
    hw::DeleteFileAt(*path);
    return INVALID_HANDLE_VALUE;
}

struct Leftover {
    HANDLE process;
    HANDLE script;
    std::wstring path;
};

// Once Diskpart has ended its script is let go and deleted.
void Release(Leftover* leftover)
{
    ::CloseHandle(leftover->script);
    hw::DeleteFileAt(leftover->path);
    ::CloseHandle(leftover->process);
    delete leftover;
}

DWORD WINAPI ReleaseWhenEnded(LPVOID parameter)
{
    Leftover* leftover = static_cast<Leftover*>(parameter);
    ::WaitForSingleObject(leftover->process, INFINITE);
    Release(leftover);
    return 0;
}

// The script is held until Diskpart ends: at once when it has ended, else by a thread that waits for its end.
void ReleaseScriptAfter(Leftover* leftover)
{
    if (::WaitForSingleObject(leftover->process, 0) != WAIT_TIMEOUT) {
        Release(leftover);
        return;
    }
    HANDLE waiter = ::CreateThread(nullptr, 0, ReleaseWhenEnded, leftover, 0, nullptr);
    if (waiter) {
        ::CloseHandle(waiter);
        return;
    }
    // No thread to wait with: the script stays held as long as the program runs, and then stays in the
    // temporary folder, which is ours.
    ::CloseHandle(leftover->process);
    delete leftover;
}

}  // namespace

bool RescanDisksWithDiskpart()
{
    std::wstring script;
    HANDLE held = WriteScript(&script);
    if (held == INVALID_HANDLE_VALUE)
        return false;

    // Diskpart from the system folder by its full path; nothing else is searched.
    const std::wstring program = hw::SystemPath(L"Diskpart.exe");
    PROCESS_INFORMATION started = {};
    if (program.empty() ||
        !hw::StartProgramAt(program, L"\"" + program + L"\" /s \"" + script + L"\"", SW_HIDE, &started)) {
        ::CloseHandle(held);
        hw::DeleteFileAt(script);
        return false;
    }
    ::CloseHandle(started.hThread);
    hw::Sleep(2000);
    ReleaseScriptAfter(new Leftover{started.hProcess, held, script});
    return true;
}

void RestartDisksWithDevcon()
{
    // The device console the set-up program put into the system folder, by its full path.
    hw::ShellOpenAt(hw::SystemPath(L"devcon.exe"), L"/Restart *GenDisk", SW_HIDE);
    hw::Sleep(1000);
}

}  // namespace hid
