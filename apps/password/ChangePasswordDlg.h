// CChangePasswordDlg: a new password in place of the current one, with a new hint.
#pragma once
#include "Dialog.h"
#include "Edit.h"
#include "HintMSG.h"
#include "Security.h"

class CChangePasswordDlg : public CDialog {
public:
    explicit CChangePasswordDlg(CWnd* parent = nullptr);

    // The flow begun for the enclosure the dialog is for, and where its device is found when the password is changed.
    EnclosureFlow m_enclosure;
    EnclosureSource* m_source;
    CHintMSG m_hint;
    CString m_newPassword;
    CString m_currentPassword;
    CEdit m_currentPasswordEdit;
    CString m_newHint;
    int m_showPassword;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnShowPassword();
    // Clears the named password field and the re-input, and puts the focus on the current password.
    void Retry(int clearedId);
    // The password is the new one: the new hint, the message, and the dialog closes.
    void Changed(COrvaneDevice* device);

    DECLARE_MESSAGE_MAP()

    CEdit m_newPasswordEdit;
};
