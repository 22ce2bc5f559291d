// Runs unlock or erase on a worker thread and counts the elapsed seconds until the worker is done.
#pragma once
#include "Dialog.h"

#include <cstdint>

class CProgressDLG : public CDialog {
public:
    explicit CProgressDLG(CWnd* parent = nullptr);

    uint32_t m_elapsed = 0;
    uint32_t m_device = 0;
    const char* m_title = "";
    volatile LONG m_result = -1;  // -1 while the worker runs
    uint32_t m_mode = 0;          // 0x4000 unlock, 0x7000 erase
    const char* m_password = "";

    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    static DWORD WINAPI Worker(LPVOID self);
    HANDLE m_worker = nullptr;
};
