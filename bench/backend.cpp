// The bench's side of the hardware seam: Windows device calls answered by the simulated enclosures.
//
// A device path the bench presents opens to a handle of its own; SCSI pass-through on it reaches the
// bridge (READ/WRITE BUFFER vendor commands) or the disk (READ(10)/WRITE(10)); the disk control codes
// (geometry, new disk, layout) read and write a disk's MBR in its first sector. Device paths the bench
// does not present do not exist here, so nothing reaches the machine's real devices. Other paths
// (ordinary files) go to Windows unchanged.
//
// SetupAPI: a device information set is a handle of the bench holding the interfaces of one interface
// class as the bench presents them (path and device instance each); the USB hubs are the interfaces of
// the hub class. Classes the bench does not present give an empty set.
#include "bench.h"
#include "model.h"
#include "tunnel.h"
#include "model.h"

#include "backend.h"
#include "Sync.h"

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
#include <setupapi.h>
#include <cfgmgr32.h>
#include <initguid.h>
#include <usbiodef.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {
namespace {

struct Opened {
    std::string path;
    int enclosure = -1;  // for a device path
    int unit = 0;
    int hub = -1;        // for a hub path
};

// Device instance handles (DEVINST) the bench gives its devices: kind in the high byte, number below.
enum : DWORD { kHubInstance = 0x01000000, kUsbDeviceInstance = 0x02000000, kOtherUsbInstance = 0x03000000,
               kKindMask = 0xFF000000 };

// The USB device interface of a plugged-in enclosure (by its USB vendor id), and of one unrelated device
// that is always there.
std::string UsbDevicePath(uint16_t vendor, int enclosure)
{
    char path[128];
    std::snprintf(path, sizeof path, "\\\\?\\usb#vid_%04x&pid_0601#orvbench%d#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
                  vendor, enclosure);
    return path;
}
const char kOtherUsbPath[] = "\\\\?\\usb#vid_046d&pid_c077#orvbench-mouse#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

struct DeviceInterface {
    std::string path;
    DWORD devInst;
};

struct DeviceInfoSet {
    GUID interfaceClass;
    std::vector<DeviceInterface> interfaces;
};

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
        CSingleLock g(&lock_, TRUE);
        opened_[h] = o;
        return h;
    }

    BOOL CloseHandle(HANDLE h) override
    {
        {
            CSingleLock g(&lock_, TRUE);
            opened_.erase(h);
        }
        return ::CloseHandle(h);
    }

    BOOL DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                         LPOVERLAPPED ov) override
    {
        Opened o;
        {
            CSingleLock g(&lock_, TRUE);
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
        case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        case IOCTL_DISK_GET_DRIVE_GEOMETRY_EX:
        case IOCTL_DISK_CREATE_DISK:
        case IOCTL_DISK_SET_DRIVE_LAYOUT_EX:
        case IOCTL_DISK_UPDATE_PROPERTIES:
        case IOCTL_DISK_VERIFY:
            return DiskIoctl(o, code, in, inSize, out, outSize, returned);
        default:
            SetLastError(ERROR_INVALID_FUNCTION);
            return FALSE;
        }
    }

    UINT GetDriveTypeA(LPCSTR root) override { return bench_.DriveType(root); }

    // The volumes behind the enclosures' letters are as large as their areas; the VCD has nothing free.
    // A letter the bench does not present is no volume, as for GetDriveTypeA.
    BOOL GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total,
                             PULARGE_INTEGER free) override
    {
        uint64_t bytes = 0;
        int unit = 0;
        if (!VolumeBytes(root, &bytes, &unit))
            return Error(ERROR_PATH_NOT_FOUND);
        const uint64_t unused = unit == kVcd ? 0 : bytes;
        if (available)
            available->QuadPart = unused;
        if (total)
            total->QuadPart = bytes;
        if (free)
            free->QuadPart = unused;
        return TRUE;
    }

    // One 512-byte sector per cluster; the counts stop at 2 TiB as a 32-bit count must.
    BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                           LPDWORD totalClusters) override
    {
        uint64_t bytes = 0;
        int unit = 0;
        if (!VolumeBytes(root, &bytes, &unit))
            return Error(ERROR_PATH_NOT_FOUND);
        const uint64_t sectors = bytes / 512 > 0xFFFFFFFFull ? 0xFFFFFFFFull : bytes / 512;
        if (sectorsPerCluster)
            *sectorsPerCluster = 1;
        if (bytesPerSector)
            *bytesPerSector = 512;
        if (totalClusters)
            *totalClusters = static_cast<DWORD>(sectors);
        if (freeClusters)
            *freeClusters = unit == kVcd ? 0 : static_cast<DWORD>(sectors);
        return TRUE;
    }
    void Sleep(DWORD ms) override { bench_.Wait(ms); }

    // The USB devices of the enclosures, and the unrelated one, are started and removable.
    CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problem, DEVINST devInst, ULONG flags) override
    {
        if (!status || !problem || flags)
            return CR_INVALID_POINTER;
        if (!UsbDevicePresent(devInst))
            return CR_NO_SUCH_DEVINST;
        *status = DN_DRIVER_LOADED | DN_STARTED | DN_DISABLEABLE | DN_REMOVABLE | DN_NT_ENUMERATOR | DN_NT_DRIVER;
        *problem = 0;
        return CR_SUCCESS;
    }

    // An enclosure asked to eject is counted, logged and unplugged; the unrelated device is only logged.
    CONFIGRET CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                       ULONG flags) override
    {
        if (vetoType)
            *vetoType = PNP_VetoTypeUnknown;
        if (vetoName && nameLength)
            vetoName[0] = 0;
        if ((devInst & kKindMask) == kOtherUsbInstance) {
            bench_.Note(-1, kEject, devInst, 0, false, true, nullptr, 0, nullptr, 0);
            return CR_SUCCESS;
        }
        if ((devInst & kKindMask) != kUsbDeviceInstance || !UsbDevicePresent(devInst))
            return CR_NO_SUCH_DEVINST;
        return bench_.Eject(static_cast<int>(devInst & ~kKindMask)) ? CR_SUCCESS : CR_NO_SUCH_DEVINST;
    }

    // The real token, except that a standard user's group list lacks BUILTIN\Administrators.
    BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD size,
                             PDWORD returned) override
    {
        if (!::GetTokenInformation(token, infoClass, info, size, returned))
            return FALSE;
        bool standardUser;
        {
            Bench::Lock s(bench_);
            standardUser = s->standardUser != 0;
        }
        if (infoClass != TokenGroups || !standardUser)
            return TRUE;
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins;
        if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                      &admins))
            return FALSE;
        TOKEN_GROUPS* groups = static_cast<TOKEN_GROUPS*>(info);
        DWORD kept = 0;
        for (DWORD i = 0; i < groups->GroupCount; ++i)
            if (!EqualSid(groups->Groups[i].Sid, admins))
                groups->Groups[kept++] = groups->Groups[i];
        groups->GroupCount = kept;
        FreeSid(admins);
        return TRUE;
    }

    // The system's generator, unless the bench makes it fail.
    BOOLEAN RtlGenRandom(PVOID buffer, ULONG length) override
    {
        {
            Bench::Lock s(bench_);
            if (s->generatorFails) {
                SetLastError(ERROR_GEN_FAILURE);
                return FALSE;
            }
        }
        return hw::SystemRandom(buffer, length);
    }

    HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR, HWND, DWORD flags) override
    {
        if (!classGuid && !(flags & DIGCF_ALLCLASSES)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        auto set = std::make_unique<DeviceInfoSet>();
        set->interfaceClass = classGuid ? *classGuid : GUID();
        if (classGuid && (flags & DIGCF_DEVICEINTERFACE))
            set->interfaces = Interfaces(*classGuid);
        CSingleLock g(&lock_, TRUE);
        HDEVINFO h = reinterpret_cast<HDEVINFO>(set.get());
        sets_[h] = std::move(set);
        return h;
    }

    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO h, PSP_DEVINFO_DATA device, const GUID* interfaceClass, DWORD index,
                                     PSP_DEVICE_INTERFACE_DATA data) override
    {
        CSingleLock g(&lock_, TRUE);
        DeviceInfoSet* set = Set(h);
        if (!set)
            return Error(ERROR_INVALID_HANDLE);
        if (!interfaceClass || !data || data->cbSize != sizeof *data)
            return Error(ERROR_INVALID_USER_BUFFER);
        std::vector<size_t> members;  // the set's interfaces of that class (and device, when one is given)
        for (size_t i = 0; i < set->interfaces.size(); ++i)
            if (IsEqualGUID(*interfaceClass, set->interfaceClass) &&
                (!device || device->DevInst == set->interfaces[i].devInst))
                members.push_back(i);
        if (index >= members.size())
            return Error(ERROR_NO_MORE_ITEMS);
        data->InterfaceClassGuid = set->interfaceClass;
        data->Flags = SPINT_ACTIVE;
        data->Reserved = members[index] + 1;
        return TRUE;
    }

    BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                          PDWORD required, PSP_DEVINFO_DATA device) override
    {
        CSingleLock g(&lock_, TRUE);
        DeviceInfoSet* set = Set(h);
        if (!set)
            return Error(ERROR_INVALID_HANDLE);
        if (!data || data->cbSize != sizeof *data || data->Reserved < 1 || data->Reserved > set->interfaces.size())
            return Error(ERROR_INVALID_PARAMETER);
        const DeviceInterface& i = set->interfaces[data->Reserved - 1];
        const DWORD need = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + i.path.size() + 1);
        if (required)
            *required = need;
        if (!detail)
            return Error(detailSize ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER);
        if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            return Error(ERROR_INVALID_USER_BUFFER);
        if (detailSize < need)
            return Error(ERROR_INSUFFICIENT_BUFFER);
        if (device) {
            if (device->cbSize != sizeof *device)
                return Error(ERROR_INVALID_USER_BUFFER);
            device->ClassGuid = GUID();
            device->DevInst = i.devInst;
            device->Reserved = 0;
        }
        std::memcpy(detail->DevicePath, i.path.c_str(), i.path.size() + 1);
        return TRUE;
    }

    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) override
    {
        CSingleLock g(&lock_, TRUE);
        if (!sets_.erase(h))
            return Error(ERROR_INVALID_HANDLE);
        return TRUE;
    }

    // Device handles open in this process (tests look for leaks).
    int OpenDevices()
    {
        CSingleLock g(&lock_, TRUE);
        return static_cast<int>(opened_.size());
    }

private:
    static BOOL Error(DWORD error)
    {
        SetLastError(error);
        return FALSE;
    }

    // Size in bytes of the unit that an enclosure presents at the root's letter ("F:\\").
    bool VolumeBytes(LPCSTR root, uint64_t* bytes, int* unit)
    {
        if (!root || !root[0] || root[1] != ':')
            return false;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
        Bench::Lock s(bench_);
        for (uint32_t i = 0; i < s->enclosureCount; ++i)
            for (int u = kPublicDisk; u <= kVcd; ++u) {
                uint64_t base = 0, sectors = 0;
                if (s->enc[i].letters[u] == letter && Presents(s->enc[i], u) &&
                    UnitExtent(s->enc[i], u, &base, &sectors)) {
                    *bytes = sectors * 512;
                    *unit = u;
                    return true;
                }
            }
        return false;
    }

    bool UsbDevicePresent(DEVINST devInst)
    {
        if ((devInst & kKindMask) == kOtherUsbInstance)
            return true;
        if ((devInst & kKindMask) != kUsbDeviceInstance)
            return false;
        const DWORD i = devInst & ~kKindMask;
        Bench::Lock s(bench_);
        return i < s->enclosureCount && s->enc[i].used && s->enc[i].plugged;
    }

    DeviceInfoSet* Set(HDEVINFO h)
    {
        auto it = sets_.find(h);
        return it == sets_.end() ? nullptr : it->second.get();
    }

    // The interfaces of a class that the bench presents now.
    std::vector<DeviceInterface> Interfaces(const GUID& interfaceClass)
    {
        std::vector<DeviceInterface> out;
        if (IsEqualGUID(interfaceClass, GUID_DEVINTERFACE_USB_HUB)) {
            Bench::Lock s(bench_);
            for (uint32_t hub = 0; hub < s->hubCount; ++hub)
                out.push_back({TunnelHubPath(static_cast<int>(hub)), kHubInstance | hub});
        } else if (IsEqualGUID(interfaceClass, GUID_DEVINTERFACE_USB_DEVICE)) {
            Bench::Lock s(bench_);
            for (uint32_t i = 0; i < s->enclosureCount; ++i)
                if (s->enc[i].used && s->enc[i].plugged)
                    out.push_back({UsbDevicePath(s->enc[i].usbVendor, static_cast<int>(i)), kUsbDeviceInstance | i});
            out.push_back({kOtherUsbPath, kOtherUsbInstance});
        }
        return out;
    }

    BOOL PassThrough(const Opened& o, SCSI_PASS_THROUGH_DIRECT* sp, DWORD inSize, LPDWORD returned)
    {
        if (!sp || inSize < sizeof *sp || sp->Length != sizeof *sp) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const uint8_t* cdb = sp->Cdb;
        uint8_t* buffer = static_cast<uint8_t*>(sp->DataBuffer);
        const uint32_t transfer = sp->DataTransferLength;
        // A short transfer: the command runs whole at the bridge, but of the data it answers only the
        // first bytes reach the caller's buffer; the rest of the buffer keeps what it held.
        uint32_t limit = transfer;
        std::vector<uint8_t> answer;
        if (sp->DataIn == SCSI_IOCTL_DATA_IN && buffer && ShortTransfer(o.enclosure, &limit) && limit < transfer) {
            answer.resize(transfer);
            std::memcpy(answer.data(), buffer, transfer);
            buffer = answer.data();
        }
        bool ok = false;
        switch (cdb[0]) {
        case 0x3C:  // READ BUFFER, vendor mode 1: buffer id and offset carry the command code
        case 0x3B: {  // WRITE BUFFER, vendor mode 5
            const bool dataIn = cdb[0] == 0x3C;
            const uint32_t length = GetBe(cdb + 6, 3);
            const bool directionOk = dataIn ? sp->DataIn == SCSI_IOCTL_DATA_IN
                                            : (sp->DataIn == SCSI_IOCTL_DATA_OUT || length == 0);
            ok = (cdb[1] & 0x1F) == (dataIn ? 1 : 5) && directionOk && transfer == length && (length == 0 || buffer);
            bool lost = false;
            if (ok)
                ok = bench_.Execute(o.enclosure, kScsi, cdb, GetBe(cdb + 2, 4), dataIn, buffer, length, &lost);
            else
                bench_.Note(o.enclosure, kScsi, GetBe(cdb + 2, 4), length, dataIn, false, cdb, 12, nullptr, 0);
            // A lost answer: no status comes back, and the request times out.
            if (lost) {
                sp->DataTransferLength = 0;
                SetLastError(ERROR_SEM_TIMEOUT);
                return FALSE;
            }
            break;
        }
        case 0x28:  // READ(10)
        case 0x2A: {  // WRITE(10)
            const uint32_t count = GetBe(cdb + 7, 2);
            ok = buffer && transfer == count * 512u &&
                 bench_.Sectors(o.enclosure, o.unit, cdb[0] == 0x2A, GetBe(cdb + 2, 4), count, buffer);
            break;
        }
        default:
            ok = false;
        }
        if (!answer.empty())
            std::memcpy(sp->DataBuffer, answer.data(), ok ? limit : 0);
        // The bytes that moved: all of them, fewer on a short transfer, none for a refused command.
        sp->DataTransferLength = !ok ? 0 : answer.empty() ? transfer : limit;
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

    // The short-transfer knob of an enclosure: true with the most bytes a data-in transfer moves.
    bool ShortTransfer(int enclosure, uint32_t* bytes)
    {
        Bench::Lock s(bench_);
        const Faults& f = s->enc[enclosure].faults;
        if (!f.shortOn)
            return false;
        *bytes = f.shortBytes;
        return true;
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

    // The disk control codes on a disk unit. The geometry is made up as Windows makes it up for a USB
    // disk (255 heads, 63 sectors per track); the partition table lives in the unit's sector 0.
    BOOL DiskIoctl(const Opened& o, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned)
    {
        uint64_t base = 0, sectors = 0;
        {
            Bench::Lock s(bench_);
            if (o.unit == kVcd || !UnitExtent(s->enc[o.enclosure], o.unit, &base, &sectors))
                return Error(ERROR_INVALID_FUNCTION);
        }
        const uint64_t heads = 255, perTrack = 63;
        uint8_t mbr[512];
        switch (code) {
        case IOCTL_DISK_UPDATE_PROPERTIES:
            return TRUE;
        case IOCTL_DISK_VERIFY: {
            const VERIFY_INFORMATION* v = static_cast<const VERIFY_INFORMATION*>(in);
            if (!v || inSize < sizeof *v || v->StartingOffset.QuadPart < 0)
                return Error(ERROR_INVALID_PARAMETER);
            return uint64_t(v->StartingOffset.QuadPart) + v->Length <= sectors * 512 ? TRUE : Error(ERROR_CRC);
        }
        case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        case IOCTL_DISK_GET_DRIVE_GEOMETRY_EX: {
            DISK_GEOMETRY g = {};
            g.Cylinders.QuadPart = LONGLONG(sectors / (heads * perTrack));
            g.MediaType = FixedMedia;
            g.TracksPerCylinder = DWORD(heads);
            g.SectorsPerTrack = DWORD(perTrack);
            g.BytesPerSector = 512;
            if (code == IOCTL_DISK_GET_DRIVE_GEOMETRY) {
                if (!out || outSize < sizeof g)
                    return Error(ERROR_INSUFFICIENT_BUFFER);
                std::memcpy(out, &g, sizeof g);
                if (returned)
                    *returned = sizeof g;
                return TRUE;
            }
            // Geometry, disk size, then the partition information and an empty detection record.
            struct {
                DISK_GEOMETRY geometry;
                LARGE_INTEGER size;
                DISK_PARTITION_INFO partition;
                DISK_DETECTION_INFO detection;
            } ex;
            std::memset(&ex, 0, sizeof ex);
            ex.geometry = g;
            ex.size.QuadPart = LONGLONG(sectors * 512);
            ex.partition.SizeOfPartitionInfo = sizeof ex.partition;
            ex.detection.SizeOfDetectInfo = sizeof ex.detection;
            if (!out || outSize < offsetof(DISK_GEOMETRY_EX, Data))
                return Error(ERROR_INSUFFICIENT_BUFFER);
            if (!bench_.Sectors(o.enclosure, o.unit, false, 0, 1, mbr))
                return Error(ERROR_CRC);
            if (mbr[510] == 0x55 && mbr[511] == 0xAA) {
                ex.partition.PartitionStyle = PARTITION_STYLE_MBR;
                std::memcpy(&ex.partition.Mbr.Signature, mbr + 440, 4);
            } else {
                ex.partition.PartitionStyle = PARTITION_STYLE_RAW;
            }
            const DWORD n = outSize < sizeof ex ? outSize : sizeof ex;
            std::memcpy(out, &ex, n);
            if (returned)
                *returned = n;
            return TRUE;
        }
        case IOCTL_DISK_CREATE_DISK: {
            const CREATE_DISK* c = static_cast<const CREATE_DISK*>(in);
            if (!c || inSize < sizeof *c || c->PartitionStyle != PARTITION_STYLE_MBR)
                return Error(ERROR_INVALID_PARAMETER);
            if (!bench_.Sectors(o.enclosure, o.unit, false, 0, 1, mbr))
                return Error(ERROR_CRC);
            std::memset(mbr + 440, 0, 72);
            std::memcpy(mbr + 440, &c->Mbr.Signature, 4);
            mbr[510] = 0x55;
            mbr[511] = 0xAA;
            return bench_.Sectors(o.enclosure, o.unit, true, 0, 1, mbr) ? TRUE : Error(ERROR_CRC);
        }
        case IOCTL_DISK_SET_DRIVE_LAYOUT_EX: {
            const DRIVE_LAYOUT_INFORMATION_EX* l = static_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(in);
            const DWORD head = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
            if (!l || inSize < head || l->PartitionStyle != PARTITION_STYLE_MBR || l->PartitionCount > 4 ||
                inSize < head + l->PartitionCount * sizeof(PARTITION_INFORMATION_EX))
                return Error(ERROR_INVALID_PARAMETER);
            if (!bench_.Sectors(o.enclosure, o.unit, false, 0, 1, mbr))
                return Error(ERROR_CRC);
            std::memset(mbr + 440, 0, 72);
            std::memcpy(mbr + 440, &l->Mbr.Signature, 4);
            for (DWORD i = 0; i < l->PartitionCount; ++i) {
                const PARTITION_INFORMATION_EX& p = l->PartitionEntry[i];
                uint8_t* e = mbr + 446 + 16 * i;
                if (p.PartitionLength.QuadPart <= 0 || p.Mbr.PartitionType == 0)
                    continue;
                const uint64_t first = uint64_t(p.StartingOffset.QuadPart) / 512;
                const uint64_t count = uint64_t(p.PartitionLength.QuadPart) / 512;
                if (p.StartingOffset.QuadPart < 0 || first + count > sectors || first + count > 0xFFFFFFFFull)
                    return Error(ERROR_INVALID_PARAMETER);
                e[0] = p.Mbr.BootIndicator ? 0x80 : 0;
                Chs(first, e + 1);
                e[4] = p.Mbr.PartitionType;
                Chs(first + count - 1, e + 5);
                const uint32_t lba = uint32_t(first), length = uint32_t(count);
                std::memcpy(e + 8, &lba, 4);
                std::memcpy(e + 12, &length, 4);
            }
            mbr[510] = 0x55;
            mbr[511] = 0xAA;
            return bench_.Sectors(o.enclosure, o.unit, true, 0, 1, mbr) ? TRUE : Error(ERROR_CRC);
        }
        }
        return Error(ERROR_INVALID_FUNCTION);
    }

    // The cylinder-head-sector address of a partition table entry (the largest one beyond 1023 cylinders).
    static void Chs(uint64_t lba, uint8_t* out)
    {
        uint64_t c = lba / (255 * 63), h = (lba / 63) % 255, s = lba % 63 + 1;
        if (c > 1023) {
            c = 1023;
            h = 254;
            s = 63;
        }
        out[0] = uint8_t(h);
        out[1] = uint8_t(s | ((c >> 2) & 0xC0));
        out[2] = uint8_t(c);
    }

    Bench bench_;
    CCriticalSection lock_;
    std::map<HANDLE, Opened> opened_;
    std::map<HDEVINFO, std::unique_ptr<DeviceInfoSet>> sets_;
};

BenchBackend* TheBackend()
{
    static BenchBackend* backend = new BenchBackend();
    return backend;
}

}  // namespace
}  // namespace bench

// The seam's entry into the bench: the back end of the state file that ORV_BENCH names, or null when it names
// none (the program then talks to Windows). A state that is named but cannot be opened ends the process:
// the bench was asked for, so the real hardware must not be reached instead.
extern "C" __declspec(dllexport) hw::Backend* __cdecl OrvBench_Backend()
{
    char named[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("ORV_BENCH", named, sizeof named);
    if (n == 0)
        return nullptr;
    bench::BenchBackend* backend = n < sizeof named ? bench::TheBackend() : nullptr;
    if (!backend || !backend->Ok()) {
        std::fprintf(stderr, "ORV_BENCH names %s, which the bench cannot open\n",
                     n < sizeof named ? named : "a path too long");
        std::fflush(stderr);
        ExitProcess(3);
    }
    return backend;
}

// Device handles the seam has open in this process, for tests that look for leaked handles.
extern "C" __declspec(dllexport) int __cdecl OrvBench_OpenDevices()
{
    return bench::TheBackend()->OpenDevices();
}
