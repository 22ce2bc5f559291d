// Drives a running OrvBackup.exe as a user would: its main dialog, dialogs and message boxes, and the rows of
// its list views.
#pragma once
#include "program_driver.h"

#include <string>

class BackupProgram : public testkit::ProgramDriver {
public:
    BackupProgram() : ProgramDriver(L"OrvBackup.exe") {}

protected:
    // Some of the program's own dialogs have a static item 0xFFFF too: a message box has none of their items.
    bool IsMessageBox(HWND window) const override;
};

// Rows of a list view in another process: the text of row, column.
int ListRows(HWND list);
std::wstring ListText(HWND list, int row, int column);
void SelectListRow(HWND list, int row);
