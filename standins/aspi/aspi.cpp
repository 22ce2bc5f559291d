// Stand-in for the outside ASPI library OrvASPI32.DLL on the bench (Windows 9x path of the button monitor).
//
// Host adapters are the bench's USB hubs; an enclosure answers at host = its hub, target = its port,
// LUN 0 while it is plugged in. Requests complete before SendASPI32Command returns; the status is set
// and the request's completion event signalled as ASPI does.
//
// The command blocks are those of the enclosure's older firmware interface: INQUIRY, and READ BUFFER /
// WRITE BUFFER whose buffer id and offset select a register. The identification block and the NVRAM are
// the bridge's (the bench answers them); the registers of that interface are answered here against the
// enclosure's state:
//   0x02000C  button event (4 bytes, big-endian; 0 = none), taken from the enclosure's button queue
//   0x020024  acknowledge of a button event (4 bytes)
//   0x010040  plain password block (64 bytes): slot 0 sets the user password (changes it when one is
//             set), slot 1 with byte 34 = 1 is the master password, taken while a password is set
//   0x0100C0  plain unlock block (64 bytes): the password from byte 2; wrong ones count toward lock-out
//   0x000004  USB bus reset (no data): the enclosure re-enumerates; its state stays
// Byte 56 of the identification block, as the bridge answers it on every path, tells the monitor the security state:
// bit 0 security present, bit 1 a password is set, bit 2 the drive is locked.
// A command the enclosure refuses completes with SS_ERR; one whose answer never comes (the bench's lost-answer knob:
// the enclosure did it) with SS_ABORTED, as a request given up when no answer came. A refused command whose answer
// is lost as well is told as refused: it did nothing either way.
#include "orvaspi32.h"

#include "bench.h"
#include "passhash.h"

#include <windows.h>

#include <cstring>

namespace {

enum : uint32_t {
    kReadId = 0x000000,
    kReadNvram = 0x00FF00,
    kButtonEvent = 0x02000C,
    kButtonAck = 0x020024,
    kPlainPassword = 0x010040,
    kPlainUnlock = 0x0100C0,
    kBusReset = 0x000004,
};


// The bench ORV_BENCH names; null while there is none.
bench::Bench* Bench()
{
    return bench::Bench::OfProcess();
}

uint32_t Be(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

int Adapters()
{
    bench::Bench::Lock s(*Bench());
    return static_cast<int>(s->hubCount > 16 ? 16 : s->hubCount);
}

int EnclosureAt(int host, int target, int lun)
{
    bench::Bench::Lock s(*Bench());
    for (uint32_t i = 0; i < s->enclosureCount; ++i) {
        const bench::Enclosure& e = s->enc[i];
        if (e.used && e.plugged && e.hub == host && e.port == target && lun == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void Inquiry(uint8_t* out, uint32_t length)
{
    uint8_t data[36] = {0x00, 0x00, 0x02, 0x02, 31};
    std::memcpy(data + 8, "ORVANE  AES Enclosure   0112", 28);
    std::memcpy(out, data, length < 36 ? length : 36);
}

// The registers of the older firmware interface; false when the enclosure refuses. The bench has counted the
// command against the fault knobs first, as every vendor command.
bool Register(bench::Enclosure& e, uint32_t code, bool dataIn, uint8_t* data, uint32_t length)
{
    switch (code) {
    case kButtonEvent: {
        if (!dataIn || length != 4)
            return false;
        uint32_t event = 0;
        if (e.buttonCount) {
            event = e.buttons[0];
            std::memmove(e.buttons, e.buttons + 1, (e.buttonCount - 1) * sizeof e.buttons[0]);
            --e.buttonCount;
        }
        for (int k = 0; k < 4; ++k)
            data[k] = static_cast<uint8_t>(event >> (24 - 8 * k));
        return true;
    }
    case kButtonAck:
        return !dataIn && length == 4;
    case kPlainPassword: {
        if (dataIn || length != 64 || data[1] != 0 || !std::memchr(data + 2, 0, 62))
            return false;
        const char* password = reinterpret_cast<const char*>(data + 2);
        if (data[0] == 1)
            return data[34] == 1 && e.hasPassword && e.status == bench::kUnlocked;
        if (data[0] != 0 || !password[0] || (e.status != bench::kNoPassword && e.status != bench::kUnlocked))
            return false;
        PasswordDigest(password, std::strlen(password), e.digest);
        e.hasPassword = 1;
        e.status = bench::kUnlocked;
        return true;
    }
    case kPlainUnlock: {
        if (dataIn || length != 64 || data[0] || data[1] || !std::memchr(data + 2, 0, 62) ||
            e.status != bench::kLocked)
            return false;
        uint8_t digest[32];
        const char* password = reinterpret_cast<const char*>(data + 2);
        PasswordDigest(password, std::strlen(password), digest);
        if (std::memcmp(digest, e.digest, 32) == 0) {
            e.status = bench::kUnlocked;
            e.wrongTries = 0;
            return true;
        }
        if (++e.wrongTries >= bench::kUnlockTries)
            e.status = bench::kUnlockExpired;
        return false;
    }
    case kBusReset:
        return !dataIn && length == 0;
    default:
        return false;
    }
}

// Whether the enclosure carried out the command logged for it since mark: its answer went missing when the host
// heard of a failure.
bool CarriedOut(int i, uint32_t code, uint32_t mark)
{
    bool done = false;
    bench::LogEntry e;
    for (uint32_t seq = mark, end = Bench()->Mark(); seq < end; ++seq)
        if (Bench()->Entry(seq, &e) && e.enclosure == i && e.code == code)
            done = e.ok != 0;
    return done;
}

// A vendor command through the bench; SS_ABORTED when it took effect but its answer never came.
uint8_t Vendor(int i, const uint8_t* cdb, uint32_t code, bool read, uint8_t* data, uint32_t length,
               bench::Bench::Effect effect)
{
    const uint32_t mark = Bench()->Mark();
    const bool ok = effect ? Bench()->Execute(i, bench::kScsi, cdb, 10, code, read, data, length, effect)
                           : Bench()->Execute(i, bench::kScsi, cdb, code, true, data, length);
    if (ok)
        return SS_COMP;
    return CarriedOut(i, code, mark) ? SS_ABORTED : SS_ERR;
}

uint8_t Execute(SRB_ExecSCSICmd* srb)
{
    if (srb->SRB_HaId >= Adapters())
        return SS_INVALID_HA;
    const int i = EnclosureAt(srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun);
    if (i < 0)
        return SS_NO_DEVICE;
    const uint8_t* cdb = srb->CDBByte;
    uint8_t* data = srb->SRB_BufPointer;
    const uint32_t length = srb->SRB_BufLen;
    if (length && !data)
        return SS_ERR;
    const bool dataIn = (srb->SRB_Flags & SRB_DIR_IN) != 0;
    if (cdb[0] == 0x12 && srb->SRB_CDBLen == 6 && dataIn) {
        Inquiry(data, length);
        return SS_COMP;
    }
    const bool read = cdb[0] == 0x3C && (cdb[1] & 0x1F) == 1, write = cdb[0] == 0x3B && (cdb[1] & 0x1F) == 5;
    if (srb->SRB_CDBLen != 10 || !(read || write) || read != dataIn || Be(cdb + 6, 3) != length)
        return SS_ERR;
    const uint32_t code = Be(cdb + 2, 4);  // buffer id 0 and the 24-bit offset
    if (code == kReadId || code == kReadNvram) {
        if (!read)
            return SS_ERR;
        return Vendor(i, cdb, code, true, data, length, nullptr);
    }
    return Vendor(i, cdb, code, read, data, length, Register);
}

}  // namespace

extern "C" __declspec(dllexport) DWORD __cdecl OrvASPI32_GetASPI32SupportInfo()
{
    const int adapters = Bench() ? Adapters() : 0;
    if (adapters == 0)
        return DWORD(SS_FAILED_INIT) << 8;
    return (DWORD(SS_COMP) << 8) | DWORD(adapters);
}

extern "C" __declspec(dllexport) DWORD __cdecl OrvASPI32_SendASPI32Command(void* request)
{
    SRB_ExecSCSICmd* srb = static_cast<SRB_ExecSCSICmd*>(request);
    if (!srb)
        return SS_ERR;
    if (srb->SRB_Cmd != SC_EXEC_SCSI_CMD || !Bench())
        srb->SRB_Status = SS_ERR;
    else
        srb->SRB_Status = Execute(srb);
    if ((srb->SRB_Flags & SRB_EVENT_NOTIFY) && srb->SRB_PostProc)
        SetEvent(static_cast<HANDLE>(srb->SRB_PostProc));
    return srb->SRB_Status;
}
