/*
 * Sets up the common controls, ends at once if another instance holds the single-instance mutex,
 * and otherwise takes the mutex and runs the main dialog modally.
 */
#include "PassWord.h"

#include "OrvPasswordDlg.h"

#include <commctrl.h>

namespace {
// Held by the running OrvPassword, and by the set-up program while it prepares a disk.
const char kSingleInstanceMutex[] = "Orvane_AES_Password_Single";
}

CPassWordApp theApp;

BOOL CPassWordApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    // The created mutex handle stays open until the process ends, so later starts find it here.
    if (HANDLE other = ::OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kSingleInstanceMutex)) {
        ::CloseHandle(other);
        ::ExitProcess(0);
    }
    ::CreateMutexA(nullptr, TRUE, kSingleInstanceMutex);

    COrvPasswordDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // Returning FALSE ends the application once the dialog closes, without entering the message
    // loop.
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return AfxWinMain(instance);
}
