/*
 * Builds and reads the 512-byte hint record and the Disable marker, and moves them between
 * CHintMSG and a device's hidden sectors. ReadHint binds the device and replaces m_record only
 * after a successful read. WriteHint needs a device bound by ReadHint or Bind, empties the sector,
 * then writes the new record; when that write gets no answer, it reads the sector back to judge
 * it. The marker functions are static and work through the device's own methods.
 */
#include "HintMSG.h"

#include "Security.h"

#include <cstdio>
#include <cstring>

bool BuildHintRecord(const char* text, const std::tm* when, uint8_t record[kSectorSize])
{
    size_t length = std::strlen(text);
    // At most 499 characters, so that the text and its terminator fit the 500-byte field: 499
    // characters copy 500 bytes.
    if (length >= size_t(kHintTextField))
        return false;
    // Zero-filling first leaves the text padding and the date's tail zero.
    std::memset(record, 0, kSectorSize);
    std::memcpy(record, text, length + 1);
    // A null time (localtime can return one) gives the date 0-0-0.
    int month = when ? when->tm_mon + 1 : 0;
    int day = when ? when->tm_mday : 0;
    int year = when ? when->tm_year + 1900 : 0;
    // Bounded to the 12-byte date field. Two-digit month and day with a four-digit year take 10
    // characters and the terminator.
    std::snprintf(reinterpret_cast<char*>(record + kHintTextField), kHintDateField, "%d-%d-%d", month, day, year);
    return true;
}

CString HintTextOf(const uint8_t record[kSectorSize])
{
    const char* text = reinterpret_cast<const char*>(record);
    // A text field with no zero stops at 500 characters.
    return CString(text, int(strnlen(text, kHintTextField)));
}

void BuildDisableMarker(uint8_t sector[kSectorSize])
{
    std::memset(sector, 0, kSectorSize);
    std::memcpy(sector, "Disable", 7);
}

bool HasDisableWord(const uint8_t sector[kSectorSize])
{
    static const char kWord[] = "Disable";
    const size_t word = sizeof kWord - 1;
    // Only the bytes before the first zero are searched. The loop bound keeps each comparison
    // inside them.
    size_t length = strnlen(reinterpret_cast<const char*>(sector), kSectorSize);
    for (size_t i = 0; i + word <= length; ++i)
        if (std::memcmp(sector + i, kWord, word) == 0)
            return true;
    return false;
}

CHintMSG::CHintMSG() : m_device(nullptr)
{
    std::memset(m_record, 0, sizeof m_record);
}

CHintMSG::~CHintMSG() {}

bool CHintMSG::ReadHint(COrvaneDevice* device)
{
    if (!device)
        return false;
    // The device stays bound even when the read fails.
    m_device = device;
    char sector[kSectorSize];
    std::memcpy(sector, m_record, sizeof sector);
    if (!ReadHiddenSector(device, sector, kHintSector))
        return false;
    std::memcpy(m_record, sector, sizeof m_record);
    return true;
}

Verdict CHintMSG::WriteHint(const char* text)
{
    if (!m_device || std::strlen(text) >= size_t(kHintTextField))
        return Verdict::kFailed;
    // Whether the emptying succeeded does not stop the write.
    ClearHint();

    char record[kSectorSize];
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // The length was checked above, so the record is always built.
    BuildHintRecord(text, local, reinterpret_cast<uint8_t*>(record));
    const Ending ending = EndingOf(WriteHiddenSector(m_device, record, kHintSector));
    // Without an answer the record may be there all the same: the sector tells, where it can be read.
    ReadBack back = ReadBack::kNone;
    char sector[kSectorSize];
    // The read-back happens only when the write got no answer. A failed read leaves kNone.
    if (ending == Ending::kNoAnswer && ReadHiddenSector(m_device, sector, kHintSector))
        back = std::memcmp(sector, record, sizeof sector) == 0 ? ReadBack::kSame : ReadBack::kOther;
    // A hint changes no security status, so both statuses are unknown.
    return JudgeCommand(Command::kHint, ending, kStatusUnknown, kStatusUnknown, back);
}

bool CHintMSG::ClearHint()
{
    char zeros[kSectorSize] = {};
    return m_device && WriteHiddenSector(m_device, zeros, kHintSector);
}

bool CHintMSG::WriteDisableMarker(COrvaneDevice* device)
{
    if (!device)
        return false;
    uint8_t sector[kSectorSize];
    BuildDisableMarker(sector);
    return device->WriteHiddenSector(reinterpret_cast<char*>(sector), kMarkerSector);
}

bool CHintMSG::HasDisableMarker(COrvaneDevice* device)
{
    if (!device)
        return false;
    // Zeroed, so an unreadable sector counts as no marker.
    uint8_t sector[kSectorSize] = {};
    device->ReadHiddenSector(reinterpret_cast<char*>(sector), kMarkerSector);
    return HasDisableWord(sector);
}
