// Takes the password to unlock a device or to disable its security.
#pragma once
#include "Dialog.h"
#include "Edit.h"
#include "Monitor.h"

#include <cstdint>

class CPassword : public CDialog {
public:
    explicit CPassword(CWnd* parent = nullptr);

    CEdit m_editPassword;
    CString m_password;
    hid::FlowTarget m_target;             // the enclosure the dialog is for
    hid::DeviceWatch* m_watch = nullptr;  // asked whether that one is still there
    const char* m_title = "";
    int m_result = 0;
    uint32_t m_mode = 0;  // 0x4000 unlock, 0x6000 disable security

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnForgetPassword();
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    int RunUnlock();
    int RunDisable();
    void RescanDisks();
    void ReattachOnWindows9x();
    // "<title> is ok" or "<title> is failed".
    void Report(const char* what, uint32_t flags);
};
