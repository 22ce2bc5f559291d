// OrvPassUsb.dll: the bridge's vendor commands carried through USB hub descriptor requests, for
// callers that cannot open the disk itself. One entry, of the same form as the SCSI pass-through
// library's API_SA: an operation code and a pointer to the operation's record; nonzero = success.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifdef ORVPASSUSB_BUILD
#define ORVPASSUSB_API __declspec(dllexport)
#else
#define ORVPASSUSB_API __declspec(dllimport)
#endif

// SA_USB_EXECUTE takes at least two seconds after its data phase (the command status is asked one
// second after a one-second pause, up to ten times one second apart); a command the bridge refuses
// costs the full eleven seconds. When it fails, the last error is ERROR_INVALID_FUNCTION when the bridge
// answered and refused the command, any other value when no answer came.
enum UsbSaOperation {
    SA_USB_FIND = 0,         // UsbDeviceAddress: find the enclosure behind a hub port
    SA_USB_EXECUTE = 1,      // UsbTransferParam: one 12-byte command with its data (at most 65,535 bytes)
    SA_USB_READ_ID = 2,      // UsbTransferParam: the 32-byte identification into data (at most length bytes)
    SA_USB_READ_STATUS = 3,  // UsbTransferParam: length bytes of the 6-byte tunnel status into data
    SA_USB_READ_DATA = 4,    // UsbTransferParam: length bytes of data in 32-byte pieces, no status poll
    SA_USB_COMMAND_D1 = 5,   // UsbTransferParam: one D1 request
    SA_USB_VCD_FLAG = 6,     // UsbTransferParam: the VCD flag (direction field, zero or nonzero)
};

// Where the enclosure is: an open handle to its hub (the caller's to close) and the hub's connection index.
struct UsbDeviceAddress {
    HANDLE hub;
    uint32_t port;   // from 1
    uint8_t unit;    // always 0
};

struct UsbTransferParam {
    HANDLE hub;
    uint32_t port;
    uint8_t unit;        // passed along, read by no operation
    uint32_t direction;  // SA_USB_EXECUTE: 0x80 data in, 0 data out or none (low byte); SA_USB_VCD_FLAG: the flag
    uint32_t length;     // data bytes
    uint8_t* cdb;        // SA_USB_EXECUTE: the 12-byte command block
    void* data;
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(UsbDeviceAddress) == 12 && offsetof(UsbDeviceAddress, port) == 4 &&
                  offsetof(UsbDeviceAddress, unit) == 8,
              "UsbDeviceAddress layout");
static_assert(sizeof(UsbTransferParam) == 28 && offsetof(UsbTransferParam, port) == 4 &&
                  offsetof(UsbTransferParam, unit) == 8 && offsetof(UsbTransferParam, direction) == 12 &&
                  offsetof(UsbTransferParam, length) == 16 && offsetof(UsbTransferParam, cdb) == 20 &&
                  offsetof(UsbTransferParam, data) == 24,
              "UsbTransferParam layout");
#endif

extern "C" ORVPASSUSB_API char __cdecl OrvPassUsb_API_SA(int operation, void* record);
typedef char(__cdecl* OrvPassUsbEntry)(int operation, void* record);
