// Drives a running OrvBackup.exe as a user would: its main dialog, dialogs and message boxes. Every wait
// polls with a timeout.
#pragma once
#include <windows.h>

#include <string>

class BackupProgram {
public:
    BackupProgram() = default;
    ~BackupProgram();
    BackupProgram(const BackupProgram&) = delete;
    BackupProgram& operator=(const BackupProgram&) = delete;

    // Starts the suite's OrvBackup.exe with arguments after its name.
    bool Start(const wchar_t* arguments = L"");
    bool Running() const;
    // The exit code once the program has ended, or -1 when it still runs after ms.
    long WaitExit(DWORD ms);

    // A visible dialog of the program (not a message box) titled title, or null after ms.
    HWND WaitDialog(const wchar_t* title, DWORD ms = 10000) const;
    // True when the dialog titled title is gone (or never came) within ms.
    bool WaitGone(const wchar_t* title, DWORD ms = 10000) const;
    // The next visible message box of the program, or null after ms.
    HWND WaitMessageBox(DWORD ms = 10000) const;
    // Presses button of the next message box and returns its text (caption into *caption); empty when none.
    std::wstring Answer(int button, DWORD ms = 10000, std::wstring* caption = nullptr) const;

    DWORD Id() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_ = {};
};

std::wstring TextOf(HWND window);
std::wstring ItemText(HWND dialog, int id);
void Type(HWND dialog, int id, const wchar_t* text);
void Click(HWND dialog, int id);
// Rows of a list view in another process: the text of row, column.
int ListRows(HWND list);
std::wstring ListText(HWND list, int row, int column);
void SelectListRow(HWND list, int row);
