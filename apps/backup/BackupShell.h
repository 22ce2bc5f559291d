// What the backup program asks of the shell and the user outside its own windows: message boxes, opening
// a finished report, the archiver's place, the report folder and the kind of a volume. The program uses the
// defaults; tests replace them to answer boxes, keep reports and archivers apart and stand in for volumes
// Wine cannot show.
#pragma once
#include <windows.h>

struct BackupShell {
    // A message box; returns the button pressed.
    int (*messageBox)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
    // Shows a finished error report to the user.
    void (*openReport)(const wchar_t* path);
    // Runs the finished dialog after a successful run (the job count given).
    void (*showFinished)(int jobCount);
    // The archiver; null: Rar.exe beside the program.
    const wchar_t* archiver;
    // The folder of error reports; null: the root of the Windows folder's drive.
    const wchar_t* reportFolder;
    // Whether the volume that holds path keeps file times in steps of 2 seconds (FAT).
    bool (*fatVolume)(const wchar_t* path);
};

extern BackupShell ShellSeam;

// The process-wide language identifier, read once by the main dialog (0x0804: Chinese texts).
extern LANGID BackupLanguage;
inline bool ChineseTexts()
{
    return BackupLanguage == 0x0804;
}

// The main dialog's window (the finished dialog's "Back To Main Frame" shows it).
extern HWND MainDialogWindow;

// The file name beside the running program into path (units wide); false when it does not fit. The archiver
// and the skin library are found there and only there, never by a bare name.
bool PathBesideProgram(const wchar_t* name, wchar_t* path, DWORD units);

// The program's way of showing a report: the shell opens it; when it cannot, a box names the file.
void OpenReportWithShell(const wchar_t* path);

// Shorthands for the boxes of the program.
int ShowMessage(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags);
// "Warning" with the exclamation icon.
void Warn(HWND owner, const wchar_t* text);
// A string of the program's string table.
const wchar_t* LoadText(UINT id);
