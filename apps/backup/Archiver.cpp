#include "Archiver.h"

#include "BackupShell.h"
#include "JobTable.h"

#include <shellapi.h>

namespace {

// Runs the archiver with parameters in working (none: the program's own current folder), hidden, and waits
// for its end.
ArchiverResult RunArchiver(const std::wstring& working, const std::wstring& parameters)
{
    if (parameters.size() > kArchiverLineUnits || working.size() > kWorkingFolderUnits)
        return ArchiverResult::TooLong;
    const std::wstring path = ArchiverPath();
    if (path.empty())
        return ArchiverResult::NotStarted;
    SHELLEXECUTEINFOW run = {};
    run.cbSize = sizeof run;
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = L"open";
    run.lpFile = path.c_str();
    run.lpParameters = parameters.c_str();
    run.lpDirectory = working.empty() ? nullptr : working.c_str();
    run.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&run) || reinterpret_cast<INT_PTR>(run.hInstApp) <= 32 || !run.hProcess)
        return ArchiverResult::NotStarted;
    // The archiver we started, not any process of that name: its end and its exit code tell the result.
    ::WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(run.hProcess, &code);
    ::CloseHandle(run.hProcess);
    return code == 0 ? ArchiverResult::Done : ArchiverResult::Failed;
}

// The folder an unpack writes into, as its command line names it: "." where the folder is the archiver's
// working folder, which leaves the line to the archive's path.
std::wstring UnpackFolderParameter(const std::wstring& folder)
{
    return folder.size() <= kWorkingFolderUnits ? L"." : folder;
}

}  // namespace

std::wstring ArchiverPath()
{
    if (ShellSeam.archiver)
        return ShellSeam.archiver;
    wchar_t path[kPathUnits] = {};
    return PathBesideProgram(L"Rar.exe", path, kPathUnits) ? path : L"";
}

std::wstring ArchiveOf(const std::wstring& folder)
{
    return folder + L".bac";
}

std::wstring NameInArchive(const std::wstring& path)
{
    size_t start = path.size() >= 2 && path[1] == L':' ? 2 : 0;
    while (start < path.size() && path[start] == L'\\')
        ++start;
    return path.substr(start);
}

std::wstring PackParameters(const std::wstring& archive, const std::wstring& name)
{
    return L" A \"" + archive + L"\" \"" + name + L"\" ";
}

std::wstring UnpackParameters(const std::wstring& archive, const std::wstring& folder)
{
    return L" X \"" + archive + L"\" \"" + UnpackFolderParameter(folder) + L"\" ";
}

ArchiverResult PackFolder(const std::wstring& working, const std::wstring& archive, const std::wstring& name)
{
    return RunArchiver(working, PackParameters(archive, name));
}

ArchiverResult UnpackArchive(const std::wstring& archive, const std::wstring& folder)
{
    return RunArchiver(folder.size() <= kWorkingFolderUnits ? folder : std::wstring(),
                       UnpackParameters(archive, folder));
}
