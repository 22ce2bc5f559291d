#include "FromatProgress.h"

#include "DataExchange.h"
#include "resource.h"

#include <commctrl.h>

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

void CFromatProgress::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
    DDX_Control(dx, IDC_ST_F, m_pleaseWait);
}

BOOL CFromatProgress::OnInitDialog()
{
    m_progress.m_hWnd = nullptr;
    m_pleaseWait.m_hWnd = nullptr;
    CDialog::OnInitDialog();
    m_progress.SendMessage(PBM_SETRANGE32, 0, 100);
    m_progress.SendMessage(PBM_SETBARCOLOR, 0, kBar);
    m_progress.SendMessage(PBM_SETBKCOLOR, 0, kTrough);
    m_progress.SendMessage(PBM_SETPOS, WPARAM(m_pos));
    return TRUE;
}

void CFromatProgress::SetPos(int pos)
{
    m_pos = pos;
    HWND bar = m_hWnd ? m_progress.m_hWnd : nullptr;
    if (bar && ::IsWindow(bar))
        ::SendMessageA(bar, PBM_SETPOS, WPARAM(pos), 0);
}

LRESULT CFromatProgress::OnCtlColorDlg(WPARAM, LPARAM)
{
    return LRESULT(m_background);
}
