// The job runner: runs the job table from the first job to the last, one copy dialog per job.
#pragma once
#include <windows.h>

#include "JobTable.h"

// Runs every job of the table on the calling thread (which shows the modal copy dialogs). One run at a time,
// in the program and for the user: false, and nothing done, while another run is under way.
bool RunJobs();

// Unpacks the archive of restore job index into a new work folder among the user's temporary files; out
// folder (kPathUnits) gets that folder, empty when none was made. True when the archiver ran and succeeded.
bool UnpackWithArchiver(int index, wchar_t* outFolder);
// True when some folder below folder is named "Backup_Drive_" and a drive letter, nothing more; out path
// (kPathUnits) gets the first one found.
bool FindBackupFolder(const wchar_t* folder, wchar_t* outPath);
// Removes every trailing backslash in place (E:\ becomes E:).
void StripTrailingBackslashes(wchar_t* path);
