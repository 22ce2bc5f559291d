#include "SetPasswordDlg.h"

#include "DataExchange.h"
#include "DialogTexts.h"
#include "Security.h"
#include "Verdict.h"
#include "resource.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CSetPasswordDlg, CDialog)
    ON_COMMAND(IDC_CHK_SHOW_PSW, OnShowPassword)
END_MESSAGE_MAP()

CSetPasswordDlg::CSetPasswordDlg(CWnd* parent) : CDialog(IDD_SET_PSW, parent), m_source(nullptr), m_showPassword(0)
{
    m_wipeEditsOnClose = true;
}

void CSetPasswordDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EDIT_NEWPSW, m_newPasswordEdit);
    DDX_Text(dx, IDC_EDIT_NEWPSW, m_newPassword);
    DDV_MaxChars(dx, m_newPassword, 32);
    DDX_Text(dx, IDC_EDIT_HINT, m_hintText);
    DDX_Check(dx, IDC_CHK_SHOW_PSW, m_showPassword);
}

BOOL CSetPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    static const ControlText kTexts[] = {
        {IDOK, TXT_IDOK},
        {IDCANCEL, TXT_IDCANCEL},
        {IDC_GBX_NEW_PSW, TXT_IDC_GBX_NEW_PSW},
        {IDC_GBX_CFM, TXT_IDC_GBX_CFM},
        {IDC_GBX_HINT, TXT_IDC_GBX_HINT},
        {IDC_CHK_SHOW_PSW, TXT_IDC_CHK_SHOW_PSW},
    };
    SetControlTexts(*this, kTexts);
    SetWindowText(LookupText(TXT_TITLE_DLG_SET_PSW));
    m_hint.ReadHint(m_source ? m_source->FindDevice(m_enclosure) : nullptr);
    return TRUE;
}

void CSetPasswordDlg::ClearPasswords()
{
    m_newPassword.Empty();
    m_confirm.Empty();
    m_newPasswordEdit.WipeText();
    WipeEditText(GetDlgItem(IDC_EDIT_REPSW));
    m_newPasswordEdit.SetFocus();
}

void CSetPasswordDlg::OnOK()
{
    UpdateData(TRUE);
    GetDlgItemText(IDC_EDIT_REPSW, m_confirm);
    if (!ValidatePasswordLength(m_newPassword) || !ValidatePasswordLength(m_confirm)) {
        ClearPasswords();
        return;
    }
    // Characters the code page cannot hold would reach the bridge as '?': refused before anything is written.
    if (!TextFitsCodePage(GetDlgItem(IDC_EDIT_NEWPSW)) || !TextFitsCodePage(GetDlgItem(IDC_EDIT_REPSW))) {
        ClearPasswords();
        ShowMessage(TXT_TIP_PSW_CODEPAGE, MB_ICONQUESTION);
        return;
    }
    if (std::strcmp(m_confirm, m_newPassword) != 0) {
        ClearPasswords();
        ShowMessage(TXT_CHECK_CFM_FAIL, MB_ICONQUESTION);
        return;
    }
    if (!TextFitsCodePage(GetDlgItem(IDC_EDIT_HINT))) {
        ShowMessage(TXT_TIP_HINT_CODEPAGE, MB_ICONQUESTION);
        ::SetFocus(GetDlgItem(IDC_EDIT_HINT));
        return;
    }
    // The enclosure the dialog was opened for, or none: never another that came in the meantime.
    COrvaneDevice* device = ReachEnclosure(*this, m_source, m_enclosure, IDCANCEL);
    if (!device)
        return;
    // A password set meanwhile (by another program) leaves nothing to set here.
    if (device->m_SecurityStatus[0] != SEC_NO_PASSWORD) {
        ShowMessage(TXT_SET_PSW_FAIL, MB_ICONERROR);
        return;
    }
    // The hint first, so that no password is set without it; a hint whose password was not set is cleared again.
    m_hint.Bind(device);
    switch (m_hint.WriteHint(m_hintText)) {
    case Verdict::kDone:
        break;
    case Verdict::kFailed:
        // A bridge at work refuses it too: then the hint itself may well fit, and another try later.
        ShowMessage(ReadStatus(device) == kStatusUnknown ? TXT_DEVICE_BUSY : TXT_SET_PSW_HINT_FAIL, MB_ICONERROR);
        return;
    case Verdict::kMayHaveTakenEffect:
        m_hint.ClearHint();
        ShowMessage(TXT_DEVICE_BUSY, MB_ICONERROR);
        return;
    }
    const int before = device->m_SecurityStatus[0];
    // Without an answer the password may be set all the same: the status tells, where it says.
    switch (JudgeSent(Command::kSetPassword, device, before, SetPassword(device, m_newPassword))) {
    case Verdict::kDone:
        ShowMessage(TXT_SET_PSW_OK, MB_OK);
        EndDialog(IDOK);
        break;
    case Verdict::kFailed:
        m_hint.ClearHint();
        ShowMessage(TXT_SET_PSW_FAIL, MB_ICONERROR);
        break;
    case Verdict::kMayHaveTakenEffect:
        ShowMessage(TXT_SET_PSW_NO_ANSWER, MB_ICONWARNING);
        EndDialog(IDCANCEL);
        break;
    }
}

void CSetPasswordDlg::OnShowPassword()
{
    UpdateData(TRUE);
    m_newPasswordEdit.SetPasswordChar(m_showPassword ? 0 : '*');
    ::InvalidateRect(m_newPasswordEdit.m_hWnd, nullptr, TRUE);
    UpdateData(FALSE);
}
