#include "JobRunner.h"

#include "Archiver.h"
#include "BackupShell.h"
#include "DialogCopy.h"
#include "Files.h"
#include "NeverCopied.h"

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

// A backup folder's name: the mark and a drive letter, nothing else.
bool IsBackupFolderName(const wchar_t* name)
{
    const size_t mark = sizeof kBackupFolderMark / sizeof kBackupFolderMark[0] - 1;
    return !_wcsnicmp(name, kBackupFolderMark, mark) && name[mark] < 0x80 && std::iswalpha(name[mark]) &&
           name[mark + 1] == 0;
}

// One run at a time, in the program and for the user: the Execute button, the front-panel button's start and
// the schedule's threads all run the one job table, and a run's work files are known to the next one as
// leftovers only while no other run can be making them.
class RunLock {
public:
    bool Enter()
    {
        if (::InterlockedCompareExchange(&running_, 1, 0) != 0)
            return false;
        HANDLE mutex = UserMutex();
        const DWORD wait = mutex ? ::WaitForSingleObject(mutex, 0) : WAIT_OBJECT_0;
        // A run of a killed program left the mutex abandoned: it is free.
        if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
            ::InterlockedExchange(&running_, 0);
            return false;
        }
        return true;
    }
    // On the thread that entered.
    void Leave()
    {
        if (HANDLE mutex = UserMutex())
            ::ReleaseMutex(mutex);
        ::InterlockedExchange(&running_, 0);
    }

private:
    // Named after the user's mark, in every session of the machine; null when it cannot be had.
    static HANDLE UserMutex()
    {
        static const HANDLE mutex = [] {
            HANDLE m = ::CreateMutexW(nullptr, FALSE, (L"Global\\OrvBackup-run-" + OwnMark()).c_str());
            return m ? m : ::CreateMutexW(nullptr, FALSE, (L"OrvBackup-run-" + OwnMark()).c_str());
        }();
        return mutex;
    }

    static volatile LONG running_;
};
volatile LONG RunLock::running_ = 0;
RunLock g_runLock;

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
        // The folder's own name, and all of it: Backup_Drive_Cfiles is a folder of the user's.
        if (IsBackupFolderName(find.cFileName)) {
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
    // A new, empty work folder among the user's temporary files, where the program can write wherever the
    // archive lies (a CD, a write-protected stick): everything in it is what this unpack made.
    const std::wstring into = NewWorkFolder(TempFolder());
    if (into.empty() || into.size() >= kPathUnits) {
        RemoveUnpacked(into);
        return false;
    }
    std::wcscpy(outFolder, into.c_str());
    return UnpackArchive(archive, into);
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
    const wchar_t* archive = ArchivePath(JobTable.jobs[run.index]);
    if (!IsWholePath(archive)) {
        // A name without its drive and folder would be looked for wherever the program happens to be.
        ::InterlockedExchange(&CopyErrorFlag, 1);
        std::wstring text = std::wstring(L"Restore needs the whole path of the archive, with its drive:\n") + archive;
        Message(text.c_str());
        return Prepared::Skip;
    }
    // What a restore cut short (a kill) left among the temporary files goes first.
    RemoveLeftovers(TempFolder(), false);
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
    // The drive the backup came from: the letter that ends the backup folder's name.
    const wchar_t home[3] = {found[std::wcslen(found) - 1], L':', 0};
    std::wcscpy(run.entry.destination, home);
    KeepPathsInTable(run);
    CCopyJob* job = run.job.get();
    const bool fits = Format(job->title, L"Restore from [%s] to [%s]", run.entry.source, run.entry.destination);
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

bool RunJobs()
{
    if (!g_runLock.Enter())
        return false;
    ::InterlockedExchange(&CopyErrorFlag, 0);
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i)
        RunJob(i);
    g_runLock.Leave();
    return true;
}
