// The backup program's main dialog: the job list, task files, the edit commands, Execute and Schedule.
#pragma once
#include "Controls.h"
#include "Dialog.h"
#include "StringW.h"

#include <cstdio>
#include <string>

// The outside skin library AppFace.dll and its two entries.
struct SkinLoader {
    typedef int(WINAPI* SkinStartFn)(const char* skinFile, int, int, int, int);
    typedef void(WINAPI* SkinRemoveFn)();

    BYTE loaded = 0;
    HMODULE module = nullptr;
    SkinStartFn SkinStart = nullptr;
    SkinRemoveFn SkinRemove = nullptr;

    // Loads AppFace.dll and finds both entries; true when both were found.
    bool Load();
    ~SkinLoader();
};

// The About box: the program's title and version.
class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(100) {}

protected:
    BOOL OnInitDialog() override;
};

class COrvBackupDlg : public CDialog {
public:
    explicit COrvBackupDlg(CWnd* parent = nullptr);

    // Runs every job of the table (Execute).
    void RunJobs();

    SkinLoader m_skin;
    HICON m_hIcon;
    CStringW m_computerName;
    int m_loadedTaskFile = 0;
    CStringW m_taskFilePath;
    CButton m_diskButton;

    // The command line after the program's name (set by the application before the dialog runs).
    static const wchar_t* CommandLine;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void ShowDiskProperties();
    void AddJob();
    void DeleteJob();
    void OpenTaskFile();
    void SaveTaskFile();
    void NewJobList();
    void ModifyJob();
    void OnExecute() { RunJobs(); }
    void ExitBackupProgram();
    void ApplyDefaultTaskFile();
    void StartSchedule();
    DECLARE_MESSAGE_MAP()

public:
    // Fills the list with one row per job of the table.
    void RefreshJobList();

private:
    CListCtrl List() const { return CListCtrl(GetDlgItem(1000)); }
    int SelectedRow() const;
    std::wstring RowText(int row, int column) const;
    void SetRow(int row, const wchar_t* source, const wchar_t* destination, const wchar_t* attributes, bool insert);
    void SetTexts();
    // The steps of OnInitDialog.
    void AddAboutToSystemMenu();
    void HideDiskPropertiesOn9x();
    void ShowComputerName();
    void SetUpJobList();
    void ReadDefaultTaskFile();
    // Reads the task file at path into the table and the list, with path in the combo box; a file that
    // cannot be opened is only told.
    void TakeTaskFile(const wchar_t* path);
};
