// Sets or changes the password of one device through the chip library.
#pragma once
#include "Dialog.h"
#include "Edit.h"
#include "Monitor.h"

#include <cstdint>

// The labels of the password dialogs (this one and the Windows 98 one), from the string table.
void SetPasswordLabels(CWnd& dialog);

class CChangePassword : public CDialog {
public:
    explicit CChangePassword(CWnd* parent = nullptr);

    CString m_current;
    CString m_new;
    CString m_repeat;
    CEdit m_editCurrent;
    CEdit m_editNew;
    CEdit m_editRepeat;
    uint32_t m_device = 0;
    hid::DeviceWatch* m_watch = nullptr;  // asked whether the device is still there
    const char* m_title = "";
    bool m_wantCurrent = true;  // false: the device has no password yet

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    DECLARE_MESSAGE_MAP()
};
