/*
 * Shows how many jobs a run finished, in Chinese or English texts, with two icon buttons. One asks
 * the main dialog to close and the other shows it again; both end this dialog.
 */
#include "RemindDlg.h"

#include "BackupShell.h"
#include "StringW.h"
#include "WinApp.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(remind, CDialog)
    ON_COMMAND(IDC_CLOSE_MAIN, OnCloseProgram)
    ON_COMMAND(IDC_BACK_MAIN, OnBackToMain)
END_MESSAGE_MAP()

remind::remind(CWnd* parent) : CDialog(IDD_REMIND, parent) {}

BOOL remind::OnInitDialog()
{
    CDialog::OnInitDialog();
    CStringW text;
    if (ChineseTexts()) {
        text.Format(L"%s %d\r\n\r\n 需要执行其它任务请返回,点击关闭会结束备份程序.", LoadText(IDS_CN_COMPLETE_JOBS),
                    m_jobCount);
        SetDlgItemText(IDC_CLOSE_MAIN, LoadText(IDS_CN_CLOSE));
        SetDlgItemText(IDC_BACK_MAIN, LoadText(IDS_CN_RETURN));
    } else {
        text.Format(L"%s %d \r\n", LoadText(IDS_COMPLETE_JOBS), m_jobCount);
        SetDlgItemText(IDC_CLOSE_MAIN, LoadText(IDS_CLOSE_ORVBACKUP));
        SetDlgItemText(IDC_BACK_MAIN, LoadText(IDS_RETURN_ORVBACKUP));
    }
    SetDlgItemText(-1, text);
    // The buttons become style buttons with their icons only after their labels are set.
    m_close.SubclassDlgItem(IDC_CLOSE_MAIN, this);
    m_close.SetIconResources(IDI_CLOSE_MAIN, 0);
    m_back.SubclassDlgItem(IDC_BACK_MAIN, this);
    m_back.SetIconResources(IDI_BACK_MAIN, 0);
    return TRUE;
}

void remind::OnCloseProgram()
{
    // The main dialog ends, and with it the program (also when this run is the schedule's).
    if (MainDialogWindow)
        ::PostMessageW(MainDialogWindow, WM_CLOSE, 0, 0);
    EndDialog(IDOK);
}

void remind::OnBackToMain()
{
    // SW_SHOWNORMAL shows the main dialog and restores it if it was minimized.
    if (MainDialogWindow)
        ::ShowWindow(MainDialogWindow, SW_SHOWNORMAL);
    EndDialog(IDCANCEL);
}

void RunFinishedDialog(int jobCount)
{
    remind dialog;
    // m_jobCount must be set before DoModal, because OnInitDialog formats it into the text.
    dialog.m_jobCount = jobCount;
    dialog.DoModal();
}
