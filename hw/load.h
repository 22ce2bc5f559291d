// Libraries, programs and files by full path. The suite loads its own DLLs and the outside libraries that lie
// beside its programs from the folder of the module that loads them, and system DLLs from the system folder:
// never by a bare name, which the current folder or PATH could answer with a file of someone else's.
//
// Paths are UTF-16. On the NT family a module finds its folder through its UTF-16 file name and opens, loads and
// starts by UTF-16 path: its 8-bit name would hold '?' for a folder named outside the ANSI code page, and for a
// folder such as "ＯＲＶ" (full-width letters) the name of another folder ("ORV"), which whoever can make a
// folder beside it could fill. Windows 9x has 8-bit file names only (its UTF-16 file functions are stubs that
// fail): there the same calls go to the 8-bit functions, and its names are in the code page. The UTF-16
// functions are found when first called, so that the button monitor, which loads on Windows 98, imports none.
#pragma once
#include <windows.h>

#include <string>

namespace hw {

// The module whose code calls this: the program or the DLL the calling code is linked into.
HMODULE ThisModule();

// The folder of module (null: the running program) + "\" + name; empty when it cannot be had.
std::wstring PathBeside(HMODULE module, const wchar_t* name);
// The system folder + "\" + name; empty when it cannot be had.
std::wstring SystemPath(const wchar_t* name);
bool SystemPath(const char* name, char* path, DWORD size);  // 8-bit, into path; false when it does not fit
// The user's temporary folder, ending in a backslash; empty when it cannot be had.
std::wstring TempFolder();

// The file functions by full path.
HMODULE LoadLibraryAt(const std::wstring& path);
HANDLE CreateFileAt(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
DWORD FileAttributesAt(const std::wstring& path);
bool DeleteFileAt(const std::wstring& path);
// Starts program with its whole command line (its own name first); its first window shown as show. The
// caller closes the handles in *started.
bool StartProgramAt(const std::wstring& program, const std::wstring& commandLine, WORD show,
                    PROCESS_INFORMATION* started);

// ShellExecute "open" of file by its full path, with parameters (null: none), its window shown as show: the
// shell's answer, above 32 when the file was opened. An empty path is a file not found.
INT_PTR ShellOpenAt(const std::wstring& file, const wchar_t* parameters, int show);
// A text value of the registry as stored (REG_SZ or REG_EXPAND_SZ, unexpanded), whole: a program's path as its
// installer registered it. Empty when it is missing or holds no text.
std::wstring RegistryText(HKEY root, const wchar_t* key, const wchar_t* name);

// A function of a system DLL (loaded from the system folder when it is not yet), found by name when it is first
// needed, so that nothing of it is imported; null where the system lacks it.
FARPROC SystemFunction(const char* dll, const char* name);
template <typename Fn>
Fn SystemProc(const char* dll, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(SystemFunction(dll, name)));
}

// name from the folder of module (null: the running program's folder); null when it is not there.
HMODULE LoadBeside(HMODULE module, const char* name);
// A system DLL from the system folder.
HMODULE LoadSystemLibrary(const char* name);

// What a program tells when a library of its own, name beside it, does not load: the file by its full path.
std::wstring CannotLoadText(const wchar_t* name);

}  // namespace hw
