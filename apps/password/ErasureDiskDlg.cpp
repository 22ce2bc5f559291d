#include "ErasureDiskDlg.h"

#include "DialogTexts.h"
#include "Security.h"
#include "Verdict.h"
#include "WinApp.h"
#include "resource.h"

#include <string>

BEGIN_MESSAGE_MAP(CErasureDiskDlg, CDialog)
    ON_COMMAND(IDYES, OnErase)
    ON_COMMAND(IDNO, OnClose)
END_MESSAGE_MAP()

CErasureDiskDlg::CErasureDiskDlg(CWnd* parent) : CDialog(IDD_DIALOG_WARNING, parent), m_source(nullptr) {}

BOOL CErasureDiskDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LookupText(TXT_TITLE_DLG_CLEAR_PSW));
    static const ControlText kTexts[] = {
        {IDC_TXT_CLEAR_WARNNING, TXT_IDC_TXT_CLEAR_WARNNING},
        {IDYES, TXT_IDYES},
        {IDNO, TXT_IDNO},
    };
    SetControlTexts(*this, kTexts);
    return TRUE;
}

// This dialog's messages carry its own title as caption.
int CErasureDiskDlg::Ask(TextKey key, UINT style)
{
    std::wstring caption = LookupText(TXT_TITLE_DLG_CLEAR_PSW);
    std::wstring text = LookupText(key);
    return ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
}

void CErasureDiskDlg::OnErase()
{
    if (Ask(TXT_CLEAN_PSW_WARNNING, MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    if (Ask(TXT_CLEAN_PSW_LAST_WARNNING, MB_ICONERROR | MB_YESNO) == IDNO) {
        EndDialog(IDOK);
        return;
    }
    // The enclosure the warning was shown for, or none: never another that came in the meantime.
    COrvaneDevice* device = ReachEnclosure(*this, m_source, m_enclosure, IDOK);
    if (!device)
        return;
    // A refused key is no key. Without an answer the key may have been made all the same: the status tells, where it
    // says (a new key leaves the enclosure without a password).
    const int before = device->m_SecurityStatus[0];
    switch (JudgeSent(Command::kNewKey, device, before, GenerateKey(device))) {
    case Verdict::kDone:
        Ask(TXT_CLEAR_PSW_OK, MB_OK);
        break;
    case Verdict::kFailed:
        Ask(TXT_CLEAR_PSW_FAIL, MB_ICONERROR);
        break;
    case Verdict::kMayHaveTakenEffect:
        Ask(TXT_CLEAR_PSW_NO_ANSWER, MB_ICONWARNING);
        break;
    }
    CWinApp* app = AfxGetApp();
    HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : HandleOf(m_parent);
    ::SendMessageA(main, WM_COMMAND, IDC_BUTTON_DESTORT, 0);
}

void CErasureDiskDlg::OnClose()
{
    EndDialog(IDOK);
}
