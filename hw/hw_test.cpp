#include "hw.h"

#include <gtest/gtest.h>

// Without a bench named in the environment the seam is plain Win32.
TEST(HardwareSeam, WithoutBenchCallsGoToWindows)
{
    ASSERT_FALSE(hw::OnBench());
    EXPECT_EQ(hw::GetDriveTypeA("C:\\"), UINT(DRIVE_FIXED));
    HANDLE h = hw::CreateFileA("\\\\.\\NoSuchDevice7", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    DWORD t = GetTickCount();
    hw::Sleep(50);
    EXPECT_GE(GetTickCount() - t, 40u);
}
