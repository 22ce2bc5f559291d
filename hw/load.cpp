/*
 * Finds and opens files, libraries, processes and registry values by wide path on both Windows
 * families. On NT the UTF-16 kernel32 functions are looked up by name and called; on Windows 9x
 * each path is narrowed to the ANSI code page and the 8-bit call is used. A path that the code
 * page cannot hold fails as not found rather than reaching a different file. Folders come from a
 * module's file name, the system folder and the temporary folder, each read through Filled so no
 * fixed length cuts them. SystemFunction and LoadSystemLibrary load system DLLs from the system
 * folder by full path.
 */
#include "load.h"

#include <shellapi.h>

#include <cstring>
#include <vector>

// Placed by the linker at the base of whichever module this code is linked into, so ThisModule
// names that DLL or program, not necessarily the process's main program.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hw {
namespace {

// Adds a backslash and the name at length, keeping room for the terminator. With length 17, a name
// of 5 characters and size 260, 17 + 1 + 5 = 23 < 260, and the result has 23 characters. It
// returns false, writing nothing, when the name would not fit.
bool Append(char* path, DWORD length, DWORD size, const char* name)
{
    const size_t n = std::strlen(name);
    if (length + 1 + n >= size)
        return false;
    path[length] = '\\';
    std::memcpy(path + length + 1, name, n + 1);
    return true;
}

// The NT family: file names are UTF-16 there.
bool WideNames()
{
    // GetVersion sets its high bit on Windows 9x; the test is made once and kept.
    static const bool nt = (::GetVersion() & 0x80000000) == 0;
    return nt;
}

// A UTF-16 function of kernel32, looked up by name (see load.h).
template <typename Fn>
Fn Kernel(const char* name)
{
    // kernel32 is loaded in every process, so its handle is looked up rather than loaded.
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

std::wstring Widen(const char* text)
{
    // The count includes the terminator, so 1 or less means an empty text or a failure. For "AB",
    // n is 3 and the result is resized to 2.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1)
        return std::wstring();
    std::wstring out(size_t(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    out.resize(size_t(n - 1));
    return out;
}

// The 8-bit name of Windows 9x, whose names hold the code page's characters only; empty when one does not.
std::string Narrow(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string out(size_t(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    // A character the code page lacks is replaced in the conversion, so the widened copy differs
    // from text and the name is refused.
    return Widen(out.c_str()) == text ? out : std::string();
}

// The text a call of the form DWORD f(buffer, size) writes (GetModuleFileName, GetSystemDirectory and the
// like): the buffer grows until it holds it all; empty on failure.
template <typename Char, typename Call>
std::basic_string<Char> Filled(Call call)
{
    // Starts at MAX_PATH and doubles each round; once the size reaches 0x10000 the result is
    // empty.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::vector<Char> buffer(size, Char(0));
        const DWORD n = call(buffer.data(), size);
        if (n == 0 || size >= 0x10000)
            return std::basic_string<Char>();
        // A count of size - 1 or more may mean the text was cut (GetModuleFileName then returns
        // the size, GetSystemDirectory the size it needs), so only a smaller count is taken.
        if (n < size - 1)
            return std::basic_string<Char>(buffer.data(), n);
    }
}

std::wstring ModuleFileName(HMODULE module)
{
    if (!WideNames()) {
        const std::string name =
            Filled<char>([module](char* b, DWORD size) { return ::GetModuleFileNameA(module, b, size); });
        // On Windows 9x the ANSI name is widened so callers handle one width.
        return Widen(name.c_str());
    }
    auto get = Kernel<DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD)>("GetModuleFileNameW");
    return get ? Filled<wchar_t>([&](wchar_t* b, DWORD size) { return get(module, b, size); }) : std::wstring();
}

std::wstring SystemFolder()
{
    if (!WideNames())
        return Widen(Filled<char>([](char* b, DWORD size) { return ::GetSystemDirectoryA(b, size); }).c_str());
    auto get = Kernel<UINT(WINAPI*)(LPWSTR, UINT)>("GetSystemDirectoryW");
    return get ? Filled<wchar_t>([&](wchar_t* b, DWORD size) { return get(b, size); }) : std::wstring();
}

// folder + "\" + name; the root folder of a drive ends in a backslash already.
std::wstring Joined(std::wstring folder, const wchar_t* name)
{
    // An empty folder stays empty, so a failed lookup never turns into a bare name that would
    // resolve against the current folder.
    if (folder.empty())
        return folder;
    if (folder.back() != L'\\')
        folder += L'\\';
    return folder + name;
}

}  // namespace

HMODULE ThisModule()
{
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

std::wstring PathBeside(HMODULE module, const wchar_t* name)
{
    const std::wstring file = ModuleFileName(module);
    // The folder ends at the last backslash; a file name without one gives an empty path.
    const size_t slash = file.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : Joined(file.substr(0, slash), name);
}

std::wstring SystemPath(const wchar_t* name)
{
    return Joined(SystemFolder(), name);
}

bool SystemPath(const char* name, char* path, DWORD size)
{
    const UINT n = ::GetSystemDirectoryA(path, size);
    // GetSystemDirectoryA returns the length without its terminator when the text fits, or the
    // size it needs when not; n >= size is the latter.
    if (n == 0 || n >= size)
        return false;
    // The root folder of a drive ends in a backslash already.
    return Append(path, path[n - 1] == '\\' ? n - 1 : n, size, name);
}

std::wstring TempFolder()
{
    if (!WideNames())
        return Widen(Filled<char>([](char* b, DWORD size) { return ::GetTempPathA(size, b); }).c_str());
    auto get = Kernel<DWORD(WINAPI*)(DWORD, LPWSTR)>("GetTempPathW");
    return get ? Filled<wchar_t>([&](wchar_t* b, DWORD size) { return get(size, b); }) : std::wstring();
}

HMODULE LoadLibraryAt(const std::wstring& path)
{
    if (path.empty())
        return nullptr;
    if (!WideNames()) {
        const std::string narrow = Narrow(path);
        return narrow.empty() ? nullptr : ::LoadLibraryA(narrow.c_str());
    }
    auto load = Kernel<HMODULE(WINAPI*)(LPCWSTR)>("LoadLibraryW");
    return load ? load(path.c_str()) : nullptr;
}

HANDLE CreateFileAt(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    if (!WideNames()) {
        const std::string narrow = Narrow(path);
        return narrow.empty() ? INVALID_HANDLE_VALUE
                              : ::CreateFileA(narrow.c_str(), access, share, nullptr, disposition, flags, nullptr);
    }
    auto create = Kernel<HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>(
        "CreateFileW");
    // CreateFileW is never called with an empty path; that case returns the same value as a failed
    // open.
    return create && !path.empty() ? create(path.c_str(), access, share, nullptr, disposition, flags, nullptr)
                                   : INVALID_HANDLE_VALUE;
}

DWORD FileAttributesAt(const std::wstring& path)
{
    if (!WideNames()) {
        const std::string narrow = Narrow(path);
        return narrow.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesA(narrow.c_str());
    }
    auto get = Kernel<DWORD(WINAPI*)(LPCWSTR)>("GetFileAttributesW");
    return get && !path.empty() ? get(path.c_str()) : INVALID_FILE_ATTRIBUTES;
}

bool DeleteFileAt(const std::wstring& path)
{
    if (!WideNames()) {
        const std::string narrow = Narrow(path);
        return !narrow.empty() && ::DeleteFileA(narrow.c_str());
    }
    auto remove = Kernel<BOOL(WINAPI*)(LPCWSTR)>("DeleteFileW");
    return remove && !path.empty() && remove(path.c_str());
}

// started is zeroed first, so on any failure the caller finds null handles and nothing to close.
bool StartProgramAt(const std::wstring& program, const std::wstring& commandLine, WORD show,
                    PROCESS_INFORMATION* started)
{
    *started = PROCESS_INFORMATION();
    if (!WideNames()) {
        const std::string narrow = Narrow(program);
        // The command line is copied into a writable string, as CreateProcess may change the text
        // it is given.
        std::string line = Narrow(commandLine);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        // An empty program or command line fails before CreateProcess is called.
        return !narrow.empty() && !line.empty() &&
               ::CreateProcessA(narrow.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                started);
    }
    auto create = Kernel<BOOL(WINAPI*)(LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                                       LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION)>("CreateProcessW");
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    return create && !program.empty() && !line.empty() &&
           create(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, started);
}

FARPROC SystemFunction(const char* dll, const char* name)
{
    char path[MAX_PATH];
    // Only the system folder's copy is used, found by full path, never one on the search path.
    if (!SystemPath(dll, path, sizeof path))
        return nullptr;
    // An already loaded module is reused; one loaded here stays loaded, as the returned address
    // points into it.
    HMODULE module = ::GetModuleHandleA(path);
    if (!module)
        module = ::LoadLibraryA(path);
    return module ? ::GetProcAddress(module, name) : nullptr;
}

// Returns ShellExecute's result as a number: above 32 on success, otherwise an SE_ERR code. That
// includes SE_ERR_FNF for an empty file and SE_ERR_DLLNOTFOUND when shell32 lacks the function.
INT_PTR ShellOpenAt(const std::wstring& file, const wchar_t* parameters, int show)
{
    if (file.empty())
        return SE_ERR_FNF;
    if (!WideNames()) {
        auto open = SystemProc<HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT)>("shell32.dll",
                                                                                            "ShellExecuteA");
        const std::string narrow = Narrow(file), narrowParameters = parameters ? Narrow(parameters) : std::string();
        if (narrow.empty())
            return SE_ERR_FNF;
        // A null parameters stays null rather than becoming an empty string.
        return open ? INT_PTR(open(nullptr, "open", narrow.c_str(), parameters ? narrowParameters.c_str() : nullptr,
                                   nullptr, show))
                    : SE_ERR_DLLNOTFOUND;
    }
    auto open =
        SystemProc<HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT)>("shell32.dll", "ShellExecuteW");
    return open ? INT_PTR(open(nullptr, L"open", file.c_str(), parameters, nullptr, show)) : SE_ERR_DLLNOTFOUND;
}

namespace {

// The registry's functions of one width, found by name (advapi32 on Windows 9x has UTF-16 ones only as stubs).
template <typename Char>
struct Registry;
// The 8-bit names, used on Windows 9x; RegistryText picks the width.
template <>
struct Registry<char> {
    static constexpr const char* kOpen = "RegOpenKeyExA";
    static constexpr const char* kQuery = "RegQueryValueExA";
};
template <>
struct Registry<wchar_t> {
    static constexpr const char* kOpen = "RegOpenKeyExW";
    static constexpr const char* kQuery = "RegQueryValueExW";
};

template <typename Char>
std::basic_string<Char> RegistryValue(HKEY root, const Char* key, const Char* name)
{
    // If any of the three functions is not found, or the key does not open, the result is an empty
    // text.
    auto open = SystemProc<LONG(WINAPI*)(HKEY, const Char*, DWORD, REGSAM, PHKEY)>("advapi32.dll",
                                                                                 Registry<Char>::kOpen);
    auto query = SystemProc<LONG(WINAPI*)(HKEY, const Char*, LPDWORD, LPDWORD, LPBYTE, LPDWORD)>(
        "advapi32.dll", Registry<Char>::kQuery);
    auto close = SystemProc<LONG(WINAPI*)(HKEY)>("advapi32.dll", "RegCloseKey");
    HKEY opened = nullptr;
    if (!open || !query || !close || open(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return std::basic_string<Char>();
    std::vector<Char> text;
    LONG status = ERROR_MORE_DATA;
    DWORD type = 0;
    // Asked for its size, then read; again should it have grown meanwhile.
    for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
        DWORD bytes = 0;
        // A value that grew between the two queries makes the second one return ERROR_MORE_DATA,
        // and the loop asks again, at most four times.
        status = query(opened, name, nullptr, &type, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            break;
        // One spare character is allowed beyond the stored bytes: for 10 bytes that is 11 chars,
        // or 6 wchar_t.
        text.assign(bytes / sizeof(Char) + 1, Char(0));
        bytes = DWORD(text.size() * sizeof(Char));
        status = query(opened, name, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &bytes);
    }
    close(opened);
    // Only REG_SZ and REG_EXPAND_SZ count as text; the latter comes back unexpanded.
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::basic_string<Char>();
    text.push_back(Char(0));
    return std::basic_string<Char>(text.data());  // up to its end, which the registry may not have stored
}

}  // namespace

std::wstring RegistryText(HKEY root, const wchar_t* key, const wchar_t* name)
{
    if (WideNames())
        return RegistryValue<wchar_t>(root, key, name);
    const std::string narrowKey = Narrow(key), narrowName = Narrow(name);
    // Narrow gives an empty result both for an empty name and for one it refuses. Comparing with
    // the source's emptiness tells the two apart, so an empty value name still reads the key's
    // default value while a refused name fails.
    if (narrowKey.empty() != !*key || narrowName.empty() != !*name)
        return std::wstring();  // a name the code page cannot hold
    return Widen(RegistryValue<char>(root, narrowKey.c_str(), narrowName.c_str()).c_str());
}

HMODULE LoadBeside(HMODULE module, const char* name)
{
    const std::wstring wide = Widen(name);
    // A name whose conversion is empty loads nothing.
    return wide.empty() ? nullptr : LoadLibraryAt(PathBeside(module, wide.c_str()));
}

HMODULE LoadSystemLibrary(const char* name)
{
    char path[MAX_PATH];
    // Loaded by its full system-folder path, so no other copy on the search path is loaded; a path
    // that does not fit loads nothing.
    return SystemPath(name, path, sizeof path) ? ::LoadLibraryA(path) : nullptr;
}

std::wstring CannotLoadText(const wchar_t* name)
{
    std::wstring path = PathBeside(nullptr, name);
    // When the program's folder is unknown, the bare name stands in the message.
    if (path.empty())
        path = name;
    return L"Cannot load " + path + L".\nThe program cannot work without it and ends. Install the program again "
                                    L"with all its files.";
}

}  // namespace hw
