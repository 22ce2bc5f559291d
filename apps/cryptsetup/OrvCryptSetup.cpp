#include "OrvCryptSetup.h"

#include "OrvCryptSetupDlg.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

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

    // The devcon.exe of the folder we are started from goes into the system folder.
    char source[MAX_PATH + 16] = {};
    char target[MAX_PATH + 16] = {};
    ::GetCurrentDirectoryA(MAX_PATH, source);
    std::snprintf(source + std::strlen(source), sizeof source - std::strlen(source), "\\devcon.exe");
    UINT n = ::GetSystemDirectoryA(target, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        std::snprintf(target + n, sizeof target - n, "\\devcon.exe");
        ::CopyFileA(source, target, FALSE);
    }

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
