// What the library's own files share: the transport state, the traced command calls, the trace,
// the device table and the block helpers.
#pragma once
#include "OrvCommon.h"

#include "api_sa.h"

#include <string>

// ---- Transport state (module-wide, zero at load) ----

struct TransportState {
    HWND owner;
    HDEVNOTIFY diskNotification;
    HDEVNOTIFY secondNotification;
    HMODULE passThrough;        // OrvScsiPass.DLL
    ApiSaEntry apiSa;           // its API_SA, null when missing
    void* reserved;
    ApiSaEntry secondTransport;  // the Request commands' entry; bound by the USB transport
};
extern TransportState g_transport;

// Frees both transport libraries (OrvScsiPass.DLL and OrvPassUsb.dll) and every device of the table,
// closing the USB hub handles they hold (API_CLOSE and unload).
void CloseTransport();

// ---- Device table ----

struct DeviceTable {
    COrvaneDevice* slot[16];
    int count;
};
extern DeviceTable g_devices;

// Deletes every device of the table (closing the hub handles they hold) and empties it.
void ClearDeviceTable();

// ---- The second transport (OrvPassUsb.dll), bound by API_LOAD ----

// Loads OrvPassUsb.dll by name and binds its entry (null when it is missing).
void BindSecondTransport();
// Unbinds the entry and frees OrvPassUsb.dll. The hub handles stay with their devices, which close
// them when the table is cleared (ClearDeviceTable).
void CloseSecondTransport();
// Closes a device's USB hub handle, when it has one.
void ReleaseUsbAddress(COrvaneDevice* device);

// ---- Device discovery ----

// Empties the table and probes the physical-drive, CD-ROM and tape names (at most 16 devices).
void ScanPhysicalDevices();
// The physical scan, then each device's drive letters D to Z; the status and partition block of the last.
int ScanDriveLetters();
// The one device behind the USB transport.
int ScanUsbDevice();

// ---- Plain transport calls; false without a bound entry ----

bool CallApiSa(int op, void* record);
// Whether the bridge answered a vendor command just sent through either transport: it passed, or the transport's
// last error says that the bridge refused it.
bool AnsweredNow(bool passed);
// Keeps it for gf_LastCommandAnswered.
void NoteAnswer(bool answered);
// READ BUFFER / WRITE BUFFER of a vendor command code, each followed by its trace entry.
bool TracedRead(const char* path, void* buffer, uint32_t length, uint32_t code);
bool TracedWrite(const char* path, void* buffer, uint32_t length, uint32_t code);

// ---- Command trace ----

// True when the command line ends in "Debug" (a shorter one is compared whole).
bool CommandLineWantsTrace(const char* commandLine);
bool TraceOn();
// Appends a method's header line when the trace is on.
void TraceHeader(const char* text);
// One command entry as the trace file shows it (the time stamp first).
std::string TraceEntry(const char* stamp, const char* path, const void* data, uint32_t length, uint32_t code,
                       bool read, bool result);
void TraceCommand(const char* path, const void* data, uint32_t length, uint32_t code, bool read, bool result);

#ifdef ORVCOMMON_TESTING
// Test builds only: writes the trace to another file (null: the shipped path).
void SetTracePathForTest(const char* path);
#endif

// ---- Blocks ----

uint16_t BlockChecksum(const uint8_t* data, int length);
void PutBigEndian(uint8_t* p, uint64_t value, int bytes);
uint64_t GetBigEndian(const uint8_t* p, int bytes);

// The 136-byte password block of the password commands (both paths): signature, field length, the
// password's digest, checksum. For a change (second given) the digest of second goes to the first field
// and the digest of first to the second, and byte 5 is 0x20 as well.
void BuildPasswordBlock(uint8_t* block, const CString& first, const CString* second = nullptr);
// The key block of the key command: the 96-byte key area's three runs in the block's three fields.
void BuildKeyBlock(uint8_t* block, const char* key);
// Takes an NVRAM image as either path reads it: only one with the block signature, which then sets
// flag 0x04, the stored image and the USB vendor id (bytes 88-89).
bool TakeNvramImage(COrvaneDevice& device, uint8_t* image, uint32_t size);

// The chip table and its lookup by the identification block's first two bytes.
extern const ChipTableEntry ChipTable[3];
const ChipTableEntry* FindChip(const OrvaneInfoData& block);

// Key characters: byte k of the 16 key bytes as the upper-case hexadecimal digits of its low half (character
// 2k) and of its high half (character 2k + 1).
void MakeKeyCharacters(char out[32], const uint8_t bytes[16]);
