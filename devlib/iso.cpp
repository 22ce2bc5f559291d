// The ISO image download into the enclosure's VCD and the dump of the VCD into a file. Each runs on a
// thread of its own and reports through the device object's fields, which the caller polls: progress,
// then the success flag, then the done flag, so a caller that sees done reads a final success.
#include "internal.h"

#include "File.h"
#include "hw.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

const uint64_t kImageLimit = 104857600;  // 100 MiB: the VCD area the set-up program lays out
const uint32_t kChunk = 32768;           // 64 sectors of 512 bytes per vendor command
const uint32_t kChunkSectors = kChunk / 512;

// The primary volume descriptor of ISO 9660 lies at 32,768; its identifier follows the type byte.
const DWORD kDescriptorRead = 33280;
const DWORD kIdentifierAt = 32769;
const char kIdentifier[] = "CD001";

// Each field is written whole, and nothing written before it may be seen after it.
template <typename T>
void Publish(T& field, T value)
{
    __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}

// The image is only ever read, so a read-only image (or one on a CD) serves as well.
HANDLE OpenImage(const char* path)
{
    return ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool HasVolumeDescriptor(const char* path)
{
    HANDLE file = OpenImage(path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::unique_ptr<char[]> head(new (std::nothrow) char[kDescriptorRead]);
    DWORD got = 0;
    bool read = head && ::ReadFile(file, head.get(), kDescriptorRead, &got, nullptr);
    ::CloseHandle(file);
    return read && got >= kIdentifierAt + 5 && std::memcmp(head.get() + kIdentifierAt, kIdentifier, 5) == 0;
}

bool FileSize(HANDLE file, uint64_t* size)
{
    const LONGLONG n = FileLength(file);
    if (n < 0)
        return false;
    *size = uint64_t(n);
    return true;
}

// Exactly length bytes of the file, or false.
bool ReadExactly(HANDLE file, void* buffer, DWORD length)
{
    DWORD got = 0;
    return ::ReadFile(file, buffer, length, &got, nullptr) && got == length;
}

bool WriteExactly(HANDLE file, const void* buffer, DWORD length)
{
    DWORD put = 0;
    return ::WriteFile(file, buffer, length, &put, nullptr) && put == length;
}

// Whether path fits the object's path field whole (at most 259 characters): the worker opens the
// field, so a path cut short there would name another file.
bool PathFits(const char* path)
{
    return path && std::strlen(path) < sizeof(COrvaneDevice::m_IsoPath);
}

// Up to 259 characters and the terminator.
void CopyPath(char (&field)[260], const char* path)
{
    if (path == field)
        return;
    std::strncpy(field, path ? path : "", sizeof field - 1);
    field[sizeof field - 1] = 0;
}

// The total size in bytes of the volume at root, 0 when it cannot be had.
uint64_t VolumeSize(const char* root)
{
    ULARGE_INTEGER available, total, free;
    if (hw::GetDiskFreeSpaceExA(root, &available, &total, &free))
        return total.QuadPart;
    if (::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
        return 0;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!hw::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    return uint64_t(sectorsPerCluster) * bytesPerSector * totalClusters;
}

// One chunk of the image into the VCD at sector: a fresh buffer per chunk.
bool SendChunk(COrvaneDevice& device, HANDLE file, uint32_t sector, DWORD length)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length]);
    // A short read would send whatever the buffer held: the image changed under us, so the download fails.
    return buffer && ReadExactly(file, buffer.get(), length) &&
           device.WriteVCD(sector, uint16_t(kChunkSectors), buffer.get(), length);
}

bool ReceiveChunk(COrvaneDevice& device, HANDLE file, uint32_t sector, DWORD length)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length]);
    return buffer && device.ReadVCD(sector, uint16_t(kChunkSectors), buffer.get(), length) &&
           WriteExactly(file, buffer.get(), length);
}

DWORD WINAPI DownloadThread(LPVOID param)
{
    COrvaneDevice& device = *static_cast<COrvaneDevice*>(param);
    Publish(device.m_DownloadSuccess, uint8_t(0));

    uint64_t size = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (HasVolumeDescriptor(device.m_IsoPath))
        file = OpenImage(device.m_IsoPath);
    if (file == INVALID_HANDLE_VALUE) {
        Publish(device.m_DownloadDone, uint8_t(1));
        return 0;
    }
    if (!FileSize(file, &size) || size > kImageLimit) {
        ::CloseHandle(file);
        Publish(device.m_DownloadDone, uint8_t(1));
        return 0;
    }

    const uint32_t chunks = uint32_t(size / kChunk);
    const DWORD rest = DWORD(size % kChunk);
    uint32_t sector = 0;
    bool ok = true;
    for (uint32_t i = 0; ok && i < chunks; ++i, sector += kChunkSectors) {
        ok = SendChunk(device, file, sector, kChunk);
        if (ok)
            Publish(device.m_DownloadPos, int32_t(i * 100 / chunks));
    }
    if (ok && rest) {
        ok = SendChunk(device, file, sector, rest);
        if (ok)
            Publish(device.m_DownloadPos, int32_t(99));
    }
    ::CloseHandle(file);
    // The image is the VCD's only once the bridge has taken its close: a refused VCD-done fails the download.
    if (ok && device.ReadWriteVCDDone(0, 0, nullptr, 0))
        Publish(device.m_DownloadSuccess, uint8_t(1));
    Publish(device.m_DownloadDone, uint8_t(1));
    return 0;
}

DWORD WINAPI DumpThread(LPVOID param)
{
    COrvaneDevice& device = *static_cast<COrvaneDevice*>(param);
    Publish(device.m_DumpSuccess, uint8_t(0));

    // An existing target is overwritten from its start.
    HANDLE file = ::CreateFileA(device.m_IsoPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Publish(device.m_DumpDone, uint8_t(1));
        return 0;
    }
    const char* letters = device.CheckVCDDriveLetter();
    uint64_t size = 0;
    if (letters[0]) {
        char root[4] = {letters[0], ':', '\\', 0};
        size = VolumeSize(root);
    }
    // No VCD letter, or a volume whose size cannot be had: there is nothing to dump.
    if (size == 0) {
        ::CloseHandle(file);
        Publish(device.m_DumpDone, uint8_t(1));
        return 0;
    }

    const uint64_t chunks = size / kChunk;
    const DWORD rest = DWORD(size % kChunk);
    uint32_t sector = 0;
    bool ok = true;
    for (uint64_t i = 0; ok && i < chunks; ++i, sector += kChunkSectors) {
        ok = ReceiveChunk(device, file, sector, kChunk);
        if (ok)
            Publish(device.m_DumpPos, int32_t(i * 100 / chunks));
    }
    if (ok && rest) {
        ok = ReceiveChunk(device, file, sector, rest);
        if (ok)
            Publish(device.m_DumpPos, int32_t(99));
    }
    // A target that was longer than the VCD keeps nothing of its old tail.
    if (ok)
        ok = ::SetEndOfFile(file) != 0;
    ::CloseHandle(file);
    if (ok)
        Publish(device.m_DumpSuccess, uint8_t(1));
    Publish(device.m_DumpDone, uint8_t(1));
    return 0;
}

// The plain thread call; nobody waits for the thread.
bool StartThread(LPTHREAD_START_ROUTINE routine, COrvaneDevice* device)
{
    HANDLE thread = ::CreateThread(nullptr, 0, routine, device, 0, nullptr);
    if (!thread)
        return false;
    ::CloseHandle(thread);
    return true;
}

}  // namespace

bool COrvaneDevice::CheckISOFile(char* path)
{
    uint64_t size = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (PathFits(path) && HasVolumeDescriptor(path))
        file = OpenImage(path);
    if (file == INVALID_HANDLE_VALUE) {
        Publish(m_DownloadDone, uint8_t(1));
        return false;
    }
    bool ok = FileSize(file, &size) && size <= kImageLimit;
    if (ok)
        CopyPath(m_IsoPath, path);
    ::CloseHandle(file);
    if (!ok)
        Publish(m_DownloadDone, uint8_t(1));
    return ok;
}

bool COrvaneDevice::DownloadISO(char* path)
{
    Publish(m_DownloadSuccess, uint8_t(0));
    Publish(m_DownloadDone, uint8_t(0));
    Publish(m_DownloadPos, int32_t(0));
    if (m_SecurityStatus[0] == SEC_LOCKED || m_SecurityStatus[0] == SEC_UNLOCK_EXPIRED)
        return false;
    if (!CheckISOFile(path))
        return false;
    // A thread that cannot start would leave the caller polling for ever.
    if (!StartThread(DownloadThread, this)) {
        Publish(m_DownloadDone, uint8_t(1));
        return false;
    }
    return true;
}

bool COrvaneDevice::DumpISOFile(char* path)
{
    Publish(m_DumpSuccess, uint8_t(0));
    Publish(m_DumpDone, uint8_t(0));
    Publish(m_DumpPos, int32_t(0));
    // A target that does not fit is refused like one that cannot be created (done, no success).
    if (!PathFits(path)) {
        Publish(m_DumpDone, uint8_t(1));
        return true;
    }
    CopyPath(m_IsoPath, path);
    if (!StartThread(DumpThread, this))
        Publish(m_DumpDone, uint8_t(1));
    return true;
}
