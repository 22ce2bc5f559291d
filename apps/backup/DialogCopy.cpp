/*
 * Shows one copy job's progress while a worker thread, started in OnInitDialog, runs it through
 * f_xcopy. The dialog hands the job itself and its CCopyProgress, and Pause and Cancel flip bits
 * in the job's shared flags. The dialog closes only once a 500 ms timer finds the done bit.
 * Progress messages and that timer both repaint through ShowProgress.
 */
#include "DialogCopy.h"

#include "BackupShell.h"
#include "resource.h"

#include <commctrl.h>
#include <process.h>

namespace {
const UINT WM_COPY_PROGRESS = WM_APP + 1;
}  // namespace

BEGIN_MESSAGE_MAP(CDialogCopy, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(WM_COPY_PROGRESS, OnProgress)
    ON_COMMAND(IDC_COPY_CANCEL, OnCancelButton)
    ON_COMMAND(IDC_COPY_PAUSE, OnPauseButton)
END_MESSAGE_MAP()

namespace {
unsigned __stdcall CopyWorker(void* job)
{
    static_cast<CCopyJob*>(job)->f_xcopy();
    return 0;
}
}  // namespace

CDialogCopy::CDialogCopy(CCopyJob* job, CWnd* parent) : CDialog(IDD_COPY, parent), m_job(job) {}

CDialogCopy::~CDialogCopy()
{
    // Blocks until the worker has returned, so the job's pointer to m_progress is cleared only
    // when nothing can write through it any more.
    if (m_worker) {
        ::WaitForSingleObject(m_worker, INFINITE);
        ::CloseHandle(m_worker);
    }
    m_job->progress = nullptr;
    m_pause.m_hWnd = nullptr;
    m_cancel.m_hWnd = nullptr;
}

BOOL CDialogCopy::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pause.m_hWnd = GetDlgItem(IDC_COPY_PAUSE);
    m_cancel.m_hWnd = GetDlgItem(IDC_COPY_CANCEL);
    m_pause.SetWindowText(ChineseTexts() ? L"暂停" : L"Pause");
    m_cancel.SetWindowText(ChineseTexts() ? L"取消" : L"Cancel");
    SetWindowText(m_job->title);
    SetTimer(kDoneTimer, 500);
    // Watched before the job can see m_progress, so the worker's first change already posts a
    // message.
    m_progress.Watch(m_hWnd, WM_COPY_PROGRESS);
    m_job->owner = this;
    m_job->progress = &m_progress;
    m_worker = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CopyWorker, m_job, 0, nullptr));
    if (!m_worker) {
        // Without a worker nothing runs: the job is over at once.
        m_job->flags = CCopyJob::kDone;
    }
    return TRUE;
}

// Esc and the close box ask the worker to stop; the dialog stays until it has.
void CDialogCopy::OnCancel()
{
    OnCancelButton();
}

void CDialogCopy::OnCancelButton()
{
    ::InterlockedOr(&m_job->flags, CCopyJob::kCancel);
}

void CDialogCopy::OnPauseButton()
{
    // Pause is a bit the worker polls; the caption shows what the next press will do.
    if (m_job->flags & CCopyJob::kPause) {
        ::InterlockedAnd(&m_job->flags, ~LONG(CCopyJob::kPause));
        m_pause.SetWindowText(ChineseTexts() ? L"暂停" : L"Pause");
    } else {
        ::InterlockedOr(&m_job->flags, CCopyJob::kPause);
        m_pause.SetWindowText(ChineseTexts() ? L"继续" : L"Continue");
    }
}

void CDialogCopy::OnTimer(UINT_PTR id)
{
    if (id == kDoneTimer && (m_job->flags & CCopyJob::kDone)) {
        KillTimer(kDoneTimer);
        // Shown once more before closing, so the last status the worker set is seen.
        ShowProgress();
        EndDialog(0);
    }
}

LRESULT CDialogCopy::OnProgress(WPARAM, LPARAM)
{
    ShowProgress();
    return 0;
}

void CDialogCopy::ShowProgress()
{
    const CCopyProgress::View view = m_progress.Read();
    // Read has already rearmed the posting; an unchanged version skips the redraw.
    if (view.version == m_shown)
        return;
    m_shown = view.version;
    SetDlgItemText(IDC_COPY_STATUS, view.status.c_str());
    if (view.counted) {
        CProgressCtrl bar(GetDlgItem(IDC_COPY_PROGRESS));
        bar.SetRange32(0, view.files);
        bar.SetPos(view.reached);
    }
}
