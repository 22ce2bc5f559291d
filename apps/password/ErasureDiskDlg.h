// CErasureDiskDlg: the forgotten-password warning. Going on erases the secure area by a new key.
#pragma once
#include "Dialog.h"
#include "OrvCommon.h"

class CErasureDiskDlg : public CDialog {
public:
    explicit CErasureDiskDlg(CWnd* parent = nullptr);

    COrvaneDevice* m_device;

protected:
    BOOL OnInitDialog() override;
    void OnErase();
    void OnClose();
    int Ask(const char* key, UINT style);

    DECLARE_MESSAGE_MAP()
};
