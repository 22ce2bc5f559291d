#include "load.h"

#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hw {
namespace {

bool Append(char* path, DWORD length, DWORD size, const char* name)
{
    const size_t n = std::strlen(name);
    if (length + 1 + n >= size)
        return false;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, n + 1);
    return true;
}

}  // namespace

HMODULE ThisModule()
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

bool PathBeside(HMODULE module, const char* name, char* path, DWORD size)
{
    const DWORD n = ::GetModuleFileNameA(module, path, size);
    if (n == 0 || n >= size)
        return false;
    char* slash = std::strrchr(path, '\\');
    if (!slash)
        return false;
    return Append(path, DWORD(slash - path), size, name);
}

bool SystemPath(const char* name, char* path, DWORD size)
{
    const UINT n = ::GetSystemDirectoryA(path, size);
    if (n == 0 || n >= size)
        return false;
    // The root folder of a drive ends in a backslash already.
    return Append(path, path[n - 1] == '\\' ? n - 1 : n, size, name);
}

HMODULE LoadBeside(HMODULE module, const char* name)
{
    char path[MAX_PATH];
    return PathBeside(module, name, path, sizeof path) ? ::LoadLibraryA(path) : nullptr;
}

HMODULE LoadSystemLibrary(const char* name)
{
    char path[MAX_PATH];
    return SystemPath(name, path, sizeof path) ? ::LoadLibraryA(path) : nullptr;
}

}  // namespace hw
