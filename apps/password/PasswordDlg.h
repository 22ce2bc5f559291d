// CPasswordDlg: asks for the current password before protection is disabled.
#pragma once
#include "Dialog.h"

class CPasswordDlg : public CDialog {
public:
    explicit CPasswordDlg(CWnd* parent = nullptr);

    CString m_password;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
