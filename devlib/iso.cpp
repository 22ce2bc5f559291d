// The ISO image download into the enclosure's VCD and the dump of the VCD into a file. Each runs on a
// thread of its own and reports through the device object's fields, which the caller polls: progress,
// then the success flag, then the done flag, so a caller that sees done reads a final success.
#include "internal.h"

#include "File.h"
#include "hw.h"

#include <cstring>
#include <cwchar>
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

bool FileSize(HANDLE file, uint64_t* size)
{
    const LONGLONG n = FileLength(file);
    if (n < 0)
        return false;
    *size = uint64_t(n);
    return true;
}

// The checks of an image on its open file: an ISO 9660 volume descriptor, and at most 100 MiB. The file is
// left at its start.
bool IsImage(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::unique_ptr<char[]> head(new (std::nothrow) char[kDescriptorRead]);
    DWORD got = 0;
    uint64_t size = 0;
    return head && ::ReadFile(file, head.get(), kDescriptorRead, &got, nullptr) && got >= kIdentifierAt + 5 &&
           std::memcmp(head.get() + kIdentifierAt, kIdentifier, 5) == 0 && FileSize(file, &size) &&
           size <= kImageLimit && ::SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0;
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

// A download: the device, and its image, checked and open, which the thread reads and closes.
struct Download {
    COrvaneDevice* device;
    HANDLE file;
};

DWORD WINAPI DownloadThread(LPVOID param)
{
    const std::unique_ptr<Download> download(static_cast<Download*>(param));
    COrvaneDevice& device = *download->device;
    const HANDLE file = download->file;
    Publish(device.m_DownloadSuccess, uint8_t(0));

    uint64_t size = 0;
    if (!FileSize(file, &size)) {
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
    // The image is the VCD's only once the bridge has taken its close: a refused VCD-done fails the download. A
    // close whose answer never came may have been taken: nothing the bridge tells shows it, so the caller learns
    // that the image went whole and its close is unconfirmed.
    if (ok && device.ReadWriteVCDDone(0, 0, nullptr, 0))
        Publish(device.m_DownloadSuccess, uint8_t(1));
    else if (ok && !gf_LastCommandAnswered())
        Publish(device.m_DownloadUnconfirmed, uint8_t(1));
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
bool StartThread(LPTHREAD_START_ROUTINE routine, void* parameter)
{
    HANDLE thread = ::CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    if (!thread)
        return false;
    ::CloseHandle(thread);
    return true;
}

// The download of the image open in file, which it takes over: false (done = 1) when the file is no image
// or the thread cannot start - which would leave the caller polling for ever.
bool StartDownload(COrvaneDevice& device, HANDLE file)
{
    Download* download = IsImage(file) ? new (std::nothrow) Download{&device, file} : nullptr;
    if (download && StartThread(DownloadThread, download))
        return true;
    delete download;
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    Publish(device.m_DownloadDone, uint8_t(1));
    return false;
}

// Whether the device may take an image now; resets the download fields.
bool MayDownload(COrvaneDevice& device)
{
    Publish(device.m_DownloadSuccess, uint8_t(0));
    Publish(device.m_DownloadUnconfirmed, uint8_t(0));
    Publish(device.m_DownloadDone, uint8_t(0));
    Publish(device.m_DownloadPos, int32_t(0));
    return device.m_SecurityStatus[0] != SEC_LOCKED && device.m_SecurityStatus[0] != SEC_UNLOCK_EXPIRED;
}

}  // namespace

bool COrvaneDevice::CheckISOFile(char* path)
{
    HANDLE file = PathFits(path) ? OpenImage(path) : INVALID_HANDLE_VALUE;
    const bool ok = IsImage(file);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (ok)
        CopyPath(m_IsoPath, path);
    else
        Publish(m_DownloadDone, uint8_t(1));
    return ok;
}

bool COrvaneDevice::DownloadISO(char* path)
{
    if (!MayDownload(*this))
        return false;
    if (!CheckISOFile(path))
        return false;
    return StartDownload(*this, OpenImage(m_IsoPath));
}

bool COrvaneDevice::DownloadISO(const wchar_t* path)
{
    if (!MayDownload(*this))
        return false;
    HANDLE file = path ? ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE;
    // The path field holds the 8-bit name when there is one that names this very file (it comes back the
    // same from the code page), else nothing; the download does not read it.
    char narrow[sizeof m_IsoPath] = {};
    wchar_t back[sizeof m_IsoPath] = {};
    if (file == INVALID_HANDLE_VALUE ||
        ::WideCharToMultiByte(CP_ACP, 0, path, -1, narrow, sizeof narrow, nullptr, nullptr) <= 0 ||
        ::MultiByteToWideChar(CP_ACP, 0, narrow, -1, back, sizeof m_IsoPath) <= 0 || std::wcscmp(back, path) != 0)
        narrow[0] = 0;
    static_assert(sizeof narrow == sizeof m_IsoPath, "the field takes the name whole");
    std::memcpy(m_IsoPath, narrow, sizeof m_IsoPath);
    return StartDownload(*this, file);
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
