// Drives a running OrvPassword.exe the way a user would (see testkit/window_driver.h).
#pragma once
#include "window_driver.h"

#include "resource.h"

using namespace testkit;

class PasswordProgram : public ProgramDriver {
public:
    PasswordProgram() : ProgramDriver("OrvPassword.exe", IDC_DEFAULTBOX) {}
};
