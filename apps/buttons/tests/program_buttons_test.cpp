// OrvHid.exe: the front panel's buttons and the events of the chip library: the backup program they start,
// and what the user is told when there is nothing to start.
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
