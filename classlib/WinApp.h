// CWinApp: the one application object of a module, and the module's resource handle.
#pragma once
#include <windows.h>

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // The key under HKEY_CURRENT_USER\Software where the application would keep its settings.
    void SetRegistryKey(const char* key) { m_pszRegistryKey = key; }

    HINSTANCE m_hInstance;
    CWnd* m_pMainWnd = nullptr;
    const char* m_pszRegistryKey = nullptr;
};

// The body of a program's WinMain: InitInstance of the application object, then ExitInstance.
// A dialog program runs its main dialog in InitInstance and returns false from it.
int AfxWinMain(HINSTANCE instance);

// The application object of this module.
CWinApp* AfxGetApp();

// Where dialog templates and strings are looked up (the module's own image unless switched).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE instance);

// Switches the resource handle for the lifetime of the object.
class CResourceScope {
public:
    explicit CResourceScope(HINSTANCE instance) : saved_(AfxGetResourceHandle()) { AfxSetResourceHandle(instance); }
    ~CResourceScope() { AfxSetResourceHandle(saved_); }
    CResourceScope(const CResourceScope&) = delete;
    CResourceScope& operator=(const CResourceScope&) = delete;

private:
    HINSTANCE saved_;
};
