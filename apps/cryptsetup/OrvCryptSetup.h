// OrvCryptSetup: prepares a new enclosure (data key, public, secure and VCD areas, MBRs, tools image).
#pragma once
#include "WinApp.h"

class COrvCryptSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

// The folder that was the current directory when the program started (Language.ini lies there).
const char* StartFolder();
