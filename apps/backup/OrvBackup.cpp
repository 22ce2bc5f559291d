// OrvBackup: the backup program. One modal main dialog; the program ends with it.
#include "OrvBackupDlg.h"
#include "WinApp.h"

#include <commctrl.h>

class COrvBackupApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

COrvBackupApp theApp;

namespace {

// The command line after the program's name and the blanks that follow it.
const wchar_t* Arguments()
{
    const wchar_t* p = ::GetCommandLineW();
    if (*p == L'"') {
        for (++p; *p && *p != L'"'; ++p) {
        }
        if (*p)
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

}  // namespace

BOOL COrvBackupApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    SkinLoader skin;
    skin.Load();

    COrvBackupDlg::CommandLine = Arguments();
    COrvBackupDlg* dialog = new COrvBackupDlg();
    m_pMainWnd = dialog;
    if (skin.SkinStart) {
        skin.SkinStart("UiResourceFile1.urf", 0, 0, 0, 0);
        skin.SkinStart("UiResourceFile1.urf", 0, 0, 0, 0);
    }
    dialog->DoModal();
    m_pMainWnd = nullptr;
    delete dialog;
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return AfxWinMain(instance);
}
