// Each program of the suite started under Wine's per-program Windows version: the button monitor as Windows 98,
// the others as Windows XP. Each must get as far as its main window, with no message box on the way (a
// function looked up at run time that the system lacks shows up here).
#include "screenshot.h"
#include "testing.h"
#include "window_driver.h"
#include "wine_version.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

namespace {

using testkit::ItemText;
using testkit::ProgramDriver;
using testkit::WineVersion;

std::string TestDirectory()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\'));
}

using PlatformRun = bench::BenchTest;

TEST_F(PlatformRun, EachProgramReachesItsMainWindowOnItsOldestWindows)
{
    // The button monitor's window shows only in debug mode, so it starts in a folder with DEBUG.TXT; the set-up
    // program takes its texts from the Language.ini of the folder it starts in.
    const std::string folder = TestDirectory() + "\\platform-run";
    CreateDirectoryA(folder.c_str(), nullptr);
    { std::ofstream(folder + "\\DEBUG.TXT") << "debug"; }
    {
        std::ofstream(folder + "\\Language.ini", std::ios::binary)
            << "[English]\r\nAPP_NAME0=Orvane AES Crypt Setup\r\nID_PRODUCT5=Orvane AES Crypt Setup\r\n";
    }

    const struct {
        const char* program;
        const char* version;
        const wchar_t* title;  // of its main window
        uint8_t status;        // of the one enclosure on the bench
    } runs[] = {
        {"OrvHid.exe", "win98", L"Orvane Button Monitor v2.1.0.7", bench::kLocked},
        {"OrvPassword.exe", "winxp", L"Login", bench::kLocked},
        {"OrvCryptSetup.exe", "winxp", L"Orvane AES Crypt Setup", bench::kNoDek},
        {"OrvBackup.exe", "winxp", L"OrvBackup Version v606", bench::kUnlocked},
    };
    int enclosure = -1;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.program);
        if (enclosure >= 0)
            B().Unplug(enclosure);
        enclosure = AddEnclosure(run.status, run.status == bench::kNoDek ? nullptr : "pw");
        WineVersion version(run.program, run.version);
        ASSERT_TRUE(version.Set());
        ProgramDriver app(run.program, 0);
        ASSERT_TRUE(app.Start(folder.c_str()));
        HWND main = app.WaitDialog(run.title, 15000);
        EXPECT_NE(main, nullptr);
        EXPECT_TRUE(app.NoMessageBox(500));
        testkit::Screenshot(std::string("platform-") + run.version + "-" + run.program);
        if (main && std::string(run.program) == "OrvHid.exe") {
            // Shown Windows 98, the monitor loads the 9x chip library, which lists nothing.
            EXPECT_EQ(ItemText(main, 1001), L"No ORVANE External Storage Device Found");
        }
        if (main)
            PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_NE(app.WaitExit(10000), -1);
    }
    DeleteFileA((folder + "\\DEBUG.TXT").c_str());
    DeleteFileA((folder + "\\Language.ini").c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace
