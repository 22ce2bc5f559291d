// The job runner: runs the job table from the first job to the last, one copy dialog per job.
#pragma once
#include <windows.h>

#include "Archiver.h"
#include "JobTable.h"

#include <string>

// Runs every job of the table on the calling thread (which shows the modal copy dialogs). One run at a time,
// in the program and for the user: false, and nothing done, while another run is under way. A run is over,
// and another may start, before its finished dialog shows. A job that would write the archive an earlier job
// of the table writes is not run: the other jobs run, it is written into its report, and it is told once the
// run is over (into untold when given, for the caller to tell with TellAfterRun; else here); the run is not
// complete.
bool RunJobs(std::wstring* untold = nullptr);
// Tells what a run left untold, in the runner's box.
void TellAfterRun(const std::wstring& text);

// Unpacks the archive of restore job index into a new work folder among the user's temporary files; out
// folder (kPathUnits) gets that folder, empty when none was made.
ArchiverResult UnpackWithArchiver(int index, wchar_t* outFolder);
// True when the tree unpacked into folder holds the backup folder that archive was made from, inside folder:
// the archive's own folder and name less ".bac", less the drive, named "Backup_Drive_" and a drive letter; else
// (the archive was moved or renamed since) the one backup folder the tree holds of the letter the archive's name
// tells (of any letter when its name tells none). Out path (kPathUnits) gets its path; why, when given, what
// the tree holds and what was looked for when there is none to take.
bool FindBackupFolder(const wchar_t* folder, const wchar_t* archive, wchar_t* outPath, std::wstring* why = nullptr);
// Removes every trailing backslash in place (E:\ becomes E:).
void StripTrailingBackslashes(wchar_t* path);
