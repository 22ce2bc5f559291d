// The edit-task dialog: one job's source, destination, direction and file options.
#pragma once
#include "Controls.h"
#include "Dialog.h"
#include "StringW.h"

class taskDlg : public CDialog {
public:
    taskDlg(CWnd* parent = nullptr);

    CStringW m_source;
    CStringW m_unused;
    CStringW m_destination;
    CStringW m_attributes;
    int m_allFiles = 0;
    int m_allNoSubfolders = 0;
    int m_newer = 0;
    int m_direction = 0;  // 0 Backup, 1 Restore, 2 Copy, 3 Advance
    int m_archive = 0;
    int m_active = 0;
    CButton m_destinationBrowse;
    CWnd m_destinationBox;
    CComboBox m_browseKind;
    // The job of the table being modified; -1 for a job being added.
    int m_job = -1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

    void OnDestinationBrowse();
    void OnSourceChosen();
    void OnDestinationChosen();
    void OnAllFiles();
    void OnNothing() {}
    void OnNewer();
    void OnBackup() { OnDirection(L'B'); }
    void OnAdvance() { OnDirection(L'A'); }
    void OnCopy() { OnDirection(L'C'); }
    void OnRestore();
    void OnArchive();
    void OnActive();
    void OnBrowseSource();
    DECLARE_MESSAGE_MAP()

private:
    void OnDirection(wchar_t letter);
    void Attributes() { m_attributes = EditAttributesText(); }
    static const wchar_t* EditAttributesText();
    // The drive of folder is one a job may use (fixed, or removable other than A:); warns otherwise.
    bool CheckDrive(const wchar_t* folder);
    void Message(const wchar_t* english, const wchar_t* chinese);
    // Whether the job as it would be stored writes an archive that another job of the table writes (the user
    // is told).
    bool SharesAnArchive();
};

// The common Open or Save As dialog: path (512 units) holds the name offered first and gets the one chosen;
// extension (or null) is added to a name typed without one. False when the user cancels.
bool ChooseFile(HWND owner, bool save, const wchar_t* filter, const wchar_t* extension, DWORD flags, wchar_t* path);
// The folder browser: true and path (512 units) filled when the user chose a file-system folder.
bool ChooseFolder(HWND owner, const wchar_t* title, wchar_t* path);

// Drive check of the edit-task dialog: a fixed drive, or a removable one other than A:.
bool ValidJobDrive(const wchar_t* folder);
// Where the drive check takes a root's drive type (GetDriveTypeW); tests replace it.
extern UINT (*JobDriveType)(const wchar_t* root);
