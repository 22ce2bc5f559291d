// OrvPassword.exe unlocking through its login and locking from its security manager, over either path to the
// bridge, and failed at each step.
#include "program_fixture.h"
#include "screenshot.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using bench::Bench;

TEST_F(OrvPasswordRun, LoginShowsTheHintAndUnlocksAfterFourWrongPasswords)
{
    AddEnclosure(bench::kLocked, "right-pw");
    char hint[512] = "blue door";
    B().WriteHidden(0, 16, hint);
    ASSERT_TRUE(app.Start());

    ASSERT_NE(FirstStateShown(), nullptr);
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(login, IDC_EDIT_HINT)));  // collapsed
    Sleep(300);  // painted
    testkit::Screenshot("orvpassword-login");

    Click(login, IDC_ADVANCEDBUTTON);
    for (DWORD start = GetTickCount(); ItemText(login, IDC_EDIT_HINT) != L"blue door" && GetTickCount() - start < 5000;)
        Sleep(40);
    EXPECT_EQ(ItemText(login, IDC_EDIT_HINT), L"blue door");
    EXPECT_EQ(ItemText(login, IDC_ADVANCEDBUTTON), std::wstring(Text(TXT_IDC_ADVANCEDBUTTON)) + L"<<");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(login, IDC_EDIT_HINT)));
    Sleep(300);
    testkit::Screenshot("orvpassword-hint");

    // An empty password reaches no device.
    uint32_t mark = B().Mark();
    TryUnlock(L"");
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_TIP_PSW_EMPTY));
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E060000).empty());

    for (int i = 0; i < 4; ++i) {
        TryUnlock(L"wrong-pw");
        EXPECT_EQ(app.Answer(IDOK), Text(TXT_UNLOCK_FAIL)) << "attempt " << i + 1;
        LoginShownAgain();
    }
    TryUnlock(L"right-pw");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    SettledInTray();
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, FifthWrongPasswordReachesTheLimitAndTheLockedOutBridgeEndsTheProgram)
{
    AddEnclosure(bench::kLocked, "right-pw");
    ASSERT_TRUE(app.Start());
    ASSERT_NE(FirstStateShown(), nullptr);
    for (int i = 0; i < 4; ++i) {
        TryUnlock(L"wrong-pw");
        EXPECT_EQ(app.Answer(IDOK), Text(TXT_UNLOCK_FAIL)) << "attempt " << i + 1;
        LoginShownAgain();
    }
    TryUnlock(L"wrong-pw");
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_UNLOCK_LIMIT));
    EXPECT_EQ(Status(), bench::kUnlockExpired);
    // The next state-machine run finds status 1.
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_AES_STATUS_EXPIRE));
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, UnlockAfterTheEnclosureWentAwayReportsItMissing)
{
    AddEnclosure(bench::kLocked, "pw-away");
    ASSERT_TRUE(app.Start());
    // Unplugged only once the program has shown the enclosure's login: unplugged before, the program would find
    // it gone by itself and end.
    ASSERT_NE(FirstStateShown(), nullptr);
    ASSERT_NE(app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN)), nullptr);
    // The scan of the unlock finds nothing: the device of the earlier scan is gone with it.
    B().Unplug(0);
    TryUnlock(L"pw-away");
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_DEVICE_MISS));
    EXPECT_TRUE(app.Running());
}

// Unlock with the right password, failed at each step: a bridge busy at the press or from the unlock
// command on, or failing that command, gets the device message and costs no try (neither the bridge's nor
// the program's five); only the bridge's refusal is a wrong password; an unlock whose restart fails took
// effect all the same.
TEST_F(OrvPasswordRun, OnlyTheBridgesRefusalIsAWrongPasswordAndATry)
{
    AddEnclosure(bench::kLocked, "right-pw");
    ASSERT_TRUE(app.Start());

    // A refused password; and K: the unlock is the Kth vendor command of a press.
    ASSERT_NE(FirstStateShown(), nullptr);
    ASSERT_NE(app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN)), nullptr);
    Quiet();
    uint32_t mark = B().Mark();
    TryUnlock(L"wrong-pw");
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_UNLOCK_FAIL));
    LoginShownAgain();
    const std::vector<bench::LogEntry> press = Commands(mark);
    uint32_t k = 0;
    while (k < press.size() && press[k].code != 0x7E060000)
        ++k;
    ASSERT_LT(k, press.size());
    ++k;

    enum Step { kBusyAtThePress, kBusyFromTheUnlock, kUnlockFails };
    for (Step step : {kBusyAtThePress, kBusyFromTheUnlock, kUnlockFails}) {
        SCOPED_TRACE(step);
        Quiet();
        {
            Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            if (step == kBusyAtThePress) {
                f.busy = 1;
            } else if (step == kBusyFromTheUnlock) {
                f.busyNth = k;
            } else {
                f.failCodeOn = 1;
                f.failCode = 0x7E060000;
                f.failMask = 0xFFFFFFFF;
            }
        }
        mark = B().Mark();
        TryUnlock(L"right-pw");
        EXPECT_EQ(app.Answer(IDOK), Text(TXT_DEVICE_BUSY));
        {
            Bench::Lock s(B());
            s->enc[0].faults = bench::Faults();
            EXPECT_EQ(s->enc[0].status, bench::kLocked);
            EXPECT_EQ(s->enc[0].wrongTries, 1);
        }
        EXPECT_EQ(CommandsWithCode(mark, 0x7E060000).size(), step == kBusyAtThePress ? 0u : 1u);
        LoginShownAgain();
    }

    // Three more refusals are the second to fourth tries: none reaches the limit of five.
    for (int i = 0; i < 3; ++i) {
        TryUnlock(L"wrong-pw");
        EXPECT_EQ(app.Answer(IDOK), Text(TXT_UNLOCK_FAIL)) << "try " << i + 2;
        LoginShownAgain();
    }

    // The unlock takes effect, the restart after it fails: unlocked, and no message says otherwise.
    FailCommand(0x7E0A0000);
    TryUnlock(L"right-pw");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_TRUE(app.NoMessageBox(1500));
    FailCommand(0);
    SettledInTray();
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, LockIsPlainAndTheLoginAfterItWaitsForTheIcon)
{
    HWND main = StartInTray("pw-lock");
    ASSERT_NE(main, nullptr);
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(Text(TXT_TITLE_DLG_SECUIRYT_MANAGER));
    ASSERT_NE(manager, nullptr);

    // No changes nothing.
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDNO), Text(TXT_LOCK_OPERATE));
    EXPECT_EQ(Status(), bench::kUnlocked);

    uint32_t mark = B().Mark();
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_LOCK_OPERATE));
    EXPECT_TRUE(WaitStatus(bench::kLocked));
    auto locks = CommandsWithCode(mark, 0x7E080000);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].transport, bench::kScsi);

    // The restarted bridge's volume arrives: the login is not shown by itself.
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(app.NoMessageBox(1500));
    EXPECT_FALSE(IsWindowVisible(main));
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);  // Unlock Device
    EXPECT_NE(app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN)), nullptr);
}

// A lock, failed at each step: the status after it decides what the user is told.
TEST_F(OrvPasswordRun, ALockIsJudgedByTheStatusAfterIt)
{
    HWND main = StartInTray("pw-lock");
    ASSERT_NE(main, nullptr);
    enum Fault { kRestartFails, kLockFails, kBusyFromTheRestart };
    struct Case {
        const char* name;
        Fault fault;
        const wchar_t* message;  // null: none
        uint8_t status;
    } cases[] = {
        {"restart fails", kRestartFails, nullptr, bench::kLocked},
        {"lock refused", kLockFails, Text(TXT_LOCK_DEVICE_FAIL), bench::kUnlocked},
        {"busy from the restart on", kBusyFromTheRestart, Text(TXT_DEVICE_BUSY), bench::kLocked},
    };
    uint32_t restart = 0;  // K: the restart is the Kth vendor command after the Yes (from the first case)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B().SetStatus(0, bench::kUnlocked);
        HWND manager = OpenManager(main);
        ASSERT_NE(manager, nullptr);
        Click(manager, IDC_BTN_LOCK);
        ASSERT_NE(app.WaitMessageBox(), nullptr);
        const uint32_t mark = B().Mark();
        {
            Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            if (c.fault == kBusyFromTheRestart) {
                ASSERT_GT(restart, 0u);
                f.busyNth = restart;
            } else {
                f.failCodeOn = 1;
                f.failCode = c.fault == kRestartFails ? 0x7E0A0000 : 0x7E080000;
                f.failMask = 0xFFFFFFFF;
            }
        }
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_LOCK_OPERATE));
        if (c.message)
            EXPECT_EQ(app.Answer(IDOK), c.message);
        else
            EXPECT_TRUE(app.NoMessageBox(1500));
        {
            Bench::Lock s(B());
            s->enc[0].faults = bench::Faults();
            EXPECT_EQ(s->enc[0].status, c.status);
        }
        if (c.fault == kRestartFails) {
            const std::vector<bench::LogEntry> after = Commands(mark);
            while (restart < after.size() && after[restart].code != 0x7E0A0000)
                ++restart;
            ASSERT_LT(restart, after.size());
            ++restart;
        }
        EXPECT_TRUE(app.NoMessageBox(1500));
        EXPECT_TRUE(app.Running());
    }
}

TEST_F(OrvPasswordRun, StandardUserWorksThroughTheUsbTunnelButLocksOnlyThePlainWay)
{
    {
        Bench::Lock s(B());
        s->standardUser = 1;
    }
    AddEnclosure(bench::kLocked, "user-pw");
    char hint[512] = "tunnel hint";
    B().WriteHidden(0, 16, hint);
    uint32_t mark = B().Mark();
    ASSERT_TRUE(app.Start());

    ASSERT_NE(FirstStateShown(20000), nullptr);
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN), 20000);
    ASSERT_NE(login, nullptr);
    Click(login, IDC_ADVANCEDBUTTON);
    for (DWORD start = GetTickCount(); ItemText(login, IDC_EDIT_HINT).empty() && GetTickCount() - start < 10000;)
        Sleep(40);
    EXPECT_EQ(ItemText(login, IDC_EDIT_HINT), L"tunnel hint");

    TryUnlock(L"user-pw");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked, 20000));
    HWND main = SettledInTray();
    ASSERT_NE(main, nullptr);
    auto commands = Commands(mark);
    EXPECT_EQ(CommandsWithCode(mark, 0x7E060000).size(), 1u);
    for (const bench::LogEntry& e : commands)
        EXPECT_EQ(e.transport, bench::kTunnel) << std::hex << e.code;

    // The lock has no Request form: the device found over USB has no path for the plain command.
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(Text(TXT_TITLE_DLG_SECUIRYT_MANAGER), 20000);
    ASSERT_NE(manager, nullptr);
    mark = B().Mark();
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_LOCK_OPERATE));
    EXPECT_EQ(app.Answer(IDOK, 20000), Text(TXT_LOCK_DEVICE_FAIL));
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E080000).empty());
    EXPECT_EQ(Status(), bench::kUnlocked);
}

}  // namespace
