// CFromatProgress: the modal "Please wait" dialog with the set-up's progress bar. The main dialog moves
// the bar and closes it when the set-up ends; the user cannot close it before (Escape, Enter and its
// closing do nothing), so the set-up's outcome is always seen.
#pragma once
#include "CaptionProgressCtrl.h"
#include "Dialog.h"
#include "TextControls.h"

class CFromatProgress : public CDialog {
public:
    explicit CFromatProgress(CWnd* parent = nullptr);
    ~CFromatProgress() override;

    // Moves the bar (0-100) from any thread. A position set while the dialog opens is shown once it is up.
    void SetPos(int pos);
    // Back to the opening position (10), before the dialog is run again.
    void Reset()
    {
        m_pos = 10;
        m_closing = 0;
    }
    // Closes the dialog: the set-up has ended. Called on the dialog's thread.
    void Close();

    CCaptionProgressCtrl m_progress;
    CTintStatic m_pleaseWait;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnCtlColorDlg(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    HBRUSH m_background;
    volatile LONG m_pos = 10;
    BYTE m_closing = 0;
};
