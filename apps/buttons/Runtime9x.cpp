// The C++ runtime linked into the button monitor calls three UTF-16 functions: CreateSemaphoreW (its thread
// locks) and GetModuleHandleW and LoadLibraryW (its random-number fallback). Windows 98 has them only as stubs
// that fail. Their import slots are filled here with the 8-bit forms instead, so the program imports none of
// them and the runtime's calls work on every Windows.
#include "load.h"

#include <windows.h>

#include <cstring>

namespace {

// A name as 8-bit text in the ANSI code page; false when it does not fit.
bool Narrow(LPCWSTR wide, char* out, int size)
{
    return ::WideCharToMultiByte(CP_ACP, 0, wide, -1, out, size, nullptr, nullptr) > 0;
}

HANDLE WINAPI CreateSemaphoreNarrow(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name)
{
    char narrow[MAX_PATH];
    if (name && !Narrow(name, narrow, sizeof narrow)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return ::CreateSemaphoreA(security, initial, maximum, name ? narrow : nullptr);
}

HMODULE WINAPI GetModuleHandleNarrow(LPCWSTR name)
{
    char narrow[MAX_PATH];
    if (name && !Narrow(name, narrow, sizeof narrow)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return ::GetModuleHandleA(name ? narrow : nullptr);
}

// The runtime loads system DLLs by bare name: they come from the system folder, never from the current
// folder or PATH.
HMODULE WINAPI LoadLibraryNarrow(LPCWSTR name)
{
    char narrow[MAX_PATH];
    if (!name || !Narrow(name, narrow, sizeof narrow)) {
        ::SetLastError(name ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (std::strchr(narrow, '\\') || std::strchr(narrow, '/'))
        return ::LoadLibraryA(narrow);
    return hw::LoadSystemLibrary(narrow);
}

}  // namespace

// The import slots the runtime's objects refer to; with these defined the linker takes nothing from kernel32's
// import library for them.
extern "C" {
extern void* const ImportCreateSemaphoreW __asm__("__imp__CreateSemaphoreW@16");
extern void* const ImportGetModuleHandleW __asm__("__imp__GetModuleHandleW@4");
extern void* const ImportLoadLibraryW __asm__("__imp__LoadLibraryW@4");
void* const ImportCreateSemaphoreW = reinterpret_cast<void*>(&CreateSemaphoreNarrow);
void* const ImportGetModuleHandleW = reinterpret_cast<void*>(&GetModuleHandleNarrow);
void* const ImportLoadLibraryW = reinterpret_cast<void*>(&LoadLibraryNarrow);
}
