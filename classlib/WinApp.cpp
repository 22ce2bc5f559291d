/*
 * Keeps the application object and an optional resource module in module globals and runs the
 * application's start and finish; each new CWinApp replaces the one registered before it.
 */
#include "WinApp.h"

namespace {
CWinApp* g_app = nullptr;
HINSTANCE g_resources = nullptr;
}

CWinApp::CWinApp() : m_hInstance(nullptr)
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

HINSTANCE AfxGetResourceHandle()
{
    // A handle set by AfxSetResourceHandle wins, then the application's instance, then the
    // executable's own module.
    if (g_resources)
        return g_resources;
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

void AfxSetResourceHandle(HINSTANCE instance)
{
    g_resources = instance;
}

int AfxWinMain(HINSTANCE instance)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->m_hInstance = instance;
    app->InitInstance();
    return app->ExitInstance();
}
