#include "ChangePasswordDlg.h"

#include "DataExchange.h"
#include "DialogTexts.h"
#include "Security.h"
#include "Verdict.h"
#include "resource.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CChangePasswordDlg, CDialog)
    ON_COMMAND(IDC_CHK_SHOW_PSW, OnShowPassword)
END_MESSAGE_MAP()

CChangePasswordDlg::CChangePasswordDlg(CWnd* parent)
    : CDialog(IDD_DIALOG_CHANGE_PSW, parent), m_source(nullptr), m_showPassword(0)
{
    m_wipeEditsOnClose = true;
}

void CChangePasswordDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EDIT_NEWPSW, m_newPasswordEdit);
    DDX_Text(dx, IDC_EDIT_NEWPSW, m_newPassword);
    DDV_MaxChars(dx, m_newPassword, 32);
    DDX_Control(dx, IDC_EDIT_OLDPSW, m_currentPasswordEdit);
    DDX_Text(dx, IDC_EDIT_OLDPSW, m_currentPassword);
    DDV_MaxChars(dx, m_currentPassword, 32);
    DDX_Text(dx, IDC_EDIT_NEW_HINT, m_newHint);
    DDX_Check(dx, IDC_CHK_SHOW_PSW, m_showPassword);
}

BOOL CChangePasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    static const ControlText kTexts[] = {
        {IDOK, TXT_IDOK},
        {IDCANCEL, TXT_IDCANCEL},
        {IDC_GBX_OLD_PSW, TXT_IDC_GBX_OLD_PSW},
        {IDC_GBX_NEW_PSW, TXT_IDC_GBX_CHANGE_NEWPSW},
        {IDC_GBX_CHANGE_CFMPSW, TXT_IDC_GBX_CHANGE_CFMPSW},
        {IDC_GBX_NEW_HINT, TXT_IDC_GBX_NEW_HINT},
        {IDC_CHK_SHOW_PSW, TXT_IDC_CHK_SHOW_PSW},
    };
    SetControlTexts(*this, kTexts);
    SetWindowText(LookupText(TXT_TITLE_DLG_CHANGE_PSW));
    m_hint.ReadHint(m_source ? m_source->FindDevice(m_enclosure) : nullptr);
    return TRUE;
}

void CChangePasswordDlg::Retry(int clearedId)
{
    if (clearedId == IDC_EDIT_OLDPSW)
        m_currentPassword.Empty();
    else
        m_newPassword.Empty();
    WipeEditText(GetDlgItem(clearedId));
    m_currentPasswordEdit.SetFocus();
    WipeEditText(GetDlgItem(IDC_EDIT_REPUT_PSW));
}

void CChangePasswordDlg::OnOK()
{
    UpdateData(TRUE);
    if (!ValidatePasswordLength(m_newPassword)) {
        Retry(IDC_EDIT_OLDPSW);
        return;
    }
    CString reinput;
    GetDlgItemText(IDC_EDIT_REPUT_PSW, reinput);
    if (!ValidatePasswordLength(reinput)) {
        Retry(IDC_EDIT_NEWPSW);
        return;
    }
    // Characters the code page cannot hold would reach the bridge as '?': refused before the change.
    if (!TextFitsCodePage(GetDlgItem(IDC_EDIT_NEWPSW)) || !TextFitsCodePage(GetDlgItem(IDC_EDIT_REPUT_PSW))) {
        ShowMessage(TXT_TIP_PSW_CODEPAGE, MB_ICONQUESTION);
        Retry(IDC_EDIT_NEWPSW);
        return;
    }
    if (std::strcmp(reinput, m_newPassword) != 0) {
        ShowMessage(TXT_CHECK_CFM_FAIL, MB_ICONQUESTION);
        Retry(IDC_EDIT_NEWPSW);
        return;
    }
    if (!TextFitsCodePage(GetDlgItem(IDC_EDIT_NEW_HINT))) {
        ShowMessage(TXT_TIP_HINT_CODEPAGE, MB_ICONQUESTION);
        ::SetFocus(GetDlgItem(IDC_EDIT_NEW_HINT));
        return;
    }
    // The enclosure the dialog was opened for, or none: never another that came in the meantime.
    COrvaneDevice* device = ReachEnclosure(*this, m_source, m_enclosure, IDCANCEL);
    if (!device)
        return;
    const int before = device->m_SecurityStatus[0];
    const Ending ending = EndingOf(ChangeDevicePassword(device, m_newPassword, m_currentPassword));
    // The bridge's refusal is an answer: the current password was not its own, and nothing changed. Where no answer
    // came, the password may have changed all the same. The status cannot tell, but a change from the new password
    // to itself can, while the drive is open: the bridge takes it only when the new password is in force, and then
    // changes nothing. A bridge that does not answer that either leaves it open.
    int after = kStatusUnknown;
    ReadBack back = ReadBack::kNone;
    if (ending == Ending::kNoAnswer) {
        after = ReadStatus(device);
        if (after == SEC_UNLOCKED) {
            const Ending probe = EndingOf(ChangeDevicePassword(device, m_newPassword, m_newPassword));
            if (probe != Ending::kNoAnswer)
                back = probe == Ending::kAccepted ? ReadBack::kSame : ReadBack::kOther;
        }
    }
    switch (JudgeCommand(Command::kChangePassword, ending, before, after, back)) {
    case Verdict::kDone:
        Changed(device);
        break;
    case Verdict::kFailed:
        ShowMessage(TXT_CHANGE_PSW_FAIL, MB_ICONQUESTION);
        Retry(IDC_EDIT_OLDPSW);
        break;
    case Verdict::kMayHaveTakenEffect:
        ShowMessage(TXT_CHANGE_PSW_NO_ANSWER, MB_ICONQUESTION);
        EndDialog(IDCANCEL);
        break;
    }
}

void CChangePasswordDlg::Changed(COrvaneDevice* device)
{
    // The password is changed now, whatever becomes of the hint: the dialog closes, since its "current"
    // password is no longer the current one, and a hint that is not known written is reported after it.
    m_hint.Bind(device);
    const Verdict hint = m_hint.WriteHint(m_newHint);
    ShowMessage(TXT_CHANGE_PSW_OK, MB_ICONQUESTION);
    if (hint == Verdict::kFailed)
        ShowMessage(TXT_SET_PSW_HINT_FAIL, MB_ICONQUESTION);
    else if (hint == Verdict::kMayHaveTakenEffect)
        ShowMessage(TXT_DEVICE_BUSY, MB_ICONQUESTION);
    EndDialog(IDOK);
}

void CChangePasswordDlg::OnShowPassword()
{
    UpdateData(TRUE);
    m_newPasswordEdit.SetPasswordChar(m_showPassword ? 0 : '*');
    ::InvalidateRect(m_newPasswordEdit.m_hWnd, nullptr, TRUE);
    UpdateData(FALSE);
}
