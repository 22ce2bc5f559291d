// The Windows 9x password dialogs: plain password blocks written to the enclosure through ASPI.
#pragma once
#include "Aspi.h"
#include "Dialog.h"

#include <cstdint>

// Sets the password: the user block with the new password, then the master block.
class CChangePasWd : public CDialog {
public:
    explicit CChangePasWd(CWnd* parent = nullptr);

    CString m_current;
    CString m_new;
    CString m_repeat;
    hid::AspiTarget m_target = {};  // the enclosure it is for; byte 56 of its identification decides the current
                                    // password's field

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};

// Unlocks with the plain unlock block, then resets the USB bus.
class CPswd : public CDialog {
public:
    explicit CPswd(CWnd* parent = nullptr);

    CString m_password;
    hid::AspiTarget m_target = {};  // the enclosure it is for

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
