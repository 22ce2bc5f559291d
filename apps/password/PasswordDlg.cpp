/*
 * Asks for the current password in one edit box and keeps the dialog open until that password
 * passes the 4-to-32 character rule. The caller reads m_password once the dialog ends with IDOK.
 * Closing the dialog wipes the edit boxes.
 */
#include "PasswordDlg.h"

#include "DataExchange.h"
#include "DialogTexts.h"
#include "Edit.h"
#include "Security.h"
#include "resource.h"

CPasswordDlg::CPasswordDlg(CWnd* parent) : CDialog(IDD_DIALOG_PSW, parent)
{
    m_wipeEditsOnClose = true;
}

void CPasswordDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDIT_INPUT_PSW, m_password);
    DDV_MaxChars(dx, m_password, 32);
}

BOOL CPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LookupText(TXT_TITLE_DLG_DISABLE_PSW));
    static const ControlText kTexts[] = {
        {IDOK, TXT_IDOK},
        {IDCANCEL, TXT_IDCANCEL},
        {IDC_GBX_INPUT_PSW, TXT_IDC_GBX_OLD_PSW},
    };
    SetControlTexts(*this, kTexts);
    return TRUE;
}

void CPasswordDlg::OnOK()
{
    UpdateData(TRUE);
    // On a bad length the message is shown first. The member and the edit box are then both wiped,
    // and focus goes back to the box for another try.
    if (!ValidatePasswordLength(m_password)) {
        m_password.Empty();
        WipeEditText(GetDlgItem(IDC_EDIT_INPUT_PSW));
        ::SetFocus(GetDlgItem(IDC_EDIT_INPUT_PSW));
        return;
    }
    EndDialog(IDOK);
}
