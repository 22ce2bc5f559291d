// The job table of the backup program: the jobs it knows, their attribute strings, and the task files
// that keep them (flat UTF-16LE files of fixed-size blocks).
#pragma once
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

enum { MAX_JOBS = 50 };
enum { kSourceUnits = 1024, kPathUnits = 512, kDestinationUnits = 512, kAttributeUnits = 10 };

// Attribute string positions and their letters.
enum {
    kAttrDirection = 0,  // 'B' backup, 'A' advance, 'R' restore, 'C' copy, 'Y' synchronise
    kAttrSubfolders = 1,  // 'S'
    kAttrEveryFile = 2,  // 'O'
    kAttrNewer = 3,      // 'N'
    kAttrArchive = 4,    // 'A'
    kAttrActive = 5,     // 'E'
    kAttrKind = 6,       // 'D' folder, 'F' file
};

struct JobRecord {
    // Units 0-511 the source path; a restore job keeps its archive path less ".bac" there and the whole
    // archive path in units 512-1023.
    wchar_t source[kSourceUnits];
    wchar_t destination[kDestinationUnits];
    wchar_t attributes[kAttributeUnits];
};

struct JobTableData {
    int count;
    JobRecord jobs[MAX_JOBS];
};

// The process-wide table (the main dialog, the runner and the schedule threads share it).
extern JobTableData JobTable;
// The attribute string the edit-task dialog works on.
extern wchar_t EditAttributes[kAttributeUnits];
// 'D' or 'F' after the browse box of the current edit-task dialog was used (each dialog starts it empty);
// Add appends it.
extern wchar_t SourceKindMarker[2];

extern const wchar_t kTemplateNewJob[];      // "BS   E"
extern const wchar_t kTemplateInitial[];     // "B    E"

// The archive path of a restore job (units 512 onward of its source).
inline const wchar_t* ArchivePath(const JobRecord& job)
{
    return job.source + kPathUnits;
}
inline bool IsRestoreJob(const JobRecord& job)
{
    return job.attributes[kAttrDirection] == L'R';
}
// A file job: the last character of the attribute string is 'F'.
bool IsFileJob(const wchar_t* attributes);

// Replaces the table from the task file at path; false (table unchanged) when it cannot be opened.
// The count is kept within 0..MAX_JOBS and every field ends with a terminator.
bool ReadTaskFile(const wchar_t* path);
// Reads an already opened task file (positioned at its start) into the table; closes nothing.
void ReadTaskStream(FILE* file);
// Writes the table; false (the file as it was) when it cannot be written whole.
bool WriteTaskFile(const wchar_t* path);

// Empties the table (all records zero, count 0).
void ClearJobTable();
// Fills a job from the edit-task dialog's texts as Add and Modify do: a restore job keeps the whole archive
// path in units 512 onward and the path less its extension in front. Texts that do not fit their field are
// refused (false, job unchanged).
bool FillJob(JobRecord& job, const wchar_t* source, const wchar_t* destination, const wchar_t* attributes);
// FillJob on job index of the table.
bool StoreJob(int index, const wchar_t* source, const wchar_t* destination, const wchar_t* attributes);

// The archive a job writes, spelt for comparing: an Advance job's "<destination>\Backup_Drive_<letter>.bac";
// empty for a job that writes none (the other directions, and an inactive folder job, which does not run).
std::wstring WrittenArchive(const JobRecord& job);
// The first job of the table before limit, other than except, that writes archive (not empty); -1 when none.
// Two jobs that write one archive would replace each other's backup.
int JobWritingArchive(const std::wstring& archive, int except, int limit = MAX_JOBS);
// The first job whose source or archive path is text; -1 when none.
int FindJobBySource(const wchar_t* text);
// Number of jobs whose source or archive path is text.
int CountJobsBySource(const wchar_t* text);
// The first job whose source or archive path is source and whose destination is destination; -1 when none.
int FindJobBySourceAndDestination(const wchar_t* source, const wchar_t* destination);
// Removes job index, moving the following ones up.
void RemoveJob(int index);

// Copies text into a fixed array of units units; false (and nothing copied) when it does not fit.
bool CopyFits(wchar_t* out, size_t units, const wchar_t* text);
template <size_t N>
bool CopyFits(wchar_t (&out)[N], const wchar_t* text)
{
    return CopyFits(out, N, text);
}

// Formats into a fixed array, always terminated; false when the text did not fit.
template <size_t N>
bool Format(wchar_t (&out)[N], const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(out, N, format, args);
    va_end(args);
    out[N - 1] = 0;
    return n >= 0 && size_t(n) < N;
}
