// CSetPasswordDlg: the first password of an enclosure, with its hint.
#pragma once
#include "Dialog.h"
#include "Edit.h"
#include "HintMSG.h"
#include "Security.h"

class CSetPasswordDlg : public CDialog {
public:
    explicit CSetPasswordDlg(CWnd* parent = nullptr);

    // The flow begun for the enclosure the dialog is for, and where its device is found when the password is set.
    EnclosureFlow m_enclosure;
    EnclosureSource* m_source;
    CString m_newPassword;
    CHintMSG m_hint;
    CString m_hintText;
    CString m_confirm;
    int m_showPassword;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnShowPassword();
    void ClearPasswords();

    DECLARE_MESSAGE_MAP()

    CEdit m_newPasswordEdit;
};
