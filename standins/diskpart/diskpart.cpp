// Stand-in for Windows Diskpart: records its command line and, for "/s SCRIPT", the script's text as
// "script: TEXT" (or "script: -" when it cannot be read), and then "changeable: yes" when another process of
// the user could have opened it for writing or deleting while Diskpart ran ("changeable: no" otherwise). The
// bench shows disks as they are, so a rescan changes nothing there.
#include "recorder.h"

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    const std::string args = standin::Arguments();
    std::string line = args;
    const size_t s = args.find("/s ");
    if (s != std::string::npos) {
        std::string script = args.substr(s + 3);
        if (script.size() >= 2 && script.front() == '"' && script.back() == '"')
            script = script.substr(1, script.size() - 2);
        std::string text = "-";
        if (FILE* f = std::fopen(script.c_str(), "rb")) {
            char buffer[256] = {};
            size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
            std::fclose(f);
            text.assign(buffer, n);
        }
        line += "\nscript: " + text;
        // Opened only, never written or deleted.
        bool changeable = false;
        for (DWORD access : {DWORD(GENERIC_WRITE), DWORD(DELETE)}) {
            HANDLE h = CreateFileA(script.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                changeable = true;
                CloseHandle(h);
            }
        }
        line += changeable ? "\nchangeable: yes" : "\nchangeable: no";
    }
    standin::Record(".diskpart.log", line);
    return 0;
}
