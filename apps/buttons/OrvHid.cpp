/*
 * Starts the button monitor: sets up common controls, binds ASPI on Windows 9x, runs the main
 * dialog modally, then unbinds ASPI.
 */
#include "OrvHid.h"

#include "Aspi.h"
#include "Monitor.h"
#include "OrvHidDlg.h"

#include <commctrl.h>

COrvHidApp theApp;

BOOL COrvHidApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");

    // Windows 9x: the enclosure may have to be reached through ASPI.
    if (hid::IsWindows9x())
        hid::Aspi().Bind();

    COrvHidDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    hid::Aspi().Unbind();
    // Returning FALSE ends the program once the dialog has closed, with no message loop of the
    // application's own.
    return FALSE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return AfxWinMain(instance);
}
