// OrvHid.exe: its start, its notification icon and menu, a second monitor, and the debug mode.
#include "program_fixture.h"

#include <dbt.h>

#include <fstream>

namespace hidtest {
namespace {

TEST_F(OrvHidRun, TrayMenuAboutShowsTheTitleAndExitEndsTheProgram)
{
    HWND main = StartSettled();  // no enclosure: About, separator, Exit
    ASSERT_NE(main, nullptr);
    // The tray callback message with the icon's id and a left button press opens the notification
    // menu.
    PostMessageW(main, kTrayMessage, kIconId, WM_LBUTTONDOWN);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);
    HWND about = app.WaitDialog(L"About OrvHid");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(ItemText(about, IDC_ABOUT_TITLE), kTitle);
    // Only the prefix is compared (rfind at 0), since the build date and time after it differ from
    // build to build.
    EXPECT_EQ(ItemText(about, IDC_ABOUT_BUILD).rfind(L"Build Date/Time : ", 0), 0u);
    Click(about, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));

    PostMessageW(main, kTrayMessage, kIconId, WM_LBUTTONDOWN);
    menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 1);  // Exit: the separator is skipped
    // The exit must be a normal one with code 0 within ten seconds.
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvHidRun, ASecondMonitorWithTheSameTitleSaysSoAndEnds)
{
    ASSERT_NE(StartSettled(), nullptr);
    // A second monitor process is started while the first one is still settled.
    MonitorProgram second;
    ASSERT_TRUE(second.Start());
    std::wstring caption;
    EXPECT_EQ(second.Answer(IDOK, 10000, &caption), L"This application is already executed");
    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(second.WaitExit(10000), 0);
    // The first monitor keeps running after the second one ends.
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvHidRun, TheIconComesBackWhenExplorerRestarts)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    // The icon must be shown before the taskbar restarts, so that the later check proves the icon
    // came back.
    ASSERT_TRUE(WaitFor([&] { return NotifyIconShown(main, kIconId); }));
    RestartTaskbar(main, kIconId);
    EXPECT_TRUE(WaitFor([&] { return NotifyIconShown(main, kIconId); }, 3000));
}

TEST_F(OrvHidRun, WithoutDebugTxtTheMainWindowStaysHidden)
{
    AddEnclosure(bench::kLocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    // The main window must stay hidden for a full two seconds.
    EXPECT_TRUE(app.StaysHidden(2000));
}

TEST_F(OrvHidRun, DebugModeShowsTheDeviceListAndDrivesTheLeds)
{
    const std::string dir = TestDirectory() + "\\orvhid-debug";
    CreateDirectoryA(dir.c_str(), nullptr);
    { std::ofstream(dir + "\\DEBUG.TXT") << "debug"; }
    AddEnclosure(bench::kLocked, "pw");
    ASSERT_TRUE(app.Start(dir.c_str()));
    // With DEBUG.TXT present, the main window becomes visible.
    ASSERT_TRUE(app.WaitMainVisible(true));
    HWND main = app.MainWindow();
    EXPECT_TRUE(app.NoMessageBox(500));
    EXPECT_LOOKS_RIGHT(main, "orvhid-en-main-debug");
    const std::wstring text = ItemText(main, IDC_DEBUG_TEXT);
    EXPECT_EQ(text.rfind(L"Device count = 1\r\n\r\nDevice[0]\r\n", 0), 0u) << text.c_str();
    EXPECT_NE(text.find(L"Status : Lock"), std::wstring::npos);

    Click(main, IDC_LED_ON);
    // LED On must leave the enclosure's LED bits at 4|128, which is 132. WaitFor polls because the
    // change reaches the bench asynchronously.
    EXPECT_TRUE(WaitFor([&] { return Enclosure().leds == (4u | 128u); }));
    Click(main, IDC_LED_OFF);
    EXPECT_TRUE(WaitFor([&] { return Enclosure().leds == 0; }));

    // A second enclosure arrives: the device change refreshes the list.
    AddEnclosure(bench::kNoPassword);
    SendDeviceChange(main, DBT_DEVICEARRIVAL);
    // The list counts both enclosures only after the device change message.
    EXPECT_TRUE(WaitFor([&] { return ItemText(main, IDC_DEBUG_TEXT).rfind(L"Device count = 2", 0) == 0; }));
    DeleteFileA((dir + "\\DEBUG.TXT").c_str());
}

}  // namespace
}  // namespace hidtest
