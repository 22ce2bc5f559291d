#include "ProgressDLG.h"

#include "Monitor.h"
#include "resource.h"

namespace {
constexpr UINT_PTR kTickTimer = 3;
}

BEGIN_MESSAGE_MAP(CProgressDLG, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CProgressDLG::CProgressDLG(CWnd* parent) : CDialog(IDD_PROGRESS, parent) {}

INT_PTR CProgressDLG::DoModal()
{
    INT_PTR result = CDialog::DoModal();
    // The worker has stored its result, its last act; it must be gone before the dialog is.
    if (m_worker) {
        ::WaitForSingleObject(m_worker, INFINITE);
        ::CloseHandle(m_worker);
        m_worker = nullptr;
    }
    return result;
}

BOOL CProgressDLG::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_title);
    m_elapsed = 0;
    m_result = -1;
    CString label;
    label.LoadString(IDS_PROCESSING);
    SetDlgItemText(-1, label);
    if (m_mode == hid::EVT_UNLOCK || m_mode == hid::EVT_ERASE_DRIVE)
        m_worker = ::CreateThread(nullptr, 0, Worker, this, 0, nullptr);
    if (!m_worker)
        m_result = CHIP_FAILED;  // nothing runs, so nothing would ever end the dialog
    SetTimer(kTickTimer, 1000);
    return TRUE;
}

DWORD WINAPI CProgressDLG::Worker(LPVOID param)
{
    CProgressDLG* self = static_cast<CProgressDLG*>(param);
    int result;
    if (self->m_mode == hid::EVT_UNLOCK) {
        ChipPassword block = {const_cast<char*>(self->m_password)};
        result = hid::Chip(self->m_device, RUN_UNLOCK, &block);
    } else {
        result = hid::Chip(self->m_device, RUN_ERASE, nullptr);
    }
    // -1 would keep the dialog counting for ever: the library answered nothing usable, so it failed.
    ::InterlockedExchange(&self->m_result, result == -1 ? CHIP_FAILED : result);
    return 0;
}

void CProgressDLG::OnTimer(UINT_PTR id)
{
    Default();
    if (id != kTickTimer)
        return;
    const LONG result = m_result;
    if (result == -1) {
        ++m_elapsed;
        SetDlgItemText(IDC_ELAPSED, hid::ElapsedText(m_elapsed));
        return;
    }
    KillTimer(kTickTimer);
    EndDialog(int(result));
}
