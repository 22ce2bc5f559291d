/* A library or program that someone else has planted under a name the suite uses. Loaded or started, it
 * leaves a marker beside itself (its own path + ".loaded" or ".started") naming the process, and does nothing
 * else: a library refuses to stay loaded, a program ends at once. Built as both (PLANTED_PROGRAM). */
#include <windows.h>

static void Mark(HMODULE self, const char* suffix)
{
    char path[MAX_PATH + 16];
    char process[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    DWORD written = 0;
    HANDLE f;
    if (n == 0 || n >= MAX_PATH)
        return;
    lstrcatA(path, suffix);
    n = GetModuleFileNameA(NULL, process, sizeof process);
    f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return;
    WriteFile(f, process, n, &written, NULL);
    WriteFile(f, "\r\n", 2, &written, NULL);
    CloseHandle(f);
}

#ifdef PLANTED_PROGRAM
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance, (void)previous, (void)commandLine, (void)show;
    Mark(NULL, ".started");
    return 0;
}
#else
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    Mark(instance, ".loaded");
    return FALSE;
}
#endif
