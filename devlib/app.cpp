// The library's application object and its load and unload.
#include "internal.h"

#include "WinApp.h"

class COrvCommonApp : public CWinApp {
public:
    BOOL InitInstance() override { return CWinApp::InitInstance(); }
};

COrvCommonApp theApp;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        theApp.m_hInstance = instance;
        return theApp.InitInstance();
    }
    // Unloaded by FreeLibrary: release what API_CLOSE releases (both transport libraries and the device
    // table). At process exit nothing needs freeing.
    if (reason == DLL_PROCESS_DETACH && !reserved)
        CloseTransport();
    return TRUE;
}
