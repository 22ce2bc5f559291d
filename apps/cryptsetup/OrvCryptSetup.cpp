#include "OrvCryptSetup.h"

#include "OrvCryptSetupDlg.h"
#include "load.h"

#include <commctrl.h>


namespace {
// One set-up program at a time.
const char kSingleInstanceMutex[] = "MivelAESPartition";
char g_startFolder[MAX_PATH + 1];
}

COrvCryptSetupApp theApp;

const char* StartFolder()
{
    return g_startFolder;
}

BOOL COrvCryptSetupApp::InitInstance()
{
    // Held until the process ends.
    ::CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;

    INITCOMMONCONTROLSEX controls = {sizeof controls, 0xFF};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    // The devcon.exe that came with the program, from the program's own folder (never the current one, which
    // whoever starts the set-up may have filled), goes into the system folder, where the button monitor starts it.
    char source[MAX_PATH] = {};
    char target[MAX_PATH] = {};
    if (hw::PathBeside(nullptr, "devcon.exe", source, sizeof source) &&
        hw::SystemPath("devcon.exe", target, sizeof target))
        ::CopyFileA(source, target, FALSE);

    ::GetCurrentDirectoryA(MAX_PATH, g_startFolder);

    COrvCryptSetupDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return AfxWinMain(instance);
}
