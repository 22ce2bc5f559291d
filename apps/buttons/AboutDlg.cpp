/*
 * Fills the About box when it opens: the title from hid::g_title, the date and time this file was
 * built, and the main frame icon on the icon control.
 */
#include "AboutDlg.h"

#include "Monitor.h"
#include "WinApp.h"
#include "resource.h"

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUTBOX, parent) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_TITLE, hid::g_title);
    CString build;
    build.Format("Build Date/Time : %s/%s", __DATE__, __TIME__);
    SetDlgItemText(IDC_ABOUT_BUILD, build);
    HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ::SendDlgItemMessageA(m_hWnd, IDC_ABOUT_ICON, STM_SETICON, WPARAM(icon), 0);
    return TRUE;
}
