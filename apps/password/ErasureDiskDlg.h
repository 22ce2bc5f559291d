// CErasureDiskDlg: the forgotten-password warning. Going on erases the secure area by a new key.
#pragma once
#include "Dialog.h"
#include "Security.h"

class CErasureDiskDlg : public CDialog {
public:
    explicit CErasureDiskDlg(CWnd* parent = nullptr);

    // The flow begun for the enclosure the warning is for, and where its device is found when the key is made.
    EnclosureFlow m_enclosure;
    EnclosureSource* m_source;

protected:
    BOOL OnInitDialog() override;
    void OnErase();
    void OnClose();
    int Ask(TextKey key, UINT style);

    DECLARE_MESSAGE_MAP()
};
