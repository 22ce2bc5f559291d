// OrvHid.exe: the front panel's buttons and the events of the chip library: the backup program they start,
// and what the user is told when there is nothing to start.
#include "planted.h"
#include "program_fixture.h"

namespace hidtest {
namespace {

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
    // About, the device's submenu, Exit: into the device's submenu, then its second item.
    ASSERT_TRUE(ChooseInTrayMenu(main, 2, 1));
    EXPECT_EQ(WaitLog(".backup.log", "]\n"), "[]\n");
}

// The backup program registered in a folder named outside the code page starts as from a plain one, from a button
// and from the menu's automatic backup.
TEST_F(OrvHidRun, TheBackupProgramStartsFromAFolderNamedOutsideTheCodePage)
{
    ASSERT_EQ(GetACP(), 1252u) << "the test names folders outside the English code page";
    const std::wstring outer = testkit::Wide(TestDirectory()) + L"\\\u041E\u0440\u0434\u0435\u0440";  // Ордер
    const std::wstring folder = outer + L"\\\u30C7\u30A3\u30B9\u30AF \u0444";  // ディスク ф
    const std::wstring program = folder + L"\\OrvBackup.exe";
    CreateDirectoryW(outer.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring stub = testkit::Wide(TestDirectory() + "\\orvhid_backup_stub.exe");
    ASSERT_TRUE(CopyFileW(stub.c_str(), program.c_str(), FALSE));
    backup.Set(program);

    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    B().PressButton(0, 16);
    EXPECT_EQ(WaitLog(".backup.log", "]\n"), "[Call From PCB-Button]\n");
    Event(main, 0x3000);
    EXPECT_EQ(WaitLog(".backup.log", "]\n[]\n"), "[Call From PCB-Button]\n[]\n");
    EXPECT_TRUE(app.NoMessageBox(300));
    // Once the stub has ended.
    WaitFor([&] { return DeleteFileW(program.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND; });
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(outer.c_str());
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

TEST_F(OrvHidRun, AMissingBackupProgramIsReported)
{
    backup.Set("C:\\nowhere\\OrvBackup.exe");
    AddEnclosure(bench::kUnlocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    B().PressButton(0, 2);
    EXPECT_EQ(app.Answer(IDOK),
              L"No OrvBackup Application Found.\n\nPlease install backup application to use the button backup.");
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

}  // namespace
}  // namespace hidtest
