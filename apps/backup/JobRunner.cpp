#include "JobRunner.h"

#include "BackupShell.h"
#include "DialogCopy.h"

#include <shellapi.h>

#include <cstring>
#include <cwctype>
#include <cwchar>
#include <memory>
#include <set>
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

bool DeleteFolder(const wchar_t* folder)
{
    std::wstring from(folder);
    from.push_back(0);
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
    return ::SHFileOperationW(&op) == 0;
}

std::wstring Lower(std::wstring name)
{
    for (wchar_t& c : name)
        c = wchar_t(towlower(c));
    return name;
}

// The names in folder, in lower case.
std::set<std::wstring> EntriesOf(const std::wstring& folder)
{
    std::set<std::wstring> names;
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(folder + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.insert(Lower(find.cFileName));
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
    return names;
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
    HANDLE h = ::FindFirstFileW(pattern.c_str(), &find);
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
        if (path.find(kBackupFolderMark) != std::wstring::npos) {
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
    const wchar_t* archive = ArchivePath(JobTable.jobs[index]);
    std::wstring folder = ArchiveFolder(archive);
    if (folder.size() >= kPathUnits)
        return false;
    std::wcscpy(outFolder, folder.c_str());
    wchar_t parameters[400];
    if (!Format(parameters, L" X \"%s\" \"%s\" ", archive, folder.c_str()))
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
        wchar_t temporary[kPathUnits] = {};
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
                // What lay beside the archive before: only what the unpack adds is removed afterwards.
                const std::set<std::wstring> before = EntriesOf(ArchiveFolder(ArchivePath(entry)));
                if (!UnpackWithArchiver(i, unpacked)) {
                    Message(L"Unzip Failed! Please Try again! ");
                    continue;
                }
                const bool driveRoot = std::wcslen(unpacked) < 4;
                wchar_t found[kPathUnits] = {};
                if (!FindBackupFolder(unpacked, found)) {
                    Message(L"Can not find the Backup File! Please Try again!");
                    continue;
                }
                size_t foundLength = std::wcslen(found);
                if (driveRoot || foundLength < 15) {
                    std::wcscpy(temporary, found);
                } else {
                    std::wmemcpy(temporary, found, foundLength - 14);
                    temporary[foundLength - 14] = 0;
                    StripTrailingBackslashes(temporary);
                    // The unpacked tree only: never the folder that holds the archive, nor one above it.
                    size_t t = std::wcslen(temporary);
                    if (_wcsnicmp(unpacked, temporary, t) == 0 && (unpacked[t] == 0 || unpacked[t] == L'\\'))
                        std::wcscpy(temporary, found);
                }
                // The archiver may lay the backup folder several levels below the unpack folder (it keeps
                // the archived path less its drive): the whole branch it created goes, when it was not there.
                const size_t base = std::wcslen(unpacked);
                if (!driveRoot && _wcsnicmp(found, unpacked, base) == 0 && found[base] == L'\\') {
                    std::wstring branch(found + base + 1);
                    branch = branch.substr(0, branch.find(L'\\'));
                    if (!before.count(Lower(branch)) && base + 1 + branch.size() < kPathUnits)
                        Format(temporary, L"%s\\%s", unpacked, branch.c_str());
                }
                // The backup folder goes home: Backup_Drive_C\rest becomes C:\rest.
                std::wcscpy(entry.source, found);
                const wchar_t* after = std::wcsstr(found, kBackupFolderMark) + (sizeof kBackupFolderMark / 2 - 1);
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
            Message(L"Invalid Job");
            continue;
        }
        std::wmemcpy(job->attributes, attr, kAttributeUnits);
        RunCopyDialog(job.get());

        if (i == JobTable.count - 1 && job->Check() == 0 && !CopyErrorFlag)
            ShellSeam.showFinished(JobTable.count);
        if (restore && !DeleteFolder(temporary))
            Message(L"Restore Delete File Failed! Please Try again!");
    }
}
