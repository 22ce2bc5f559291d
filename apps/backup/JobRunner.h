// The job runner: runs the job table from the first job to the last, one copy dialog per job.
#pragma once
#include <windows.h>

#include "JobTable.h"

// Runs every job of the table on the calling thread (which shows the modal copy dialogs).
void RunJobs();

// Unpacks the archive of restore job index into a new folder made for it beside the archive; out folder
// (kPathUnits) gets that folder, empty when none was made. True when the archiver ran and succeeded.
bool UnpackWithArchiver(int index, wchar_t* outFolder);
// True when some folder below folder has a path containing "Backup_Drive_"; out path (kPathUnits) gets it.
bool FindBackupFolder(const wchar_t* folder, wchar_t* outPath);
// Removes every trailing backslash in place (E:\ becomes E:).
void StripTrailingBackslashes(wchar_t* path);
