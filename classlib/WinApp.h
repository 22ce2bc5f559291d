// CWinApp: the one application object of a module, and the module's resource handle.
#pragma once
#include <windows.h>

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    HINSTANCE m_hInstance;
};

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
