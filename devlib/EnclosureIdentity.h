// Which enclosure a device object stands for, kept by the programs across scans.
//
// Every scan deletes the device objects of the one before and makes new ones, so a program that must come back
// to an enclosure (the one a dialog was opened for, the one being set up) keeps what identifies it, never an
// object: the identification block and NVRAM image it answered with, the path it was found at, and over the USB
// transport the hub port it sits behind. Byte 56 of the identification block is not kept: it is the enclosure's
// security state (security present, a password set, locked), which every set, disable, lock, unlock and erase
// changes, and an enclosure stays itself through them. A later scan's objects are matched against it; and right
// before a command, what answers at the object's path is asked again (ConfirmEnclosure), since another enclosure may
// have taken the place of this one since the last scan.
//
// Only the programs use this (header only): it reads the public fields of the device object.
#pragma once
#include "OrvCommon.h"
#include "hw.h"
#include "interfaces.h"

#include <winioctl.h>
#include <usbioctl.h>

#include <cstring>

struct EnclosureIdentity {
    bool known = false;
    char path[20] = {};          // where it was found; empty over the USB transport
    uint32_t idDword56 = 0;      // identification block bytes 56-59 as they lie, byte 56 (the state) kept 0
    uint32_t idDword60 = 0;      // bytes 60-63 (both 0 over the USB transport)
    uint16_t revision = 0;
    uint16_t chipKey = 0;
    uint32_t nvramSize = 0;      // 0: its NVRAM was not read (a busy bridge over the USB transport)
    uint8_t nvram[128] = {};
    uint32_t usbPort = 0;        // the hub port, over the USB transport
};

inline EnclosureIdentity IdentityOf(const COrvaneDevice* device)
{
    EnclosureIdentity id;
    if (!device)
        return id;
    id.known = true;
    std::memcpy(id.path, device->m_DevName, sizeof id.path - 1);
    uint8_t bytes56[4];
    std::memcpy(bytes56, &device->m_IdDword56, 4);
    bytes56[0] = 0;  // the security state: no part of which enclosure this is
    std::memcpy(&id.idDword56, bytes56, 4);
    id.idDword60 = device->m_IdDword60;
    id.revision = device->m_FirmwareRevision;
    id.chipKey = device->m_ChipEntry ? device->m_ChipEntry->chipKey : 0;
    id.nvramSize = device->m_Nvram.m_Size <= sizeof id.nvram ? device->m_Nvram.m_Size : sizeof id.nvram;
    std::memcpy(id.nvram, device->m_Nvram.m_Image, id.nvramSize);
    id.usbPort = device->m_DevName[0] ? 0 : device->m_UsbPort;
    return id;
}

// The same enclosure: the same identification (its state aside), and NVRAM image where both were read; over the USB
// transport behind the same port. The path is not compared: an enclosure that restarts may come back at another one.
inline bool SameEnclosure(const EnclosureIdentity& a, const EnclosureIdentity& b)
{
    if (!a.known || !b.known)
        return false;
    if (a.idDword56 != b.idDword56 || a.idDword60 != b.idDword60 || a.revision != b.revision ||
        a.chipKey != b.chipKey || a.usbPort != b.usbPort || (a.path[0] == 0) != (b.path[0] == 0))
        return false;
    if (a.nvramSize && b.nvramSize &&
        (a.nvramSize != b.nvramSize || std::memcmp(a.nvram, b.nvram, a.nvramSize) != 0))
        return false;
    return true;
}

inline bool IsEnclosure(const COrvaneDevice* device, const EnclosureIdentity& id)
{
    return device && SameEnclosure(IdentityOf(device), id);
}

// The device of a scan list that stands for the enclosure: the one found at the same path when there is one,
// else any of its devices; null when the list has none.
inline COrvaneDevice* FindEnclosure(const ApiScanList& list, const EnclosureIdentity& id)
{
    COrvaneDevice* found = nullptr;
    for (int i = 0; i < list.count && i < 16; ++i) {
        COrvaneDevice* device = list.device[i];
        if (!IsEnclosure(device, id))
            continue;
        if (std::strcmp(device->m_DevName, id.path) == 0)
            return device;
        if (!found)
            found = device;
    }
    return found;
}

// The device of a scan list that stands for the enclosure at its own place: found at its path (over the USB
// transport: the scan's one device, whose hub port the identity compares); null when the list has none there.
inline COrvaneDevice* FindEnclosureInPlace(const ApiScanList& list, const EnclosureIdentity& id)
{
    for (int i = 0; i < list.count && i < 16; ++i) {
        COrvaneDevice* device = list.device[i];
        if (IsEnclosure(device, id) && std::strcmp(device->m_DevName, id.path) == 0)
            return device;
    }
    return nullptr;
}

// Whether a device path still opens: something is attached there, answering or not.
inline bool PathStillThere(const char* path)
{
    if (!path || !path[0])
        return false;
    HANDLE handle = hw::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    hw::CloseHandle(handle);
    return true;
}

// Whether a USB device is connected behind port of the open hub, by the hub's own connection information: nothing
// reaches the device, so a bridge at work, which answers nothing, is still seen there. vendor: its USB vendor id where
// it is known (-1: any device).
inline bool UsbPortConnected(HANDLE hub, uint32_t port, int vendor)
{
    struct {
        USB_NODE_CONNECTION_INFORMATION info;
        USB_PIPE_INFO pipes[30];
    } c;
    std::memset(&c, 0, sizeof c);
    c.info.ConnectionIndex = port;
    DWORD returned = 0;
    if (!hub || !port ||
        !hw::DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, &c, sizeof c, &c, sizeof c, &returned,
                             nullptr))
        return false;
    return c.info.ConnectionStatus == DeviceConnected && (vendor < 0 || c.info.DeviceDescriptor.idVendor == vendor);
}

// The enclosure's USB vendor id, from its NVRAM image where it was read (-1: not known).
inline int UsbVendorOf(const EnclosureIdentity& id)
{
    return id.nvramSize > 89 ? id.nvram[88] << 8 | id.nvram[89] : -1;
}

// Over the USB transport: whether a device, of the enclosure's vendor where that is known, is still connected behind
// the identity's hub port (UsbPortConnected: a busy bridge does not hide it). The identity keeps no hub: a port of
// that number on any hub will do, as a standard user's scan takes the first port it finds.
inline bool PortStillThere(const EnclosureIdentity& id)
{
    if (!id.known || id.path[0] || !id.usbPort)
        return false;
    return hw::ForEachDeviceInterface(hw::kUsbHubInterface, GENERIC_WRITE, FILE_SHARE_WRITE, [&id](HANDLE hub) {
        const bool there = UsbPortConnected(hub, id.usbPort, UsbVendorOf(id));
        hw::CloseHandle(hub);
        return there;
    });
}

// An enclosure that a scan did not find, but whose path still opens with no other enclosure found there: attached
// but not answering (a bridge at work fails every command, so no scan finds it), rather than gone. Over the USB
// transport: the scan found nothing, and a device is still connected behind its port.
inline bool AttachedButSilent(const ApiScanList& list, const EnclosureIdentity& id)
{
    if (!id.path[0])
        return list.count == 0 && PortStillThere(id);
    for (int i = 0; i < list.count && i < 16; ++i)
        if (id.path[0] && std::strcmp(list.device[i]->m_DevName, id.path) == 0)
            return false;
    return PathStillThere(id.path);
}

// What answers at a device's path (or hub port) now, against the enclosure it should be.
enum class Confirmed { kSame, kOther, kNoAnswer };

// Asks the identification again where device is reached: over the plain transport by a probe of its path, over
// the USB transport by the identification request on its port. kOther: something else answers there, or nothing
// does and the enclosure is gone; kNoAnswer: the enclosure is attached but does not answer (busy).
// present: whether the enclosure's path (or port) is still there when it does not answer.
template <class StillThere>
Confirmed ConfirmEnclosure(COrvaneDevice* device, const EnclosureIdentity& id, StillThere present)
{
    if (!device || !id.known)
        return Confirmed::kOther;
    COrvaneDevice probe;
    probe = *device;  // the same path, or the same hub handle and port
    bool answered;
    if (device->m_DevName[0]) {
        char path[20];
        std::memcpy(path, device->m_DevName, sizeof path);
        answered = probe.CheckOrvaneDevice(path);
    } else {
        answered = probe.CheckOrvaneDeviceRequest();
        if (answered)
            probe.m_Nvram = device->m_Nvram;  // the port's identification carries no serial; the port tells
    }
    if (!answered)
        return present(device) ? Confirmed::kNoAnswer : Confirmed::kOther;
    return SameEnclosure(IdentityOf(&probe), id) ? Confirmed::kSame : Confirmed::kOther;
}

// A flow begun for one enclosure - a dialog, the questions before a command, the command - acts on that enclosure
// or on none. Once the enclosure has been seen gone (a scan without it at its place, an identity check that another
// answers there), the flow stays refused whatever comes later and however alike it looks: over the USB transport
// two units of one model answer alike behind one port, so only having seen it go tells them apart. A new flow takes
// a new look. The program shows every completed scan to each flow under way (Observe).
class EnclosureFlow {
public:
    EnclosureFlow() = default;  // for no enclosure: refused
    explicit EnclosureFlow(const COrvaneDevice* device) : id_(IdentityOf(device)), gone_(device == nullptr) {}

    const EnclosureIdentity& Identity() const { return id_; }
    bool SeenGone() const { return gone_; }
    void SetSeenGone() { gone_ = true; }

    // A completed scan: the enclosure is at its place, or attached there without answering (a bridge at work),
    // or it is seen gone.
    void Observe(const ApiScanList& list)
    {
        if (!gone_ && !FindEnclosureInPlace(list, id_) && !AttachedButSilent(list, id_))
            gone_ = true;
    }

    // Its device in the scan list; null once seen gone or when the list has none at its place.
    COrvaneDevice* Find(const ApiScanList& list) const { return gone_ ? nullptr : FindEnclosureInPlace(list, id_); }

    // ConfirmEnclosure on its device right before a command; another answering there is the enclosure seen gone.
    template <class StillThere>
    Confirmed Confirm(COrvaneDevice* device, StillThere present)
    {
        if (gone_)
            return Confirmed::kOther;
        const Confirmed confirmed = ConfirmEnclosure(device, id_, present);
        if (confirmed == Confirmed::kOther)
            gone_ = true;
        return confirmed;
    }

private:
    EnclosureIdentity id_;
    bool gone_ = true;
};
