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
    hid::FlowTarget m_target;             // the enclosure the dialog is for
    hid::DeviceWatch* m_watch = nullptr;  // asked whether that one is still there
    const char* m_title = "";
    bool m_wantCurrent = true;  // false: the device has no password yet
    hid::DeviceState m_before = hid::DeviceState::kUnknown;  // its state when the dialog was opened

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // What became of a change (current password given) whose answer did not come.
    hid::Outcome CheckChange();
};
