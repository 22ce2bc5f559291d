/*
 * Dialog that takes a password for an enclosure and, in unlock or disable-security mode, runs the
 * command itself. OnInitDialog loads the labels and shows the forget button only for unlocks. OnOK
 * checks the entry, asks m_watch whether m_target is still there, runs the command and turns the
 * chip's answer into an outcome. m_target, m_watch, m_title and m_mode are read while the dialog
 * runs, so they must be set before DoModal.
 */
#include "Password.h"

#include "DataExchange.h"
#include "Monitor.h"
#include "ProgressDLG.h"
#include "Rescan.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CPassword, CDialog)
    ON_COMMAND(IDC_FORGET_PASSWORD, OnForgetPassword)
    ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
END_MESSAGE_MAP()

CPassword::CPassword(CWnd* parent) : CDialog(IDD_PASSWORD, parent)
{
    m_wipeEditsOnClose = true;
}

void CPassword::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_PASSWORD, m_editPassword);
    DDX_Text(dx, IDC_PASSWORD, m_password);
}

BOOL CPassword::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_editPassword.SendMessage(EM_LIMITTEXT, 20);
    SetWindowText(m_title);
    // Hidden by default; only the unlock mode below brings it back.
    ShowDlgItem(IDC_FORGET_PASSWORD, SW_HIDE);
    const struct { int id; UINT text; } labels[] = {{IDC_LABEL_CURRENT, IDS_CURRENT_PASSWORD},
                                                    {IDC_FORGET_PASSWORD, IDS_FORGET_PASSWORD},
                                                    {IDC_LENGTH_NOTE, IDS_PASSWORD_LIMIT}};
    for (const auto& label : labels) {
        CString text;
        text.LoadString(label.text);
        SetDlgItemText(label.id, text);
    }
    if (m_mode == hid::EVT_UNLOCK)
        ShowDlgItem(IDC_FORGET_PASSWORD, SW_SHOW);
    return TRUE;
}

LRESULT CPassword::OnShowWindow(WPARAM shown, LPARAM)
{
    // Lets the standard handling of WM_SHOWWINDOW run before focus moves to the password field.
    Default();
    if (shown) {
        m_editPassword.SetFocus();
        ::SetForegroundWindow(m_hWnd);
    }
    return 0;
}

void CPassword::OnForgetPassword()
{
    // Closes with the erase event code instead of IDOK or IDCANCEL, so the caller's DoModal return
    // tells it to go on to erasing the drive.
    EndDialog(int(hid::EVT_ERASE_DRIVE));
}

void CPassword::Report(const char* what, uint32_t flags)
{
    CString text;
    text.Format("<%s> is %s", m_title, what);
    hid::ChipBox(m_hWnd, text, flags);
}

void CPassword::OnOK()
{
    UpdateData(TRUE);
    if (m_password.IsEmpty()) {
        hid::ChipBox(m_hWnd, "<Current Password> can't be empty", hid::kBoxError);
        m_editPassword.SetFocus();
        return;
    }
    // The enclosure the dialog was opened for, or none: its cable may have been pulled meanwhile.
    if (!hid::StillConnected(m_watch, m_target, m_hWnd, m_title)) {
        EndDialog(IDCANCEL);
        return;
    }
    const bool unlock = m_mode == hid::EVT_UNLOCK;
    // Any other mode only collects the password: the dialog closes with IDOK, m_password holds the
    // entry and nothing is sent to the chip.
    if (!unlock && m_mode != hid::EVT_DISABLE_SECURITY) {
        EndDialog(IDOK);
        return;
    }
    m_result = unlock ? RunUnlock() : RunDisable();
    // Results other than CHIP_OK and CHIP_FAILED close the dialog with IDOK and no message,
    // leaving the code in m_result.
    if (m_result != CHIP_OK && m_result != CHIP_FAILED) {
        EndDialog(IDOK);
        return;
    }
    // A failure is a refused password, or an answer lost with the command done all the same: the state tells.
    const hid::Outcome outcome =
        m_result == CHIP_OK ? hid::Outcome::kDone
                            : hid::CheckNoAnswer(m_watch, m_target,
                                                 unlock ? hid::Operation::kUnlock : hid::Operation::kDisable,
                                                 hid::DeviceState::kUnknown);
    switch (outcome) {
    case hid::Outcome::kDone:
        // Only an unlock rescans the disks; on Windows 9x it also runs the reattach steps.
        if (unlock)
            RescanDisks();
        Report("ok", hid::kBoxInformation);
        if (unlock && hid::g_win9x)
            ReattachOnWindows9x();
        EndDialog(IDOK);
        break;
    case hid::Outcome::kFailed:
        Report("failed", hid::kBoxError);  // the dialog stays for another try
        break;
    default:
        hid::TellMayHaveTakenEffect(m_hWnd, m_title, outcome == hid::Outcome::kGone);
        EndDialog(IDCANCEL);
    }
}

// The unlock runs on the progress dialog's worker, which counts the time it takes.
int CPassword::RunUnlock()
{
    CProgressDLG progress(this);
    progress.m_device = m_target.device;
    progress.m_title = m_title;
    progress.m_mode = hid::EVT_UNLOCK;
    progress.m_password = m_password;
    // The progress dialog's DoModal return is taken as the chip's result code.
    return int(progress.DoModal());
}

int CPassword::RunDisable()
{
    ChipPassword block = {const_cast<char*>(m_password.GetString())};
    return hid::Chip(m_target.device, RUN_DISABLE_SECURITY, &block);
}

// Windows finds the unlocked disk again.
void CPassword::RescanDisks()
{
    // Diskpart is tried first; devcon restarts the disks only when that reports failure.
    if (!hid::RescanDisksWithDiskpart())
        hid::RestartDisksWithDevcon();
}

void CPassword::ReattachOnWindows9x()
{
    hid::Chip(m_target.device, RUN_AFTER_UNLOCK_9X, nullptr);
    ChipSafeRemove reattach = {0, 1, nullptr};
    hid::Chip(m_target.device, RUN_SAFE_REMOVE, &reattach);
}
