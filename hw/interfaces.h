// A device interface that SetupAPI lists (a USB hub and the like), opened by its path.
#pragma once
#include "hw.h"

#include <cstddef>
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

}  // namespace hw
