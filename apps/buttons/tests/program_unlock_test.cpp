// OrvHid.exe: unlocking an enclosure and the rescan of the disks after it, and the erase of one whose
// password is forgotten.
#include "program_fixture.h"

#include "planted.h"

#include <fstream>
#include <string>
#include <vector>

namespace hidtest {
namespace {

// The monitor with what it loads, in a folder of its own without any device console or Diskpart beside it.
class MonitorCopy {
public:
    MonitorCopy() : folder_("monitor")
    {
        for (const char* f : {"OrvHid.exe", "Orvchipapi_XP.DLL", "OrvBench.dll"})
            EXPECT_TRUE(CopyFileA(SuiteFile(f).c_str(), (folder_.Path() + "\\" + f).c_str(), FALSE)) << f;
    }
    const char* Path() const { return folder_.Path().c_str(); }

private:
    testkit::PlantedFolder folder_;
};

TEST_F(OrvHidRun, UnlockTakesThePasswordUntilItIsRightThenRescansTheDisks)
{
    // No Diskpart in the system folder, the device console there as the set-up program puts it; others
    // planted in the folder the monitor starts from and on PATH are not started.
    DeleteFileA(testkit::SystemFile("Diskpart.exe").c_str());
    ASSERT_TRUE(CopyFileA(SuiteFile("devcon.exe").c_str(), testkit::SystemFile("devcon.exe").c_str(), FALSE));
    testkit::PlantedFolder current("current"), onPath("path");
    for (testkit::PlantedFolder* folder : {&current, &onPath})
        ASSERT_TRUE(folder->Program("devcon.exe") && folder->Program("Diskpart.exe"));
    testkit::PathFirst path(onPath.Path());
    MonitorCopy monitor;

    AddEnclosure(bench::kLocked, "right-pw");
    ASSERT_TRUE(app.Start(current.Path().c_str(), monitor.Path()));
    HWND main = Settled();
    ASSERT_NE(main, nullptr);
    Event(main, 0x4000);
    HWND dialog = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ItemVisible(dialog, IDC_FORGET_PASSWORD));

    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Current Password> can't be empty");

    Type(dialog, IDC_PASSWORD, L"wrong-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Unlock Device> is failed");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(Enclosure().status, bench::kLocked);

    Type(dialog, IDC_PASSWORD, L"right-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK, 15000), L"<Unlock Device> is ok");
    EXPECT_EQ(Enclosure().status, bench::kUnlocked);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    // No Diskpart: the system folder's device console restarts the disks.
    EXPECT_EQ(WaitLog(".devcon.log", "\n"), "/Restart *GenDisk\n");
    EXPECT_EQ(current.Used(), "");
    EXPECT_EQ(onPath.Used(), "");
    DeleteFileA(testkit::SystemFile("devcon.exe").c_str());
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_NE(app.WaitExit(5000), -1);
}

TEST_F(OrvHidRun, UnlockRescansWithAScriptOfItsOwnThatNoPreparedFileBecomes)
{
    const std::string diskpart = testkit::SystemFile("Diskpart.exe");
    ASSERT_TRUE(CopyFileA(SuiteFile("Diskpart.exe").c_str(), diskpart.c_str(), FALSE));
    AddEnclosure(bench::kLocked, "pw");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);

    // Files prepared where a script could be looked for: the root of a drive, and the temporary folder under
    // names the program might choose.
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::vector<std::string> prepared = {"Z:\\Rescan.txt"};
    for (int n = 0; n < 3; ++n)
        prepared.push_back(std::string(temp) + "OrvRescan-" + std::to_string(app.Id()) + "-" + std::to_string(n) +
                           ".txt");
    // Each is read at the end through a handle of its own: a root of Z: is the Linux root, which other runs of these
    // tests on the machine share and clean up. The handle lets the program open, write or delete the file as ever.
    std::vector<HANDLE> held;
    for (const std::string& f : prepared) {
        std::ofstream(f, std::ios::binary) << "clean all";
        held.push_back(CreateFileA(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << f;
    }

    Event(main, 0x4000);
    HWND dialog = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(dialog, nullptr);
    Type(dialog, IDC_PASSWORD, L"pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK, 15000), L"<Unlock Device> is ok");
    DeleteFileA(diskpart.c_str());

    // Diskpart ran a script of one command, in the temporary folder; the script is gone once Diskpart is done.
    const std::string log = WaitLog(".diskpart.log", "script:");
    ASSERT_EQ(log.rfind("/s \"", 0), 0u) << log;
    const std::string script = log.substr(4, log.find('"', 4) - 4);
    EXPECT_EQ(script.rfind(temp, 0), 0u) << script;
    EXPECT_NE(log.find("script: rescan\n"), std::string::npos) << log;
    // No other process could change or delete the script while Diskpart ran.
    EXPECT_NE(log.find("\nchangeable: no\n"), std::string::npos) << log;
    for (size_t i = 0; i < prepared.size(); ++i) {
        const std::string& f = prepared[i];
        EXPECT_NE(_stricmp(f.c_str(), script.c_str()), 0) << f;
        char text[64] = {};
        DWORD read = 0;
        ::ReadFile(held[i], text, sizeof text, &read, nullptr);
        CloseHandle(held[i]);
        EXPECT_EQ(std::string(text, read), "clean all") << f;
        DeleteFileA(f.c_str());
    }
    EXPECT_TRUE(testkit::WaitFor([&] { return GetFileAttributesA(script.c_str()) == INVALID_FILE_ATTRIBUTES; }));
    EXPECT_EQ(ReadFile(Log(".devcon.log")), "");
}

TEST_F(OrvHidRun, ForgottenPasswordErasesTheDriveAfterTheWarning)
{
    AddEnclosure(bench::kLocked, "lost-pw");
    const uint32_t keyBefore = Enclosure().keyGeneration;
    HWND main = StartSettled();
    Event(main, 0x4000);
    HWND unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    Click(unlock, IDC_FORGET_PASSWORD);
    const std::wstring warning = L"Erase Hard Drive\r\nIf you forget password, you can use this function to clean "
                                 L"password.\r\nBut all data inside the hard drive will lost.\r\nAnd this job takes "
                                 L"long time, please wait.";
    // No: back to the unlock dialog.
    EXPECT_EQ(app.Answer(IDNO), warning);
    unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    Click(unlock, IDC_FORGET_PASSWORD);
    EXPECT_EQ(app.Answer(IDYES), warning);
    HWND progress = app.WaitDialog(L"Erase Hard Drive");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(app.Answer(IDOK, 15000), L"<Erase Hard Drive> is ok\r\nPlease power off & power on again to use it");
    const bench::Enclosure e = Enclosure();
    EXPECT_NE(e.keyGeneration, keyBefore);
    EXPECT_EQ(e.status, bench::kNoPassword);
    EXPECT_EQ(e.hasPassword, 0);
}

}  // namespace
}  // namespace hidtest
