// The device interfaces that SetupAPI lists (USB hubs and the like), opened by their paths.
#pragma once
#include "hw.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace hw {

// Opens the path of a listed device interface with this access and share mode; INVALID_HANDLE_VALUE when its path
// cannot be read or does not open.
inline HANDLE OpenDeviceInterface(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* iface, DWORD access, DWORD share)
{
    DWORD required = 0;
    hw::SetupDiGetDeviceInterfaceDetailA(set, iface, nullptr, 0, &required, nullptr);
    if (required <= offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath))
        return INVALID_HANDLE_VALUE;
    // Zero-filled, with a spare zero word so the path always ends.
    std::vector<DWORD> storage(required / sizeof(DWORD) + 2, 0);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!hw::SetupDiGetDeviceInterfaceDetailA(set, iface, detail, required, nullptr, nullptr))
        return INVALID_HANDLE_VALUE;
    return hw::CreateFileA(detail->DevicePath, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

// The device interface class of USB hubs.
inline constexpr GUID kUsbHubInterface = {0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};

// Opens each present device interface of a class in turn, with this access and share mode, and hands the handle to
// visit, which owns it from then on (closes it, or keeps it) and returns true to end the walk. True when a visit
// ended it.
template <class Visit>
bool ForEachDeviceInterface(const GUID& interfaceClass, DWORD access, DWORD share, Visit visit)
{
    HDEVINFO set = hw::SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    bool ended = false;
    for (DWORD i = 0; !ended; ++i) {
        SP_DEVICE_INTERFACE_DATA iface;
        std::memset(&iface, 0, sizeof iface);
        iface.cbSize = sizeof iface;
        if (!hw::SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, i, &iface))
            break;
        HANDLE handle = OpenDeviceInterface(set, &iface, access, share);
        if (handle != INVALID_HANDLE_VALUE)
            ended = visit(handle);
    }
    hw::SetupDiDestroyDeviceInfoList(set);
    return ended;
}

}  // namespace hw
