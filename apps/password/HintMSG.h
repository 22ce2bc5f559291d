// The password hint record (hidden sector 16) and the Disable marker (hidden sector 2).
//
// Hint record: bytes 0-499 the hint text in the ANSI code page, zero-terminated and zero-filled;
// bytes 500-511 the date it was written, "month-day-year", zero-terminated and zero-filled.
// Disable marker: "Disable" followed by zeros; written once the user has switched protection off.
#pragma once
#include "OrvCommon.h"
#include "Verdict.h"

#include <cstdint>
#include <ctime>

constexpr int kHintSector = 16;
constexpr int kMarkerSector = 2;
constexpr int kSectorSize = 512;
constexpr int kHintTextField = 500;  // bytes 0-499: at most 499 characters and the terminator
constexpr int kHintDateField = 12;   // bytes 500-511

// Fills record with the hint text and the date of when (null: the date reads 0-0-0). False, record
// untouched, for a text of 500 characters or more.
bool BuildHintRecord(const char* text, const std::tm* when, uint8_t record[kSectorSize]);
// The hint text of a record: up to its first zero, never beyond the text field.
CString HintTextOf(const uint8_t record[kSectorSize]);
// The Disable marker sector contents.
void BuildDisableMarker(uint8_t sector[kSectorSize]);
// True when "Disable" occurs in the sector before its first zero byte.
bool HasDisableWord(const uint8_t sector[kSectorSize]);

class CHintMSG {
public:
    CHintMSG();
    virtual ~CHintMSG();

    // Binds device and reads its hint record; false for no device or a failed read (the buffer keeps
    // what it held).
    bool ReadHint(COrvaneDevice* device);
    // Binds device without reading (a device object of a later scan for the same enclosure).
    void Bind(COrvaneDevice* device) { m_device = device; }
    // Writes text and today's date as the hint record of the bound device, and judges the write: one whose answer
    // was lost by the record read back. A text the record cannot hold fails with nothing written.
    Verdict WriteHint(const char* text);
    // Empties the hint record of the bound device (a hint whose password was not set); false when that failed.
    bool ClearHint();
    // The hint text of the last record read.
    CString GetHintText() const { return HintTextOf(m_record); }

    // The Disable marker of device, always through the plain commands.
    static bool WriteDisableMarker(COrvaneDevice* device);
    static bool HasDisableMarker(COrvaneDevice* device);

private:
    COrvaneDevice* m_device;
    uint8_t m_record[kSectorSize];
};
