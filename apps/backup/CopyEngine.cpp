#include "CopyEngine.h"

#include "Archiver.h"
#include "BackupShell.h"
#include "CopyProgress.h"
#include "DialogCopy.h"  // the owner whose window holds the boxes, and its done timer
#include "ErrorBox.h"
#include "Files.h"
#include "NeverCopied.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

volatile LONG CopyErrorFlag = 0;

namespace {

// How often the worker refreshes the status text and the bar while it copies.
const DWORD kRefreshMs = 50;

void Append(CFileNode*& head, CFileNode*& tail, CFileNode* node)
{
    node->next = nullptr;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

// Whether the destination's last write lies before the source's. Where either side keeps times in 2-second
// steps (FAT), times no more than 2 seconds apart are the same.
bool Older(const FILETIME& destination, const FILETIME& source, bool fatTimes)
{
    const ULONGLONG d = (ULONGLONG(destination.dwHighDateTime) << 32) | destination.dwLowDateTime;
    const ULONGLONG s = (ULONGLONG(source.dwHighDateTime) << 32) | source.dwLowDateTime;
    const ULONGLONG slack = fatTimes ? 2 * 10000000ULL : 0;  // in 100 ns
    return d + slack < s;
}

// Creates the missing folders of path; each that cannot be made shows its error box.
void CreateFolders(HWND owner, const std::wstring& path)
{
    CreateFoldersOf(path, [owner](DWORD error) { ShowErrorBox(owner, error); });
}

// The length of the part of path that names its drive or share ("E:", "\\server\share").
size_t RootLength(const std::wstring& path)
{
    if (path.compare(0, 2, L"\\\\") != 0)
        return path.size() >= 2 && path[1] == L':' ? 2 : 0;
    const size_t share = path.find(L'\\', 2);
    const size_t end = share == std::wstring::npos ? std::wstring::npos : path.find(L'\\', share + 1);
    return end == std::wstring::npos ? path.size() : end;
}

// Where an Advance job into folder makes its work folder: in folder, or where that would give a work folder too
// long to start the archiver in, in the nearest folder above it that does not.
std::wstring WorkFolderParent(std::wstring folder)
{
    const size_t root = RootLength(folder);
    while (folder.size() + 1 + kWorkNameUnits > kWorkingFolderUnits) {
        const size_t slash = folder.rfind(L'\\');
        if (slash == std::wstring::npos || slash < root)
            break;
        folder.resize(slash);
    }
    return folder;
}

// The folder a backup root lies in (the job's destination).
std::wstring FolderOfRoot(const std::wstring& root)
{
    const size_t slash = root.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : root.substr(0, slash);
}

// Gives a whole copy, written under the passing name partial, the name destination. A read-only destination
// gives way to it then, and keeps its bit when it does not; it is looked at only when the move is refused, so
// that the usual copy costs one call here. False with the error when the copy does not take the name.
bool PutInPlace(const std::wstring& partial, const std::wstring& destination, DWORD& error)
{
    if (::MoveFileExW(partial.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    error = ::GetLastError();
    const DWORD existing = ::GetFileAttributesW(destination.c_str());
    if (error != ERROR_ACCESS_DENIED || existing == INVALID_FILE_ATTRIBUTES || !(existing & FILE_ATTRIBUTE_READONLY))
        return false;
    ::SetFileAttributesW(destination.c_str(), existing & ~FILE_ATTRIBUTE_READONLY);
    if (::MoveFileExW(partial.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    error = ::GetLastError();
    ::SetFileAttributesW(destination.c_str(), existing);
    return false;
}

}  // namespace

HWND CCopyJob::OwnerWindow() const
{
    return owner ? owner->m_hWnd : nullptr;
}

void CCopyJob::Status(const wchar_t* text)
{
    if (progress)
        progress->SetStatus(text);
}

DWORD CCopyJob::Check()
{
    if (!source[0])
        return ERR_EMPTY_SOURCE;
    if (!lstrcmpiW(source, destination))
        return ERR_SAME_FOLDER;
    if (IsFileJob(attributes)) {
        DWORD a = ::GetFileAttributesW(LongPath(source).c_str());
        return a == INVALID_FILE_ATTRIBUTES ? DWORD(ERR_NO_SOURCE) : 0;
    }
    if (!IsFolder(source))
        return ERR_NO_SOURCE;
    wchar_t root[4] = {destination[0], L':', L'\\', 0};
    if (!IsFolder(root))
        return ERR_NO_DEST_DRIVE;
    return 0;
}

int CCopyJob::f_traverse(wchar_t* path)
{
    if (IsFileJob(attributes)) {
        wchar_t d = attributes[kAttrDirection];
        if (d != L'A' && d != L'B' && d != L'C')
            return 0;
        WIN32_FIND_DATAW find;
        HANDLE h = ::FindFirstFileW(LongPath(path).c_str(), &find);
        if (h == INVALID_HANDLE_VALUE) {
            ++listingFailures;
            ShowErrorBox(OwnerWindow(), ::GetLastError());
            return 0;
        }
        ::FindClose(h);
        if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ++listingFailures;
            ShowMessage(OwnerWindow(), L"file name is Error", L"Error Message", MB_ICONWARNING);
            return 0;
        }
        CFileNode* node = new CFileNode();
        node->find = find;
        node->path = path;
        Append(fileHead, fileTail, node);
        return 1;
    }

    // The folder form lists below "<source>\", the job's source changed in place.
    const size_t n = std::wcslen(path);
    if ((n == 0 || path[n - 1] != L'\\') && n + 1 < kPathUnits) {
        path[n] = L'\\';
        path[n + 1] = 0;
    }
    return ListFolder(path, true, NeverCopied(destination, backupRoot));
}

int CCopyJob::ListFolder(const std::wstring& folder, bool top, const NeverCopied& neverCopied)
{
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(folder + L"*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        // A folder the check found, with no entry at all: an empty drive root (roots list no "." and "..").
        if (top && error == ERROR_FILE_NOT_FOUND)
            return 0;
        if (top) {
            ShowErrorBox(OwnerWindow(), error);
        } else {
            // Its files can be neither copied nor named: the folder itself goes into the report.
            Report(folder.c_str(), error);
        }
        ++listingFailures;
        return 0;
    }
    int count = 0;
    do {
        std::wstring full = folder + find.cFileName;
        if (neverCopied(full, find)) {
            // A name of the work-name shape that no run of the user's made (the user's own, or what runs under a
            // lost mark left) is kept out like every work name - and said to be: the run is not complete.
            if (IsForeignWorkName(find.cFileName)) {
                ReportText(full.c_str(), L"Not copied: OrvBackup gives names of this shape to its work files and "
                                         L"never copies them. Rename it to have it copied.");
                ::InterlockedExchange(&CopyErrorFlag, 1);
            }
            continue;
        }
        if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (attributes[kAttrSubfolders] != L'S')
                continue;
            CFileNode* node = new CFileNode();
            node->find = find;
            node->path = full;
            Append(folderHead, folderTail, node);
            count += ListFolder(full + L"\\", false, neverCopied);
        } else {
            CFileNode* node = new CFileNode();
            node->find = find;
            node->path = std::move(full);
            Append(fileHead, fileTail, node);
            ++count;
        }
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
    return count;
}

std::wstring CCopyJob::CopyTarget(const CFileNode* node) const
{
    const std::wstring destinationOfNode = NodeDestination(node);
    return workFolder[0] ? std::wstring(workFolder) + L"\\" + NameInArchive(destinationOfNode) : destinationOfNode;
}

std::wstring CCopyJob::NodeDestination(const CFileNode* node) const
{
    std::wstring out(destination);
    out += L'\\';
    if (IsFileJob(attributes)) {
        out += node->find.cFileName;
    } else {
        size_t prefix = std::wcslen(source);
        out.append(node->path, node->path.size() >= prefix ? prefix : 0, std::wstring::npos);
    }
    return out;
}

void CCopyJob::Report(const wchar_t* path, DWORD error)
{
    std::wstring text = SystemErrorText(error, 320);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    ReportText(path, text);
}

void CCopyJob::ReportText(const wchar_t* path, const std::wstring& text)
{
    if (!report) {
        if (ShellSeam.reportFolder) {
            Format(reportPath, L"%s\\Error Report of Task %d.TXT", ShellSeam.reportFolder, jobIndex);
        } else {
            wchar_t windows[MAX_PATH] = {};
            ::GetWindowsDirectoryW(windows, MAX_PATH);
            Format(reportPath, L"%C:\\Error Report of Task %d.TXT", windows[0], jobIndex);
        }
        report = _wfopen(reportPath, L"wb");
        if (!report)
            return;
        wchar_t date[64] = {}, time[64] = {};
        ::GetDateFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, date, 64);
        ::GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, nullptr, nullptr, time, 64);
        // UTF-16LE with a byte-order mark, so that any path survives and editors know the text.
        std::fwrite("\xFF\xFE", 1, 2, report);
        std::wstring header = std::wstring(L"Create date/time : ") + date + L"--" + time + L"\r\nError Report of " +
                              title + L"\r\n\r\n";
        std::fwrite(header.data(), sizeof(wchar_t), header.size(), report);
    }
    std::wstring lines = std::wstring(path) + L"\r\n" + text + L"\r\n";
    std::fwrite(lines.data(), sizeof(wchar_t), lines.size(), report);
    std::fflush(report);
}

void ReportJobNotRun(int jobIndex, const wchar_t* title, const wchar_t* path, const wchar_t* why)
{
    std::unique_ptr<CCopyJob> job(new CCopyJob());
    std::memset(job.get(), 0, sizeof(CCopyJob));
    job->jobIndex = jobIndex;
    lstrcpynW(job->title, title, kTitleUnits);
    job->ReportText(path, why);
    if (job->report)
        std::fclose(job->report);
}

int CFileNode::f_copy(const wchar_t* destinationPath, CCopyJob* job, const wchar_t* attributes)
{
    const std::wstring destination = LongPath(destinationPath);
    const std::wstring source = LongPath(path);

    const bool everyFile = attributes[kAttrEveryFile] == L'O';
    const bool newer = !everyFile && attributes[kAttrNewer] == L'N';
    const bool archive = !everyFile && attributes[kAttrArchive] == L'A';
    if (newer) {
        WIN32_FILE_ATTRIBUTE_DATA dest;
        if (!::GetFileAttributesExW(destination.c_str(), GetFileExInfoStandard, &dest)) {
            DWORD error = ::GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                ShowErrorBox(job->OwnerWindow(), error);
                return COPY_FAILED_BOX;
            }
        } else if (!Older(dest.ftLastWriteTime, find.ftLastWriteTime, job->fatTimes)) {
            return COPY_SKIPPED;
        }
    }
    if (archive && !(find.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE))
        return COPY_SKIPPED;

    // The copy is written under a passing name of the program's own and takes the real one only when it is
    // whole, with the source's times: a copy cut short (a full disk, a kill) never stands where a Newer run
    // would take it as current.
    const std::wstring partial = LongPath(PartialName(destinationPath));
    BOOL copied = ::CopyFileW(source.c_str(), partial.c_str(), FALSE);
    if (!copied && ::GetLastError() == ERROR_PATH_NOT_FOUND) {
        CreateFolders(job->OwnerWindow(), destinationPath);
        copied = ::CopyFileW(source.c_str(), partial.c_str(), FALSE);
    }
    DWORD error = copied ? 0 : ::GetLastError();
    if (copied) {
        // The source's times and attributes before the copy takes the destination's name: the name then stands
        // for the whole copy as the source has it.
        StampLike(partial, find);
        copied = PutInPlace(partial, destination, error);
    }
    if (!copied) {
        ::SetFileAttributesW(partial.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(partial.c_str());
        job->Report(path.c_str(), error);
        return COPY_FAILED_REPORTED;
    }
    return COPY_DONE;
}

void CCopyJob::FreeLists()
{
    for (CFileNode** head : {&fileHead, &folderHead}) {
        for (CFileNode* n = *head; n;) {
            CFileNode* next = n->next;
            delete n;
            n = next;
        }
    }
    fileHead = fileTail = folderHead = folderTail = nullptr;
}

namespace {
// The status line and the bar of the copy loop. They follow the copy at most every kRefreshMs: for small
// files, making the status line costs as much as the copy. The last state is always shown.
class CopyStatus {
public:
    explicit CopyStatus(CCopyJob& job) : m_job(job), m_shown(::GetTickCount() - kRefreshMs) {}

    // At node, the index-th file (from 1), with copied and failed files so far; now: whatever the time
    // since the last refresh.
    void Show(const CFileNode* node, int index, int copied, int failed, bool now)
    {
        if (!now && ::GetTickCount() - m_shown < kRefreshMs)
            return;
        m_shown = ::GetTickCount();
        if (m_job.progress)
            m_job.progress->Reach(index);
        wchar_t counts[64];
        Format(counts, L"%d Files Copied / Total %d Files\r\nFile[#%d] on Copying : ", copied, m_job.fileCount,
               node ? index - 1 : 0);
        wchar_t errors[48];
        Format(errors, L"\r\nError Files : %d", failed);
        m_job.Status((counts + (node ? node->path : std::wstring()) + errors).c_str());
    }

private:
    CCopyJob& m_job;
    DWORD m_shown;
};
}  // namespace

void CCopyJob::f_xcopy()
{
    int copied = 0, failed = 0;
    bool aborted = false;
    if (DWORD code = Check()) {
        // A job that could not run leaves the run incomplete.
        ::InterlockedExchange(&CopyErrorFlag, 1);
        ShowErrorBox(OwnerWindow(), code);
    } else if (Packs() && !ReadyToPack()) {
        // Refused before anything is copied (the user was told): nothing could be packed.
        ::InterlockedExchange(&CopyErrorFlag, 1);
    } else {
        failed = ListSource();
        aborted = !CopyFiles(copied, failed);
        if (!aborted && Packs() && failed == 0)
            PackBackupRoot();
    }
    if (!aborted)
        ShowSummary(copied);
    if (!Packs())
        RestoreFolderAttributes();
    Finish();
}

int CCopyJob::ListSource()
{
    const bool fileJob = IsFileJob(attributes);
    Status(fileJob ? L"Copy the source file..." : L"Traversing the source folder...");
    fileCount = f_traverse(source);
    if (fileJob) {
        // A file job's destination takes the file name; the source keeps its folder.
        if (wchar_t* slash = std::wcsrchr(source, L'\\'))
            *slash = 0;
    }
    // What could not be listed is a failure of the run (the source itself in a box, a folder below it in the
    // report), never an empty source: what was listed is still copied, but nothing is packed.
    if (listingFailures)
        ::InterlockedExchange(&CopyErrorFlag, 1);
    fatTimes = ShellSeam.fatVolume(source) || ShellSeam.fatVolume(destination);
    RemoveLeftoversOfEarlierRuns(fileJob);
    if (progress)
        progress->Count(fileCount);
    return listingFailures;
}

void CCopyJob::RemoveLeftoversOfEarlierRuns(bool fileJob)
{
    // An Advance job's work folder lies beside its backup folder, or in a folder above it where that is too
    // deep to start the archiver in.
    const std::wstring destinationFolder = FolderOfRoot(backupRoot);
    if (!destinationFolder.empty()) {
        RemoveLeftovers(destinationFolder, false);
        const std::wstring workParent = Packs() ? WorkFolderParent(destinationFolder) : destinationFolder;
        if (workParent != destinationFolder)
            RemoveLeftovers(workParent, false);
    }
    // The other jobs look where they write: the destination and its folders of the listing. (An Advance job
    // writes into its own work folder only: the backup folder of the drive is a Backup job's.)
    if (!Packs() && !fileJob) {
        RemoveLeftovers(destination, false);
        for (CFileNode* folder = folderHead; folder; folder = folder->next)
            RemoveLeftovers(NodeDestination(folder), false);
    }
}

bool CCopyJob::WaitWhilePaused()
{
    while ((flags & kPause) && !(flags & kCancel))
        ::Sleep(50);
    return !(flags & kCancel);
}

bool CCopyJob::CopyFiles(int& copied, int& failed)
{
    CopyStatus status(*this);
    int index = 0;
    const CFileNode* current = nullptr;
    bool aborted = false;
    for (CFileNode* node = fileHead; node; node = node->next) {
        if (!WaitWhilePaused()) {
            // Files left uncopied: the run is not complete, whatever is packed of what was copied.
            ::InterlockedExchange(&CopyErrorFlag, 1);
            break;
        }
        const std::wstring target = CopyTarget(node);
        current = node;
        ++index;  // the bar's step for this file
        status.Show(current, index, copied, failed, false);
        int result = node->f_copy(target.c_str(), this, attributes);
        if (result == COPY_DONE) {
            ++copied;
        } else if (result == COPY_FAILED_REPORTED) {
            ++failed;
            ::InterlockedExchange(&CopyErrorFlag, 1);
            break;
        } else if (result == COPY_FAILED_BOX) {
            // Ended by its error box: the files after it are not copied, and the run is not complete.
            ::InterlockedExchange(&CopyErrorFlag, 1);
            aborted = true;
            break;
        }
    }
    if (current)
        status.Show(current, index, copied, failed, true);
    return !aborted;
}

bool CCopyJob::ReadyToPack()
{
    const std::wstring root(backupRoot), destinationFolder = FolderOfRoot(root);
    const std::wstring line = PackParameters(ArchiveOf(LastPart(root)), NameInArchive(root));
    if (!destinationFolder.empty() && line.size() > kArchiverLineUnits) {
        // No work folder helps here: the archive's names alone pass the line. Trying again cannot help either.
        wchar_t text[kPathUnits + 320];
        Format(text,
               L"This Advance job cannot be packed: the archiver's command line holds at most %d characters, which "
               L"leaves at most %d characters for its destination here. The destination has %d:\n%s",
               int(kArchiverLineUnits), int(destinationFolder.size()) - int(line.size() - kArchiverLineUnits),
               int(destinationFolder.size()), destinationFolder.c_str());
        ShowMessage(OwnerWindow(), text, L"Error Message", MB_ICONWARNING);
        return false;
    }
    const std::wstring parent = WorkFolderParent(destinationFolder);
    std::wstring work;
    // (A share whose own name leaves no room for a work folder the archiver can start in.)
    ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (!parent.empty() && parent.size() + 1 + kWorkNameUnits <= kWorkingFolderUnits) {
        CreateFolders(OwnerWindow(), parent + L"\\");
        work = NewWorkFolder(parent);
    }
    if (work.empty()) {
        ShowErrorBox(OwnerWindow(), ::GetLastError());
        return false;
    }
    lstrcpynW(workFolder, work.c_str(), kPathUnits);
    return true;
}

ArchiverResult CCopyJob::Pack()
{
    const std::wstring root(backupRoot), work(workFolder), name = NameInArchive(root);
    // A source without files still gives its (empty) backup.
    CreateFolders(OwnerWindow(), work + L"\\" + name + L"\\");
    // The archive is made in the work folder, where whatever the archiver leaves when it is cut short is known
    // for a leftover, and takes its name beside the backup folder only when it is whole.
    const std::wstring made = work + L"\\" + ArchiveOf(LastPart(root));
    const ArchiverResult packed = PackFolder(work, ArchiveOf(LastPart(root)), name);
    if (packed != ArchiverResult::Done)
        return packed;
    CreateFolders(OwnerWindow(), ArchiveOf(root));
    return ::MoveFileExW(LongPath(made).c_str(), LongPath(ArchiveOf(root)).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? ArchiverResult::Done
               : ArchiverResult::Failed;
}

void CCopyJob::PackBackupRoot()
{
    Status(L"zipping Files need more times, Please Waiting .....");
    const ArchiverResult packed = Pack();
    const bool removed = RemoveTree(workFolder);
    if (removed)
        workFolder[0] = 0;
    if (packed == ArchiverResult::Done && removed) {
        Status(L"zipping Files OK!");
        return;
    }
    Status(L"zipping Files Fail, Please Try again.");
    ::InterlockedExchange(&CopyErrorFlag, 1);
    std::wstring text;
    if (packed == ArchiverResult::Done) {
        // The archive is made, but the copy it was made from is not gone (a file in it held open): the user is
        // told where it is, and the next run removes it (Finish notes it).
        text = std::wstring(L"The archive is made, but its work folder could not be deleted after zipping. The next "
                            L"run deletes it:\n") + workFolder;
    } else if (packed == ArchiverResult::NotStarted) {
        // Trying again without the archiver cannot help: the user is told which one is missing.
        text = L"zipping Files Fail: the archiver could not be started:\n" + ArchiverPath();
    } else {
        text = L"zipping Files Fail, Please Try again.";
    }
    ShowMessage(OwnerWindow(), text.c_str(), L"Error Message", MB_ICONWARNING);
}

void CCopyJob::ShowSummary(int copied)
{
    const bool newer = attributes[kAttrNewer] == L'N', archive = attributes[kAttrArchive] == L'A';
    const wchar_t* kind = newer && archive ? L"Newer Archive " : newer ? L"Newer " : archive ? L"Archive " : nullptr;
    if (!kind)
        return;
    wchar_t text[128];
    if (copied == 0)
        Format(text, L"No %sFile Copied ", kind);
    else
        Format(text, L"Total %d %sFile%s Copied ", copied, kind, copied == 1 ? L"" : L"s");
    ShowMessage(OwnerWindow(), text, L"Copy Report", MB_ICONWARNING);
}

void CCopyJob::RestoreFolderAttributes()
{
    for (CFileNode* folder = folderHead; folder; folder = folder->next)
        ::SetFileAttributesW(LongPath(NodeDestination(folder)).c_str(), folder->find.dwFileAttributes);
}

void CCopyJob::Finish()
{
    // Taken before the done bit: from then on the dialog may go.
    const HWND ownerWindow = OwnerWindow();
    if (report) {
        std::fclose(report);
        report = nullptr;
        ShellSeam.openReport(reportPath);
    }
    FreeLists();
    // An Advance job that did not come to pack (a file failed, an error box ended it) leaves no copy behind; one
    // that cannot be removed now (a file in it held open) is left to the next run.
    if (workFolder[0] && RemoveTree(workFolder))
        workFolder[0] = 0;
    if (workFolder[0])
        NoteLeftover(workFolder);
    ::InterlockedExchange(&flags, 0);
    ::InterlockedExchange(&flags, kDone);
    // The dialog polls every 500 ms; told at once, it closes without waiting for its next tick.
    if (ownerWindow)
        ::PostMessageW(ownerWindow, WM_TIMER, CDialogCopy::kDoneTimer, 0);
}
