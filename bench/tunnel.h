// The USB hub in front of the enclosures, and the descriptor tunnel through it to the bridge.
#pragma once
#include "bench.h"

#include <windows.h>

namespace bench {

// The hub number a hub interface path opens, or -1 when the path is no hub of the bench.
int TunnelHubOfPath(Bench& bench, const char* path);

// A hub IOCTL on an opened hub (node information, connection information, descriptor requests).
BOOL TunnelIoctl(Bench& bench, int hub, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 LPDWORD returned);

}  // namespace bench
