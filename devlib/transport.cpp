// The plain transport: OrvScsiPass.DLL's API_SA entry, the device table, and their release.
#include "internal.h"

// State of the plain transport: the loaded pass-through library with its entry, and the table of
// opened devices. Traced reads and writes go through that entry, record per thread whether the
// bridge answered, then write the command to the trace. CloseTransport closes the second
// transport, frees the library and empties the table.
TransportState g_transport;
DeviceTable g_devices;

namespace {

// Kept per thread, so gf_LastCommandAnswered reports the last command of the calling thread; it is
// false before that thread's first command.
thread_local bool t_lastAnswered = false;

}  // namespace

bool AnsweredNow(bool passed)
{
    // Both transports leave ERROR_INVALID_FUNCTION when the bridge refused the command.
    return passed || ::GetLastError() == ERROR_INVALID_FUNCTION;
}

void NoteAnswer(bool answered)
{
    t_lastAnswered = answered;
}

extern "C" bool gf_LastCommandAnswered()
{
    return t_lastAnswered;
}

void ClearDeviceTable()
{
    for (COrvaneDevice*& device : g_devices.slot) {
        ReleaseUsbAddress(device);
        delete device;
        device = nullptr;
    }
    g_devices.count = 0;
}

void CloseTransport()
{
    CloseSecondTransport();
    if (g_transport.passThrough) {
        ::FreeLibrary(g_transport.passThrough);
        g_transport.passThrough = nullptr;
        g_transport.apiSa = nullptr;
    }
    ClearDeviceTable();
}

bool CallApiSa(int op, void* record)
{
    // With no entry loaded, the call fails as not ready, which AnsweredNow does not count as
    // answered.
    if (!g_transport.apiSa) {
        ::SetLastError(ERROR_NOT_READY);
        return false;
    }
    return g_transport.apiSa(op, record) != 0;
}

bool TracedRead(const char* path, void* buffer, uint32_t length, uint32_t code)
{
    ScsiBufferParam p = {const_cast<char*>(path), buffer, length, code, 0};
    bool ok = CallApiSa(SA_READ_BUFFER, &p);
    NoteAnswer(AnsweredNow(ok));
    TraceCommand(path, buffer, length, code, true, ok);
    return ok;
}

bool TracedWrite(const char* path, void* buffer, uint32_t length, uint32_t code)
{
    ScsiBufferParam p = {const_cast<char*>(path), length ? buffer : nullptr, length, code, 600};
    bool ok = CallApiSa(SA_WRITE_BUFFER, &p);
    NoteAnswer(AnsweredNow(ok));
    TraceCommand(path, buffer, length, code, false, ok);
    return ok;
}
