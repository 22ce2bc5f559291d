// The "Scan Bus" dialog: while shown, it looks for the enclosure behind the USB transport once a second
// and ends with the number of devices found as soon as there is one.
#pragma once
#include "Dialog.h"

class CScanBusDlg : public CDialog {
public:
    CScanBusDlg(CWnd* parent = nullptr);

    int m_Tries;  // ticks that found nothing

protected:
    BOOL OnInitDialog() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;
    void OnTimer(UINT_PTR id);
};
