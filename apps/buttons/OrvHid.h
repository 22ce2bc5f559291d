// OrvHid: the button monitor's application object.
#pragma once
#include "WinApp.h"

class COrvHidApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
