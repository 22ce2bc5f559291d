// The finished dialog: how many jobs the run had, and the way back or out.
#pragma once
#include "Dialog.h"
#include "StyleButton.h"

class remind : public CDialog {
public:
    remind(CWnd* parent = nullptr);

    CStyleButton m_back;
    CStyleButton m_close;
    int m_jobCount = 0;

protected:
    BOOL OnInitDialog() override;
    void OnCloseProgram();
    void OnBackToMain();
    DECLARE_MESSAGE_MAP()
};

// Runs the finished dialog for a run of jobCount jobs.
void RunFinishedDialog(int jobCount);
