#include "hw.h"

#include <gtest/gtest.h>
#include <initguid.h>
#include <usbiodef.h>

// Without a bench named in the environment the seam is plain Win32.
TEST(HardwareSeam, WithoutBenchCallsGoToWindows)
{
    ASSERT_FALSE(hw::OnBench());
    EXPECT_EQ(hw::GetDriveTypeA("C:\\"), UINT(DRIVE_FIXED));
    HANDLE h = hw::CreateFileA("\\\\.\\NoSuchDevice7", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    // The whole wait, not scaled; measured with the performance counter, which Wine reads afresh, where its
    // tick count can lag on a busy machine.
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    hw::Sleep(50);
    QueryPerformanceCounter(&after);
    EXPECT_GE((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 40);

    // Wine lists no USB hubs.
    HDEVINFO set = hw::SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USB_HUB, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = sizeof data;
    EXPECT_FALSE(hw::SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_USB_HUB, 0, &data));
    EXPECT_TRUE(hw::SetupDiDestroyDeviceInfoList(set));
}
