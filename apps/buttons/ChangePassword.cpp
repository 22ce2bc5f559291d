#include "ChangePassword.h"

#include "DataExchange.h"
#include "Monitor.h"
#include "resource.h"

#include <initializer_list>

BEGIN_MESSAGE_MAP(CChangePassword, CDialog)
    ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
END_MESSAGE_MAP()

void SetPasswordLabels(CWnd& dialog)
{
    const struct { int id; UINT text; } labels[] = {{IDC_LABEL_CURRENT, IDS_CURRENT_PASSWORD},
                                                    {IDC_LABEL_NEW, IDS_NEW_PASSWORD},
                                                    {IDC_LABEL_REPEAT, IDS_REINPUT_PASSWORD},
                                                    {IDC_LENGTH_NOTE, IDS_PASSWORD_LIMIT}};
    for (const auto& label : labels) {
        CString text;
        text.LoadString(label.text);
        dialog.SetDlgItemText(label.id, text);
    }
}

CChangePassword::CChangePassword(CWnd* parent) : CDialog(IDD_CHANGE_PASSWORD, parent)
{
    m_wipeEditsOnClose = true;
}

void CChangePassword::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_CURRENT_PASSWORD, m_current);
    DDX_Text(dx, IDC_NEW_PASSWORD, m_new);
    DDX_Text(dx, IDC_REPEAT_PASSWORD, m_repeat);
    DDX_Control(dx, IDC_CURRENT_PASSWORD, m_editCurrent);
    DDX_Control(dx, IDC_NEW_PASSWORD, m_editNew);
    DDX_Control(dx, IDC_REPEAT_PASSWORD, m_editRepeat);
}

BOOL CChangePassword::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    for (CEdit* edit : {&m_editCurrent, &m_editNew, &m_editRepeat})
        edit->SendMessage(EM_LIMITTEXT, 20);
    if (!m_wantCurrent)
        ::EnableWindow(m_editCurrent.m_hWnd, FALSE);
    SetPasswordLabels(*this);
    return TRUE;
}

LRESULT CChangePassword::OnShowWindow(WPARAM shown, LPARAM)
{
    Default();
    if (shown) {
        ::SetFocus(::IsWindowEnabled(m_editCurrent.m_hWnd) ? m_editCurrent.m_hWnd : m_editNew.m_hWnd);
        ::SetForegroundWindow(m_hWnd);
    }
    return 0;
}

void CChangePassword::OnOK()
{
    UpdateData(TRUE);
    const bool askCurrent = ::IsWindowEnabled(m_editCurrent.m_hWnd) != FALSE;
    if (askCurrent && m_current.IsEmpty()) {
        hid::ChipBox(m_hWnd, "<Current Password> can't be empty", hid::kBoxError);
        m_editCurrent.SetFocus();
        return;
    }
    if (m_new.IsEmpty()) {
        hid::ChipBox(m_hWnd, "<New Password> can't be empty", hid::kBoxError);
        m_editNew.SetFocus();
        return;
    }
    if (m_repeat.IsEmpty()) {
        hid::ChipBox(m_hWnd, "<Re-input New Password> can't be empty", hid::kBoxError);
        m_editRepeat.SetFocus();
        return;
    }
    // Characters the code page cannot hold would reach the bridge as '?'.
    if (!TextFitsCodePage(m_editNew.m_hWnd) || !TextFitsCodePage(m_editRepeat.m_hWnd)) {
        hid::ChipBox(m_hWnd, hid::kPasswordOutsideCodePage, hid::kBoxError);
        m_editNew.SetFocus();
        return;
    }
    if (m_new != m_repeat.GetString()) {
        hid::ChipBox(m_hWnd, "<Re-input New Password> isn't same with <New Password>\r\nPlease input again",
                     hid::kBoxError);
        return;
    }
    // The enclosure the dialog was opened for, or none: its cable may have been pulled meanwhile.
    if (!hid::StillConnected(m_watch, m_target, m_hWnd, m_title)) {
        EndDialog(IDCANCEL);
        return;
    }
    CString current = askCurrent ? m_current : CString();
    ChipChangePassword block = {const_cast<char*>(current.GetString()), const_cast<char*>(m_new.GetString())};
    const int result = hid::Chip(m_target.device, RUN_CHANGE_PASSWORD, &block);
    // No physical drive: nothing was sent, and when the enclosure went meanwhile that is what the user learns.
    if (result == CHIP_NO_PHYSICAL_DRIVE && !hid::StillConnected(m_watch, m_target, m_hWnd, m_title)) {
        EndDialog(IDCANCEL);
        return;
    }
    switch (result) {
    case CHIP_OK:
        hid::ChipBox(m_hWnd, "Password change ok", hid::kBoxInformation);
        EndDialog(IDOK);
        break;
    case CHIP_FAILED: {
        // Refused, or its answer lost with the password set all the same.
        const hid::Outcome outcome =
            askCurrent ? CheckChange()
                       : hid::CheckNoAnswer(m_watch, m_target, hid::Operation::kSetPassword, m_before);
        if (outcome == hid::Outcome::kDone) {
            hid::ChipBox(m_hWnd, "Password change ok", hid::kBoxInformation);
            EndDialog(IDOK);
        } else if (outcome == hid::Outcome::kFailed) {
            hid::ChipBox(m_hWnd, "Password change failed", hid::kBoxError);
        } else {
            hid::TellMayHaveTakenEffect(m_hWnd, m_title, outcome == hid::Outcome::kGone);
            EndDialog(IDCANCEL);
        }
        break;
    }
    case CHIP_CURRENT_WRONG:
        // The bridge's answer: nothing to check.
        hid::ChipBox(m_hWnd, "<Current Password> isn't correct", hid::kBoxError);
        m_editCurrent.SetFocus();
        break;
    case CHIP_NO_PHYSICAL_DRIVE:
        hid::ChipBox(m_hWnd, "Getthe PhysicalDrive", hid::kBoxError);
        break;
    default:
        EndDialog(IDOK);
    }
}

// The status cannot tell whether a change took effect, but a change from the new password to itself can: the bridge
// takes it only while the new password is in force, and then changes nothing. It goes only to the dialog's
// enclosure, only when that one still answers with a password set and open.
hid::Outcome CChangePassword::CheckChange()
{
    if (m_watch && !m_watch->StillThere(m_target))
        return hid::Outcome::kGone;
    const hid::DeviceState now = hid::ReadState(m_target);
    if (now == hid::DeviceState::kUnknown)
        return hid::Outcome::kUnknown;
    if (now != hid::DeviceState::kUnlocked)
        return hid::Outcome::kFailed;
    ChipChangePassword check = {const_cast<char*>(m_new.GetString()), const_cast<char*>(m_new.GetString())};
    switch (hid::Chip(m_target.device, RUN_CHANGE_PASSWORD, &check)) {
    case CHIP_OK:
        return hid::Outcome::kDone;
    case CHIP_CURRENT_WRONG:
        return hid::Outcome::kFailed;
    default:
        return hid::Outcome::kUnknown;
    }
}
