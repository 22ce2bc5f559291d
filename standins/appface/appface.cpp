// AppFace.dll stand-in: skins nothing. Each call is appended as one line to the file named by the
// environment variable ORV_APPFACE_LOG (when set), so tests can see what the program asked for.
#include <windows.h>

#include <cstdio>

namespace {

void Record(const char* line)
{
    char path[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("ORV_APPFACE_LOG", path, sizeof path))
        return;
    // Several processes may write: each line goes out in one append.
    HANDLE f = ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(f, line, DWORD(lstrlenA(line)), &written, nullptr);
    ::CloseHandle(f);
}

}  // namespace

extern "C" {

// Starts the skin of skin file for the calling process; the four values select the skin's parts.
__declspec(dllexport) int WINAPI SkinStart(const char* skinFile, int a, int b, int c, int d)
{
    char line[MAX_PATH + 64];
    std::snprintf(line, sizeof line, "SkinStart %s %d %d %d %d\n", skinFile ? skinFile : "(null)", a, b, c, d);
    Record(line);
    return 1;
}

// Takes the skin off again.
__declspec(dllexport) void WINAPI SkinRemove()
{
    Record("SkinRemove\n");
}

}
