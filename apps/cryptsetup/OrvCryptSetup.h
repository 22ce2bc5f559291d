// OrvCryptSetup: prepares a new enclosure (data key, public, secure and VCD areas, MBRs, tools image).
#pragma once
#include "WinApp.h"

class COrvCryptSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

#include <string>

// The folder that was the current directory when the program started (its Language.ini is read when the
// program's own folder has none).
const std::wstring& StartFolder();
