// OrvCommon.dll: the device command library of the Orvane encrypting enclosure.
//
// The programs link its import library and read some fields of COrvaneDevice directly, so the
// layout of every class and record here is part of the library's interface (32-bit Windows).
#pragma once
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstdint>

#include "String.h"
#include "Wnd.h"

#if defined(ORVCOMMON_STATIC)
#define ORVCOMMON_API
#elif defined(ORVCOMMON_BUILD)
#define ORVCOMMON_API __declspec(dllexport)
#else
#define ORVCOMMON_API __declspec(dllimport)
#endif

// ---- Vendor protocol constants ----

// First two bytes of the password, partition and NVRAM blocks.
const uint8_t BLOCK_SIGNATURE[2] = {0x25, 0xC9};

enum VendorCommand : uint32_t {
    VC_READ_ID_BLOCK = 0x00000000,
    VC_READ_NVRAM = 0x0000FF00,
    VC_CHANGE_PASSWORD = 0x7E000000,
    VC_DISABLE_PASSWORD = 0x7E010000,
    VC_READ_PARTITION = 0x7E020000,
    VC_SET_DEK = 0x7E030000,
    VC_WRITE_PARTITION = 0x7E040000,
    VC_SET_PASSWORD = 0x7E050000,
    VC_UNLOCK = 0x7E060000,
    VC_READ_STATUS = 0x7E070000,
    VC_LOCK = 0x7E080000,
    VC_RESTART = 0x7E0A0000,
    VC_MOUNT_VCD = 0x7F000000,
    VC_UNMOUNT_VCD = 0x7F010000,
    VC_READ_HIDDEN_CAPACITY = 0x7D000000,
    VC_HIDDEN_SECTOR = 0x7D010000,  // OR the sector number (0-65535)
    VC_ERASE_DEK = 0x7C010000,
    VC_VCD_DATA = 0x80000000,       // OR the first sector
    VC_VCD_DONE = 0x81000000,
};

// Byte 0 of the bridge's security status.
enum SecurityStatusCode : uint8_t {
    SEC_NO_PASSWORD = 0,
    SEC_UNLOCK_EXPIRED = 1,  // locked out after too many wrong passwords
    SEC_UNLOCKED = 2,
    SEC_LOCKED = 3,
    SEC_NO_DEK = 4,
};

// ---- Records ----

// The 64-byte identification block of VC_READ_ID_BLOCK.
struct OrvaneInfoData {
    uint8_t chipKey[2];        // little-endian
    uint8_t reserved0[26];
    uint8_t revisionLow;       // ASCII hexadecimal digits of the firmware revision
    uint8_t reserved1;
    uint8_t revisionHigh;
    uint8_t revisionMiddle;
    uint8_t reserved2[24];
    uint8_t id56[4];
    uint8_t id60[4];
};

// One row of the chip table.
struct ChipTableEntry {
    uint32_t reserved;
    uint16_t chipKey;
    uint16_t nvramSize;
    uint16_t third;
    char model[18];
};

// One area of SetPartitionInformation, passed by value.
struct Sole_Partition_info {
    uint64_t start;     // not read
    uint64_t size;      // 512-byte sectors
    uint32_t reserved;  // not read
    uint32_t kind;      // low byte: 1 data area, 2 VCD
    uint64_t reserved2; // not read
};

class COrvaneDevice;

// API_ORVCOMMON operations and their records.
enum ApiOrvCommonOperation {
    API_LOAD = 0,
    API_DEVICE_CHANGE = 1,
    API_SCAN = 2,
    API_ABOUT = 3,
    API_NOTIFY = 4,
    API_FILE_DIALOG = 5,
    API_CLOSE = 6,
};

struct ApiInitParam {
    CWnd* owner;
    HINSTANCE instance;  // not read
    uint8_t flag;        // not read
    char* title;         // not read
};

struct ApiDeviceChangeParam {
    WPARAM event;
    DEV_BROADCAST_HDR* header;
    uint32_t deviceType;  // out
};

struct ApiScanList {
    uint8_t mode;  // nonzero: drive letters and physical names; 0: the USB transport
    COrvaneDevice* device[16];
    int32_t count;
};

struct ApiNotifyParam {
    uint8_t on;
    HWND window;
};

struct ApiFileDialogParam {
    uint8_t open;   // nonzero: Open, 0: Save As
    int kind;       // 0 NVRAM, 1 UPD, 2 BTA, 3 UPD and BTA, 4 ISO
    CWnd* parent;
    char path[260]; // out
};

// ---- The NVRAM image ----

class ORVCOMMON_API CBaseNvram {
public:
    CBaseNvram();
    ~CBaseNvram();
    CBaseNvram& operator=(const CBaseNvram& other);

    unsigned long GetNvramSize();
    uint8_t* GetBuffer();
    // size at most 512; a null data sets the size alone.
    void SetBuffer(uint8_t* data, unsigned long size);
    unsigned long GetVendorID();
    uint8_t GetChipIDHi();
    unsigned long GetChipIDLo();
    unsigned long GetModelID();
    // Same vendor id, chip id high byte and chip id low part.
    bool EqualTo(CBaseNvram* other);

    uint32_t m_Size;
    uint8_t m_Image[512];
};

// ---- The device object ----

class ORVCOMMON_API COrvaneDevice {
public:
    COrvaneDevice();
    ~COrvaneDevice();
    COrvaneDevice& operator=(const COrvaneDevice& other);

    // Identification and fields.
    CBaseNvram* GetBaseNVRAM();
    unsigned long GetDeviceNvramSize();
    void SetFlag(uint8_t mask);
    int IsFlagSet(uint8_t mask);
    char* GetDriveLetter();
    uint8_t GetDriveLetter1st();
    char GetDrive(int index);
    void SetDriveLetter(uint8_t letter);
    int GetBusType();
    char* GetDevName();
    char* GetCurrentStatus();
    int GetDownloadPOS();
    int GetReadISOPOS();

    // Vendor commands through the pass-through library.
    bool CheckOrvaneDevice(char* path);
    bool ReadNVRAM();
    bool ReadSecurityStatus(char* out);
    bool SetNewPassword(CString& password);
    bool DisablePassword(CString& password);
    bool ChangePassword(CString& first, CString& second);
    bool UnLockDrive(CString& password);
    bool SetDEK();
    bool GetPartitionInformation(char* out);
    bool SetPartitionInformation(Sole_Partition_info p0, Sole_Partition_info p1, Sole_Partition_info p2,
                                 Sole_Partition_info p3);
    bool CleanPartitionTable();
    bool LockDrive();
    bool EraseDek();
    bool RestartDev();
    bool MountVCD();
    bool UnMountVCD();
    bool ReadHiddenCapacity(char* out);
    bool ReadHiddenSector(char* out, int sector);
    bool WriteHiddenSector(char* data, int sector);
    bool WriteVCD(uint32_t sector, uint16_t count, uint8_t* data, uint32_t length);
    bool ReadVCD(uint32_t sector, uint16_t count, uint8_t* data, uint32_t length);
    bool ReadWriteVCDDone(uint32_t sector, uint16_t count, uint8_t* data, uint32_t length);
    bool ReadDiskSector(uint32_t lba, char* buffer, uint16_t count);
    bool WriteDiskSector(uint32_t lba, char* buffer, uint16_t count);
    uint64_t GetPhysicalHDDsize();
    uint64_t GetPartitionSize0();
    uint64_t GetPartitionSize1();
    uint64_t GetPartitionSize2();
    uint64_t GetPartitionSize3();

    // Vendor commands through the USB pass-through library (OrvPassUsb.dll). Each command first reads the
    // 6-byte status into the object and ends with false when the bridge is busy.
    bool GetDeviceHandle();
    bool CheckOrvaneDeviceRequest();
    bool ReadNVRAMRequest();
    // 0: the read failed; 1: status read; 2: status read and the bridge is busy.
    int ReadSecurityStatusRequest(char* out);
    bool GetPartitionInformationRequest(char* out);
    bool MountVCDRequest();
    bool UnMountVCDRequest();
    bool EraseDekRequest();
    bool VCDControlRequest(bool on);
    bool LockDriveRequest();
    bool ChangePasswordRequest(CString& first, CString& second);
    bool DisablePasswordRequest(CString& password);
    bool SetNewPasswordRequest(CString& password);
    bool UnLockDriveRequest(CString& password);
    bool ReadHiddenCapacityRequest(char* out);
    bool WriteHiddenSectorRequest(char* data, int sector);
    bool SetDEKRequest();
    bool ReadHiddenSectorRequest(char* out, int sector);

    // The device's drive letters that are not CD-ROM drives, and those that are (the VCD).
    char* CheckHDDDriveLetter();
    char* CheckVCDDriveLetter();
    // Asks Windows to eject the USB devices of the enclosure's USB vendor id.
    bool StopStorDevice();

    // SHA-256 of length bytes at data.
    bool AESHashMAP(uint8_t* data, int length, uint8_t* out);

    // ISO image download into the VCD and dump of the VCD into a file, each on a thread of its own that
    // reports through the progress, success and done fields (success is written before done).
    // DownloadISO: false when the drive is locked (done stays 0) or the image is refused (done = 1).
    bool DownloadISO(char* path);
    // The same for an image named by its UTF-16 path (a folder named outside the code page).
    bool DownloadISO(const wchar_t* path);
    // Always true; the outcome is in the dump fields.
    bool DumpISOFile(char* path);

protected:
    bool SetDeviceInfo(char* path, OrvaneInfoData* block);
    // An ISO 9660 image of at most 100 MiB; its path goes to m_IsoPath. Refused: download done = 1.
    bool CheckISOFile(char* path);
    bool ReadBlock(uint32_t lba, uint16_t count, uint8_t* buffer, uint32_t length);
    bool WriteBlock(uint32_t lba, uint16_t count, uint8_t* buffer, uint32_t length);
    uint16_t CalculateChecksum(char* data, int length);
    uint64_t GetBaseHDDLBA();
    // 32 key characters from the system's cryptographic generator; false (and out left alone) when the
    // generator fails: then there is no key to send.
    bool RandomN_Time(char* out);
    // The restart command over the USB path (no status read first).
    bool DeviceRenumerate();

public:
    uint8_t m_Flag;               // 0x01 identification taken, 0x04 NVRAM read
    uint32_t m_IdDword56;         // identification block bytes 56-59 as they lie
    uint32_t m_IdDword60;         // identification block bytes 60-63 as they lie
    CBaseNvram m_Nvram;
    char m_DevName[20];
    uint16_t m_FirmwareRevision;
    int32_t m_BusType;
    char m_DriveLetter[28];
    const ChipTableEntry* m_ChipEntry;
    uint16_t m_UsbVendorId;
    char m_HddLetter[28];
    char m_VcdLetter[30];
    int32_t m_DownloadPos;
    int32_t m_DumpPos;
    char m_StatusText[200];
    uint8_t m_DownloadSuccess;
    uint8_t m_DumpSuccess;
    uint8_t m_DownloadDone;
    uint8_t m_DumpDone;
    uint8_t m_PartitionBlock[128];
    uint8_t m_SecurityStatus[6];
    char m_IsoPath[260];
    uint32_t m_UsbHub;
    uint32_t m_UsbPort;
    uint8_t m_UsbUnit;
    uint8_t RequestCdb[12];
    // 1 when a download ended with every chunk of the image taken but no answer to its close (VC_VCD_DONE): the
    // image may be complete. Download success stays 0 then; written before download done.
    uint8_t m_DownloadUnconfirmed;
};

// ---- Exported functions ----

extern "C" {
ORVCOMMON_API int API_ORVCOMMON(int op, void* record);
ORVCOMMON_API LONG gf_ReadFromRegistry(const char* subKey, const char* valueName, BYTE* data, DWORD size);
ORVCOMMON_API bool gf_WriteToRegistry(const char* subKey, const char* valueName, DWORD type, const BYTE* data);
// Whether the bridge answered the last vendor command that this thread sent through the library, over either
// transport: it took the command, refused it, or was too busy to take it. False when no answer came - lost on the
// way back, the cable pulled, no transport bound - so that a command that failed may have taken effect unseen; a
// failed command that was answered was refused, and nothing of it took effect.
ORVCOMMON_API bool gf_LastCommandAnswered();
}

// ---- The layout is the interface ----

static_assert(sizeof(void*) == 4, "the exported layouts are those of 32-bit Windows");
static_assert(sizeof(OrvaneInfoData) == 64 && offsetof(OrvaneInfoData, revisionLow) == 28 &&
                  offsetof(OrvaneInfoData, revisionHigh) == 30 && offsetof(OrvaneInfoData, revisionMiddle) == 31 &&
                  offsetof(OrvaneInfoData, id56) == 56 && offsetof(OrvaneInfoData, id60) == 60,
              "OrvaneInfoData layout");
static_assert(sizeof(ChipTableEntry) == 28 && offsetof(ChipTableEntry, chipKey) == 4 &&
                  offsetof(ChipTableEntry, nvramSize) == 6 && offsetof(ChipTableEntry, third) == 8 &&
                  offsetof(ChipTableEntry, model) == 10,
              "ChipTableEntry layout");
static_assert(sizeof(Sole_Partition_info) == 32 && offsetof(Sole_Partition_info, size) == 8 &&
                  offsetof(Sole_Partition_info, reserved) == 16 && offsetof(Sole_Partition_info, kind) == 20 &&
                  offsetof(Sole_Partition_info, reserved2) == 24,
              "Sole_Partition_info layout");
static_assert(sizeof(ApiInitParam) == 16 && offsetof(ApiInitParam, instance) == 4 &&
                  offsetof(ApiInitParam, flag) == 8 && offsetof(ApiInitParam, title) == 12,
              "ApiInitParam layout");
static_assert(sizeof(ApiDeviceChangeParam) == 12 && offsetof(ApiDeviceChangeParam, header) == 4 &&
                  offsetof(ApiDeviceChangeParam, deviceType) == 8,
              "ApiDeviceChangeParam layout");
static_assert(sizeof(ApiScanList) == 72 && offsetof(ApiScanList, device) == 4 && offsetof(ApiScanList, count) == 68,
              "ApiScanList layout");
static_assert(sizeof(ApiNotifyParam) == 8 && offsetof(ApiNotifyParam, window) == 4, "ApiNotifyParam layout");
static_assert(sizeof(ApiFileDialogParam) == 272 && offsetof(ApiFileDialogParam, kind) == 4 &&
                  offsetof(ApiFileDialogParam, parent) == 8 && offsetof(ApiFileDialogParam, path) == 12,
              "ApiFileDialogParam layout");
static_assert(sizeof(CBaseNvram) == 516 && offsetof(CBaseNvram, m_Image) == 4, "CBaseNvram layout");
static_assert(offsetof(COrvaneDevice, m_Flag) == 0 && offsetof(COrvaneDevice, m_IdDword56) == 4 &&
                  offsetof(COrvaneDevice, m_IdDword60) == 8 && offsetof(COrvaneDevice, m_Nvram) == 12 &&
                  offsetof(COrvaneDevice, m_DevName) == 528 && offsetof(COrvaneDevice, m_FirmwareRevision) == 548 &&
                  offsetof(COrvaneDevice, m_BusType) == 552 && offsetof(COrvaneDevice, m_DriveLetter) == 556 &&
                  offsetof(COrvaneDevice, m_ChipEntry) == 584 && offsetof(COrvaneDevice, m_UsbVendorId) == 588 &&
                  offsetof(COrvaneDevice, m_HddLetter) == 590 && offsetof(COrvaneDevice, m_VcdLetter) == 618 &&
                  offsetof(COrvaneDevice, m_DownloadPos) == 648 && offsetof(COrvaneDevice, m_DumpPos) == 652 &&
                  offsetof(COrvaneDevice, m_StatusText) == 656 && offsetof(COrvaneDevice, m_DownloadSuccess) == 856 &&
                  offsetof(COrvaneDevice, m_DumpSuccess) == 857 && offsetof(COrvaneDevice, m_DownloadDone) == 858 &&
                  offsetof(COrvaneDevice, m_DumpDone) == 859 && offsetof(COrvaneDevice, m_PartitionBlock) == 860 &&
                  offsetof(COrvaneDevice, m_SecurityStatus) == 988 && offsetof(COrvaneDevice, m_IsoPath) == 994 &&
                  offsetof(COrvaneDevice, m_UsbHub) == 1256 && offsetof(COrvaneDevice, m_UsbPort) == 1260 &&
                  offsetof(COrvaneDevice, m_UsbUnit) == 1264 && offsetof(COrvaneDevice, RequestCdb) == 1265 &&
                  offsetof(COrvaneDevice, m_DownloadUnconfirmed) == 1277 && sizeof(COrvaneDevice) == 1280,
              "COrvaneDevice layout");
