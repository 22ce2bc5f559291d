#include "tunnel.h"

namespace bench {

// The hub appears with the USB pass-through library; until then no path is a hub.
int TunnelHubOfPath(Bench&, const char*) { return -1; }

BOOL TunnelIoctl(Bench&, int, DWORD, void*, DWORD, void*, DWORD, LPDWORD)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

}  // namespace bench
