// The descriptor tunnel to the bridge behind a hub port: every exchange is one GET_DESCRIPTOR request
// that the hub driver sends to the port, its descriptor type and fields carrying the bridge's command
// wrapper, data and status.
#pragma once
#include "OrvPassUsb.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace passusb {

enum DescriptorType : uint8_t {
    USB_DESC_CBW = 0x80,         // command wrapper start: "USBC" in wValue low, wIndex, wLength low
    USB_DESC_CBW_LENGTH = 0x81,  // data length and direction
    USB_DESC_CDB0 = 0x82,        // command bytes 0-3
    USB_DESC_CDB4 = 0x83,        // command bytes 4-7
    USB_DESC_CDB8 = 0x84,        // command bytes 8-11
    USB_DESC_ID = 0x90,          // 32-byte identification
    USB_DESC_READ_DATA = 0x91,
    USB_DESC_DATA_IN = 0xA0,
    USB_DESC_STATUS = 0xB0,      // 6-byte tunnel status
    USB_DESC_DATA_OUT = 0xC0,    // four data bytes
    USB_DESC_D0 = 0xD0,
    USB_DESC_D1 = 0xD1,
    USB_DESC_VCD = 0xD3,
    USB_DESC_CSW = 0xE0,         // 7-byte command status
};

// Byte 5 of the tunnel status.
enum : uint8_t {
    kStatusErrorOrBusy = 0x80,
    kStatusTaken = 0x40,        // the command was taken
    kStatusDataPending = 0x08,  // a data phase is pending
    kStatusStage = 0x07,        // command-wrapper requests received
};

constexpr size_t kStatusBytes = 6;
constexpr size_t kIdBytes = 32;

// Bounds of the execute's two status polls (before and after the data phase). Each reads the status
// at once again while the awaited bits do not show, at most kStatusPollReads times. Before a command
// without data a failed read waits kTunnelWaitMs and reads again, at most kStatusPollFailedReads times.
constexpr int kStatusPollReads = 1000;
constexpr int kStatusPollFailedReads = 10;
// The command status: asked kCommandStatusTries times, kTunnelWaitMs apart, after a first wait.
constexpr int kCommandStatusTries = 10;
constexpr DWORD kTunnelWaitMs = 1000;

class Port {
public:
    Port(HANDLE hub, uint32_t port) : hub_(hub), port_(port) {}

    // One GET_DESCRIPTOR request; the first answerBytes bytes of the answer go to answer. False when the
    // request fails or, with an answer wanted, the device answered fewer bytes.
    bool Request(uint8_t type, uint8_t valueLow, uint16_t index, uint16_t length, void* answer = nullptr,
                 size_t answerBytes = 0) const;
    // Four bytes in wValue low, wIndex and wLength, as the wrapper pieces and data out carry them.
    bool RequestFour(uint8_t type, const uint8_t bytes[4]) const;

    bool ReadStatus(uint8_t status[kStatusBytes]) const;
    bool ReadId(uint8_t id[kIdBytes]) const;
    // Waits, then asks for the command status until it reports the command passed. refused: a command status
    // came, and it said that the command did not pass.
    bool CommandPassed(bool* refused) const;

    // One 12-byte command with its data: direction 0x80 data in, 0 data out or none. refused, on failure: the
    // bridge answered, refusing the command (an error or busy status, or a command status that did not pass),
    // rather than no answer coming.
    bool Execute(const uint8_t* cdb, uint32_t direction, uint32_t length, uint8_t* data, bool* refused) const;
    // Data pieces without command or status.
    bool ReadData(uint32_t length, uint8_t* data) const;

private:
    bool AwaitTaken(bool withData, bool* refused) const;
    bool AwaitDataDone() const;

    HANDLE hub_;
    uint32_t port_;
};

// Finds the enclosure behind a USB hub port (SA_USB_FIND).
bool FindDevice(UsbDeviceAddress* out);

}  // namespace passusb
