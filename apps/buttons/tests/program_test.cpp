// OrvHid.exe against bench enclosures, driven through its windows, its tray callback and the events
// the chip library posts.
#include "monitor_driver.h"
#include "orvchipapi.h"
#include "passhash.h"
#include "planted.h"
#include "process_memory.h"
#include "resource.h"
#include "testing.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench::Bench;

constexpr UINT kTrayMessage = WM_APP + 0x120;
constexpr UINT kIconId = 272;
constexpr uint32_t kFirstDevice = 0x4F520100;  // the chip library stand-in's handle of enclosure 0
const wchar_t kTitle[] = L"Orvane Button Monitor v2.1.0.7";
const char kRegistryKey[] = "Software\\Orvane\\ORV_BTM";

// A registry value of HKEY_LOCAL_MACHINE set for one test and put back afterwards.
class RegistryValue {
public:
    RegistryValue(const char* key, const char* name) : key_(key), name_(name)
    {
        HKEY k;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) == ERROR_SUCCESS) {
            char value[1024] = {};
            DWORD size = sizeof value - 1, type = 0;
            had_ = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
            saved_ = value;
            RegCloseKey(k);
        }
    }
    ~RegistryValue()
    {
        HKEY k;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
            return;
        if (had_)
            RegSetValueExA(k, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                           DWORD(saved_.size() + 1));
        else
            RegDeleteValueA(k, name_.c_str());
        RegCloseKey(k);
    }
    void Set(const std::string& value)
    {
        HKEY k;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(k, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
        RegCloseKey(k);
    }

private:
    std::string key_, name_, saved_;
    bool had_ = false;
};

std::string TestDirectory()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\'));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class OrvHidRun : public bench::BenchTest {
protected:
    void SetUp() override
    {
        bench::BenchTest::SetUp();
        for (const char* log : {".backup.log", ".devcon.log", ".diskpart.log"})
            DeleteFileA(Log(log).c_str());
        backup.Set(TestDirectory() + "\\orvhid_backup_stub.exe");
    }

    void TearDown() override
    {
        if (app.Running())
            PostMessageW(app.MainWindow(), WM_CLOSE, 0, 0);
        app.WaitExit(3000);
        DeleteFileA("Z:\\Rescan.txt");
    }

    static std::string Log(const char* suffix) { return bench::TestStatePath() + suffix; }

    // Waits until the log holds at least text.
    std::string WaitLog(const char* suffix, const std::string& text, DWORD ms = 10000)
    {
        std::string content;
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(40)) {
            content = ReadFile(Log(suffix));
            if (content.find(text) != std::string::npos)
                break;
        }
        return content;
    }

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

    bool HasDigestOf(const char* password)
    {
        uint8_t digest[32];
        PasswordDigest(password, std::strlen(password), digest);
        return std::memcmp(Enclosure().digest, digest, 32) == 0;
    }

    // Started, with its window hidden in the notification area once its start-up has run.
    HWND StartSettled()
    {
        EXPECT_TRUE(app.Start());
        return Settled();
    }
    HWND Settled()
    {
        EXPECT_TRUE(app.StaysHidden(0));
        HWND main = app.MainWindow();
        EXPECT_NE(main, nullptr);
        for (DWORD start = GetTickCount(); main && TextOf(main) != kTitle && GetTickCount() - start < 5000;)
            Sleep(20);
        EXPECT_EQ(TextOf(main), kTitle);
        return main;
    }

    void Event(HWND main, uint32_t code, uint32_t device = kFirstDevice)
    {
        PostMessageW(main, WM_DEVICE_EVENT, device, code);
    }

    RegistryValue backup{kRegistryKey, "BackUp"};
    MonitorProgram app;
};

TEST_F(OrvHidRun, FrontPanelButtonsStartTheBackupProgramWithTheButtonCommandLine)
{
    AddEnclosure(bench::kUnlocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    B().PressButton(0, 16);
    EXPECT_EQ(WaitLog(".backup.log", "]\n"), "[Call From PCB-Button]\n");
    B().PressButton(0, 1);
    EXPECT_EQ(WaitLog(".backup.log", "]\n[Call From PCB-Button]\n"), "[Call From PCB-Button]\n[Call From PCB-Button]\n");
    EXPECT_TRUE(app.NoMessageBox(300));
}

TEST_F(OrvHidRun, TrayMenuAutomaticBackupStartsItWithoutParameters)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, kTrayMessage, kIconId, WM_RBUTTONDOWN);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    // About, the device's submenu, Exit: into the device's submenu, then its second item.
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
    Sleep(300);
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(WaitLog(".backup.log", "]\n"), "[]\n");
}

TEST_F(OrvHidRun, TrayMenuAboutShowsTheTitleAndExitEndsTheProgram)
{
    HWND main = StartSettled();  // no enclosure: About, separator, Exit
    ASSERT_NE(main, nullptr);
    PostMessageW(main, kTrayMessage, kIconId, WM_LBUTTONDOWN);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);
    HWND about = app.WaitDialog(L"About OrvHid");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(ItemText(about, IDC_ABOUT_TITLE), kTitle);
    EXPECT_EQ(ItemText(about, IDC_ABOUT_BUILD).rfind(L"Build Date/Time : ", 0), 0u);
    Click(about, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));

    PostMessageW(main, kTrayMessage, kIconId, WM_LBUTTONDOWN);
    menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 1);  // Exit: the separator is skipped
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvHidRun, ASecondMonitorWithTheSameTitleSaysSoAndEnds)
{
    ASSERT_NE(StartSettled(), nullptr);
    MonitorProgram second;
    ASSERT_TRUE(second.Start());
    std::wstring caption;
    EXPECT_EQ(second.Answer(IDOK, 10000, &caption), L"This application is already executed");
    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(second.WaitExit(10000), 0);
    EXPECT_TRUE(app.Running());
}

std::string SuiteFile(const char* name)
{
    char suite[MAX_PATH] = {};
    GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    return std::string(suite) + "\\" + name;
}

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
    for (const std::string& f : prepared)
        std::ofstream(f, std::ios::binary) << "clean all";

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
    for (const std::string& f : prepared) {
        EXPECT_NE(_stricmp(f.c_str(), script.c_str()), 0) << f;
        EXPECT_EQ(testkit::FileText(f), "clean all") << f;
        DeleteFileA(f.c_str());
    }
    EXPECT_TRUE(testkit::WaitFor([&] { return GetFileAttributesA(script.c_str()) == INVALID_FILE_ATTRIBUTES; }));
    EXPECT_EQ(ReadFile(Log(".devcon.log")), "");
}

TEST_F(OrvHidRun, SetPasswordWithoutCurrentOnAFreshDriveChecksTheEntries)
{
    AddEnclosure(bench::kNoPassword);
    HWND main = StartSettled();
    Event(main, 0x5000);
    HWND dialog = app.WaitDialog(L"Set Password");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CURRENT_PASSWORD)));
    EXPECT_EQ(ItemText(dialog, IDC_LENGTH_NOTE), L"Password should be limited within 20 characters");

    const struct {
        const wchar_t* fresh;
        const wchar_t* again;
        const wchar_t* answer;
    } refused[] = {
        {L"", L"", L"<New Password> can't be empty"},
        {L"new-pw", L"", L"<Re-input New Password> can't be empty"},
        {L"new-pw", L"new-PW", L"<Re-input New Password> isn't same with <New Password>\r\nPlease input again"},
    };
    for (const auto& r : refused) {
        Type(dialog, IDC_NEW_PASSWORD, r.fresh);
        Type(dialog, IDC_REPEAT_PASSWORD, r.again);
        Click(dialog, IDOK);
        EXPECT_EQ(app.Answer(IDOK), r.answer);
    }
    EXPECT_EQ(Enclosure().hasPassword, 0);

    Type(dialog, IDC_REPEAT_PASSWORD, L"new-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Password change ok");
    EXPECT_TRUE(HasDigestOf("new-pw"));
    EXPECT_EQ(Enclosure().status, bench::kUnlocked);
}

TEST_F(OrvHidRun, ChangePasswordWantsTheRightCurrentOne)
{
    AddEnclosure(bench::kUnlocked, "old-pw");
    HWND main = StartSettled();
    Event(main, 0x5000);
    HWND dialog = app.WaitDialog(L"Set Password");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CURRENT_PASSWORD)));
    Type(dialog, IDC_NEW_PASSWORD, L"new-pw");
    Type(dialog, IDC_REPEAT_PASSWORD, L"new-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Current Password> can't be empty");
    Type(dialog, IDC_CURRENT_PASSWORD, L"not-it");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Current Password> isn't correct");
    EXPECT_TRUE(HasDigestOf("old-pw"));
    Type(dialog, IDC_CURRENT_PASSWORD, L"old-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Password change ok");
    EXPECT_TRUE(HasDigestOf("new-pw"));
}

TEST_F(OrvHidRun, DisableSecurityAsksThenTakesThePassword)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    Event(main, 0x6000);
    EXPECT_EQ(app.Answer(IDNO), L"Disable Security\r\nSecurity protection will be disabled");
    EXPECT_TRUE(app.NoMessageBox(300));
    EXPECT_EQ(app.WaitDialog(L"Disable Security", 300), nullptr);

    Event(main, 0x6000);
    EXPECT_EQ(app.Answer(IDYES), L"Disable Security\r\nSecurity protection will be disabled");
    HWND dialog = app.WaitDialog(L"Disable Security");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(ItemVisible(dialog, IDC_FORGET_PASSWORD));
    Type(dialog, IDC_PASSWORD, L"wrong");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Disable Security> is failed");
    Type(dialog, IDC_PASSWORD, L"pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Disable Security> is ok");
    EXPECT_EQ(Enclosure().status, bench::kNoPassword);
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

TEST_F(OrvHidRun, SafelyRemoveEjectsAndSaysSo)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    Event(main, 0x2000);
    EXPECT_EQ(app.Answer(IDOK), L"Remove device is completed, you can disconnect the cable");
    EXPECT_EQ(Enclosure().ejects, 1u);
    EXPECT_EQ(Enclosure().plugged, 0);
}

// Events the monitor has nothing to start for, and a removal of a device that is gone, are told to the user.
TEST_F(OrvHidRun, EventsWithoutAnActionOrForAnUnlistedDeviceAreReported)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    struct Case {
        uint32_t code, device;
        const wchar_t* text;
    } cases[] = {
        {0x40, kFirstDevice, L"Button 0x40 is pressed on device[0x4F520100]"},
        {0x9000, 0x1234, L"Button 0x9000 is pressed on device[0x00001234]"},
        {0x2000, 0x1234, L"<Safely Remove> is failed\r\nThe device is not connected any more."},
        {0x2000, kFirstDevice + 1, L"<Safely Remove> is failed\r\nThe device is not connected any more."},
    };
    for (const Case& c : cases) {
        Event(main, c.code, c.device);
        std::wstring caption;
        EXPECT_EQ(app.Answer(IDOK, 10000, &caption), c.text) << std::hex << c.code << " " << c.device;
        EXPECT_EQ(caption, kTitle);
    }
    EXPECT_EQ(Enclosure().ejects, 0u);
    EXPECT_EQ(Enclosure().plugged, 1);
}

TEST_F(OrvHidRun, TheIconComesBackWhenExplorerRestarts)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return NotifyIconShown(main, kIconId); }));
    RestartTaskbar(main, kIconId);
    EXPECT_TRUE(WaitFor([&] { return NotifyIconShown(main, kIconId); }, 3000));
}

TEST_F(OrvHidRun, ARunningBackupProgramGetsOneNoteAtATime)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    HWND running = CreateWindowExA(0, "STATIC", "OrvBackup Version v606", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(running, nullptr);
    Event(main, 16);
    HWND note = app.WaitMessageBox();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(ItemText(note, 0xFFFF), L"The OrvBackup is running!");
    Event(main, 16);
    Event(main, 0x3000);
    Sleep(500);
    EXPECT_EQ(app.WaitMessageBox(100), note);  // still the one note
    Click(note, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(note); }));
    Event(main, 16);  // answered: the note may show again
    EXPECT_EQ(app.Answer(IDOK), L"The OrvBackup is running!");
    DestroyWindow(running);
    EXPECT_EQ(ReadFile(Log(".backup.log")), "");
}

TEST_F(OrvHidRun, WithoutDebugTxtTheMainWindowStaysHidden)
{
    AddEnclosure(bench::kLocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    EXPECT_TRUE(app.StaysHidden(2000));
}

TEST_F(OrvHidRun, AMissingBackupProgramIsReported)
{
    backup.Set("C:\\nowhere\\OrvBackup.exe");
    AddEnclosure(bench::kUnlocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    B().PressButton(0, 2);
    EXPECT_EQ(app.Answer(IDOK),
              L"No OrvBackup Application Found.\n\nPlease install backup application to use the button backup.");
}

TEST_F(OrvHidRun, DebugModeShowsTheDeviceListAndDrivesTheLeds)
{
    const std::string dir = TestDirectory() + "\\orvhid-debug";
    CreateDirectoryA(dir.c_str(), nullptr);
    { std::ofstream(dir + "\\DEBUG.TXT") << "debug"; }
    AddEnclosure(bench::kLocked, "pw");
    ASSERT_TRUE(app.Start(dir.c_str()));
    ASSERT_TRUE(app.WaitMainVisible(true));
    HWND main = app.MainWindow();
    EXPECT_TRUE(app.NoMessageBox(500));
    EXPECT_LOOKS_RIGHT(main, "orvhid-en-main-debug");
    const std::wstring text = ItemText(main, IDC_DEBUG_TEXT);
    EXPECT_EQ(text.rfind(L"Device count = 1\r\n\r\nDevice[0]\r\n", 0), 0u) << text.c_str();
    EXPECT_NE(text.find(L"Status : Lock"), std::wstring::npos);

    Click(main, IDC_LED_ON);
    EXPECT_TRUE(WaitFor([&] { return Enclosure().leds == (4u | 128u); }));
    Click(main, IDC_LED_OFF);
    EXPECT_TRUE(WaitFor([&] { return Enclosure().leds == 0; }));

    // A second enclosure arrives: the device change refreshes the list.
    AddEnclosure(bench::kNoPassword);
    SendDeviceChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(WaitFor([&] { return ItemText(main, IDC_DEBUG_TEXT).rfind(L"Device count = 2", 0) == 0; }));
    DeleteFileA((dir + "\\DEBUG.TXT").c_str());
}

// With two enclosures attached, each has its submenu under its own name: the second's Set Password acts on the
// second enclosure, and the first is left as it was.
TEST_F(OrvHidRun, TheTrayMenuActsOnTheEnclosureItNames)
{
    AddEnclosure(bench::kNoPassword);
    AddEnclosure(bench::kNoPassword);
    const std::string first = Fingerprint(0);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, kTrayMessage, kIconId, WM_RBUTTONDOWN);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    // About, separator, the two enclosures in the order of the list ("ORVANE AES Drive E:", then "... H:"),
    // separator, Exit: into the second enclosure's submenu.
    for (int i = 0; i < 3; ++i)
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
    Sleep(300);
    // Safely Remove, Automatic Backup, Unlock Device (greyed), Set Password.
    for (int i = 0; i < 3; ++i)
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    HWND dialog = app.WaitDialog(L"Set Password");
    ASSERT_NE(dialog, nullptr);
    Type(dialog, IDC_NEW_PASSWORD, L"second-pw");
    Type(dialog, IDC_REPEAT_PASSWORD, L"second-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Password change ok");
    EXPECT_EQ(Enclosure(1).status, bench::kUnlocked);
    EXPECT_TRUE(Fingerprint(0) == first);
}

// A dialog (or the erase's warning) open for one enclosure whose cable is pulled meanwhile: the user is told that
// the device is not connected any more, and the other enclosure is left as it was.
struct GoneCase {
    const char* name;
    uint32_t event;
    uint8_t status;
    const wchar_t* title;
};

class OrvHidGone : public OrvHidRun, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(OrvHidGone, TheUserIsToldTheDeviceIsNotConnected)
{
    const GoneCase& c = GetParam();
    AddEnclosure(c.status, c.status == bench::kNoPassword ? nullptr : "pw");
    AddEnclosure(c.status, c.status == bench::kNoPassword ? nullptr : "pw");
    const std::string other = Fingerprint(1);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    Event(main, c.event);
    const bool askedFirst = c.event == 0x6000 || c.event == 0x7000;
    HWND dialog = nullptr;
    if (askedFirst) {
        ASSERT_NE(app.WaitMessageBox(), nullptr);  // the question first
    } else {
        ASSERT_NE(dialog = app.WaitDialog(c.title), nullptr);
    }

    B().Unplug(0);
    SendDeviceChange(main, DBT_DEVICEREMOVECOMPLETE);
    if (askedFirst) {
        EXPECT_FALSE(app.Answer(IDYES).empty());
    }
    if (c.event == 0x6000) {
        ASSERT_NE(dialog = app.WaitDialog(c.title), nullptr);
    }
    if (dialog) {
        for (int id : {IDC_CURRENT_PASSWORD, IDC_NEW_PASSWORD, IDC_REPEAT_PASSWORD, IDC_PASSWORD})
            if (GetDlgItem(dialog, id))
                Type(dialog, id, L"pw");
        Click(dialog, IDOK);
    }
    EXPECT_EQ(app.Answer(IDOK, 15000),
              std::wstring(L"<") + c.title + L"> is failed\r\nThe device is not connected any more.");
    EXPECT_TRUE(app.NoMessageBox(500));
    EXPECT_TRUE(Fingerprint(1) == other);
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OrvHidGone,
                         ::testing::Values(GoneCase{"unlock", 0x4000, bench::kLocked, L"Unlock Device"},
                                           GoneCase{"set_password", 0x5000, bench::kNoPassword, L"Set Password"},
                                           GoneCase{"disable", 0x6000, bench::kUnlocked, L"Disable Security"},
                                           GoneCase{"erase", 0x7000, bench::kLocked, L"Erase Hard Drive"}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The same program shown the Windows 9x platform (Wine's per-program version setting): the 9x chip
// library lists nothing, so the monitor finds the enclosure itself through ASPI and polls its buttons.
class OrvHidWin9x : public OrvHidRun {
protected:
    void SetUp() override
    {
        OrvHidRun::SetUp();
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
        RegCloseKey(key);
    }
    void TearDown() override
    {
        OrvHidRun::TearDown();
        RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    }

    static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults\\OrvHid.exe";
};

TEST_F(OrvHidWin9x, ButtonsArePolledThroughAspiAndStartTheOutsideBackupProduct)
{
    AddEnclosure(bench::kUnlocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    B().PressButton(0, 16);
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDOK, 10000, &caption), L"16");
    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(app.Answer(IDOK),
              L"No Retrospect Extension Found.\n\nPlease install Retrospect Extension to use the button backup.");
    EXPECT_EQ(Enclosure().buttonCount, 0u);
    // The poll acknowledged the event it read.
    bool acknowledged = false;
    for (const bench::LogEntry& e : Since(0))
        acknowledged = acknowledged || (e.code == 0x020024 && e.ok && e.data[3] == 16);
    EXPECT_TRUE(acknowledged);
}

// Windows 98 reports a menu choice by item id and position, Wine's 98 setting by position alone: either way
// each item does what it says.
TEST_F(OrvHidWin9x, TrayMenuItemsDoWhatTheySay)
{
    AddEnclosure(bench::kNoPassword);  // every item of the ASPI submenu enabled
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    auto openMenu = [&] {
        PostMessageW(main, kTrayMessage, kIconId, WM_RBUTTONDOWN);
        return app.WaitPopupMenu();
    };

    HWND menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);
    HWND about = app.WaitDialog(L"About OrvHid");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(app.NoMessageBox(300));  // nothing started beside it
    Click(about, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));

    // The ASPI submenu (About, the enclosure, Exit): its items by position, the boxes the path shows first,
    // then the dialog of the item.
    const struct {
        int position;
        std::vector<std::wstring> boxes;
        const wchar_t* dialog;
    } items[] = {
        {1, {L"20480"}, L"Set Password"},
        {2, {L"2", L"16384"}, L"Unlock Device"},
    };
    for (const auto& item : items) {
        menu = openMenu();
        ASSERT_NE(menu, nullptr);
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
        Sleep(300);
        for (int i = 0; i < item.position; ++i)
            PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
        for (const std::wstring& box : item.boxes)
            EXPECT_EQ(app.Answer(IDOK), box) << item.dialog;
        HWND dialog = app.WaitDialog(item.dialog);
        ASSERT_NE(dialog, nullptr) << item.dialog;
        Click(dialog, IDCANCEL);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    }

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 2);  // Exit: separators are skipped
    EXPECT_EQ(app.WaitExit(10000), 0);
    EXPECT_EQ(ReadFile(Log(".backup.log")), "");
}

TEST_F(OrvHidWin9x, UnlockAndSetPasswordWritePlainBlocks)
{
    AddEnclosure(bench::kLocked, "pw9x");
    AddEnclosure(bench::kNoPassword);  // on the next port: the later one in scan order is the one used
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);

    Event(main, 0x5000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"20480");
    HWND set = app.WaitDialog(L"Set Password");
    ASSERT_NE(set, nullptr);
    EXPECT_LOOKS_RIGHT(set, "orvhid-en-9x-set-password");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(set, IDC_CURRENT_PASSWORD)));  // no password yet
    Type(set, IDC_NEW_PASSWORD, L"new9x");
    Type(set, IDC_REPEAT_PASSWORD, L"new9x");
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Set password OK!");
    {
        uint8_t digest[32];
        PasswordDigest("new9x", 5, digest);
        EXPECT_EQ(std::memcmp(Enclosure(1).digest, digest, 32), 0);
    }
    EXPECT_EQ(Enclosure(0).status, bench::kLocked);

    // Now the first enclosure is the only one, and it is locked; the hidden Rescan Bus button finds it.
    B().Unplug(1);
    PostMessageW(main, WM_COMMAND, IDC_RESCAN_BUS, 0);
    Event(main, 0x4000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"16384");
    HWND unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    EXPECT_LOOKS_RIGHT(unlock, "orvhid-en-9x-unlock");
    Type(unlock, IDC_PASSWORD, L"wrong");
    Click(unlock, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Unlock is fail");
    EXPECT_EQ(Enclosure(0).status, bench::kLocked);

    Event(main, 0x4000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"16384");
    unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    Type(unlock, IDC_PASSWORD, L"pw9x");
    Click(unlock, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Unlock is OK!");
    EXPECT_TRUE(app.NoMessageBox(500));  // the bus reset went through
    EXPECT_EQ(Enclosure(0).status, bench::kUnlocked);
}

// A Windows 9x dialog is for the enclosure it was opened for: with that one gone, the rescan makes the other the
// current one, but what the user typed never reaches it.
TEST_F(OrvHidWin9x, ADialogOfAnEnclosureThatWentReachesNoOther)
{
    const struct {
        const char* name;
        uint32_t event;
        uint8_t status;
        const wchar_t* title;
    } cases[] = {
        {"set password", 0x5000, bench::kUnlocked, L"Set Password"},
        {"unlock", 0x4000, bench::kLocked, L"Unlock Device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(c.status, "pw0");
        AddEnclosure(c.status, "pw1");  // on the next port: the one the monitor uses
        const std::string first = Fingerprint(0);
        HWND main = StartSettled();
        ASSERT_NE(main, nullptr);
        Event(main, c.event, 0);
        EXPECT_FALSE(app.Answer(IDOK).empty());  // the event's code
        HWND dialog = app.WaitDialog(c.title);
        ASSERT_NE(dialog, nullptr);

        B().Unplug(1);
        SendDeviceChange(main, DBT_DEVICEREMOVECOMPLETE);
        // The first enclosure's password: what would open or change it, were it sent there.
        for (int id : {IDC_CURRENT_PASSWORD, IDC_NEW_PASSWORD, IDC_REPEAT_PASSWORD, IDC_PASSWORD})
            if (GetDlgItem(dialog, id) && IsWindowEnabled(GetDlgItem(dialog, id)))
                Type(dialog, id, L"pw0");
        Click(dialog, IDOK);
        EXPECT_EQ(app.Answer(IDOK), L"The device is not connected any more.");
        EXPECT_TRUE(app.NoMessageBox(500));
        EXPECT_TRUE(Fingerprint(0) == first);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.WaitExit(10000), 0);
    }
}

}  // namespace

namespace {

// Every dialog of the monitor as the user sees it, in the gallery and with its texts whole (English only: its
// texts are the same under every language).
struct MonitorDialog {
    const char* name;
    uint8_t status;
    uint32_t event;  // 0: About from the notification menu
    const wchar_t* title;
    bool askedFirst;  // a question comes before the dialog: answered Yes
};

class OrvHidScreens : public OrvHidRun, public ::testing::WithParamInterface<MonitorDialog> {};

TEST_P(OrvHidScreens, ShowTheirTextsWhole)
{
    const MonitorDialog& d = GetParam();
    // The erase's progress ends with the erase: the bench is held while it is looked at, so that the erase
    // waits (the chip library's worker and button poller are the only ones to touch the bench meanwhile).
    const bool erase = d.event == 0x7000;
    AddEnclosure(d.status, d.status == bench::kNoPassword ? nullptr : "pw");
    std::unique_ptr<Bench::Lock> hold;
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    if (d.event) {
        Event(main, d.event);
    } else {
        PostMessageW(main, kTrayMessage, kIconId, WM_LBUTTONDOWN);
        HWND menu = app.WaitPopupMenu();
        ASSERT_NE(menu, nullptr);
        ChooseMenuItem(menu, 0);
    }
    if (d.askedFirst) {
        ASSERT_NE(app.WaitMessageBox(), nullptr);
        if (erase)
            hold = std::make_unique<Bench::Lock>(B());
        EXPECT_FALSE(app.Answer(IDYES).empty());
    }
    HWND dialog = app.WaitDialog(d.title);
    ASSERT_NE(dialog, nullptr);
    EXPECT_LOOKS_RIGHT(dialog, d.name);
    if (!erase) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, OrvHidScreens,
    ::testing::Values(MonitorDialog{"orvhid-en-about", bench::kUnlocked, 0, L"About OrvHid", false},
                      MonitorDialog{"orvhid-en-unlock", bench::kLocked, 0x4000, L"Unlock Device", false},
                      MonitorDialog{"orvhid-en-set-password", bench::kNoPassword, 0x5000, L"Set Password", false},
                      MonitorDialog{"orvhid-en-change-password", bench::kUnlocked, 0x5000, L"Set Password", false},
                      MonitorDialog{"orvhid-en-disable-security", bench::kUnlocked, 0x6000, L"Disable Security", true},
                      MonitorDialog{"orvhid-en-erase-progress", bench::kLocked, 0x7000, L"Erase Hard Drive", true}),
    [](const ::testing::TestParamInfo<MonitorDialog>& info) {
        std::string name = info.param.name + 7;  // without "orvhid-"
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// What a reader of the monitor's memory finds once an unlock and a change of the password are done: nothing of
// either password typed, nor of their digests.
TEST_F(OrvHidRun, AfterAnUnlockAndAChangeItsMemoryHoldsNeitherPassword)
{
    const char current[] = "Heron5-Marzipan!Lyon", next[] = "Ibis8-Crumble~Dakar";
    AddEnclosure(bench::kLocked, current);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    Event(main, 0x4000);
    HWND unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    TypeKeys(unlock, IDC_PASSWORD, current);
    Click(unlock, IDOK);
    EXPECT_EQ(app.Answer(IDOK, 15000), L"<Unlock Device> is ok");
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(unlock) || !IsWindowVisible(unlock); }));

    Event(main, 0x5000);
    HWND change = app.WaitDialog(L"Set Password");
    ASSERT_NE(change, nullptr);
    TypeKeys(change, IDC_CURRENT_PASSWORD, current);
    TypeKeys(change, IDC_NEW_PASSWORD, next);
    TypeKeys(change, IDC_REPEAT_PASSWORD, next);
    Click(change, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Password change ok");
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(change) || !IsWindowVisible(change); }));
    EXPECT_TRUE(HasDigestOf(next));
    Sleep(500);

    std::vector<testkit::MemoryNeedle> needles;
    for (const char* p : {current, next}) {
        uint8_t digest[32];
        PasswordDigest(p, std::strlen(p), digest);
        for (testkit::MemoryNeedle& n : testkit::PasswordPieces(p, digest))
            needles.push_back(n);
    }
    for (const std::string& place : testkit::PlacesHolding(app.Id(), needles))
        ADD_FAILURE() << place;
}

// A new password the system's code page cannot hold would reach the bridge as "????": refused, nothing sent.
TEST_F(OrvHidRun, SetPasswordRefusesCharactersOutsideTheCodePage)
{
    AddEnclosure(bench::kNoPassword);
    HWND main = StartSettled();
    Event(main, 0x5000);
    HWND dialog = app.WaitDialog(L"Set Password");
    ASSERT_NE(dialog, nullptr);
    const uint32_t mark = B().Mark();
    for (const wchar_t* again : {L"ЖЖЖЖ", L"ДДДД"}) {
        Type(dialog, IDC_NEW_PASSWORD, L"ЖЖЖЖ");
        Type(dialog, IDC_REPEAT_PASSWORD, again);
        Click(dialog, IDOK);
        EXPECT_EQ(app.Answer(IDOK),
                  L"<New Password> has characters that this system cannot keep\r\nPlease use other characters");
        EXPECT_TRUE(IsWindowVisible(dialog));
    }
    EXPECT_TRUE(Commands(mark).empty());
    EXPECT_EQ(Enclosure().status, bench::kNoPassword);
}

}  // namespace
