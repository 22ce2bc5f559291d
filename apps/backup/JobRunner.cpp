#include "JobRunner.h"

#include "Archiver.h"
#include "BackupShell.h"
#include "DialogCopy.h"
#include "Files.h"
#include "NeverCopied.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t kBackupFolderMark[] = L"Backup_Drive_";

void Message(const wchar_t* text)
{
    ShowMessage(nullptr, text, L"OrvBackup", MB_OK);
}

// The run is not complete: no finished dialog follows it.
void Incomplete()
{
    ::InterlockedExchange(&CopyErrorFlag, 1);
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

// The backup folder an archive was packed from: the archive's path less ".bac" (E:\bk\Backup_Drive_C.bac was
// packed from E:\bk\Backup_Drive_C), when that names a backup folder; empty otherwise.
std::wstring BackupFolderOfArchive(const wchar_t* archive)
{
    const std::wstring path(archive);
    if (path.size() < 4 || _wcsicmp(path.c_str() + path.size() - 4, L".bac") != 0)
        return std::wstring();
    const std::wstring folder = path.substr(0, path.size() - 4);
    return IsBackupFolderName(LastPart(folder).c_str()) ? folder : std::wstring();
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

namespace {

// Whether path is a folder itself, not a link to one.
bool IsPlainFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY;
}

// The backup folders below top + below, as paths from top ("\a\Backup_Drive_C"), those inside another too. Links
// and the program's work folders are not entered.
void ListBackupFolders(const std::wstring& top, const std::wstring& below, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(top + below + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
            !std::wcscmp(find.cFileName, L".") || !std::wcscmp(find.cFileName, L"..") || IsWorkName(find.cFileName))
            continue;
        const std::wstring path = below + L"\\" + find.cFileName;
        if (IsBackupFolderName(find.cFileName))
            out.push_back(path);
        ListBackupFolders(top, path, out);
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
}

// Paths, one a line, each after a line break; at most ten.
std::wstring Lines(const std::vector<std::wstring>& paths)
{
    std::wstring out;
    for (size_t i = 0; i < paths.size() && i < 10; ++i)
        out += L"\n" + paths[i];
    return paths.size() > 10 ? out + L"\n..." : out;
}

// Why no backup folder was taken from an unpacked archive: what was looked for (exact: the place its own path
// names, when its name is a backup folder's, made), and what it holds - all its backup folders, and those of its
// letter (mine). Trying again cannot help: the user is told how the archive can restore, where it can.
std::wstring NotFound(const wchar_t* archive, const std::wstring& made, const std::wstring& exact,
                      const std::vector<std::wstring>& all, const std::vector<std::wstring>& mine)
{
    std::wstring text = L"Can not find the Backup File in the archive\n" + std::wstring(archive) + L"\nLooked for ";
    text += made.empty() ? L"one folder Backup_Drive_ and a drive letter anywhere in it. "
                         : exact + L" and for one folder " + LastPart(made) + L" anywhere in it. ";
    if (mine.empty())
        return text + (all.empty() ? L"It holds no such folder." : L"It holds only:" + Lines(all));
    if (mine.size() == 1)
        return text + L"It holds one, too deep below the folder it is unpacked into to restore:" + Lines(mine);
    return text + L"It holds several, and which one to restore cannot be told:" + Lines(mine) +
           L"\nTo restore one of them, place the archive as that folder and \".bac\" (on any drive) and restore it "
           L"from there.";
}

}  // namespace

bool FindBackupFolder(const wchar_t* folder, const wchar_t* archive, wchar_t* outPath, std::wstring* why)
{
    const std::wstring top(folder);
    // Every folder taken lies inside the unpack folder, whatever the archive's path says, and fits the copy.
    auto take = [&](const std::wstring& path) {
        if (path.size() >= kPathUnits || !IsInside(path, top) || !IsPlainFolder(path))
            return false;
        std::wcscpy(outPath, path.c_str());
        return true;
    };
    // Packed by its whole path, the backup folder lies below the unpack folder under that path less its drive,
    // so the archive's own path names it while the archive stays in its folder (on whatever drive letter).
    // Another folder of that name elsewhere in the archive is of the user's.
    const std::wstring made = BackupFolderOfArchive(archive);
    const std::wstring exact = made.empty() ? std::wstring() : L"\\" + NameInArchive(made);
    if (!made.empty() && take(top + exact))
        return true;
    // Moved to another folder or renamed since: the one backup folder it holds of the letter its name tells
    // (of any letter when its name tells none).
    std::vector<std::wstring> all, mine;
    ListBackupFolders(top, std::wstring(), all);
    std::sort(all.begin(), all.end());
    for (const std::wstring& path : all)
        if (made.empty() || std::towupper(path.back()) == std::towupper(made.back()))
            mine.push_back(path);
    if (mine.size() == 1 && take(top + mine[0]))
        return true;
    if (why)
        *why = NotFound(archive, made, exact, all, mine);
    return false;
}

ArchiverResult UnpackWithArchiver(int index, wchar_t* outFolder)
{
    outFolder[0] = 0;
    const wchar_t* archive = ArchivePath(JobTable.jobs[index]);
    // A new, empty work folder among the user's temporary files, where the program can write wherever the
    // archive lies (a CD, a write-protected stick): everything in it is what this unpack made.
    const std::wstring into = NewWorkFolder(TempFolder());
    if (into.empty() || into.size() >= kPathUnits) {
        RemoveUnpacked(into);
        return ArchiverResult::Failed;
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

// The record runs from source to destination, titled with both.
Prepared Fill(JobRun& run, const wchar_t* titleFormat, const wchar_t* source, const wchar_t* destination)
{
    CCopyJob* job = run.job.get();
    std::wcscpy(job->source, source);
    std::wcscpy(job->destination, destination);
    return Fits(Format(job->title, titleFormat, source, destination));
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
    return Fill(run, L"Copy from [%s] to [%s]", run.entry.source, run.entry.destination);
}

// What keeps a restore from unpacking its archive or finding its backup folder, in words for the user; empty
// when nothing does.
std::wstring UnpackProblem(ArchiverResult unpacked, const wchar_t* archive, const wchar_t* folder, wchar_t* found)
{
    switch (unpacked) {
    case ArchiverResult::TooLong: {
        // Trying again cannot help: the user is told the limit.
        const size_t over = UnpackParameters(archive, folder).size() - kArchiverLineUnits;
        wchar_t text[kPathUnits + 256];
        Format(text,
               L"Unzip Failed: the archiver's command line holds at most %d characters, which leaves %d characters "
               L"for the path of the archive:\n%s",
               int(kArchiverLineUnits), int(std::wcslen(archive)) - int(over), archive);
        return text;
    }
    case ArchiverResult::NotStarted:
        return L"Unzip Failed: the archiver could not be started:\n" + ArchiverPath();
    case ArchiverResult::Failed:
        return L"Unzip Failed! Please Try again! ";
    case ArchiverResult::Done:
        break;
    }
    std::wstring why;
    return FindBackupFolder(folder, archive, found, &why) ? std::wstring() : why;
}

// A restore that cannot go on: the user is told why, and the run is not complete.
Prepared RefuseRestore(const std::wstring& why, const wchar_t* archive)
{
    Incomplete();
    Message((why + archive).c_str());
    return Prepared::Skip;
}

// Unpacks the archive, finds the backup folder it was made from and sends it home: Backup_Drive_C\rest goes to
// C:\rest. What the archive holds, and nothing else, comes back.
Prepared PrepareRestore(JobRun& run)
{
    run.restore = true;
    const wchar_t* archive = ArchivePath(JobTable.jobs[run.index]);
    // A name without its drive and folder would be looked for wherever the program happens to be; one through
    // "." or ".." could lead the lookup out of what the unpack made.
    if (!IsWholePath(archive))
        return RefuseRestore(L"Restore needs the whole path of the archive, with its drive:\n", archive);
    if (HasDotParts(archive))
        return RefuseRestore(L"Restore needs the archive's own path, without \".\" or \"..\" in it:\n", archive);
    // What a restore cut short (a kill) left among the temporary files goes first.
    RemoveLeftovers(TempFolder(), false);
    wchar_t found[kPathUnits] = {};
    wchar_t unpacked[kPathUnits] = {};
    const ArchiverResult result = UnpackWithArchiver(run.index, unpacked);
    run.unpackedFolder = unpacked;
    const std::wstring problem = UnpackProblem(result, archive, unpacked, found);
    if (!problem.empty()) {
        // Nothing of the archive stays behind.
        RemoveUnpacked(run.unpackedFolder);
        return RefuseRestore(problem, L"");
    }
    std::wcscpy(run.entry.source, found);
    // The drive the backup came from: the letter that ends the backup folder's name.
    const wchar_t home[3] = {found[std::wcslen(found) - 1], L':', 0};
    std::wcscpy(run.entry.destination, home);
    KeepPathsInTable(run);
    return Fill(run, L"Restore from [%s] to [%s]", run.entry.source, run.entry.destination);
}

// Runs the first way, source to destination, and readies the second, back, on a fresh record.
Prepared PrepareSynchronize(JobRun& run)
{
    if (Fill(run, L"Synchronize [%s] and [%s]", run.entry.source, run.entry.destination) == Prepared::Refuse)
        return Prepared::Refuse;
    CCopyJob* job = run.job.get();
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
    Incomplete();
    RemoveUnpacked(run.unpackedFolder);
    Message(L"Invalid Job");
}

// Runs job index; true when it is the last job of the table, it passed and no copy of the run failed: the
// finished dialog is due.
bool RunJob(int index)
{
    JobRun run(index);
    const Prepared prepared = IsFileJob(run.attr) ? PrepareFileJob(run) : PrepareFolderJob(run);
    if (prepared == Prepared::Skip)
        return false;
    if (prepared == Prepared::Refuse) {
        Refuse(run);
        return false;
    }
    std::wmemcpy(run.job->attributes, run.attr, kAttributeUnits);
    RunCopyDialog(run.job.get());

    const bool finished = index == JobTable.count - 1 && run.job->Check() == 0 && !CopyErrorFlag;
    if (run.restore && !RemoveUnpacked(run.unpackedFolder))
        Message(L"Restore Delete File Failed! Please Try again!");
    return finished;
}

// A job that would write the archive an earlier job of the table writes is not run: it would replace that
// job's backup. (The edit-task dialog lets no such job into the table; a task file made elsewhere may hold
// one.) Decided before the jobs start, each is written into its job's report at once, and the run is not
// complete; what the user is told of them comes back, to be told once the run is over.
std::wstring RefuseSharedArchives(bool (&refused)[MAX_JOBS])
{
    std::wstring told;
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i) {
        const JobRecord& entry = JobTable.jobs[i];
        const std::wstring archive = WrittenArchive(entry);
        const int first = JobWritingArchive(archive, i, i);
        if (first < 0)
            continue;
        refused[i] = true;
        Incomplete();
        wchar_t title[kTitleUnits], reason[256], text[kPathUnits + 256];
        Format(title, L"Backup from [%s] to [%s]", entry.source, entry.destination);
        Format(reason, L"Job %d is not run: job %d writes this archive too. Two jobs cannot share one archive: give "
                       L"one of them another destination.", i + 1, first + 1);
        ReportJobNotRun(i, title, archive.c_str(), reason);
        Format(text,
               L"Job %d is not run: it would write the archive\n%s\nas job %d does. Two jobs cannot share one "
               L"archive: give one of them another destination.",
               i + 1, archive.c_str(), first + 1);
        told += (told.empty() ? L"" : L"\n\n") + std::wstring(text);
    }
    return told;
}

}  // namespace

void TellAfterRun(const std::wstring& text)
{
    Message(text.c_str());
}

bool RunJobs(std::wstring* untold)
{
    if (!g_runLock.Enter())
        return false;
    ::InterlockedExchange(&CopyErrorFlag, 0);
    bool refused[MAX_JOBS] = {};
    const std::wstring notRun = RefuseSharedArchives(refused);
    bool finished = false;
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i)
        finished = !refused[i] && RunJob(i);
    const int count = JobTable.count;
    // The run is over before it tells what it did not run, and before its last dialog: a run that waited for it
    // (a due schedule) starts meanwhile, and nothing waits at a box while jobs could run.
    g_runLock.Leave();
    if (!notRun.empty()) {
        if (untold)
            *untold = notRun;
        else
            TellAfterRun(notRun);
    }
    if (finished)
        ShellSeam.showFinished(count);
    return true;
}
