#include "DiskOperate.h"

#include "hw.h"

#include <winioctl.h>

#include <cstddef>
#include <cstring>

namespace {

const LONGLONG kFirstPartitionOffset = 32256;  // sector 63
const DWORD kHiddenSectors = 63;

// The table as Windows takes it: the layout header and four entries.
struct MbrLayout {
    DRIVE_LAYOUT_INFORMATION_EX header;
    PARTITION_INFORMATION_EX more[3];
};
static_assert(offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + 4 * sizeof(PARTITION_INFORMATION_EX) == 624,
              "an MBR layout of four entries");

HANDLE OpenDisk(const char* path)
{
    return hw::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool Ioctl(HANDLE disk, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize)
{
    DWORD returned = 0;
    return hw::DeviceIoControl(disk, code, in, inSize, out, outSize, &returned, nullptr) != FALSE;
}

// Step 2 of laying a table: a path whose last '0' is its first character is no disk of ours.
bool Refused(const char* path)
{
    const char* zero = std::strrchr(path, '0');
    return zero == path;
}

// Geometry, new MBR disk with the old signature, one partition of length bytes (a function of the
// geometry), new properties. verify: check the disk after the layout (its outcome does not count).
template <class Length>
bool LayTable(const char* path, Length length, bool verify)
{
    if (!path || Refused(path))
        return false;
    HANDLE disk = OpenDisk(path);
    if (disk == INVALID_HANDLE_VALUE)
        return false;

    bool ok = false;
    alignas(8) BYTE buffer[512] = {};
    DISK_GEOMETRY_EX* geometry = reinterpret_cast<DISK_GEOMETRY_EX*>(buffer);
    if (Ioctl(disk, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, buffer, sizeof buffer)) {
        const DWORD signature = DiskGeometryGetPartition(geometry)->Mbr.Signature;
        CREATE_DISK create = {};
        create.PartitionStyle = PARTITION_STYLE_MBR;
        create.Mbr.Signature = signature;
        if (Ioctl(disk, IOCTL_DISK_CREATE_DISK, &create, sizeof create, nullptr, 0)) {
            MbrLayout layout;
            std::memset(&layout, 0, sizeof layout);
            layout.header.PartitionStyle = PARTITION_STYLE_MBR;
            layout.header.PartitionCount = 4;
            layout.header.Mbr.Signature = signature;
            PARTITION_INFORMATION_EX& p = layout.header.PartitionEntry[0];
            p.PartitionStyle = PARTITION_STYLE_MBR;
            p.StartingOffset.QuadPart = kFirstPartitionOffset;
            p.PartitionLength.QuadPart = length(geometry->Geometry);
            p.PartitionNumber = 1;
            p.RewritePartition = TRUE;
            p.Mbr.PartitionType = PARTITION_IFS;
            p.Mbr.BootIndicator = FALSE;
            p.Mbr.RecognizedPartition = TRUE;
            p.Mbr.HiddenSectors = kHiddenSectors;
            // A disk smaller than the gap before the partition has no room for one.
            if (p.PartitionLength.QuadPart > 0 &&
                Ioctl(disk, IOCTL_DISK_SET_DRIVE_LAYOUT_EX, &layout, sizeof layout, nullptr, 0)) {
                if (verify) {
                    ok = true;
                    VERIFY_INFORMATION check = {};
                    check.StartingOffset.QuadPart = 0;
                    check.Length = DWORD(geometry->DiskSize.QuadPart);
                    if (Ioctl(disk, IOCTL_DISK_VERIFY, &check, sizeof check, nullptr, 0))
                        Ioctl(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0);
                } else {
                    ok = Ioctl(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0);
                }
            }
        }
    }
    hw::CloseHandle(disk);
    return ok;
}

}  // namespace

CDiskOperate::CDiskOperate() {}

CDiskOperate::CDiskOperate(const char* path)
{
    if (path) {
        std::memset(m_path, 0, sizeof m_path);
        std::memcpy(m_path, path, strnlen(path, sizeof m_path));
    }
}

CDiskOperate::~CDiskOperate() {}

CDiskOperate& CDiskOperate::operator=(const CDiskOperate& other)
{
    std::memcpy(m_path, other.m_path, sizeof m_path);
    return *this;
}

bool CDiskOperate::InitDisk(const char* path)
{
    return LayTable(
        path,
        [](const DISK_GEOMETRY& g) {
            return LONGLONG(uint64_t(g.Cylinders.QuadPart) * g.TracksPerCylinder * g.SectorsPerTrack *
                            g.BytesPerSector) -
                   kFirstPartitionOffset;
        },
        false);
}

bool CDiskOperate::InitDisk(const char* path, uint64_t sectors)
{
    // The count must reach beyond the gap before the partition, or the length would wrap.
    if (sectors <= kHiddenSectors)
        return false;
    return LayTable(
        path, [sectors](const DISK_GEOMETRY&) { return LONGLONG((sectors - kHiddenSectors) * 512); }, true);
}

bool CDiskOperate::RefreshDisk(const char* path)
{
    if (!path)
        return false;
    HANDLE disk = OpenDisk(path);
    if (disk == INVALID_HANDLE_VALUE)
        return false;
    bool ok = Ioctl(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0);
    hw::CloseHandle(disk);
    return ok;
}
