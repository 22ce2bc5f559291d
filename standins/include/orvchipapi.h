// The chip library's one entry and its records: int OrvchipAPI_Run(int device, int op, void* block),
// plain C calling convention. Orvchipapi_XP.DLL (Orvchipapi_9X.DLL on Windows 9x) exports it by name;
// the button monitor loads the library at start-up.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

enum ChipOperation {
    RUN_STARTUP = 0,            // ChipStartup; nonzero: ready
    RUN_LIST_DEVICES = 1,       // ChipDeviceList; count, -1 on error
    RUN_DEVICE_INFO = 2,        // out buffer, first u32 = capability bits
    RUN_READ_REGISTRY = 3,      // ChipRegistryRead; nonzero: found
    RUN_SET_LED = 4,            // ChipLed
    RUN_SAFE_REMOVE = 5,        // ChipSafeRemove
    RUN_DEVICE_CHANGE = 6,      // ChipDeviceChange; nonzero: the device list changed
    RUN_CHANGE_PASSWORD = 7,    // ChipChangePassword; CHIP_* result
    RUN_UNLOCK = 8,             // ChipPassword; 1 ok, 2 failed
    RUN_DISABLE_SECURITY = 9,   // ChipPassword; 1 ok, 2 failed
    RUN_ERASE = 10,             // null; 1 ok
    RUN_MESSAGE_BOX = 12,       // ChipMessageBox; the button pressed
    RUN_VERSION_INFO = 13,      // ChipVersionInfo
    RUN_AFTER_UNLOCK_9X = 14,   // null
};

// Results of RUN_CHANGE_PASSWORD (RUN_UNLOCK and RUN_DISABLE_SECURITY answer the first two).
enum ChipResult { CHIP_OK = 1, CHIP_FAILED = 2, CHIP_CURRENT_WRONG = 3, CHIP_NO_PHYSICAL_DRIVE = 4 };

// Capability bits of a device (list entry flags and the first u32 of RUN_DEVICE_INFO).
enum : uint32_t {
    DEV_FLAG_SKIP = 0x1,
    CAP_SAFE_REMOVE = 0x10000,
    CAP_AUTO_BACKUP = 0x20000,
    CAP_SECURITY = 0x40000,
    CAP_UNLOCK = 0x80000,
    CAP_SET_PASSWORD = 0x100000,
    CAP_DISABLE_SECURITY = 0x200000,
};

// Posted by the library to the start-up window: wParam device handle, lParam event code.
constexpr UINT WM_DEVICE_EVENT = WM_APP + 0x110;

constexpr int kChipMaxDevices = 12;

struct ChipStartup {
    HWND window;       // receives WM_DEVICE_EVENT
    int32_t rescanId;  // command id of the window's hidden rescan button
    int32_t param;
    uint8_t enable;
};

struct ChipDeviceEntry {
    uint32_t flags;
    char text[300];    // device details, lines ended by "\r\n"
    char* caption;     // the device's name for menus, owned by the library
};

struct ChipDeviceList {
    int32_t count;
    uint32_t handle[kChipMaxDevices];
    ChipDeviceEntry entry[kChipMaxDevices];
};

struct ChipRegistryRead {
    char* subkey;      // under HKEY_LOCAL_MACHINE
    char* valueName;
    char* out;
    int32_t outSize;
};

struct ChipLed {
    uint32_t selector;
    uint8_t on;
};

struct ChipSafeRemove {
    uint8_t reserved;  // 0
    uint8_t mode;      // 0 remove, 1 re-attach after a Windows 9x unlock
    char* text;        // shown when the device is removed; null for none
};

struct ChipDeviceChange {
    WPARAM wParam;
    LPARAM lParam;
};

struct ChipChangePassword {
    char* current;     // empty when the device has no password yet
    char* newPassword;
};

struct ChipPassword {
    char* password;
};

struct ChipMessageBox {
    HWND owner;
    char* text;
    uint32_t flags;
};

// Either the version of a file ({0, file, null, null} fills version) or a text of a module's version
// resource ({module, null, language-codepage, value name} fills value).
struct ChipVersionInfo {
    HMODULE module;
    char* file;
    char* languageCodepage;
    char* valueName;
    char version[12];
    char value[40];
};

typedef int(__cdecl* OrvchipApiRun)(int device, int op, void* block);

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(ChipDeviceEntry) == 308, "ChipDeviceEntry layout");
static_assert(offsetof(ChipDeviceList, entry) == 52 && sizeof(ChipDeviceList) == 52 + 12 * 308, "ChipDeviceList layout");
static_assert(sizeof(ChipVersionInfo) == 68 && offsetof(ChipVersionInfo, value) == 28, "ChipVersionInfo layout");
static_assert(sizeof(ChipSafeRemove) == 8 && offsetof(ChipSafeRemove, text) == 4, "ChipSafeRemove layout");
#endif
