#include "Rescan.h"

#include "hw.h"
#include "load.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace hid {
namespace {

const char kScript[] = "rescan";

// A new script file of our own in the user's temporary folder, created exclusively: a file that someone else
// has put there under the same name is never opened, written or run, the next name is tried instead.
HANDLE CreateScript(char* path, DWORD size)
{
    char folder[MAX_PATH];
    const DWORD n = ::GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const int length =
            std::snprintf(path, size, "%sOrvRescan-%lu-%u.txt", folder, ::GetCurrentProcessId(), attempt);
        if (length <= 0 || DWORD(length) >= size)
            return INVALID_HANDLE_VALUE;
        HANDLE f = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (f != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return f;
    }
    return INVALID_HANDLE_VALUE;
}

struct Leftover {
    HANDLE process;
    char script[MAX_PATH];
};

DWORD WINAPI DeleteWhenEnded(LPVOID parameter)
{
    Leftover* leftover = static_cast<Leftover*>(parameter);
    ::WaitForSingleObject(leftover->process, INFINITE);
    ::DeleteFileA(leftover->script);
    ::CloseHandle(leftover->process);
    delete leftover;
    return 0;
}

// The script goes once Diskpart has read it: at once when it has ended, else as soon as it ends.
void DeleteScriptAfter(HANDLE process, const char* script)
{
    if (::WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
        ::DeleteFileA(script);
        ::CloseHandle(process);
        return;
    }
    Leftover* leftover = new Leftover{process, {}};
    lstrcpynA(leftover->script, script, sizeof leftover->script);
    HANDLE waiter = ::CreateThread(nullptr, 0, DeleteWhenEnded, leftover, 0, nullptr);
    if (waiter) {
        ::CloseHandle(waiter);
        return;
    }
    ::CloseHandle(process);
    delete leftover;  // the script stays in the temporary folder, which is ours
}

}  // namespace

bool RescanDisksWithDiskpart()
{
    char script[MAX_PATH];
    HANDLE f = CreateScript(script, sizeof script);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = ::WriteFile(f, kScript, sizeof kScript - 1, &written, nullptr) && written == sizeof kScript - 1;
    ::CloseHandle(f);

    // Diskpart from the system folder by its full path; nothing else is searched.
    char program[MAX_PATH];
    PROCESS_INFORMATION started = {};
    if (ok && hw::SystemPath("Diskpart.exe", program, sizeof program)) {
        std::string command = std::string("\"") + program + "\" /s \"" + script + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        if (!::CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
            started.hProcess = nullptr;
    }
    if (!started.hProcess) {
        ::DeleteFileA(script);
        return false;
    }
    ::CloseHandle(started.hThread);
    hw::Sleep(2000);
    DeleteScriptAfter(started.hProcess, script);
    return true;
}

void RestartDisksWithDevcon()
{
    // The device console the set-up program put into the system folder, by its full path.
    char program[MAX_PATH];
    if (hw::SystemPath("devcon.exe", program, sizeof program))
        ::ShellExecuteA(nullptr, "open", program, "/Restart *GenDisk", nullptr, SW_HIDE);
    hw::Sleep(1000);
}

}  // namespace hid
