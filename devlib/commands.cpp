// The vendor commands of the plain path: one or two READ BUFFER / WRITE BUFFER commands each,
// through the pass-through library's API_SA, traced.
#include "internal.h"

#include "hw.h"
#include "passhash.h"

#include <cstring>

namespace {

const DWORD kCommandWait = 1000;  // after password, key and VCD commands

// Block offsets.
const int kPasswordBlockSize = 136;
const int kFirstField = 6;
const int kSecondField = 70;
const int kPasswordSum = 134;
const int kPartitionBlockSize = 128;
const int kPartitionSum = 126;
const int kEntry0 = 28;
const int kEntrySize = 24;

void SignPasswordBlock(uint8_t* block, bool change)
{
    block[0] = BLOCK_SIGNATURE[0];
    block[1] = BLOCK_SIGNATURE[1];
    block[4] = 0x20;
    block[5] = change ? 0x20 : 0;
}

void SealPasswordBlock(uint8_t* block)
{
    PutBigEndian(block + kPasswordSum, BlockChecksum(block, kPasswordSum), 2);
}

void Digest(const CString& password, uint8_t* field)
{
    uint8_t digest[32] = {};
    PasswordDigest(password.GetString(), size_t(password.GetLength()), digest);
    std::memcpy(field, digest, sizeof digest);
    SecureZero(digest, sizeof digest);
}

// Sends a password or key block as one traced write, wipes it and gives the bridge its time.
bool WriteSecretBlock(const char* path, const char* header, uint8_t* block, uint32_t code)
{
    TraceHeader(header);
    bool ok = TracedWrite(path, block, kPasswordBlockSize, code);
    SecureZero(block, kPasswordBlockSize);
    hw::Sleep(kCommandWait);
    return ok;
}

// Sends the partition block: the stored block as template (disk size, base and kept bytes as read),
// signature, byte 3 = 1 and "ORVA", the first count entries' size and kind from areas, checksum.
bool WritePartitionBlock(const char* path, const uint8_t* stored, const Sole_Partition_info* areas, int count)
{
    uint8_t block[kPartitionBlockSize];
    std::memcpy(block, stored, sizeof block);
    block[0] = BLOCK_SIGNATURE[0];
    block[1] = BLOCK_SIGNATURE[1];
    block[3] = 1;
    std::memcpy(block + 4, "ORVA", 4);
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = block + kEntry0 + kEntrySize * i;
        PutBigEndian(entry + 8, areas[i].size, 8);
        entry[17] = uint8_t(areas[i].kind);
    }
    PutBigEndian(block + kPartitionSum, BlockChecksum(block, kPartitionSum), 2);
    TraceHeader("Set Partition information\r\n");
    return TracedWrite(path, block, sizeof block, VC_WRITE_PARTITION);
}

// The restart that follows a command that changed the security state. The restart re-enumerates the
// bridge and may fail when the bridge went away before it could answer; what counts then is whether the
// command took effect, so the status is read again.
bool RestartInto(const char* path, uint8_t expected)
{
    if (TracedWrite(path, nullptr, 0, VC_RESTART))
        return true;
    uint8_t status[4] = {};
    TraceHeader("Read Security Status\r\n");
    return TracedRead(path, status, sizeof status, VC_READ_STATUS) && status[0] == expected;
}

}  // namespace

void BuildPasswordBlock(uint8_t* block, const CString& first, const CString* second)
{
    std::memset(block, 0, kPasswordBlockSize);
    SignPasswordBlock(block, second != nullptr);
    if (second) {
        // A change (first, second): the digest of second travels first.
        Digest(*second, block + kFirstField);
        Digest(first, block + kSecondField);
    } else {
        Digest(first, block + kFirstField);
    }
    SealPasswordBlock(block);
}

void BuildKeyBlock(uint8_t* block, const char* key)
{
    std::memset(block, 0, kPasswordBlockSize);
    SignPasswordBlock(block, false);
    std::memcpy(block + kFirstField, key, 32);
    std::memcpy(block + kSecondField, key + 32, 32);
    std::memcpy(block + 102, key + 64, 32);
    SealPasswordBlock(block);
}

uint16_t BlockChecksum(const uint8_t* data, int length)
{
    uint16_t sum = 0;
    for (int i = 0; i + 1 < length; i += 2)
        sum = uint16_t(sum + (data[i] << 8 | data[i + 1]));
    return sum;
}

void PutBigEndian(uint8_t* p, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = uint8_t(value);
}

uint64_t GetBigEndian(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

bool TakeNvramImage(COrvaneDevice& device, uint8_t* image, uint32_t size)
{
    if (image[0] != BLOCK_SIGNATURE[0] || image[1] != BLOCK_SIGNATURE[1])
        return false;
    device.m_Flag |= 0x04;
    device.m_Nvram.SetBuffer(image, size);
    device.m_UsbVendorId = uint16_t(image[88] << 8 | image[89]);
    return true;
}

uint16_t COrvaneDevice::CalculateChecksum(char* data, int length)
{
    return BlockChecksum(reinterpret_cast<const uint8_t*>(data), length);
}

// ---- Identification and NVRAM ----

bool COrvaneDevice::CheckOrvaneDevice(char* path)
{
    OrvaneInfoData block;
    std::memset(&block, 0, sizeof block);
    if (!TracedRead(path, &block, sizeof block, VC_READ_ID_BLOCK))
        return false;
    m_ChipEntry = FindChip(block);
    if (!m_ChipEntry)
        return false;
    SetDeviceInfo(path, &block);

    ScsiBusTypeParam bus = {m_DevName, 0};
    if (CallApiSa(SA_BUS_TYPE, &bus))
        m_BusType = bus.busType;
    return ReadNVRAM();
}

bool COrvaneDevice::ReadNVRAM()
{
    uint8_t image[512] = {};
    uint32_t size = GetDeviceNvramSize();
    TraceHeader("Orvane read NVRAM\r\n");
    if (!TracedRead(m_DevName, image, size, VC_READ_NVRAM))
        return false;
    return TakeNvramImage(*this, image, size);
}

bool COrvaneDevice::ReadSecurityStatus(char* out)
{
    TraceHeader("Read Security Status\r\n");
    return TracedRead(m_DevName, out, 4, VC_READ_STATUS);
}

// ---- Password and key commands ----

bool COrvaneDevice::SetNewPassword(CString& password)
{
    if (m_SecurityStatus[0] != SEC_NO_PASSWORD)
        return false;
    uint8_t block[kPasswordBlockSize];
    BuildPasswordBlock(block, password);
    return WriteSecretBlock(m_DevName, "Set New Password\r\n", block, VC_SET_PASSWORD);
}

bool COrvaneDevice::DisablePassword(CString& password)
{
    uint8_t block[kPasswordBlockSize];
    BuildPasswordBlock(block, password);
    return WriteSecretBlock(m_DevName, "Disable Password\r\n", block, VC_DISABLE_PASSWORD);
}

bool COrvaneDevice::ChangePassword(CString& first, CString& second)
{
    // The password program passes (new, current): the current digest travels first.
    uint8_t block[kPasswordBlockSize];
    BuildPasswordBlock(block, first, &second);
    return WriteSecretBlock(m_DevName, "Change Password\r\n", block, VC_CHANGE_PASSWORD);
}

bool COrvaneDevice::UnLockDrive(CString& password)
{
    if (m_SecurityStatus[0] != SEC_LOCKED)
        return false;
    uint8_t block[kPasswordBlockSize];
    BuildPasswordBlock(block, password);
    if (!WriteSecretBlock(m_DevName, "Unlock Drive\r\n", block, VC_UNLOCK))
        return false;
    return RestartInto(m_DevName, SEC_UNLOCKED);
}

bool COrvaneDevice::SetDEK()
{
    uint8_t block[kPasswordBlockSize];
    char key[96] = {};
    if (!RandomN_Time(key))
        return false;
    BuildKeyBlock(block, key);
    SecureZero(key, sizeof key);
    return WriteSecretBlock(m_DevName, "Set DEK\r\n", block, VC_SET_DEK);
}

// ---- Partition block ----

bool COrvaneDevice::GetPartitionInformation(char* out)
{
    uint8_t s = m_SecurityStatus[0];
    // Without a block to read into there is nothing to read or check: refused like a wrong status.
    if (!out || s == SEC_UNLOCK_EXPIRED || s == SEC_LOCKED || s == SEC_NO_DEK)
        return false;
    TraceHeader("Get Partition information\r\n");
    bool ok = TracedRead(m_DevName, out, kPartitionBlockSize, VC_READ_PARTITION);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(out);
    uint16_t sum = BlockChecksum(block, kPartitionSum);
    return ok && sum == GetBigEndian(block + kPartitionSum, 2);
}

bool COrvaneDevice::SetPartitionInformation(Sole_Partition_info p0, Sole_Partition_info p1, Sole_Partition_info p2,
                                            Sole_Partition_info)
{
    // The stored block (as the last scan read it) is the template; the fourth entry keeps its bytes.
    const Sole_Partition_info areas[3] = {p0, p1, p2};
    return WritePartitionBlock(m_DevName, m_PartitionBlock, areas, 3);
}

// Empties the bridge's partition layout before a new set-up: the stored block as template (disk size
// and kept bytes as read), signature, byte 3 = 1 and "ORVA", and all four entries with size 0 and
// kind 0, sent as one VC_WRITE_PARTITION of 128 bytes. The bridge accepts it in the states that take
// any partition write (no password, unlocked).
bool COrvaneDevice::CleanPartitionTable()
{
    const Sole_Partition_info empty[4] = {};
    return WritePartitionBlock(m_DevName, m_PartitionBlock, empty, 4);
}

uint64_t COrvaneDevice::GetPhysicalHDDsize()
{
    return GetBigEndian(m_PartitionBlock + 8, 8);
}

uint64_t COrvaneDevice::GetBaseHDDLBA()
{
    return GetBigEndian(m_PartitionBlock + kEntry0, 8);
}

uint64_t COrvaneDevice::GetPartitionSize0()
{
    return GetBigEndian(m_PartitionBlock + 36, 8);
}

uint64_t COrvaneDevice::GetPartitionSize1()
{
    return GetBigEndian(m_PartitionBlock + 60, 8);
}

uint64_t COrvaneDevice::GetPartitionSize2()
{
    return GetBigEndian(m_PartitionBlock + 84, 8);
}

uint64_t COrvaneDevice::GetPartitionSize3()
{
    return GetBigEndian(m_PartitionBlock + 108, 8);
}

// ---- Lock, key erase, restart ----

bool COrvaneDevice::LockDrive()
{
    TraceHeader("Lock Drive\r\n");
    if (!TracedWrite(m_DevName, nullptr, 0, VC_LOCK))
        return false;
    return RestartInto(m_DevName, SEC_LOCKED);
}

bool COrvaneDevice::EraseDek()
{
    if (m_SecurityStatus[0] == SEC_NO_DEK)
        return false;
    TraceHeader("Erase Dek\r\n");
    if (!TracedWrite(m_DevName, nullptr, 0, VC_ERASE_DEK))
        return false;
    return RestartInto(m_DevName, SEC_NO_DEK);
}

bool COrvaneDevice::RestartDev()
{
    return TracedWrite(m_DevName, nullptr, 0, VC_RESTART);
}

// ---- VCD ----

bool COrvaneDevice::MountVCD()
{
    if (m_SecurityStatus[0] == SEC_LOCKED || m_SecurityStatus[0] == SEC_UNLOCK_EXPIRED)
        return false;
    TraceHeader("Mount VCD\r\n");
    bool ok = TracedWrite(m_DevName, nullptr, 0, VC_MOUNT_VCD);
    hw::Sleep(kCommandWait);
    return ok;
}

bool COrvaneDevice::UnMountVCD()
{
    TraceHeader("UnMount VCD\r\n");
    bool ok = TracedWrite(m_DevName, nullptr, 0, VC_UNMOUNT_VCD);
    hw::Sleep(kCommandWait);
    return ok;
}

bool COrvaneDevice::WriteVCD(uint32_t sector, uint16_t, uint8_t* data, uint32_t length)
{
    TraceHeader("Write VCD\r\n");
    return TracedWrite(m_DevName, data, length, VC_VCD_DATA | sector);
}

bool COrvaneDevice::ReadVCD(uint32_t sector, uint16_t, uint8_t* data, uint32_t length)
{
    TraceHeader("Read VCD\r\n");
    return TracedRead(m_DevName, data, length, VC_VCD_DATA | sector);
}

bool COrvaneDevice::ReadWriteVCDDone(uint32_t, uint16_t, uint8_t* data, uint32_t length)
{
    TraceHeader("Read VCD Done\r\n");
    return TracedWrite(m_DevName, data, length, VC_VCD_DONE);
}

// ---- Hidden sectors ----

bool COrvaneDevice::ReadHiddenCapacity(char* out)
{
    TraceHeader("Read Hidden Capacity\r\n");
    return TracedRead(m_DevName, out, 8, VC_READ_HIDDEN_CAPACITY);
}

bool COrvaneDevice::ReadHiddenSector(char* out, int sector)
{
    TraceHeader("Read Hidden Sector\r\n");
    return TracedRead(m_DevName, out, 512, VC_HIDDEN_SECTOR | (uint32_t(sector) & 0xFFFF));
}

bool COrvaneDevice::WriteHiddenSector(char* data, int sector)
{
    TraceHeader("Write Hidden Sector\r\n");
    return TracedWrite(m_DevName, data, 512, VC_HIDDEN_SECTOR | (uint32_t(sector) & 0xFFFF));
}

// ---- Disk sectors (not traced) ----

bool COrvaneDevice::ReadDiskSector(uint32_t lba, char* buffer, uint16_t count)
{
    ScsiSectorParam p = {m_DevName, lba, count, buffer, uint32_t(count) * 512};
    return CallApiSa(SA_READ_SECTORS, &p);
}

bool COrvaneDevice::WriteDiskSector(uint32_t lba, char* buffer, uint16_t count)
{
    ScsiSectorParam p = {m_DevName, lba, count, buffer, uint32_t(count) * 512};
    return CallApiSa(SA_WRITE_SECTORS, &p);
}

bool COrvaneDevice::ReadBlock(uint32_t lba, uint16_t count, uint8_t* buffer, uint32_t length)
{
    ScsiSectorParam p = {m_DevName, lba, count, buffer, length};
    return CallApiSa(SA_READ_SECTORS, &p);
}

bool COrvaneDevice::WriteBlock(uint32_t lba, uint16_t count, uint8_t* buffer, uint32_t length)
{
    ScsiSectorParam p = {m_DevName, lba, count, buffer, length};
    return CallApiSa(SA_WRITE_SECTORS, &p);
}
