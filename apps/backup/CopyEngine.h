// The copy engine: one job of the job table listed, copied under its Newer and Archive rules, reported,
// optionally packed. Its progress dialog (DialogCopy.h) runs it on a worker thread. What it never copies is
// NeverCopied.h; its paths and removals Files.h, the archiver Archiver.h, its error box ErrorBox.h, and what
// the dialog shows of it CopyProgress.h.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "Archiver.h"
#include "JobTable.h"

class CCopyProgress;
class CDialogCopy;
class NeverCopied;
struct CCopyJob;

// Set when a file copy of the current run failed or a job was cut short (cancelled, refused, not
// packed): the run is not reported as complete. Cleared by the runner at the start of a run.
extern volatile LONG CopyErrorFlag;

// Writes into the report of job index (made anew), titled title, that the job was not run: path and why. For a
// job the runner refuses before it starts.
void ReportJobNotRun(int jobIndex, const wchar_t* title, const wchar_t* path, const wchar_t* why);

// Results of copying one file.
enum { COPY_FAILED_BOX = 0, COPY_DONE = 1, COPY_SKIPPED = 2, COPY_FAILED_REPORTED = 3 };

enum { kTitleUnits = 512, kReportPathUnits = 100, kBackupRootUnits = 1024 };

struct CFileNode {
    CFileNode* next;
    WIN32_FIND_DATAW find;
    std::wstring path;  // full path, however deep

    // Copies this file to destination under the rules of attributes.
    int f_copy(const wchar_t* destination, CCopyJob* job, const wchar_t* attributes);
};

struct CCopyJob {
    enum { kDone = 1, kCancel = 2, kPause = 4 };

    volatile LONG flags;
    int jobIndex;
    CDialogCopy* owner;
    CCopyProgress* progress;  // where the copy dialog looks, or none
    FILE* report;
    wchar_t title[kTitleUnits];
    wchar_t reportPath[kReportPathUnits];
    CFileNode* fileHead;
    CFileNode* fileTail;
    CFileNode* folderHead;
    CFileNode* folderTail;
    int fileCount;
    int listingFailures;  // the source, or folders below it, that could not be listed (each boxed or reported)
    wchar_t source[kPathUnits];
    wchar_t destination[kPathUnits];
    wchar_t backupRoot[kBackupRootUnits];
    wchar_t attributes[kAttributeUnits];
    // An Advance job's work folder of its own: its copy is gathered there, laid out below it as the archive
    // names it, and packed from there, so that nothing of another job's is packed. Made before the copy and
    // removed at the end of the job; empty for the other jobs.
    wchar_t workFolder[kPathUnits];
    // Either side keeps file times in steps of 2 seconds (FAT): Newer takes times no more than 2 seconds apart
    // as equal. Set by the listing.
    bool fatTimes;

    // 0 when the job can run, else an engine error code (ErrorBox.h).
    DWORD Check();
    // Lists the files below path (or the one file of a file job); returns their number.
    int f_traverse(wchar_t* path);
    // The worker's body: check, list, copy, pack, summary, clean-up.
    void f_xcopy();

    // The window that owns the engine's boxes (the dialog's, or none).
    HWND OwnerWindow() const;
    // Where node goes.
    std::wstring NodeDestination(const CFileNode* node) const;
    // Where node's copy is written: its destination, or for an Advance job its place in the work folder.
    std::wstring CopyTarget(const CFileNode* node) const;
    // Whether the job packs its copy into an archive (Advance).
    bool Packs() const { return attributes[kAttrDirection] == L'A'; }
    // Writes a failure of path into the report, creating it at the first failure of the run.
    void Report(const wchar_t* path, DWORD error);
    // Writes path and text into the report, creating it at its first line of the run.
    void ReportText(const wchar_t* path, const std::wstring& text);
    void Status(const wchar_t* text);
    void FreeLists();

private:
    // The steps of f_xcopy.
    // Lists the source, readies the destination and the bar; returns the places that could not be listed.
    int ListSource();
    // Removes what an earlier run cut short left where this one writes or packs.
    void RemoveLeftoversOfEarlierRuns(bool fileJob);
    // Waits while the job is paused; false when it is cancelled.
    bool WaitWhilePaused();
    // Copies the listed files in order until the end, a cancel or the first failure; false when a file's
    // error box ended the job (no pack, no summary).
    bool CopyFiles(int& copied, int& failed);
    // An Advance job's work folder is made and its archive can be: false (the user told) when the archiver's
    // command line cannot hold it or the work folder cannot be made.
    bool ReadyToPack();
    // Packs an Advance job's copy into the archive of its backup root, and removes the work folder.
    void PackBackupRoot();
    // Makes the archive of the copy in the work folder; Done when it stands whole under its name.
    ArchiverResult Pack();
    // The "Copy Report" box of a Newer or Archive job.
    void ShowSummary(int copied);
    // Listed folders take their source attributes again.
    void RestoreFolderAttributes();
    // Closes and shows the report, frees the lists and sets the done bit.
    void Finish();

    // Lists folder (ending in a backslash) and its subfolders; a folder that cannot be listed is counted in
    // listingFailures and shown (the top one in a box, the others in the report).
    // What is never copied is passed over.
    int ListFolder(const std::wstring& folder, bool top, const NeverCopied& neverCopied);
};
