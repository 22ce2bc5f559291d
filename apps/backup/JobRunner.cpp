#include "JobRunner.h"

#include "BackupShell.h"
#include "DialogCopy.h"

#include <shellapi.h>

#include <cstring>
#include <cwctype>
#include <cwchar>
#include <memory>
#include <string>

namespace {

const wchar_t kBackupFolderMark[] = L"Backup_Drive_";

void Message(const wchar_t* text)
{
    ShowMessage(nullptr, text, L"OrvBackup", MB_OK);
}

// The folder up to (not including) the last backslash at index 1 or above; the whole path when none.
std::wstring FolderPart(const wchar_t* path)
{
    std::wstring p(path);
    size_t slash = p.rfind(L'\\');
    return slash != std::wstring::npos && slash >= 1 ? p.substr(0, slash) : p;
}

// The backup destination of a backup or advance job: "<dest>\Backup_Drive_<letter><rest>" and its root.
bool BackupPaths(CCopyJob* job, const wchar_t* source, const wchar_t* destination, const wchar_t* rest)
{
    return Format(job->backupRoot, L"%s\\Backup_Drive_%c", destination, source[0]) &&
           Format(job->destination, L"%s\\Backup_Drive_%c%s", destination, source[0], rest);
}

// Removes what an unpack made; false when some of it stays.
bool RemoveUnpacked(const std::wstring& folder)
{
    return folder.empty() || RemoveTree(folder);
}

// The folder of archive (empty when it has none).
std::wstring ArchiveFolder(const wchar_t* archive)
{
    std::wstring folder = archive;
    size_t slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

// Runs one prepared copy job in its dialog.
void RunCopyDialog(CCopyJob* job)
{
    CDialogCopy dialog(job);
    dialog.DoModal();
}

}  // namespace

void StripTrailingBackslashes(wchar_t* path)
{
    size_t n = std::wcslen(path);
    while (n > 0 && path[n - 1] == L'\\')
        path[--n] = 0;
}

bool FindBackupFolder(const wchar_t* folder, wchar_t* outPath)
{
    std::wstring pattern = std::wstring(folder) + L"\\*.*";
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(pattern).c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do {
        if (!(find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !std::wcscmp(find.cFileName, L".") ||
            !std::wcscmp(find.cFileName, L".."))
            continue;
        std::wstring path = std::wstring(folder) + L"\\" + find.cFileName;
        if (path.size() >= kPathUnits)
            continue;
        // The folder's own name: a mark in the folder searched belongs to no backup below it.
        if (std::wcsstr(find.cFileName, kBackupFolderMark)) {
            std::wcscpy(outPath, path.c_str());
            found = true;
        } else {
            found = FindBackupFolder(path.c_str(), outPath);
        }
    } while (!found && ::FindNextFileW(h, &find));
    ::FindClose(h);
    return found;
}

bool UnpackWithArchiver(int index, wchar_t* outFolder)
{
    outFolder[0] = 0;
    const wchar_t* archive = ArchivePath(JobTable.jobs[index]);
    // A new, empty folder beside the archive: everything in it is what this unpack made, and nothing that
    // stood beside the archive (an older backup folder, another job's) is merged into, taken or removed.
    const std::wstring folder = ArchiveFolder(archive);
    std::wstring into;
    for (unsigned n = ::GetTickCount() & 0xFFFF, tries = 0; tries < 100; ++n, ++tries) {
        wchar_t name[40];
        std::swprintf(name, 40, L"\\~orvrestore-%lx-%x", ::GetCurrentProcessId(), n);
        into = folder + name;
        if (into.size() >= kPathUnits)
            return false;
        if (::CreateDirectoryW(LongPath(into).c_str(), nullptr))
            break;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            into.clear();
            break;
        }
        into.clear();
    }
    if (into.empty())
        return false;
    std::wcscpy(outFolder, into.c_str());
    wchar_t parameters[400];
    if (!Format(parameters, L" X \"%s\" \"%s\" ", archive, into.c_str()))
        return false;
    return RunArchiver(parameters);
}

void RunJobs()
{
    ::InterlockedExchange(&CopyErrorFlag, 0);
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i) {
        JobRecord& entry = JobTable.jobs[i];
        std::unique_ptr<CCopyJob> job(new CCopyJob());
        std::memset(job.get(), 0, sizeof(CCopyJob));
        wchar_t attr[kAttributeUnits];
        std::wmemcpy(attr, entry.attributes, kAttributeUnits);
        attr[kAttributeUnits - 1] = 0;
        bool restore = false;
        std::wstring unpackedFolder;  // what a restore's unpack made, removed after the copy
        bool fits = true;

        if (IsFileJob(attr)) {
            if (attr[0] == L'B' || attr[0] == L'A') {
                std::wcscpy(job->source, entry.source);
                StripTrailingBackslashes(entry.source);
                StripTrailingBackslashes(entry.destination);
                std::wstring folder = FolderPart(entry.source);
                fits = BackupPaths(job.get(), job->source, entry.destination,
                                   folder.size() > 2 ? folder.c_str() + 2 : L"") &&
                       Format(job->title, L"Backup from [%s] to [%s]", job->source, job->destination);
            } else if (attr[0] == L'C') {
                fits = Format(job->title, L"Copy from [%s] to [%s]", entry.source, entry.destination);
                std::wcscpy(job->source, entry.source);
                std::wcscpy(job->destination, entry.destination);
            } else {
                Message(L"Invalid Job");
                continue;
            }
        } else {
            job->jobIndex = i;
            if (attr[kAttrActive] != L'E')
                continue;
            switch (attr[0]) {
            case L'R': {
                restore = true;
                wchar_t unpacked[kPathUnits] = {};
                const bool unpackedWhole = UnpackWithArchiver(i, unpacked);
                unpackedFolder = unpacked;
                wchar_t found[kPathUnits] = {};
                const wchar_t* problem = !unpackedWhole ? L"Unzip Failed! Please Try again! "
                                         : !FindBackupFolder(unpacked, found)
                                             ? L"Can not find the Backup File! Please Try again!"
                                             : nullptr;
                if (problem) {
                    // Nothing of the archive stays behind, and the run is not complete.
                    RemoveUnpacked(unpackedFolder);
                    ::InterlockedExchange(&CopyErrorFlag, 1);
                    Message(problem);
                    continue;
                }
                // The backup folder goes home: Backup_Drive_C\rest becomes C:\rest.
                std::wcscpy(entry.source, found);
                const wchar_t* name = std::wcsrchr(found, L'\\');
                const wchar_t* after =
                    std::wcsstr(name ? name : found, kBackupFolderMark) + (sizeof kBackupFolderMark / 2 - 1);
                wchar_t home[kDestinationUnits];
                fits = Format(home, L"%c:%s", after[0], after[0] ? after + 1 : L"");
                std::wcscpy(entry.destination, home);
                fits = fits && Format(job->title, L"Restore from [%s] to [%s]", entry.source, entry.destination);
                std::wcscpy(job->source, entry.source);
                std::wcscpy(job->destination, entry.destination);
                break;
            }
            case L'Y':
                fits = Format(job->title, L"Synchronize [%s] and [%s]", entry.source, entry.destination);
                std::wcscpy(job->source, entry.source);
                std::wcscpy(job->destination, entry.destination);
                std::wmemcpy(job->attributes, attr, kAttributeUnits);
                if (fits) {
                    RunCopyDialog(job.get());
                    // The second run goes back, on a fresh record.
                    std::wstring title(job->title);
                    std::memset(job.get(), 0, sizeof(CCopyJob));
                    job->jobIndex = i;
                    std::wcscpy(job->title, title.c_str());
                    std::wcscpy(job->source, entry.destination);
                    std::wcscpy(job->destination, entry.source);
                }
                break;
            case L'C':
                fits = Format(job->title, L"Copy from [%s] to [%s]", entry.source, entry.destination);
                std::wcscpy(job->source, entry.source);
                std::wcscpy(job->destination, entry.destination);
                break;
            default:
                std::wcscpy(job->source, entry.source);
                StripTrailingBackslashes(entry.source);
                StripTrailingBackslashes(entry.destination);
                fits = BackupPaths(job.get(), job->source, entry.destination,
                                   std::wcslen(entry.source) > 2 ? entry.source + 2 : L"") &&
                       Format(job->title, L"Backup from [%s] to [%s]", job->source, job->destination);
                break;
            }
        }
        if (!fits) {
            // Paths that do not fit the copy record would land somewhere else: the job is refused, and the
            // run is not complete.
            ::InterlockedExchange(&CopyErrorFlag, 1);
            RemoveUnpacked(unpackedFolder);
            Message(L"Invalid Job");
            continue;
        }
        std::wmemcpy(job->attributes, attr, kAttributeUnits);
        RunCopyDialog(job.get());

        if (i == JobTable.count - 1 && job->Check() == 0 && !CopyErrorFlag)
            ShellSeam.showFinished(JobTable.count);
        if (restore && !RemoveUnpacked(unpackedFolder))
            Message(L"Restore Delete File Failed! Please Try again!");
    }
}
