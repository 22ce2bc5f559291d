// The copy dialog: the progress of one copy job, with Pause and Cancel; its worker thread runs the job.
#pragma once
#include <windows.h>

#include "Controls.h"
#include "CopyEngine.h"
#include "CopyProgress.h"
#include "Dialog.h"

class CDialogCopy : public CDialog {
public:
    explicit CDialogCopy(CCopyJob* job, CWnd* parent = nullptr);
    ~CDialogCopy() override;

    // The timer that looks every 500 ms whether the worker is done; the worker also posts its tick when it is.
    enum { kDoneTimer = 2 };

    CCopyJob* m_job;
    CButton m_pause;
    CButton m_cancel;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    void OnTimer(UINT_PTR id);
    void OnCancelButton();
    void OnPauseButton();
    DECLARE_MESSAGE_MAP()

private:
    // The status line and the bar as the worker left them.
    LRESULT OnProgress(WPARAM, LPARAM);
    void ShowProgress();

    HANDLE m_worker = nullptr;
    CCopyProgress m_progress;
    unsigned m_shown = 0;  // the version of m_progress on screen
};
