// The USB hubs in front of the enclosures, and the descriptor tunnel through them to the bridge.
#pragma once
#include "bench.h"

#include <windows.h>

#include <string>

namespace bench {

// The device interface path of a hub of the bench, as the SetupAPI enumeration lists it.
std::string TunnelHubPath(int hub);

// The hub number a hub interface path opens, or -1 when the path is no hub of the bench.
int TunnelHubOfPath(Bench& bench, const char* path);

// A hub IOCTL on an opened hub (node information, connection information, descriptor requests).
BOOL TunnelIoctl(Bench& bench, int hub, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 LPDWORD returned);

}  // namespace bench
