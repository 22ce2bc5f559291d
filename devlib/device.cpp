// The device object, the NVRAM image and the chip table.
#include "internal.h"

#include <cstring>

const ChipTableEntry ChipTable[3] = {
    {0, 0x601D, 0x0080, 0x1000, "ORVC-2000"},
    {0, 0x401D, 0x0080, 0x1000, "ORVC-2000"},
    {0, 0x601E, 0x0080, 0x1000, "ORVC-2000"},
};

// The key takes chipKey[0] as its low byte, so bytes {0x1D, 0x60} give 0x601D. It returns the
// first ChipTable row with that chipKey, or null when none matches.
const ChipTableEntry* FindChip(const OrvaneInfoData& block)
{
    uint16_t key = uint16_t(block.chipKey[0] | block.chipKey[1] << 8);
    for (const ChipTableEntry& row : ChipTable)
        if (row.chipKey == key)
            return &row;
    return nullptr;
}

// ---- CBaseNvram ----

CBaseNvram::CBaseNvram() : m_Size(0)
{
    // Until SetBuffer runs, the size is 0 and every id getter reads zeros.
    std::memset(m_Image, 0, sizeof m_Image);
}

CBaseNvram::~CBaseNvram() {}

CBaseNvram& CBaseNvram::operator=(const CBaseNvram& other)
{
    m_Size = other.m_Size;
    // The whole array is copied, including bytes past m_Size.
    std::memcpy(m_Image, other.m_Image, sizeof m_Image);
    return *this;
}

unsigned long CBaseNvram::GetNvramSize()
{
    return m_Size;
}

uint8_t* CBaseNvram::GetBuffer()
{
    return m_Image;
}

void CBaseNvram::SetBuffer(uint8_t* data, unsigned long size)
{
    // The image holds 512 bytes; a larger size would copy past it.
    if (size > sizeof m_Image)
        size = sizeof m_Image;
    // Null data changes only the size, and the image keeps its old bytes.
    m_Size = size;
    if (data)
        std::memcpy(m_Image, data, size);
}

unsigned long CBaseNvram::GetVendorID()
{
    return (unsigned long)GetBigEndian(m_Image + 6, 3);
}

uint8_t CBaseNvram::GetChipIDHi()
{
    return m_Image[9];
}

unsigned long CBaseNvram::GetChipIDLo()
{
    // Byte 10 is skipped: the high part of the chip id is byte 9 and the low part is bytes 11 to
    // 13.
    return (unsigned long)GetBigEndian(m_Image + 11, 3);
}

unsigned long CBaseNvram::GetModelID()
{
    return (unsigned long)GetBigEndian(m_Image + 21, 3);
}

// The model id is not compared, and other must not be null.
bool CBaseNvram::EqualTo(CBaseNvram* other)
{
    return GetVendorID() == other->GetVendorID() && GetChipIDHi() == other->GetChipIDHi() &&
           GetChipIDLo() == other->GetChipIDLo();
}

// ---- COrvaneDevice: construction and fields ----

COrvaneDevice::COrvaneDevice()
{
    // Leaves no flags, empty strings, a null m_ChipEntry (so GetDeviceNvramSize gives 0) and an
    // NVRAM size of 0.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

COrvaneDevice::~COrvaneDevice() {}

COrvaneDevice& COrvaneDevice::operator=(const COrvaneDevice& other)
{
    // memcpy may not copy a region onto itself, so self-assignment is skipped.
    if (this != &other)
        std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof *this);
    return *this;
}

CBaseNvram* COrvaneDevice::GetBaseNVRAM()
{
    return &m_Nvram;
}

unsigned long COrvaneDevice::GetDeviceNvramSize()
{
    return m_ChipEntry ? m_ChipEntry->nvramSize : 0;
}

void COrvaneDevice::SetFlag(uint8_t mask)
{
    m_Flag |= mask;
}

int COrvaneDevice::IsFlagSet(uint8_t mask)
{
    // With m_Flag 0x04, mask 0x05 gives 1 and mask 0x01 gives 0.
    return (m_Flag & mask) ? 1 : 0;
}

char* COrvaneDevice::GetDriveLetter()
{
    return m_DriveLetter;
}

uint8_t COrvaneDevice::GetDriveLetter1st()
{
    return uint8_t(m_DriveLetter[0]);
}

char COrvaneDevice::GetDrive(int index)
{
    return m_DriveLetter[index];
}

void COrvaneDevice::SetDriveLetter(uint8_t letter)
{
    // 27 letters and the terminator; a further letter is dropped rather than written past the field.
    size_t n = strnlen(m_DriveLetter, sizeof m_DriveLetter);
    // At n = 26 the letter goes to index 26 and the terminator to 27; at n = 27 the test fails.
    if (n + 1 < sizeof m_DriveLetter) {
        m_DriveLetter[n] = char(letter);
        m_DriveLetter[n + 1] = 0;
    }
}

int COrvaneDevice::GetBusType()
{
    return m_BusType;
}

char* COrvaneDevice::GetDevName()
{
    return m_DevName;
}

char* COrvaneDevice::GetCurrentStatus()
{
    return m_StatusText;
}

int COrvaneDevice::GetDownloadPOS()
{
    return m_DownloadPos;
}

int COrvaneDevice::GetReadISOPOS()
{
    return m_DumpPos;
}

namespace {

// A hexadecimal digit's value, or the previous value when the character is no digit.
uint16_t HexDigit(uint8_t c, uint16_t previous)
{
    if (c >= '0' && c <= '9')
        return uint16_t(c - '0');
    if (c >= 'a' && c <= 'f')
        return uint16_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return uint16_t(c - 'A' + 10);
    return previous;
}

}  // namespace

bool COrvaneDevice::SetDeviceInfo(char* path, OrvaneInfoData* block)
{
    // All earlier flags, such as 0x04, are replaced, so this must run before any call that sets
    // flags meant to last.
    m_Flag = 0x01;
    // The path field takes 19 characters and the terminator.
    std::memset(m_DevName, 0, sizeof m_DevName);
    if (path)
        std::strncpy(m_DevName, path, sizeof m_DevName - 1);
    std::memcpy(&m_IdDword56, block->id56, 4);
    std::memcpy(&m_IdDword60, block->id60, 4);

    // A non-hex character repeats the value before it (0 for the first). '1','2','A' gives
    // (1*16+2)*256+10 = 0x120A, and '1',' ','A' gives 0x110A.
    uint16_t high = HexDigit(block->revisionHigh, 0);
    uint16_t middle = HexDigit(block->revisionMiddle, high);
    uint16_t low = HexDigit(block->revisionLow, middle);
    m_FirmwareRevision = uint16_t((high * 16 + middle) * 256 + low);
    return true;
}
