// The bench's USB hubs and the bridge's side of the descriptor tunnel.
//
// Hubs: State.hubCount hubs of State.hubPorts ports each, listed as interfaces of the USB hub class.
// A plugged-in enclosure sits behind the port Enclosure.hub/.port, an OtherUsbDevice behind its own;
// every other port is empty. A hub answers node information, connection information (the EX form
// unless State.hubFlags has kHubNoConnectionEx) and GET_DESCRIPTOR requests to a port
// (IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION).
//
// The bridge takes vendor descriptor types as a tunnel for its vendor commands: a command wrapper in
// pieces (start, length and direction, three 4-byte pieces of the 12-byte command block), the data in
// 4-byte pieces out or in pieces of up to the request's length, a 6-byte status and a command status.
// Where the bridge's behaviour is not fixed by what the suite sends and expects, the bench chooses:
// - The stage (status byte 5 bits 0-2) counts the wrapper pieces received: 1 after the start ... 4 after
//   the second command piece, 5 once the last one arrived and the command was taken (bit 6). Bit 3 is
//   set while a data phase is pending. Bit 7 is the bridge's busy bit, or an error: a wrapper piece out
//   of order, a data piece outside a data phase, a malformed start or a refused command block; an error
//   lasts until the next wrapper start or reset.
// - A command with data in, or without data, runs when it is taken; one with data out when its last data
//   piece arrived. Bytes of the last piece beyond the command's length are padding and are dropped.
// - The command block must match the wrapper as on the plain path (READ BUFFER mode 1 with data in,
//   WRITE BUFFER mode 5 with data out or none, bytes 6-8 equal to the wrapper's length) and its data
//   must fit the bridge's buffer; otherwise the command is refused without running.
// - The command status reads "not passed" (byte 6 = 1) from a wrapper start until the command ran,
//   then the bridge's verdict. A command whose answer the lose knobs take ran, but its command status
//   never comes: the request fails until the next wrapper start. Reset (0xD0) abandons any exchange; an idle bridge (fresh, reset or
//   restarted) reports its last command as passed.
// - 0xD1 is accepted and does nothing; 0xD3 records the VCD flag (wIndex) and changes nothing else.
// - The requests to one enclosure go one at a time, as over its control pipe; a request that completes a command
//   holds the bench's lock only for its steps on the state, not while the bridge runs the command (see
//   EnclosureRequest), as on the plain path.
// - The identification request (0x90) answers the first 32 bytes of the block the bridge answers on the plain
//   path (bridge.cpp), up to the request's length.
// - Another device answers only the identification request, with its own bytes, and stalls the rest.
#include "tunnel.h"
#include "model.h"

#include <windows.h>
#include <winioctl.h>
#include <usbioctl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

enum : uint8_t {
    kWrapperStart = 0x80,
    kWrapperLength = 0x81,
    kCommandPiece0 = 0x82,
    kCommandPiece4 = 0x83,
    kCommandPiece8 = 0x84,
    kIdentify = 0x90,
    kReadData = 0x91,
    kDataIn = 0xA0,
    kStatus = 0xB0,
    kDataOut = 0xC0,
    kReset = 0xD0,
    kD1 = 0xD1,
    kVcdFlag = 0xD3,
    kCommandStatus = 0xE0,
};

// Status byte 5 bits the tunnel adds to the bridge's status.
enum : uint8_t { kError = 0x80, kTaken = 0x40, kPending = 0x08 };

// The tunnel's state in Enclosure.tunnel; all zero is an idle bridge whose last command passed.
struct TunnelState {
    uint8_t stage;      // wrapper pieces received for the current command (0-5)
    uint8_t taken;      // the command block is complete and was taken
    uint8_t pending;    // a data phase is pending
    uint8_t error;
    uint8_t direction;  // 0x80 data in, 0 data out or none
    uint8_t notPassed;  // command status byte 6
    uint8_t refused;    // the command block was refused; it will not run
    uint8_t vcdFlag;
    uint16_t length;    // data length from the wrapper
    uint16_t position;  // data bytes moved so far
    uint8_t cdb[12];
    uint8_t answerLost;  // the command ran, but its answer never reaches the host: no command status comes
    uint8_t reserved[3];
    uint8_t data[kTunnelState - 28];
};
static_assert(sizeof(TunnelState) <= kTunnelState, "the tunnel state fits its room in the enclosure");

const char kHubPathPrefix[] = "\\\\?\\usb#root_hub#orvbench&";
const char kHubPathSuffix[] = "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

int EnclosureAt(const State& s, int hub, int port)
{
    for (int i = 0; i < static_cast<int>(s.enclosureCount); ++i) {
        const Enclosure& e = s.enc[i];
        if (e.used && e.plugged && e.hub == hub && e.port == port)
            return i;
    }
    return -1;
}

int OtherAt(const State& s, int hub, int port)
{
    for (int i = 0; i < static_cast<int>(sizeof s.other / sizeof s.other[0]); ++i)
        if (s.other[i].used && s.other[i].hub == hub && s.other[i].port == port)
            return i;
    return -1;
}

// Whether a knob with a request match picks this request (see TunnelFault).
bool Picks(Faults& f, uint8_t fault, uint8_t type)
{
    if (f.tunnelFault != fault)
        return false;
    const uint8_t want = static_cast<uint8_t>(f.tunnelArg);
    if (want && want != type)
        return false;
    uint32_t nth = (f.tunnelArg >> 8) & 0xFF;
    if (nth == 0)
        return true;
    if (--nth == 0) {
        f.tunnelFault = kTunnelNoFault;
        f.tunnelArg = 0;
        return true;
    }
    f.tunnelArg = (f.tunnelArg & ~0xFF00u) | (nth << 8);
    return false;
}

BOOL NodeInformation(const State& s, void* out, DWORD outSize, LPDWORD returned)
{
    if (!out || outSize < sizeof(USB_NODE_INFORMATION))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    USB_NODE_INFORMATION n;
    std::memset(&n, 0, sizeof n);
    n.NodeType = UsbHub;
    USB_HUB_DESCRIPTOR& d = n.u.HubInformation.HubDescriptor;
    d.bDescriptorLength = 9;
    d.bDescriptorType = 0x29;
    d.bNumberOfPorts = static_cast<UCHAR>(std::min<uint32_t>(s.hubPorts, 255));
    d.bPowerOnToPowerGood = 50;
    std::memcpy(out, &n, sizeof n);
    if (returned)
        *returned = sizeof n;
    return TRUE;
}

// Both forms of connection information: the old one has a low-speed flag where the EX form has the speed.
BOOL ConnectionInformation(const State& s, int hub, bool ex, void* in, DWORD inSize, void* out, DWORD outSize,
                           LPDWORD returned)
{
    static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION) == sizeof(USB_NODE_CONNECTION_INFORMATION_EX),
                  "the two forms share their layout");
    if (!in || !out || inSize < sizeof(ULONG) || outSize < sizeof(USB_NODE_CONNECTION_INFORMATION_EX))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    ULONG port = 0;
    std::memcpy(&port, in, sizeof port);
    if (port < 1 || port > s.hubPorts)
        return Fail(ERROR_INVALID_PARAMETER);
    USB_NODE_CONNECTION_INFORMATION_EX c;
    std::memset(&c, 0, sizeof c);
    c.ConnectionIndex = port;
    c.ConnectionStatus = NoDeviceConnected;
    const int enclosure = EnclosureAt(s, hub, static_cast<int>(port));
    if (enclosure >= 0 || OtherAt(s, hub, static_cast<int>(port)) >= 0) {
        USB_DEVICE_DESCRIPTOR& d = c.DeviceDescriptor;
        d.bLength = sizeof d;
        d.bDescriptorType = 1;
        d.bcdUSB = 0x0200;
        d.bMaxPacketSize0 = 64;
        d.idVendor = enclosure >= 0 ? s.enc[enclosure].usbVendor : 0;
        d.bNumConfigurations = 1;
        c.CurrentConfigurationValue = 1;
        c.Speed = ex ? UsbHighSpeed : 0;  // old form: LowSpeed = FALSE
        c.DeviceAddress = static_cast<USHORT>(hub * 16 + static_cast<int>(port) + 1);
        c.ConnectionStatus = DeviceConnected;
    }
    std::memcpy(out, &c, sizeof c);
    if (returned)
        *returned = sizeof c;
    return TRUE;
}

// The bridge takes the complete command block and checks it against the wrapper; runs: the command is to run
// now, as data out need not come first.
void Take(Bench& bench, int enclosure, TunnelState& t, bool* runs)
{
    t.taken = 1;
    t.position = 0;
    const bool in = t.direction == 0x80;
    const uint32_t code = GetBe(t.cdb + 2, 4);
    const bool valid = (in ? t.cdb[0] == 0x3C && (t.cdb[1] & 0x1F) == 1 : t.cdb[0] == 0x3B && (t.cdb[1] & 0x1F) == 5) &&
                       GetBe(t.cdb + 6, 3) == t.length && t.length <= sizeof t.data;
    if (!valid) {
        t.refused = 1;
        t.error = 1;
        t.notPassed = 1;
        bench.Note(enclosure, kTunnel, code, t.length, in, false, t.cdb, 12, nullptr, 0);
        return;
    }
    t.pending = t.length > 0;
    *runs = in || t.length == 0;
}

// One descriptor request's step of the exchange with the enclosure behind a port (under the lock); the answer goes
// to answer (n bytes). runs: the step completed a command, which the bridge is to run now.
bool BridgeRequest(Bench& bench, Enclosure& e, int enclosure, const USB_DESCRIPTOR_REQUEST& r, uint8_t* answer,
                   size_t room, size_t* n, bool* runs)
{
    const uint8_t type = static_cast<uint8_t>(r.SetupPacket.wValue >> 8);
    const uint8_t low = static_cast<uint8_t>(r.SetupPacket.wValue);
    const uint16_t index = r.SetupPacket.wIndex, length = r.SetupPacket.wLength;
    const size_t want = std::min<size_t>(length, room);
    *n = 0;
    if (Picks(e.faults, kTunnelFailRequest, type))
        return false;
    if (Picks(e.faults, kTunnelLoseRequest, type))
        return true;
    const size_t shortAnswer = (e.faults.tunnelArg >> 16) & 0xFF;
    const bool cut = Picks(e.faults, kTunnelShortAnswer, type);

    TunnelState t;
    std::memcpy(&t, e.tunnel, sizeof t);
    bool ok = true;
    switch (type) {
    case kWrapperStart: {
        const uint8_t vcd = t.vcdFlag;
        std::memset(&t, 0, sizeof t);
        t.vcdFlag = vcd;
        if (low == 0x55 && index == 0x4253 && length == 0x43) {
            t.stage = 1;
            t.notPassed = 1;
        } else {
            t.error = 1;
        }
        break;
    }
    case kWrapperLength: {
        const uint8_t direction = static_cast<uint8_t>(index >> 8);
        if (t.stage != 1 || (direction != 0 && direction != 0x80)) {
            t.error = 1;
            break;
        }
        t.length = static_cast<uint16_t>(low | (index & 0xFF) << 8);
        t.direction = direction;
        t.stage = 2;
        break;
    }
    case kCommandPiece0:
    case kCommandPiece4:
    case kCommandPiece8: {
        const int k = type - kCommandPiece0;
        if (t.stage != 2 + k) {
            t.error = 1;
            break;
        }
        uint8_t* p = t.cdb + 4 * k;
        p[0] = low;
        p[1] = static_cast<uint8_t>(index);
        p[2] = static_cast<uint8_t>(index >> 8);
        p[3] = static_cast<uint8_t>(length);  // 256 carries a zero byte
        t.stage++;
        if (type == kCommandPiece8)
            Take(bench, enclosure, t, runs);
        break;
    }
    case kIdentify: {
        uint8_t block[64];
        Identification(e, block);
        *n = std::min<size_t>(want, 32);
        std::memcpy(answer, block, *n);
        break;
    }
    case kStatus: {
        uint8_t status[6];
        bench.TunnelStatus(enclosure, status);
        status[5] |= static_cast<uint8_t>((t.error ? kError : 0) | (t.taken ? kTaken : 0) |
                                          (t.pending ? kPending : 0) | (t.stage & 7));
        *n = std::min<size_t>(want, sizeof status);
        std::memcpy(answer, status, *n);
        break;
    }
    case kDataIn:
    case kReadData:
        if (!t.taken || t.refused || t.direction != 0x80) {
            t.error = 1;
            break;
        }
        *n = std::min<size_t>(want, t.length - t.position);
        std::memcpy(answer, t.data + t.position, *n);
        t.position = static_cast<uint16_t>(t.position + *n);
        if (t.position >= t.length)
            t.pending = 0;
        break;
    case kDataOut: {
        if (!t.taken || t.refused || t.direction != 0 || !t.pending) {
            t.error = 1;
            break;
        }
        const uint8_t piece[4] = {low, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                                  static_cast<uint8_t>(length)};
        const size_t k = std::min<size_t>(4, t.length - t.position);
        std::memcpy(t.data + t.position, piece, k);
        t.position = static_cast<uint16_t>(t.position + k);
        if (t.position == t.length) {
            t.pending = 0;
            *runs = true;
        }
        break;
    }
    case kReset: {
        const uint8_t vcd = t.vcdFlag;
        std::memset(&t, 0, sizeof t);
        t.vcdFlag = vcd;
        break;
    }
    case kD1:
        break;
    case kVcdFlag:
        t.vcdFlag = index != 0;
        break;
    case kCommandStatus: {
        if (t.answerLost)
            return false;
        uint8_t csw[7] = {'U', 'S', 'B', 'S', 0, 0, t.notPassed};
        Faults& f = e.faults;
        if (f.tunnelFault == kTunnelCswNotPassed) {
            csw[6] = 1;
            if (f.tunnelArg && --f.tunnelArg == 0)
                f.tunnelFault = kTunnelNoFault;
        }
        *n = std::min<size_t>(want, sizeof csw);
        std::memcpy(answer, csw, *n);
        break;
    }
    default:
        ok = false;  // the bridge stalls a type it does not know
    }
    std::memcpy(e.tunnel, &t, sizeof t);
    if (cut)
        *n = std::min(*n, shortAnswer);
    return ok;
}

// One request to the enclosure behind a port, logged, in its turn on the enclosure's pipe. Its step of the exchange
// is taken in one lock; a command the step completes then runs without the lock (its answer may be slow), and the
// exchange as the step left it, with the command's verdict and data, is stored in another - unless a power cycle
// ended the exchange meanwhile. False when the enclosure left the port before the request's turn came.
bool EnclosureRequest(Bench& bench, int hub, int port, int enclosure, const USB_DESCRIPTOR_REQUEST& r,
                      uint8_t* answer, size_t room, size_t* n, bool* ok)
{
    Bench::Pipe pipe(bench, enclosure);
    bool runs = false;
    uint32_t powerCycles = 0;
    TunnelState t;
    {
        Bench::Lock s(bench);
        if (EnclosureAt(*s, hub, port) != enclosure)
            return false;
        Enclosure& e = s->enc[enclosure];
        *ok = BridgeRequest(bench, e, enclosure, r, answer, room, n, &runs);
        powerCycles = e.powerCycles;
        std::memcpy(&t, e.tunnel, sizeof t);
    }
    if (runs) {
        const bool in = t.direction == 0x80;
        bool lost = false;
        t.notPassed = !bench.Execute(enclosure, kTunnel, t.cdb, GetBe(t.cdb + 2, 4), in,
                                     in || t.length ? t.data : nullptr, t.length, &lost);
        t.answerLost = lost;
        Bench::Lock s(bench);
        Enclosure& e = s->enc[enclosure];
        if (e.powerCycles == powerCycles)
            std::memcpy(e.tunnel, &t, sizeof t);
    }
    bench.Note(enclosure, kTunnelRequest, static_cast<uint8_t>(r.SetupPacket.wValue >> 8), r.SetupPacket.wLength,
               *n > 0, *ok, &r, sizeof r, answer, *n);
    return true;
}

BOOL DescriptorRequest(Bench& bench, int hub, void* in, DWORD inSize, void* out, DWORD outSize, LPDWORD returned)
{
    constexpr DWORD header = sizeof(USB_DESCRIPTOR_REQUEST);
    static_assert(header == 12, "descriptor request header");
    USB_DESCRIPTOR_REQUEST r;
    uint8_t answer[kTunnelState] = {};
    size_t n = 0;
    int enclosure = -1, port = 0;
    uint8_t type = 0;
    {
        Bench::Lock s(bench);
        if (hub < 0 || hub >= static_cast<int>(s->hubCount))
            return Fail(ERROR_DEVICE_NOT_CONNECTED);
        if (!in || !out || inSize < header || outSize < header)
            return Fail(ERROR_INVALID_PARAMETER);
        std::memcpy(&r, in, header);
        if (r.SetupPacket.wLength > outSize - header)
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        if (r.ConnectionIndex < 1 || r.ConnectionIndex > s->hubPorts)
            return Fail(ERROR_INVALID_PARAMETER);
        port = static_cast<int>(r.ConnectionIndex);
        type = static_cast<uint8_t>(r.SetupPacket.wValue >> 8);
        enclosure = EnclosureAt(*s, hub, port);
        if (enclosure < 0) {
            const int other = OtherAt(*s, hub, port);
            if (other < 0)
                return Fail(ERROR_DEVICE_NOT_CONNECTED);
            if (type != kIdentify)
                return Fail(ERROR_GEN_FAILURE);
            n = std::min<size_t>(r.SetupPacket.wLength, sizeof s->other[other].idAnswer);
            std::memcpy(answer, s->other[other].idAnswer, n);
        }
    }
    if (enclosure >= 0) {
        bool ok = false;
        if (!EnclosureRequest(bench, hub, port, enclosure, r, answer,
                              std::min<size_t>(r.SetupPacket.wLength, sizeof answer), &n, &ok))
            return Fail(ERROR_DEVICE_NOT_CONNECTED);
        if (!ok)
            return Fail(ERROR_GEN_FAILURE);
    }
    if (out != in)
        std::memcpy(out, &r, header);
    std::memcpy(static_cast<uint8_t*>(out) + header, answer, n);
    if (returned)
        *returned = static_cast<DWORD>(header + n);
    return TRUE;
}

}  // namespace

std::string TunnelHubPath(int hub)
{
    char path[128];
    std::snprintf(path, sizeof path, "%s%d%s", kHubPathPrefix, hub, kHubPathSuffix);
    return path;
}

int TunnelHubOfPath(Bench& bench, const char* path)
{
    if (!path || !bench.Ok())
        return -1;
    const size_t prefix = sizeof kHubPathPrefix - 1;
    if (std::strlen(path) <= prefix || _strnicmp(path, kHubPathPrefix, prefix) != 0)
        return -1;
    const char* p = path + prefix;
    int hub = 0, digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 4; ++p, ++digits)
        hub = hub * 10 + (*p - '0');
    if (digits == 0 || lstrcmpiA(p, kHubPathSuffix) != 0)
        return -1;
    Bench::Lock s(bench);
    return hub < static_cast<int>(s->hubCount) ? hub : -1;
}

BOOL TunnelIoctl(Bench& bench, int hub, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize,
                 LPDWORD returned)
{
    // A request to a port's device takes the lock for its steps on the state alone (see EnclosureRequest).
    if (code == IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION)
        return DescriptorRequest(bench, hub, in, inSize, out, outSize, returned);
    Bench::Lock s(bench);
    if (hub < 0 || hub >= static_cast<int>(s->hubCount))
        return Fail(ERROR_DEVICE_NOT_CONNECTED);
    switch (code) {
    case IOCTL_USB_GET_NODE_INFORMATION:
        return NodeInformation(*s, out, outSize, returned);
    case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX:
        if (s->hubFlags & kHubNoConnectionEx)
            return Fail(ERROR_INVALID_FUNCTION);
        return ConnectionInformation(*s, hub, true, in, inSize, out, outSize, returned);
    case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION:
        return ConnectionInformation(*s, hub, false, in, inSize, out, outSize, returned);
    default:
        return Fail(ERROR_INVALID_FUNCTION);
    }
}

}  // namespace bench
