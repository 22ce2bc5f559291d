// OrvScsiPass.DLL: the pass-through library the device command library loads by name.
// Every operation is one SCSI pass-through request (IOCTL_SCSI_PASS_THROUGH_DIRECT) on the device path,
// through the hardware seam, so on the bench the same requests reach the simulated enclosure.
#include "api_sa.h"

#include "hw.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstring>

namespace {

struct PassThroughRequest {
    SCSI_PASS_THROUGH_DIRECT sptd;
    ULONG align;
    UCHAR sense[32];
};

HANDLE OpenDevice(const char* path)
{
    if (!path || !path[0])
        return INVALID_HANDLE_VALUE;
    return hw::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
}

void PutBe(UCHAR* p, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        p[i] = static_cast<UCHAR>(v);
}

// Sends one command block with its data; true when the device took it (SCSI status GOOD) and all of
// the data moved. The driver gives back how many bytes did: a short transfer left part of the buffer
// as it was, so it is a failed command. On failure the last error tells whether the device answered:
// ERROR_INVALID_FUNCTION when it refused the command (CHECK CONDITION), the request's own error when no
// answer came (the device could not be opened, or the request failed or timed out).
bool Send(const char* path, const UCHAR* cdb, UCHAR cdbLength, UCHAR direction, void* data, uint32_t length,
          uint32_t timeout)
{
    HANDLE h = OpenDevice(path);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    PassThroughRequest r;
    std::memset(&r, 0, sizeof r);
    r.sptd.Length = sizeof r.sptd;
    r.sptd.CdbLength = cdbLength;
    r.sptd.SenseInfoLength = sizeof r.sense;
    r.sptd.SenseInfoOffset = offsetof(PassThroughRequest, sense);
    r.sptd.DataIn = direction;
    r.sptd.DataTransferLength = length;
    r.sptd.DataBuffer = length ? data : nullptr;
    r.sptd.TimeOutValue = timeout;
    std::memcpy(r.sptd.Cdb, cdb, cdbLength);
    DWORD returned = 0;
    BOOL ok = hw::DeviceIoControl(h, IOCTL_SCSI_PASS_THROUGH_DIRECT, &r, sizeof r, &r, sizeof r, &returned, nullptr);
    DWORD error = ok ? NO_ERROR : ::GetLastError();
    hw::CloseHandle(h);
    if (ok && r.sptd.ScsiStatus != 0)
        error = ERROR_INVALID_FUNCTION;
    else if (ok && r.sptd.DataTransferLength != length)
        error = ERROR_IO_DEVICE;
    ::SetLastError(error);
    return error == NO_ERROR;
}

// READ BUFFER (mode 1) or WRITE BUFFER (mode 5): the buffer id and offset carry the vendor command code,
// the length field the data length, and the last two bytes the bridge's signature.
bool VendorCommand(const ScsiBufferParam* p, bool read)
{
    if (!p || p->length > 0xFFFFFF || (p->length && !p->buffer))
        return false;
    UCHAR cdb[12] = {};
    cdb[0] = read ? 0x3C : 0x3B;
    cdb[1] = read ? 0x01 : 0x05;
    PutBe(cdb + 2, p->code, 4);
    PutBe(cdb + 6, p->length, 3);
    cdb[10] = 0x25;
    cdb[11] = 0xC9;
    UCHAR direction = read ? SCSI_IOCTL_DATA_IN : (p->length ? SCSI_IOCTL_DATA_OUT : SCSI_IOCTL_DATA_UNSPECIFIED);
    return Send(p->devicePath, cdb, sizeof cdb, direction, p->buffer, p->length, read ? 60 : p->timeout);
}

bool SectorCommand(const ScsiSectorParam* p, bool read)
{
    if (!p || !p->buffer || p->length < p->count * 512u)
        return false;
    UCHAR cdb[10] = {};
    cdb[0] = read ? 0x28 : 0x2A;
    PutBe(cdb + 2, p->lba, 4);
    PutBe(cdb + 7, p->count, 2);
    return Send(p->devicePath, cdb, sizeof cdb, read ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT, p->buffer,
                p->count * 512u, 60);
}

bool BusType(ScsiBusTypeParam* p)
{
    if (!p)
        return false;
    HANDLE h = OpenDevice(p->devicePath);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    STORAGE_PROPERTY_QUERY q;
    std::memset(&q, 0, sizeof q);
    q.PropertyId = StorageDeviceProperty;
    q.QueryType = PropertyStandardQuery;
    STORAGE_DEVICE_DESCRIPTOR d;
    std::memset(&d, 0, sizeof d);
    DWORD returned = 0;
    BOOL ok = hw::DeviceIoControl(h, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, &d, sizeof d, &returned, nullptr);
    hw::CloseHandle(h);
    if (!ok || returned < offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType) + sizeof d.BusType)
        return false;
    p->busType = d.BusType;
    return true;
}

}  // namespace

extern "C" __declspec(dllexport) char API_SA(int op, void* record)
{
    switch (op) {
    case SA_READ_BUFFER:
        return VendorCommand(static_cast<ScsiBufferParam*>(record), true);
    case SA_WRITE_BUFFER:
        return VendorCommand(static_cast<ScsiBufferParam*>(record), false);
    case SA_READ_SECTORS:
        return SectorCommand(static_cast<ScsiSectorParam*>(record), true);
    case SA_WRITE_SECTORS:
        return SectorCommand(static_cast<ScsiSectorParam*>(record), false);
    case SA_BUS_TYPE:
        return BusType(static_cast<ScsiBusTypeParam*>(record));
    default:
        return 0;
    }
}
