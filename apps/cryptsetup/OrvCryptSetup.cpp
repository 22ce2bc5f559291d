#include "OrvCryptSetup.h"

#include "OrvCryptSetupDlg.h"
#include "load.h"

#include <commctrl.h>


namespace {
// One set-up program at a time.
const char kSingleInstanceMutex[] = "MivelAESPartition";
std::wstring g_startFolder;
}

COrvCryptSetupApp theApp;

const std::wstring& StartFolder()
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
    const std::wstring source = hw::PathBeside(nullptr, L"devcon.exe");
    const std::wstring target = hw::SystemPath(L"devcon.exe");
    if (!source.empty() && !target.empty())
        ::CopyFileW(source.c_str(), target.c_str(), FALSE);

    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD n = ::GetCurrentDirectoryW(MAX_PATH + 1, folder);
    if (n > 0 && n <= MAX_PATH)
        g_startFolder = folder;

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
