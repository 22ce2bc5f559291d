// For the stand-ins of outside programs: what they were asked, one line per start, in a file beside the
// bench state (ORV_BENCH + suffix). Without a bench nothing is recorded.
// The programs read ORV_BENCH themselves rather than through bench::Bench: they only need the name, and
// devcon.exe and Diskpart.exe run from the system folder, where no OrvBench.dll lies beside them.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace standin {

// The command line without the program's own name.
inline std::string Arguments()
{
    const char* p = GetCommandLineA();
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
        }
        if (*p)
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

inline void Record(const char* suffix, const std::string& line)
{
    char state[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ORV_BENCH", state, sizeof state);
    if (n == 0 || n >= sizeof state)
        return;
    std::string path = std::string(state) + suffix;
    // Several starts may record at once: retry while another holds the file.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            std::string text = line + "\n";
            DWORD done = 0;
            WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
            CloseHandle(f);
            return;
        }
        Sleep(20);
    }
}

}  // namespace standin
