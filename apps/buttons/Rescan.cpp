#include "Rescan.h"

#include "hw.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace hid {

bool RescanDisksWithDiskpart()
{
    // The script lies in the root of the first writable drive from D to Z. It is written anew: a script
    // that an earlier failed start left behind must not turn into "rescanrescan".
    char script[16];
    FILE* f = nullptr;
    for (char letter = 'D'; letter <= 'Z' && !f; ++letter) {
        std::snprintf(script, sizeof script, "%c:\\Rescan.txt", letter);
        f = std::fopen(script, "w");
    }
    if (!f)
        return false;
    std::fwrite("rescan", 1, 6, f);
    std::fclose(f);

    char system[256] = {};
    ::GetSystemDirectoryA(system, sizeof system);
    const std::string command = std::string(system) + "\\Diskpart /s " + script;
    const UINT started = ::WinExec(command.c_str(), SW_HIDE);
    hw::Sleep(2000);
    if (started > 31) {
        ::DeleteFileA(script);
        return true;
    }
    return false;
}

void RestartDisksWithDevcon()
{
    ::ShellExecuteA(nullptr, "open", "devcon.exe", "/Restart *GenDisk", nullptr, SW_HIDE);
    hw::Sleep(1000);
}

}  // namespace hid
