#include "Archiver.h"

#include "BackupShell.h"
#include "JobTable.h"

#include <shellapi.h>

namespace {

// Runs the archiver with parameters, hidden, and waits for its end; true when it reported success.
bool RunArchiver(const wchar_t* parameters)
{
    wchar_t path[kPathUnits] = {};
    if (ShellSeam.archiver) {
        lstrcpynW(path, ShellSeam.archiver, kPathUnits);
    } else if (!PathBesideProgram(L"Rar.exe", path, kPathUnits)) {
        return false;
    }
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"open";
    run.lpFile = path;
    run.lpParameters = parameters;
    run.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&run) || reinterpret_cast<INT_PTR>(run.hInstApp) <= 32 || !run.hProcess)
        return false;
    // The archiver we started, not any process of that name: its end and its exit code tell the result.
    ::WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(run.hProcess, &code);
    ::CloseHandle(run.hProcess);
    return code == 0;
}

}  // namespace

std::wstring ArchiveOf(const std::wstring& folder)
{
    return folder + L".bac";
}

bool PackFolder(const std::wstring& archive, const std::wstring& folder)
{
    wchar_t parameters[400];
    return Format(parameters, L" A \"%s\" \"%s\" ", archive.c_str(), folder.c_str()) && RunArchiver(parameters);
}

bool UnpackArchive(const std::wstring& archive, const std::wstring& folder)
{
    wchar_t parameters[400];
    return Format(parameters, L" X \"%s\" \"%s\" ", archive.c_str(), folder.c_str()) && RunArchiver(parameters);
}
