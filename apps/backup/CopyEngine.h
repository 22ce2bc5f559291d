// The copy engine: one job of the job table listed, copied under its Newer and Archive rules, reported,
// optionally packed. Its progress dialog (DialogCopy.h) runs it on a worker thread.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "Files.h"
#include "JobTable.h"
#include "Sync.h"

class CDialogCopy;
struct CCopyJob;

// How far a copy is: the worker writes it, the copy dialog shows it. A window that watches it is sent one
// posted message after a change, however many changes follow until it reads them.
class CCopyProgress {
public:
    struct View {
        bool counted = false;  // the files are listed: the bar runs from 0 to files
        int files = 0;
        int reached = 0;       // files the worker has come to
        std::wstring status;
        unsigned version = 0;  // one more for each change
    };

    CCopyProgress() = default;
    CCopyProgress(const CCopyProgress&) = delete;
    CCopyProgress& operator=(const CCopyProgress&) = delete;

    void Watch(HWND window, UINT message);
    void SetStatus(const wchar_t* text);
    // The files are listed; none reached yet.
    void Count(int files);
    // The worker has come to the reached-th file.
    void Reach(int reached);
    View Read();

private:
    void Changed();

    CCriticalSection m_lock;
    View m_view;
    HWND m_window = nullptr;
    UINT m_message = 0;
    volatile LONG m_posted = 0;
};

// Set when a file copy of the current run failed or a job was cut short (cancelled, refused, not
// packed): the run is not reported as complete. Cleared by the runner at the start of a run.
extern volatile LONG CopyErrorFlag;

// Engine error codes and their texts.
enum : DWORD {
    ERR_SAME_FOLDER = 0xF0000001,
    ERR_EMPTY_SOURCE = 0xF0000002,
    ERR_NO_SOURCE = 0xF0000003,
    ERR_NO_HID_UTILITY = 0xF0000004,
    ERR_NO_DEST_DRIVE = 0xF0000005,
};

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
    int listingFailures;  // folders below the source that could not be listed (each reported)
    wchar_t source[kPathUnits];
    wchar_t destination[kPathUnits];
    wchar_t backupRoot[kBackupRootUnits];
    wchar_t attributes[kAttributeUnits];
    // Either side keeps file times in steps of 2 seconds (FAT): Newer takes times no more than 2 seconds apart
    // as equal. Set by the listing.
    bool fatTimes;

    // 0 when the job can run, else an engine error code.
    DWORD Check();
    // Lists the files below path (or the one file of a file job); returns their number.
    int f_traverse(wchar_t* path);
    // The worker's body: check, list, copy, pack, summary, clean-up.
    void f_xcopy();

    // The window that owns the engine's boxes (the dialog's, or none).
    HWND OwnerWindow() const;
    // Where node goes.
    std::wstring NodeDestination(const CFileNode* node) const;
    // Writes a failure of path into the report, creating it at the first failure of the run.
    void Report(const wchar_t* path, DWORD error);
    void Status(const wchar_t* text);
    void FreeLists();

private:
    // The steps of f_xcopy.
    // Lists the source, readies the destination and the bar; returns the folders that could not be listed.
    int ListSource();
    // Removes what an earlier run cut short left where this one writes or packs.
    void RemoveLeftoversOfEarlierRuns(bool fileJob);
    // Waits while the job is paused; false when it is cancelled.
    bool WaitWhilePaused();
    // Copies the listed files in order until the end, a cancel or the first failure; false when a file's
    // error box ended the job (no pack, no summary).
    bool CopyFiles(int& copied, int& failed);
    // Packs the backup root of an Advance job and removes it.
    void PackBackupRoot();
    // Makes the archive of the backup root; true when it stands whole under its name.
    bool Pack();
    // The "Copy Report" box of a Newer or Archive job.
    void ShowSummary(int copied);
    // Listed folders take their source attributes again.
    void RestoreFolderAttributes();
    // Closes and shows the report, frees the lists and sets the done bit.
    void Finish();

    // The job's own places, which it never copies or packs even where they lie inside its source: the folder
    // it copies into (a backup's whole backup folder) and a backup's archive.
    struct OwnPlaces {
        std::wstring folder;
        std::wstring archive;
    };
    // Lists folder (ending in a backslash) and its subfolders; a folder that cannot be listed is reported.
    // The program's own files and the job's own places are passed over.
    int ListFolder(const std::wstring& folder, bool top, const OwnPlaces& own);
};

// The error box: "\n" and the text of code, captioned "Error Message".
void ShowErrorBox(HWND owner, DWORD code);

// The archiver (Rar.exe beside the program unless replaced); its parameters; true when it was started,
// has ended and reported success.
bool RunArchiver(const wchar_t* parameters);
