// Drives a running OrvHid.exe the way a user would (see testkit/window_driver.h).
#pragma once
#include "window_driver.h"

#include "resource.h"

using namespace testkit;

class MonitorProgram : public ProgramDriver {
public:
    MonitorProgram() : ProgramDriver("OrvHid.exe", IDC_LED_ON) {}
};

// A WM_DEVICECHANGE as Windows sends it when a device arrives or goes (Wine never does).
inline void SendDeviceChange(HWND window, WPARAM event) { SendVolumeChange(window, event); }
