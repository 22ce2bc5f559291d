// The bench's side of the hardware seam: Windows device calls answered by the simulated enclosures.
//
// A device path the bench presents opens to a handle of its own; SCSI pass-through on it reaches the
// bridge (READ/WRITE BUFFER vendor commands) or the disk (READ(10)/WRITE(10)). Device paths the bench
// does not present do not exist here, so nothing reaches the machine's real devices. Other paths
// (ordinary files) go to Windows unchanged.
#include "bench.h"
#include "tunnel.h"

#include "backend.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace bench {
namespace {

struct Opened {
    std::string path;
    int enclosure = -1;  // for a device path
    int unit = 0;
    int hub = -1;        // for a hub path
};

uint32_t Be(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool DevicePath(const char* path)
{
    return path && (std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "\\\\?\\", 4) == 0);
}

class BenchBackend final : public hw::Backend {
public:
    BenchBackend() = default;
    bool Ok() { return bench_.Ok(); }

    HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                       DWORD flags, HANDLE templ) override
    {
        if (!DevicePath(path))
            return ::CreateFileA(path, access, share, sa, disposition, flags, templ);
        Opened o;
        o.path = path;
        o.enclosure = bench_.FindByPath(path, &o.unit);
        if (o.enclosure < 0)
            o.hub = TunnelHubOfPath(bench_, path);
        if (o.enclosure < 0 && o.hub < 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        // A real handle stands for the device, so its value is unique and closing it is harmless.
        HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::lock_guard<std::mutex> g(lock_);
        opened_[h] = o;
        return h;
    }

    BOOL CloseHandle(HANDLE h) override
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            opened_.erase(h);
        }
        return ::CloseHandle(h);
    }

    BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                         LPOVERLAPPED ov) override
    {
        Opened o;
        {
            std::lock_guard<std::mutex> g(lock_);
            auto it = opened_.find(h);
            if (it == opened_.end())
                return ::DeviceIoControl(h, code, in, inSize, out, outSize, returned, ov);
            o = it->second;
        }
        if (returned)
            *returned = 0;
        if (o.hub >= 0)
            return TunnelIoctl(bench_, o.hub, code, in, inSize, out, outSize, returned);
        // The device must still be there (unplugged, locked away, renumbered).
        int unit = 0;
        if (bench_.FindByPath(o.path.c_str(), &unit) != o.enclosure || unit != o.unit) {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
        switch (code) {
        case IOCTL_SCSI_PASS_THROUGH_DIRECT:
            return PassThrough(o, static_cast<SCSI_PASS_THROUGH_DIRECT*>(in), inSize, returned);
        case IOCTL_STORAGE_QUERY_PROPERTY:
            return QueryProperty(static_cast<STORAGE_PROPERTY_QUERY*>(in), inSize, out, outSize, returned);
        default:
            SetLastError(ERROR_INVALID_FUNCTION);
            return FALSE;
        }
    }

    UINT GetDriveTypeA(LPCSTR root) override { return bench_.DriveType(root); }
    void Sleep(DWORD ms) override { bench_.Wait(ms); }

private:
    BOOL PassThrough(const Opened& o, SCSI_PASS_THROUGH_DIRECT* sp, DWORD inSize, LPDWORD returned)
    {
        if (!sp || inSize < sizeof *sp || sp->Length != sizeof *sp) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const uint8_t* cdb = sp->Cdb;
        uint8_t* buffer = static_cast<uint8_t*>(sp->DataBuffer);
        const uint32_t transfer = sp->DataTransferLength;
        bool ok = false;
        switch (cdb[0]) {
        case 0x3C:  // READ BUFFER, vendor mode 1: buffer id and offset carry the command code
        case 0x3B: {  // WRITE BUFFER, vendor mode 5
            const bool dataIn = cdb[0] == 0x3C;
            const uint32_t length = Be(cdb + 6, 3);
            const bool directionOk = dataIn ? sp->DataIn == SCSI_IOCTL_DATA_IN
                                            : (sp->DataIn == SCSI_IOCTL_DATA_OUT || length == 0);
            ok = (cdb[1] & 0x1F) == (dataIn ? 1 : 5) && directionOk && transfer == length && (length == 0 || buffer);
            if (ok)
                ok = bench_.Execute(o.enclosure, kScsi, cdb, Be(cdb + 2, 4), dataIn, buffer, length);
            else
                bench_.Note(o.enclosure, kScsi, Be(cdb + 2, 4), length, dataIn, false, cdb, 12, nullptr, 0);
            break;
        }
        case 0x28:  // READ(10)
        case 0x2A: {  // WRITE(10)
            const uint32_t count = Be(cdb + 7, 2);
            ok = buffer && transfer == count * 512u &&
                 bench_.Sectors(o.enclosure, o.unit, cdb[0] == 0x2A, Be(cdb + 2, 4), count, buffer);
            break;
        }
        default:
            ok = false;
        }
        sp->ScsiStatus = ok ? 0 : 2;  // GOOD or CHECK CONDITION
        if (!ok && sp->SenseInfoLength >= 14 && sp->SenseInfoOffset) {
            uint8_t* sense = reinterpret_cast<uint8_t*>(sp) + sp->SenseInfoOffset;
            std::memset(sense, 0, sp->SenseInfoLength);
            sense[0] = 0x70;
            sense[2] = 0x05;  // ILLEGAL REQUEST: the bridge refused the command
            sense[7] = 6;
        }
        if (returned)
            *returned = sizeof *sp;
        return TRUE;
    }

    BOOL QueryProperty(STORAGE_PROPERTY_QUERY* q, DWORD inSize, void* out, DWORD outSize, LPDWORD returned)
    {
        if (!q || inSize < sizeof *q || q->PropertyId != StorageDeviceProperty || q->QueryType != PropertyStandardQuery ||
            !out || outSize < sizeof(STORAGE_DESCRIPTOR_HEADER)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        STORAGE_DEVICE_DESCRIPTOR d;
        std::memset(&d, 0, sizeof d);
        d.Version = sizeof d;
        d.Size = sizeof d;
        d.RemovableMedia = FALSE;
        d.BusType = BusTypeUsb;
        DWORD n = outSize < sizeof d ? outSize : sizeof d;
        std::memcpy(out, &d, n);
        if (returned)
            *returned = n;
        return TRUE;
    }

    Bench bench_;
    std::mutex lock_;
    std::map<HANDLE, Opened> opened_;
};

}  // namespace
}  // namespace bench

// The seam's entry into the bench; null when the state file named by ORV_BENCH cannot be opened.
extern "C" __declspec(dllexport) hw::Backend* __cdecl OrvBench_Backend()
{
    static bench::BenchBackend* backend = new bench::BenchBackend();
    return backend->Ok() ? backend : nullptr;
}
