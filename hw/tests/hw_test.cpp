#include "hw.h"
#include "load.h"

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

namespace {

void SetText(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(wchar_t)));
}

// What a registered text reads as: the values of the key, each read by itself.
void ExpectRegisteredTexts(const std::wstring& key, bool win9x)
{
    const struct {
        const wchar_t* name;
        std::wstring read;
    } cases[] = {
        // On Windows 9x names are in the code page; on NT they are UTF-16.
        {L"Path", win9x ? L"C:\\Caf\u00E9\\OrvBackup.exe" : L"C:\\\u041E\u0440\u0434\u0435\u0440\\OrvBackup.exe"},
        {L"Long", L"C:\\" + std::wstring(600, L'x') + L"\\OrvBackup.exe"},  // beyond MAX_PATH: whole
        {L"Expand", L"%SystemRoot%\\OrvBackup.exe"},                          // as stored
        {L"Number", L""},                                                     // no text
        {L"Missing", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hw::RegistryText(HKEY_CURRENT_USER, key.c_str(), c.name), c.read) << testing::PrintToString(c.name);
    EXPECT_EQ(hw::RegistryText(HKEY_CURRENT_USER, (key + L"\\None").c_str(), L"Path"), L"");
}

}  // namespace

// A text the registry holds - a program's path as its installer registered it - read whole as it is stored: by its
// UTF-16 form on the NT family, by its 8-bit form on Windows 9x, where this test runs once more in a copy of the
// test program that Wine runs with Windows 98's settings. The copy also opens a program through the shell there.
TEST(LoadByPath, ARegisteredTextIsReadWholeAsStored)
{
    ASSERT_EQ(GetACP(), 1252u);
    ASSERT_EQ(GetVersion() & 0x80000000, 0u);
    const std::wstring key = L"Software\\Orvane\\LoadByPathTest-" + std::to_wstring(GetCurrentProcessId());
    HKEY k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    SetText(k, L"Path", REG_SZ, L"C:\\\u041E\u0440\u0434\u0435\u0440\\OrvBackup.exe");
    SetText(k, L"Long", REG_SZ, L"C:\\" + std::wstring(600, L'x') + L"\\OrvBackup.exe");
    SetText(k, L"Expand", REG_EXPAND_SZ, L"%SystemRoot%\\OrvBackup.exe");
    const DWORD number = 7;
    RegSetValueExW(k, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    ExpectRegisteredTexts(key, false);

    // Under Windows 98's settings, with a path of the code page.
    SetText(k, L"Path", REG_SZ, L"C:\\Caf\u00E9\\OrvBackup.exe");
    RegCloseKey(k);
    wchar_t self[MAX_PATH], temp[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetTempPathW(MAX_PATH, temp);
    const std::wstring image = L"orvhw98-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    const std::wstring copy = temp + image;
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    const std::wstring defaults = L"Software\\Wine\\AppDefaults\\" + image;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, defaults.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    SetText(k, L"Version", REG_SZ, L"win98");
    RegCloseKey(k);
    SetEnvironmentVariableW(L"ORV_REGISTRY_TEST_KEY", key.c_str());
    std::wstring line = L"\"" + copy + L"\" --gtest_filter=LoadByPath.UnderWindows98";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessW(copy.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 30000), DWORD(WAIT_OBJECT_0));
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    EXPECT_EQ(code, 0u) << "the test under Windows 98's settings failed";
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    SetEnvironmentVariableW(L"ORV_REGISTRY_TEST_KEY", nullptr);
    RegDeleteKeyW(HKEY_CURRENT_USER, defaults.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    // Once the program the copy opened has ended.
    for (int i = 0; i < 100 && !DeleteFileW(copy.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND; ++i)
        Sleep(50);
}

// The part of the test above that its copy runs under Windows 98's settings; on its own it does nothing.
TEST(LoadByPath, UnderWindows98)
{
    wchar_t key[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"ORV_REGISTRY_TEST_KEY", key, MAX_PATH) == 0)
        GTEST_SKIP() << "run by LoadByPath.ARegisteredTextIsReadWholeAsStored";
    ASSERT_NE(GetVersion() & 0x80000000, 0u) << "not under Windows 98's settings";
    ExpectRegisteredTexts(key, true);
    // A program by its path through the shell; nothing for a path that leads nowhere.
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_GT(hw::ShellOpenAt(self, L"--gtest_list_tests", SW_HIDE), 32);
    EXPECT_LE(hw::ShellOpenAt(L"C:\\no such folder\\OrvBackup.exe", nullptr, SW_HIDE), 32);
    EXPECT_LE(hw::ShellOpenAt(L"", nullptr, SW_HIDE), 32);
}
