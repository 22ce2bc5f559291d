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

namespace {

// One job of the table as the runner works on it: a copy of its entry, the copy record it fills, and what
// a restore unpacked.
struct JobRun {
    explicit JobRun(int i) : index(i), entry(JobTable.jobs[i]), job(new CCopyJob())
    {
        std::memset(job.get(), 0, sizeof(CCopyJob));
        std::wmemcpy(attr, entry.attributes, kAttributeUnits);
        attr[kAttributeUnits - 1] = 0;
    }

    const int index;
    JobRecord entry;
    wchar_t attr[kAttributeUnits];
    std::unique_ptr<CCopyJob> job;
    bool restore = false;
    std::wstring unpackedFolder;  // what a restore's unpack made, removed after the copy
};

// What preparing a job came to.
enum class Prepared {
    Run,     // the record is filled: run it
    Skip,    // nothing to run (the user was told, where there is something to tell)
    Refuse,  // its paths do not fit the copy record
};

Prepared Fits(bool fits)
{
    return fits ? Prepared::Run : Prepared::Refuse;
}

// The table keeps the paths the job ran with: a backup's without trailing backslashes, a restore's backup
// folder and its home (a later Save writes them). Units 512 onward of the source (a restore's archive) stay.
void KeepPathsInTable(const JobRun& run)
{
    JobRecord& entry = JobTable.jobs[run.index];
    std::wmemcpy(entry.source, run.entry.source, kPathUnits);
    std::wmemcpy(entry.destination, run.entry.destination, kDestinationUnits);
}

// Backup and advance: into "<destination>\Backup_Drive_<letter>" with the source's path (a file job's
// folder) below it.
Prepared PrepareBackup(JobRun& run)
{
    CCopyJob* job = run.job.get();
    std::wcscpy(job->source, run.entry.source);
    StripTrailingBackslashes(run.entry.source);
    StripTrailingBackslashes(run.entry.destination);
    KeepPathsInTable(run);
    const std::wstring path = IsFileJob(run.attr) ? FolderPart(run.entry.source) : std::wstring(run.entry.source);
    return Fits(BackupPaths(job, job->source, run.entry.destination, path.size() > 2 ? path.c_str() + 2 : L"") &&
                Format(job->title, L"Backup from [%s] to [%s]", job->source, job->destination));
}

Prepared PrepareCopy(JobRun& run)
{
    CCopyJob* job = run.job.get();
    const bool fits = Format(job->title, L"Copy from [%s] to [%s]", run.entry.source, run.entry.destination);
    std::wcscpy(job->source, run.entry.source);
    std::wcscpy(job->destination, run.entry.destination);
    return Fits(fits);
}

// Unpacks the archive, finds the backup folder in it and sends it home: Backup_Drive_C\rest goes to C:\rest.
Prepared PrepareRestore(JobRun& run)
{
    run.restore = true;
    wchar_t unpacked[kPathUnits] = {};
    const bool unpackedWhole = UnpackWithArchiver(run.index, unpacked);
    run.unpackedFolder = unpacked;
    wchar_t found[kPathUnits] = {};
    const wchar_t* problem = !unpackedWhole                        ? L"Unzip Failed! Please Try again! "
                             : !FindBackupFolder(unpacked, found) ? L"Can not find the Backup File! Please Try again!"
                                                                   : nullptr;
    if (problem) {
        // Nothing of the archive stays behind, and the run is not complete.
        RemoveUnpacked(run.unpackedFolder);
        ::InterlockedExchange(&CopyErrorFlag, 1);
        Message(problem);
        return Prepared::Skip;
    }
    std::wcscpy(run.entry.source, found);
    const wchar_t* name = std::wcsrchr(found, L'\\');
    const wchar_t* after = std::wcsstr(name ? name : found, kBackupFolderMark) + (sizeof kBackupFolderMark / 2 - 1);
    wchar_t home[kDestinationUnits];
    bool fits = Format(home, L"%c:%s", after[0], after[0] ? after + 1 : L"");
    std::wcscpy(run.entry.destination, home);
    KeepPathsInTable(run);
    CCopyJob* job = run.job.get();
    fits = fits && Format(job->title, L"Restore from [%s] to [%s]", run.entry.source, run.entry.destination);
    std::wcscpy(job->source, run.entry.source);
    std::wcscpy(job->destination, run.entry.destination);
    return Fits(fits);
}

// Runs the first way, source to destination, and readies the second, back, on a fresh record.
Prepared PrepareSynchronize(JobRun& run)
{
    CCopyJob* job = run.job.get();
    if (!Format(job->title, L"Synchronize [%s] and [%s]", run.entry.source, run.entry.destination))
        return Prepared::Refuse;
    std::wcscpy(job->source, run.entry.source);
    std::wcscpy(job->destination, run.entry.destination);
    std::wmemcpy(job->attributes, run.attr, kAttributeUnits);
    RunCopyDialog(job);
    std::wstring title(job->title);
    std::memset(job, 0, sizeof(CCopyJob));
    job->jobIndex = run.index;
    std::wcscpy(job->title, title.c_str());
    std::wcscpy(job->source, run.entry.destination);
    std::wcscpy(job->destination, run.entry.source);
    return Prepared::Run;
}

// A file job runs whether active or not; backup, advance and copy are the directions it knows.
Prepared PrepareFileJob(JobRun& run)
{
    switch (run.attr[kAttrDirection]) {
    case L'B':
    case L'A':
        return PrepareBackup(run);
    case L'C':
        return PrepareCopy(run);
    default:
        Message(L"Invalid Job");
        return Prepared::Skip;
    }
}

// A folder job runs when active; any direction it does not know is a backup.
Prepared PrepareFolderJob(JobRun& run)
{
    run.job->jobIndex = run.index;
    if (run.attr[kAttrActive] != L'E')
        return Prepared::Skip;
    switch (run.attr[kAttrDirection]) {
    case L'R':
        return PrepareRestore(run);
    case L'Y':
        return PrepareSynchronize(run);
    case L'C':
        return PrepareCopy(run);
    default:
        return PrepareBackup(run);
    }
}

// Paths that do not fit the copy record would land somewhere else: the job is refused, and the run is not
// complete.
void Refuse(const JobRun& run)
{
    ::InterlockedExchange(&CopyErrorFlag, 1);
    RemoveUnpacked(run.unpackedFolder);
    Message(L"Invalid Job");
}

void RunJob(int index)
{
    JobRun run(index);
    const Prepared prepared = IsFileJob(run.attr) ? PrepareFileJob(run) : PrepareFolderJob(run);
    if (prepared == Prepared::Skip)
        return;
    if (prepared == Prepared::Refuse) {
        Refuse(run);
        return;
    }
    std::wmemcpy(run.job->attributes, run.attr, kAttributeUnits);
    RunCopyDialog(run.job.get());

    if (index == JobTable.count - 1 && run.job->Check() == 0 && !CopyErrorFlag)
        ShellSeam.showFinished(JobTable.count);
    if (run.restore && !RemoveUnpacked(run.unpackedFolder))
        Message(L"Restore Delete File Failed! Please Try again!");
}

}  // namespace

void RunJobs()
{
    ::InterlockedExchange(&CopyErrorFlag, 0);
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i)
        RunJob(i);
}
