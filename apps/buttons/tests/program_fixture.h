// OrvHid.exe against bench enclosures, driven through its windows, its tray callback and the events the chip
// library posts: the fixture and helpers that its tests share (one file of tests per job of the program:
// program_*_test.cpp).
#pragma once
#include "monitor_driver.h"
#include "orvchipapi.h"
#include "resource.h"
#include "testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>

namespace hidtest {

using bench::Bench;

constexpr UINT kTrayMessage = WM_APP + 0x120;
constexpr UINT kIconId = 272;
constexpr uint32_t kFirstDevice = 0x4F520100;  // the chip library stand-in's handle of enclosure 0
inline constexpr wchar_t kTitle[] = L"Orvane Button Monitor v2.1.0.7";
inline constexpr char kRegistryKey[] = "Software\\Orvane\\ORV_BTM";

// A registry value of HKEY_LOCAL_MACHINE set for one test and put back afterwards.
class RegistryValue {
public:
    RegistryValue(const char* key, const char* name);
    ~RegistryValue();
    void Set(const std::string& value);
    void Set(const std::wstring& value);  // by its UTF-16 text

private:
    std::string key_, name_, saved_;
    bool had_ = false;
};

// The folder of the test program, a file's whole content, and a file of the suite (the bench folder).
std::string TestDirectory();
std::string ReadFile(const std::string& path);
std::string SuiteFile(const char* name);

// A fresh bench, and OrvHid.exe started and driven on it; the backup program it starts is a stub that records its
// command line beside the bench state.
class OrvHidRun : public bench::BenchTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the stand-ins record beside the bench state: the backup stub's, devcon's and Diskpart's logs.
    static std::string Log(const char* suffix) { return bench::TestStatePath() + suffix; }
    // Waits until the log holds at least text.
    std::string WaitLog(const char* suffix, const std::string& text, DWORD ms = 10000);

    // The button monitor's enclosures are laid out whatever their state.
    int AddEnclosure(uint8_t status, const char* password = nullptr)
    {
        return BenchTest::AddEnclosure(bench::NewEnclosure(status, password).Partitioned(true));
    }

    bench::Enclosure Enclosure(int i = 0)
    {
        Bench::Lock s(B());
        return s->enc[i];
    }

    bool HasDigestOf(const char* password);

    // Started, with its window hidden in the notification area once its start-up has run.
    HWND StartSettled()
    {
        EXPECT_TRUE(app.Start());
        return Settled();
    }
    HWND Settled();

    // Opens the notification icon's menu and chooses an item of a submenu: the arrow key down `down` times to the
    // submenu, into it, and down `item` times to the item. False when the menu did not show.
    bool ChooseInTrayMenu(HWND main, int down, int item);

    void Event(HWND main, uint32_t code, uint32_t device = kFirstDevice)
    {
        PostMessageW(main, WM_DEVICE_EVENT, device, code);
    }

    RegistryValue backup{kRegistryKey, "BackUp"};
    MonitorProgram app;
};

}  // namespace hidtest
