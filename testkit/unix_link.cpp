/*
 * Runs host programs from inside Wine and uses ln and rm through them to make and remove Unix
 * links. A Windows path is turned into its Unix form through Wine's wine_get_unix_file_name, and
 * each host program is started by its Unix path on drive Z:.
 */
#include "unix_link.h"

#include <windows.h>

#include <shellapi.h>

namespace testkit {

bool RunUnixProgram(const char* program, const std::string& arguments)
{
    // Z: is Wine's drive for the Unix root, so /bin/ln becomes Z:\bin\ln.
    std::wstring file = L"Z:";
    for (const char* c = program; *c; ++c)
        file += *c == '/' ? L'\\' : wchar_t(*c);
    const std::wstring parameters(arguments.begin(), arguments.end());
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    run.lpFile = file.c_str();
    run.lpParameters = parameters.c_str();
    run.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&run))
        return false;
    // Waits at most 30 s; a program still running after that still counts as started.
    if (run.hProcess) {
        ::WaitForSingleObject(run.hProcess, 30000);
        ::CloseHandle(run.hProcess);
    }
    return true;
}

std::string UnixPath(const std::wstring& path)
{
    typedef char*(CDECL * UnixName)(const wchar_t*);
    auto unixName =
        reinterpret_cast<UnixName>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    std::string out;
    if (char* name = unixName ? unixName(path.c_str()) : nullptr) {
        out = name;
        ::HeapFree(::GetProcessHeap(), 0, name);
    }
    return out;
}

bool MakeUnixLink(const std::wstring& link, const std::string& target)
{
    const std::string at = UnixPath(link);
    if (at.empty() || !RunUnixProgram("/bin/ln", "-s \"" + target + "\" \"" + at + "\""))
        return false;
    // Polls every 20 ms for up to 5 s until Windows sees the link.
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000; ::Sleep(20))
        if (::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
    return false;
}

void RemoveUnixLink(const std::wstring& link)
{
    const std::string at = UnixPath(link);
    if (!at.empty())
        RunUnixProgram("/bin/rm", "-f \"" + at + "\"");
}

}  // namespace testkit
