/*
 * Shows a modal progress dialog with a coloured bar and a "please wait" text on a light face. The
 * position and a close request may come before the window exists: they are kept in m_pos and
 * m_closing, and OnInitDialog applies them.
 */
#include "FromatProgress.h"

#include "resource.h"

namespace {
const COLORREF kFace = RGB(244, 244, 244);
const COLORREF kBar = RGB(121, 188, 226);
const COLORREF kTrough = RGB(245, 224, 121);
}

CFromatProgress::CFromatProgress(CWnd* parent)
    : CDialog(IDD_DLG_PROGRESS, parent), m_background(::CreateSolidBrush(kFace))
{
}

CFromatProgress::~CFromatProgress()
{
    ::DeleteObject(m_background);
}

BEGIN_MESSAGE_MAP(CFromatProgress, CDialog)
    ON_MESSAGE(WM_CTLCOLORDLG, OnCtlColorDlg)
END_MESSAGE_MAP()

BOOL CFromatProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_pleaseWait.SubclassDlgItem(IDC_ST_F, this);
    m_progress.m_min = 0;
    m_progress.m_max = 100;
    m_progress.m_barColor = kBar;
    m_progress.m_backColor = kTrough;
    m_pleaseWait.SetColors(RGB(0, 0, 0), kFace, RGB(192, 128, 128), RGB(255, 255, 255));
    // Applies a position set before the dialog came up.
    m_progress.SetPos(int(m_pos));
    // The set-up ended before the dialog came up.
    if (m_closing)
        PostMessage(WM_COMMAND, IDCANCEL);
    return TRUE;
}

void CFromatProgress::Close()
{
    // Set before the window check, so a Close before DoModal makes OnInitDialog post the cancel
    // itself.
    m_closing = 1;
    if (m_hWnd)
        PostMessage(WM_COMMAND, IDCANCEL);
}

void CFromatProgress::OnOK() {}

// Esc and the Cancel button do nothing until Close has been called.
void CFromatProgress::OnCancel()
{
    if (m_closing)
        EndDialog(IDCANCEL);
}

void CFromatProgress::SetPos(int pos)
{
    m_pos = pos;
    if (m_hWnd && m_progress.m_hWnd && ::IsWindow(m_progress.m_hWnd))
        m_progress.SetPos(pos);
}

LRESULT CFromatProgress::OnCtlColorDlg(WPARAM, LPARAM)
{
    // The face brush is kept by the dialog and deleted in the destructor.
    return LRESULT(m_background);
}
