// CPassWordApp: OrvPassword's application object.
#pragma once
#include "WinApp.h"

class CPassWordApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
