#include "tunnel.h"

#include "hw.h"

#include <windows.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <algorithm>
#include <cstring>

namespace passusb {
namespace {

// Request buffers: the descriptor request header, then room for the answer.
constexpr DWORD kRequestSize = 533;
constexpr DWORD kLongRequestSize = 1045;  // identification and data reads
constexpr DWORD kHeaderSize = sizeof(USB_DESCRIPTOR_REQUEST);
static_assert(kHeaderSize == 12, "USB_DESCRIPTOR_REQUEST header");

constexpr uint32_t kPieceIn = 32;
constexpr uint32_t kPieceOut = 4;

}  // namespace

bool Port::Request(uint8_t type, uint8_t valueLow, uint16_t index, uint16_t length, void* answer,
                   size_t answerBytes) const
{
    uint8_t buffer[kLongRequestSize] = {};
    const DWORD size = (type == USB_DESC_ID || type == USB_DESC_READ_DATA) ? kLongRequestSize : kRequestSize;
    USB_DESCRIPTOR_REQUEST header;
    std::memset(&header, 0, sizeof header);
    header.ConnectionIndex = port_;
    header.SetupPacket.wValue = static_cast<USHORT>(type << 8 | valueLow);
    header.SetupPacket.wIndex = index;
    header.SetupPacket.wLength = length;
    std::memcpy(buffer, &header, kHeaderSize);
    DWORD returned = 0;
    if (!hw::DeviceIoControl(hub_, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, buffer, size, buffer, size,
                             &returned, nullptr))
        return false;
    if (!answer)
        return true;
    // The hub reports the header and the bytes the device answered: fewer than asked for is a failed
    // read, not an answer padded with zeros.
    const size_t wanted = std::min<size_t>(answerBytes, size - kHeaderSize);
    if (returned < kHeaderSize || returned - kHeaderSize < wanted)
        return false;
    std::memcpy(answer, buffer + kHeaderSize, wanted);
    return true;
}

bool Port::RequestFour(uint8_t type, const uint8_t bytes[4]) const
{
    // A zero fourth byte travels as wLength 256: the low byte is what the bridge keeps.
    return Request(type, bytes[0], static_cast<uint16_t>(bytes[1] | bytes[2] << 8),
                   static_cast<uint16_t>(bytes[3] ? bytes[3] : 256));
}

bool Port::ReadStatus(uint8_t status[kStatusBytes]) const
{
    return Request(USB_DESC_STATUS, 0, 0, kStatusBytes, status, kStatusBytes);
}

bool Port::ReadId(uint8_t id[kIdBytes]) const { return Request(USB_DESC_ID, 0, 0, kIdBytes, id, kIdBytes); }

bool Port::CommandPassed(bool* refused) const
{
    hw::Sleep(kTunnelWaitMs);
    for (int i = 0; i < kCommandStatusTries; ++i) {
        hw::Sleep(kTunnelWaitMs);
        uint8_t csw[7] = {};
        // An answer other than "USBS" with byte 4 zero says nothing about the command: ask again.
        if (Request(USB_DESC_CSW, 0, 0, sizeof csw, csw, sizeof csw) && std::memcmp(csw, "USBS", 4) == 0 &&
            csw[4] == 0) {
            if (csw[6] == 0)
                return true;
            *refused = true;
        }
    }
    return false;
}

bool Port::AwaitTaken(bool withData, bool* refused) const
{
    int failedReads = 0;
    for (int read = 0; read < kStatusPollReads; ++read) {
        uint8_t status[kStatusBytes] = {};
        if (!ReadStatus(status)) {
            if (withData || ++failedReads > kStatusPollFailedReads)
                return false;
            hw::Sleep(kTunnelWaitMs);
            continue;
        }
        const uint8_t s = status[5];
        if (!(s & kStatusErrorOrBusy) && (s & kStatusTaken) && (!withData || (s & kStatusDataPending)))
            return true;
        if (s & kStatusErrorOrBusy)
            *refused = true;
    }
    return false;
}

bool Port::AwaitDataDone() const
{
    for (int read = 0; read < kStatusPollReads; ++read) {
        uint8_t status[kStatusBytes] = {};
        if (ReadStatus(status) && !(status[5] & kStatusDataPending))
            return true;
    }
    return false;
}

bool Port::Execute(const uint8_t* cdb, uint32_t direction, uint32_t length, uint8_t* data, bool* refused) const
{
    *refused = false;
    const uint8_t dir = static_cast<uint8_t>(direction);
    // The wrapper carries 16 bits of length.
    if ((dir != 0 && dir != 0x80) || !cdb || length > 0xFFFF || (length && !data))
        return false;

    // The wrapper's start, length and direction, and the first eight command bytes; after each the
    // bridge must show no error and the number of wrapper requests it received. A request or status
    // read that fails is passed over.
    const uint8_t start[4] = {0x55, 0x53, 0x42, 0x43};  // "USBC"
    const uint8_t size[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), dir, 0};
    const struct {
        uint8_t type;
        const uint8_t* bytes;
    } wrapper[4] = {{USB_DESC_CBW, start}, {USB_DESC_CBW_LENGTH, size}, {USB_DESC_CDB0, cdb}, {USB_DESC_CDB4, cdb + 4}};
    for (int step = 1; step <= 4; ++step) {
        RequestFour(wrapper[step - 1].type, wrapper[step - 1].bytes);
        uint8_t status[kStatusBytes] = {};
        if (ReadStatus(status) && ((status[5] & kStatusErrorOrBusy) || (status[5] & kStatusStage) != step)) {
            *refused = true;
            return false;
        }
    }
    if (RequestFour(USB_DESC_CDB8, cdb + 8) && !AwaitTaken(length != 0, refused))
        return false;

    if (dir == 0x80) {
        if (length == 0) {
            Request(USB_DESC_DATA_IN, 0, 0, 256);
            return true;
        }
        for (uint32_t at = 0; at < length; at += kPieceIn) {
            const uint16_t n = static_cast<uint16_t>(std::min(kPieceIn, length - at));
            if (!Request(USB_DESC_DATA_IN, 0, 0, n, data + at, n))
                return false;
        }
    } else {
        for (uint32_t at = 0; at < length; at += kPieceOut) {
            uint8_t piece[kPieceOut] = {};  // a short last piece is padded, never read past the data
            std::memcpy(piece, data + at, std::min(kPieceOut, length - at));
            if (!RequestFour(USB_DESC_DATA_OUT, piece))
                return false;
        }
    }
    return AwaitDataDone() && CommandPassed(refused);
}

bool Port::ReadData(uint32_t length, uint8_t* data) const
{
    if (length == 0)
        return Request(USB_DESC_READ_DATA, 0, 0, 256);
    if (!data)
        return false;
    for (uint32_t at = 0; at < length; at += kPieceIn) {
        const uint16_t n = static_cast<uint16_t>(std::min(kPieceIn, length - at));
        if (!Request(USB_DESC_READ_DATA, 0, 0, n, data + at, n))
            return false;
    }
    return true;
}

}  // namespace passusb
