// OrvPassword.exe against a bench enclosure, driven through its windows as a user would.
#include "passhash.h"
#include "program_driver.h"
#include "resource.h"
#include "screenshot.h"
#include "testing.h"

#include <dbt.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::Bench;

const wchar_t kDeviceMiss[] = L"Can not find Device.";
const wchar_t kSetTip[] = L"Would you like to password protect security drive?";
const wchar_t kExpired[] = L"Hard disk is be locked.You can not unLocked! You must power off then power on device!";
const wchar_t kNoKey[] = L"This HDD May be not  init AES KEY,do you want to Init AES KEY for this device.";
const wchar_t kUnlockFail[] = L"Password is incorrect!Please re-input Password.";
const wchar_t kUnlockLimit[] = L"The number of input errors reach the limit. You can`t unlock hard disk";
const wchar_t kDeviceBusy[] = L"The device is busy or did not answer. Please try again in a moment.";
constexpr UINT kTrayMessage = 10;

// What the user types into the Set Password dialog (hint: null leaves the field as it is).
struct SetForm {
    const wchar_t* password;
    const wchar_t* again;
    const wchar_t* hint = nullptr;
};

// A change of the password from "old-pw" to "new-pw1" with a new hint: the current password typed, a command
// that fails on the way (0: none), the boxes the user gets (in order) and whose password the bridge holds
// afterwards.
struct ChangeCase {
    const wchar_t* current;
    uint32_t failing;
    const wchar_t* boxes[2];  // the second may be null
    const char* passwordAfter;
};

class OrvPasswordRun : public bench::BenchTest {
protected:
    int AddEnclosure(uint8_t status, const char* password = nullptr)
    {
        bench::EnclosureSpec spec;
        spec.status = status;
        spec.password = password;
        spec.partitioned = status != bench::kNoDek;
        return B().AddEnclosure(spec);
    }

    uint8_t Status(int enclosure = 0)
    {
        Bench::Lock s(B());
        return s->enc[enclosure].status;
    }

    bool WaitStatus(uint8_t status, DWORD ms = 10000)
    {
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(40))
            if (Status() == status)
                return true;
        return Status() == status;
    }

    bool HasDigestOf(const char* password)
    {
        uint8_t digest[32];
        PasswordDigest(password, std::strlen(password), digest);
        Bench::Lock s(B());
        return std::memcmp(s->enc[0].digest, digest, 32) == 0;
    }

    std::string HiddenText(uint32_t sector, std::string* date = nullptr)
    {
        char data[512] = {};
        B().ReadHidden(0, sector, data);
        if (date)
            *date = std::string(data + 500, strnlen(data + 500, 12));
        return std::string(data, strnlen(data, 500));
    }

    // The vendor commands with this code (sector commands: code | sector) since mark.
    std::vector<bench::LogEntry> CommandsWithCode(uint32_t mark, uint32_t code)
    {
        std::vector<bench::LogEntry> out;
        for (const bench::LogEntry& e : Commands(mark))
            if (e.code == code)
                out.push_back(e);
        return out;
    }

    // The program has sent nothing to the bridge for a while (its start-up scans and reads are over).
    void Quiet()
    {
        for (uint32_t seen = B().Mark(), start = GetTickCount(); GetTickCount() - start < 10000;) {
            Sleep(700);
            if (B().Mark() == seen)
                return;
            seen = B().Mark();
        }
    }

    // The running program has settled in the notification area: main window there but hidden.
    HWND SettledInTray()
    {
        EXPECT_TRUE(app.NoMessageBox(1200));
        HWND main = app.MainWindow();
        EXPECT_NE(main, nullptr);
        EXPECT_TRUE(app.WaitMainVisible(false));
        return main;
    }

    // An enclosure without a password, the program started, its question to set one answered Yes: the Set
    // Password dialog.
    HWND StartAndAgreeToSetAPassword()
    {
        AddEnclosure(bench::kNoPassword);
        EXPECT_TRUE(app.Start());
        EXPECT_EQ(app.Answer(IDYES), kSetTip);
        return app.WaitDialog(L"Set Password:");
    }

    // An unlocked enclosure with this password, and the program started and settled in the notification area.
    HWND StartInTray(const char* password)
    {
        AddEnclosure(bench::kUnlocked, password);
        EXPECT_TRUE(app.Start());
        return SettledInTray();
    }

    // A mouse message on the notification icon.
    void IconMouse(HWND main, UINT mouse) { PostMessageW(main, kTrayMessage, IDI_ZEB_LOCK, mouse); }

    // A click on the icon opens the security manager (status 2).
    HWND OpenManager(HWND main)
    {
        IconMouse(main, WM_LBUTTONUP);
        return app.WaitDialog(L"Security Manager");
    }

    // Disable Password from the security manager with this password; the warning comes next.
    void EnterDisable(HWND main, const wchar_t* password)
    {
        HWND manager = OpenManager(main);
        ASSERT_NE(manager, nullptr);
        Click(manager, IDC_BUTTON_DISABLEPSW);
        HWND disable = app.WaitDialog(L"Disable Password:");
        ASSERT_NE(disable, nullptr);
        Type(disable, IDC_EDIT_INPUT_PSW, password);
        Click(disable, IDOK);
    }

    // Pixels as dark as menu text in one of bands equal horizontal bands of a window on the screen (a
    // popup menu of n items without separators has one band per item). Greyed items have none.
    static int DarkPixels(HWND window, int band, int bands)
    {
        RECT r;
        GetWindowRect(window, &r);
        const int top = r.top + (r.bottom - r.top) * band / bands;
        const int bottom = r.top + (r.bottom - r.top) * (band + 1) / bands;
        HDC screen = GetDC(nullptr);
        int dark = 0;
        for (int y = top + 2; y < bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x) {
                COLORREF c = GetPixel(screen, x, y);
                if (c != CLR_INVALID && GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64)
                    ++dark;
            }
        ReleaseDC(nullptr, screen);
        return dark;
    }

    // The bridge at work: it refuses every command until it is done.
    void SetBusy(bool busy)
    {
        Bench::Lock s(B());
        s->enc[0].faults.busy = busy;
    }

    // Every vendor command with this code fails from now on (0: none does).
    void FailCommand(uint32_t code)
    {
        Bench::Lock s(B());
        s->enc[0].faults.failCode = code;
        s->enc[0].faults.failMask = 0xFFFFFFFF;
        s->enc[0].faults.failCodeOn = code != 0;
    }

    // The text the hint record's date field holds when written today.
    static std::string Today()
    {
        std::time_t now = std::time(nullptr);
        const std::tm* t = std::localtime(&now);
        char text[16];
        std::snprintf(text, sizeof text, "%d-%d-%d", t->tm_mon + 1, t->tm_mday, t->tm_year + 1900);
        return text;
    }

    // Fills the Set Password dialog and presses OK.
    void SubmitSet(HWND set, const SetForm& form)
    {
        Type(set, IDC_EDIT_NEWPSW, form.password);
        Type(set, IDC_EDIT_REPSW, form.again);
        if (form.hint)
            Type(set, IDC_EDIT_HINT, form.hint);
        Click(set, IDOK);
    }

    // The Change Password dialog, from the security manager.
    HWND OpenChange(HWND main)
    {
        HWND manager = OpenManager(main);
        EXPECT_NE(manager, nullptr);
        if (!manager)
            return nullptr;
        Click(manager, IDC_BUTTON_CHANGEPSW);
        return app.WaitDialog(L"Change Password:");
    }

    // Fills the Change Password dialog as the case says, presses OK and checks the boxes and the password.
    void SubmitChange(HWND change, const ChangeCase& c)
    {
        Type(change, IDC_EDIT_OLDPSW, c.current);
        Type(change, IDC_EDIT_NEWPSW, L"new-pw1");
        Type(change, IDC_EDIT_REPUT_PSW, L"new-pw1");
        Type(change, IDC_EDIT_NEW_HINT, L"new hint");
        if (c.failing)
            FailCommand(c.failing);
        Click(change, IDOK);
        for (const wchar_t* box : c.boxes) {
            if (box) {
                EXPECT_EQ(app.Answer(IDOK), box);
            }
        }
        if (c.failing)
            FailCommand(0);
        EXPECT_TRUE(HasDigestOf(c.passwordAfter));
    }

    // Types a password into the login window and presses Unlock.
    void TryUnlock(const wchar_t* password)
    {
        HWND login = app.WaitDialog(L"Login");
        ASSERT_NE(login, nullptr);
        // After a refused password the program empties the field once its message box is closed:
        // type only after that, or the program may clear what was typed.
        for (DWORD start = GetTickCount(); !ItemText(login, IDC_EDIT_PASSWORD).empty() && GetTickCount() - start < 5000;)
            Sleep(20);
        Type(login, IDC_EDIT_PASSWORD, password);
        Click(login, IDC_BTN_UNLOCK);
    }

    // After a refused password the program empties the field, hides to the tray, rescans and shows the
    // login again, emptying the field once more: wait for that to be over before the next try.
    void LoginShownAgain()
    {
        HWND login = app.WaitDialog(L"Login");
        ASSERT_NE(login, nullptr);
        for (DWORD start = GetTickCount(); IsWindowVisible(login) && GetTickCount() - start < 1000;)
            Sleep(5);
        ASSERT_NE(app.WaitDialog(L"Login"), nullptr);
    }

    PasswordProgram app;
};

TEST_F(OrvPasswordRun, ExitsSilentlyWhenTheSingleInstanceMutexIsHeld)
{
    // The set-up program holds the name while it prepares a disk; a running OrvPassword holds it too.
    HANDLE held = CreateMutexA(nullptr, TRUE, "Orvane_AES_Password_Single");
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.WaitExit(10000), 0);
    CloseHandle(held);
}

TEST_F(OrvPasswordRun, ASecondStartWhileTheFirstRunsExitsSilently)
{
    AddEnclosure(bench::kUnlocked, "pw-first");
    ASSERT_TRUE(app.Start());
    ASSERT_NE(SettledInTray(), nullptr);
    PasswordProgram second;
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(second.WaitExit(10000), 0);
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, NoEnclosureGivesUpAtTheTenthTryWithDeviceMiss)
{
    DWORD start = GetTickCount();
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDOK, 30000), kDeviceMiss);
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 9u * 600u);  // nine rescans, each after 600 ms
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, StatusZeroQuestionAnsweredNoEndsTheProgram)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDNO), kSetTip);
    EXPECT_EQ(app.WaitExit(10000), 0);
    EXPECT_EQ(Status(), bench::kNoPassword);
}

TEST_F(OrvPasswordRun, StatusZeroSetsThePasswordAndTheHint)
{
    HWND set = StartAndAgreeToSetAPassword();
    ASSERT_NE(set, nullptr);

    // Refused: no password set, both fields cleared for another try.
    const struct {
        const char* what;
        SetForm form;
        const wchar_t* message;
    } refused[] = {
        {"too short", {L"abc", L"abc"}, L"The minimum password size is 4 characters!"},
        {"confirmation differs", {L"secret1", L"secret2"}, L"Please check you new password again!"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        SubmitSet(set, r.form);
        EXPECT_EQ(app.Answer(IDOK), r.message);
        EXPECT_EQ(ItemText(set, IDC_EDIT_NEWPSW), L"");
        EXPECT_EQ(ItemText(set, IDC_EDIT_REPSW), L"");
        EXPECT_EQ(Status(), bench::kNoPassword);
    }

    SubmitSet(set, {L"secret1", L"secret1", L"my cat"});
    EXPECT_EQ(app.Answer(IDOK), L"Completed to set the password.");

    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_TRUE(HasDigestOf("secret1"));
    std::string date;
    EXPECT_EQ(HiddenText(16, &date), "my cat");
    EXPECT_EQ(date, Today());
    // Unlocked now: the program stays in the notification area without asking again.
    SettledInTray();
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, LoginShowsTheHintAndUnlocksAfterFourWrongPasswords)
{
    AddEnclosure(bench::kLocked, "right-pw");
    char hint[512] = "blue door";
    B().WriteHidden(0, 16, hint);
    ASSERT_TRUE(app.Start());

    HWND login = app.WaitDialog(L"Login");
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(login, IDC_EDIT_HINT)));  // collapsed
    Sleep(300);  // painted
    testkit::Screenshot("orvpassword-login");

    Click(login, IDC_ADVANCEDBUTTON);
    for (DWORD start = GetTickCount(); ItemText(login, IDC_EDIT_HINT) != L"blue door" && GetTickCount() - start < 5000;)
        Sleep(40);
    EXPECT_EQ(ItemText(login, IDC_EDIT_HINT), L"blue door");
    EXPECT_EQ(ItemText(login, IDC_ADVANCEDBUTTON), L"Hint<<");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(login, IDC_EDIT_HINT)));
    Sleep(300);
    testkit::Screenshot("orvpassword-hint");

    // An empty password reaches no device.
    uint32_t mark = B().Mark();
    TryUnlock(L"");
    EXPECT_EQ(app.Answer(IDOK), L"Please input a password!");
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E060000).empty());

    for (int i = 0; i < 4; ++i) {
        TryUnlock(L"wrong-pw");
        EXPECT_EQ(app.Answer(IDOK), kUnlockFail) << "attempt " << i + 1;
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
    for (int i = 0; i < 4; ++i) {
        TryUnlock(L"wrong-pw");
        EXPECT_EQ(app.Answer(IDOK), kUnlockFail) << "attempt " << i + 1;
        LoginShownAgain();
    }
    TryUnlock(L"wrong-pw");
    EXPECT_EQ(app.Answer(IDOK), kUnlockLimit);
    EXPECT_EQ(Status(), bench::kUnlockExpired);
    // The next state-machine run finds status 1.
    EXPECT_EQ(app.Answer(IDOK), kExpired);
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, StatusOneAtStartEndsAfterTheMessage)
{
    AddEnclosure(bench::kUnlockExpired, "pw12");
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDOK), kExpired);
    EXPECT_EQ(app.WaitExit(10000), 0);
}

// A change of the password, as each test below makes it.
const ChangeCase kChangeAccepted = {L"old-pw", 0, {L"Change Password OK."}, "new-pw1"},
                 kChangeRefused = {L"not-the-pw", 0, {L"Change password FAIL!"}, "old-pw"},
                 kChangeHintNotWritten = {L"old-pw", 0x7D010010,  // hidden sector 16
                                          {L"Change Password OK.", L"Set password hint fail."}, "new-pw1"};

TEST_F(OrvPasswordRun, StatusTwoStaysInTheTrayAndChangesThePasswordFromItsMenu)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);

    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    Sleep(300);
    testkit::Screenshot("orvpassword-tray-menu");
    ChooseMenuItem(menu, 0);  // Security Manager
    HWND manager = app.WaitDialog(L"Security Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(ItemVisible(manager, IDC_BUTTON_CHANGEPSW));
    EXPECT_TRUE(ItemVisible(manager, IDC_BTN_LOCK));
    EXPECT_FALSE(ItemVisible(manager, IDC_BTN_UNLOCK));

    Click(manager, IDC_BUTTON_CHANGEPSW);
    HWND change = app.WaitDialog(L"Change Password:");
    ASSERT_NE(change, nullptr);
    uint32_t mark = B().Mark();
    SubmitChange(change, kChangeAccepted);
    // The bridge took the current password's digest first and the new one's second.
    auto changes = CommandsWithCode(mark, 0x7E000000);
    ASSERT_EQ(changes.size(), 1u);
    uint8_t current[32], fresh[32];
    PasswordDigest("old-pw", 6, current);
    PasswordDigest("new-pw1", 7, fresh);
    EXPECT_EQ(std::memcmp(changes[0].data + 6, current, 32), 0);
    EXPECT_EQ(std::memcmp(changes[0].data + 70, fresh, 32), 0);
    EXPECT_EQ(HiddenText(16), "new hint");
}

// Disable with a wrong, then the right password: the box each gives and the status it leaves.
struct DisableAttempt {
    const wchar_t* password;
    const wchar_t* outcome;
    uint8_t status;
};
const DisableAttempt kDisableAttempts[] = {
    {L"wrong-pw", L"Disable Password FAIL!", bench::kUnlocked},
    {L"old-pw", L"Disable Password OK!", bench::kNoPassword},
};

TEST_F(OrvPasswordRun, DisableWritesTheMarkerEvenWhenThePasswordIsWrong)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);

    for (const DisableAttempt& a : kDisableAttempts) {
        char zeros[512] = {};
        B().WriteHidden(0, 2, zeros);
        EnterDisable(main, a.password);
        EXPECT_EQ(app.Answer(IDYES), L"Password protection will be disabled\r\nDo you want to continue?");
        EXPECT_EQ(app.Answer(IDOK), a.outcome);
        EXPECT_EQ(Status(), a.status);
        char marker[512];
        B().ReadHidden(0, 2, marker);
        EXPECT_EQ(std::memcmp(marker, "Disable", 7), 0);
        EXPECT_EQ(std::string(marker + 7, 505), std::string(505, '\0'));
        app.WaitMainVisible(false);
    }
    // Status 0 after a disable: no question in this run.
    EXPECT_TRUE(app.NoMessageBox(1500));
}

TEST_F(OrvPasswordRun, LockIsPlainAndTheLoginAfterItWaitsForTheIcon)
{
    HWND main = StartInTray("pw-lock");
    ASSERT_NE(main, nullptr);
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(L"Security Manager");
    ASSERT_NE(manager, nullptr);

    // No changes nothing.
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDNO), L"Do you want to Lock the deivce.");
    EXPECT_EQ(Status(), bench::kUnlocked);

    uint32_t mark = B().Mark();
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDYES), L"Do you want to Lock the deivce.");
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
    EXPECT_NE(app.WaitDialog(L"Login"), nullptr);
}

TEST_F(OrvPasswordRun, StatusFourAsksForAKeyAgainAfterNoAndMakesOneAfterYes)
{
    AddEnclosure(bench::kNoDek);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDNO), kNoKey);
    EXPECT_TRUE(app.NoMessageBox(1000));
    EXPECT_EQ(Status(), bench::kNoDek);

    HWND main = app.MainWindow();
    ASSERT_NE(main, nullptr);
    uint32_t mark = B().Mark();
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_EQ(app.Answer(IDYES), kNoKey);
    EXPECT_TRUE(WaitStatus(bench::kNoPassword));
    auto keys = CommandsWithCode(mark, 0x7E030000);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].transport, bench::kScsi);
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, UnpluggingTheEnclosureEndsTheProgram)
{
    HWND main = StartInTray("pw-unplug");
    ASSERT_NE(main, nullptr);
    B().Unplug(0);
    SendVolumeChange(main, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(app.WaitExit(10000), 0);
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

    HWND login = app.WaitDialog(L"Login", 20000);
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
    HWND manager = app.WaitDialog(L"Security Manager", 20000);
    ASSERT_NE(manager, nullptr);
    mark = B().Mark();
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDYES), L"Do you want to Lock the deivce.");
    EXPECT_EQ(app.Answer(IDOK, 20000), L"Lock the device fail!");
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E080000).empty());
    EXPECT_EQ(Status(), bench::kUnlocked);
}

TEST_F(OrvPasswordRun, ForgottenPasswordErasesAfterTwoWarningsAndEnds)
{
    AddEnclosure(bench::kLocked, "lost-pw");
    uint32_t generation;
    {
        Bench::Lock s(B());
        generation = s->enc[0].keyGeneration;
    }
    ASSERT_TRUE(app.Start());
    HWND login = app.WaitDialog(L"Login");
    ASSERT_NE(login, nullptr);
    Click(login, IDC_BTN_CLEAR_PSW);
    HWND warning = app.WaitDialog(L"Clear Password Warnning!");
    ASSERT_NE(warning, nullptr);

    // No to the first warning keeps the dialog open.
    Click(warning, IDYES);
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDNO, 10000, &caption),
              L"Resetting your external hard drive will destroy the contents of your external drive.\r\n"
              L"Click Yes to continue.");
    EXPECT_EQ(caption, L"Clear Password Warnning!");
    EXPECT_TRUE(IsWindowVisible(warning));

    uint32_t mark = B().Mark();
    Click(warning, IDYES);
    EXPECT_EQ(app.Answer(IDYES).substr(0, 21), L"Resetting your extern");
    EXPECT_EQ(app.Answer(IDYES), L"You are about to destroy the contents of your external hard drive.Are you sure "
                                 L"you want to continue?");
    EXPECT_EQ(app.Answer(IDOK), L"Clean Password succuss!You need format disk with DiskManage!");
    EXPECT_EQ(app.WaitExit(10000), 0);
    EXPECT_EQ(Status(), bench::kNoPassword);
    Bench::Lock s(B());
    EXPECT_NE(s->enc[0].keyGeneration, generation);
    EXPECT_EQ(CommandsWithCode(mark, 0x7E030000).size(), 1u);
}

TEST_F(OrvPasswordRun, StatusZeroAfterADeviceChangeWithoutMarkerOpensTheSetDialogAtOnce)
{
    HWND main = StartInTray("pw-gone");
    ASSERT_NE(main, nullptr);
    // Protection switched off elsewhere (no Disable marker on the disk).
    B().SetStatus(0, bench::kNoPassword);
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_NE(app.WaitDialog(L"Set Password:"), nullptr);
    EXPECT_EQ(app.WaitMessageBox(0), nullptr);  // no question first
}

TEST_F(OrvPasswordRun, UnlockAfterTheEnclosureWentAwayReportsItMissing)
{
    AddEnclosure(bench::kLocked, "pw-away");
    ASSERT_TRUE(app.Start());
    HWND login = app.WaitDialog(L"Login");
    ASSERT_NE(login, nullptr);
    // The scan of the unlock finds nothing: the device of the earlier scan is gone with it.
    B().Unplug(0);
    TryUnlock(L"pw-away");
    EXPECT_EQ(app.Answer(IDOK), kDeviceMiss);
    EXPECT_TRUE(app.Running());
}

// The programs this test starts find DLLs only beside themselves and in the system: the DLL path keeps
// the bench's library and loses every folder of the suite's.
class DllPathWithoutSuite {
public:
    DllPathWithoutSuite()
    {
        char suite[MAX_PATH] = {}, temp[MAX_PATH] = {};
        GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
        GetTempPathA(sizeof temp, temp);
        bench_ = std::string(temp) + "orvbench-only-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(bench_.c_str(), nullptr);
        CopyFileA((std::string(suite) + "\\OrvBench.dll").c_str(), (bench_ + "\\OrvBench.dll").c_str(), FALSE);

        std::vector<char> old(32768);
        old.resize(GetEnvironmentVariableA("PATH", old.data(), DWORD(old.size())));
        old_.assign(old.begin(), old.end());
        std::string path = bench_;
        for (size_t begin = 0; begin < old_.size();) {
            size_t end = old_.find(';', begin);
            if (end == std::string::npos)
                end = old_.size();
            const std::string entry = old_.substr(begin, end - begin);
            if (!entry.empty() && GetFileAttributesA((entry + "\\OrvCommon.dll").c_str()) == INVALID_FILE_ATTRIBUTES)
                path += ";" + entry;
            begin = end + 1;
        }
        SetEnvironmentVariableA("PATH", path.c_str());
    }
    // Once the programs have started: the test's own path again.
    void Restore() { SetEnvironmentVariableA("PATH", old_.c_str()); }
    // The bench's copy goes once those programs have ended.
    ~DllPathWithoutSuite()
    {
        Restore();
        DeleteFileA((bench_ + "\\OrvBench.dll").c_str());
        RemoveDirectoryA(bench_.c_str());
    }

private:
    std::string bench_, old_;
};

// The folders of the modules named Orv* that a process has loaded, by module name.
std::vector<std::pair<std::string, std::string>> OrvModules(DWORD pid)
{
    std::vector<std::pair<std::string, std::string>> out;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE)
        return out;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
        std::string name = module.szModule, path = module.szExePath;
        if (_strnicmp(name.c_str(), "Orv", 3) == 0)
            out.emplace_back(name, path.substr(0, path.rfind('\\')));
    }
    CloseHandle(snapshot);
    return out;
}

// A PC without the suite reaches the password program through the tools CD that the set-up program writes
// into the enclosure's virtual CD. Its files, as read from the build's image, run on their own.
TEST_F(OrvPasswordRun, TheProgramOnTheToolsCdShowsItsLoginAndUnlocks)
{
    char cd[MAX_PATH] = {};
    ASSERT_NE(GetFullPathNameA("ZEB_CryptKit", sizeof cd, cd, nullptr), 0u);  // the tests' folder
    ASSERT_NE(GetFileAttributesA((std::string(cd) + "\\OrvPassword.exe").c_str()), INVALID_FILE_ATTRIBUTES) << cd;
    AddEnclosure(bench::kLocked, "cd-pw");
    DllPathWithoutSuite path;
    ASSERT_TRUE(app.Start(cd, cd));
    path.Restore();
    HWND login = app.WaitDialog(L"Login");
    ASSERT_NE(login, nullptr);
    Sleep(300);  // painted
    testkit::Screenshot("orvpassword-from-cd");

    // Its libraries are the CD's own.
    int found = 0;
    for (const auto& module : OrvModules(app.Id())) {
        if (_stricmp(module.first.c_str(), "OrvBench.dll") == 0)
            continue;
        EXPECT_EQ(_stricmp(module.second.c_str(), cd), 0) << module.first << " from " << module.second;
        for (const char* library : {"OrvCommon.dll", "OrvScsiPass.DLL"})
            found += _stricmp(module.first.c_str(), library) == 0;
    }
    EXPECT_EQ(found, 2);

    TryUnlock(L"cd-pw");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    SettledInTray();
    PostMessageW(app.MainWindow(), WM_COMMAND, IDC_BUTTON_DESTORT, 0);
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, ChangeWithAWrongCurrentPasswordFailsAndKeepsTheDialogOpen)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);
    HWND change = OpenChange(main);
    ASSERT_NE(change, nullptr);

    SubmitChange(change, kChangeRefused);
    EXPECT_EQ(HiddenText(16), "");  // no hint written for a change that failed
    // The dialog stays for another try, the current password and the re-input emptied.
    EXPECT_TRUE(IsWindowVisible(change));
    EXPECT_EQ(ItemText(change, IDC_EDIT_OLDPSW), L"");
    EXPECT_EQ(ItemText(change, IDC_EDIT_REPUT_PSW), L"");
    EXPECT_EQ(ItemText(change, IDC_EDIT_NEWPSW), L"new-pw1");
}

TEST_F(OrvPasswordRun, AKeyThatCannotBeMadeAfterTheErasureWarningsSaysSoAndEnds)
{
    AddEnclosure(bench::kLocked, "lost-pw");
    ASSERT_TRUE(app.Start());
    HWND login = app.WaitDialog(L"Login");
    ASSERT_NE(login, nullptr);
    Click(login, IDC_BTN_CLEAR_PSW);
    HWND warning = app.WaitDialog(L"Clear Password Warnning!");
    ASSERT_NE(warning, nullptr);
    FailCommand(0x7E030000);  // the key command

    Click(warning, IDYES);
    EXPECT_EQ(app.Answer(IDYES).substr(0, 21), L"Resetting your extern");
    EXPECT_EQ(app.Answer(IDYES).substr(0, 21), L"You are about to dest");
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDOK, 10000, &caption),
              L"Erase Hdd FAIL!You can try with [power off] then [power on device].");
    EXPECT_EQ(caption, L"Clear Password Warnning!");
    EXPECT_EQ(app.WaitExit(10000), 0);
    EXPECT_EQ(Status(), bench::kLocked);
    EXPECT_TRUE(HasDigestOf("lost-pw"));
}

TEST_F(OrvPasswordRun, AHintTooLongForItsRecordSetsNoPassword)
{
    HWND set = StartAndAgreeToSetAPassword();
    ASSERT_NE(set, nullptr);

    uint32_t mark = B().Mark();
    const std::wstring hint(500, L'h');
    SubmitSet(set, {L"secret1", L"secret1", hint.c_str()});
    EXPECT_EQ(app.Answer(IDOK), L"Set password hint fail.");
    EXPECT_TRUE(IsWindowVisible(set));
    EXPECT_EQ(Status(), bench::kNoPassword);
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E050000).empty());
    EXPECT_TRUE(CommandsWithCode(mark, 0x7D010010).empty());  // sector 16 untouched

    // One character less fits.
    Type(set, IDC_EDIT_HINT, hint.substr(1).c_str());
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Completed to set the password.");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_EQ(HiddenText(16), std::string(499, 'h'));
}

TEST_F(OrvPasswordRun, WithoutADeviceTheMenuOffersOnlyCloseAndAClickSaysTheDeviceIsMissing)
{
    // No enclosure: the program looks for one for a while before it gives up.
    ASSERT_TRUE(app.Start());
    HWND main = nullptr;
    for (DWORD start = GetTickCount(); !(main = app.MainWindow()) && GetTickCount() - start < 10000;)
        Sleep(40);
    ASSERT_NE(main, nullptr);

    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    Sleep(300);  // painted
    testkit::Screenshot("orvpassword-no-device-menu");
    // "Input Password" is greyed, "Close" is not (the separator between them is the middle band).
    EXPECT_EQ(DarkPixels(menu, 0, 3), 0);
    EXPECT_GT(DarkPixels(menu, 2, 3), 0);
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);

    IconMouse(main, WM_LBUTTONUP);
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDOK, 10000, &caption), kDeviceMiss);
    EXPECT_EQ(caption, L"OrvPassword");

    IconMouse(main, WM_RBUTTONUP);
    menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 1);  // Close
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, TheIconComesBackWhenExplorerRestarts)
{
    HWND main = StartInTray("pw-tray");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return NotifyIconShown(main, IDI_ZEB_LOCK); }));
    RestartTaskbar(main, IDI_ZEB_LOCK);
    EXPECT_TRUE(WaitFor([&] { return NotifyIconShown(main, IDI_ZEB_LOCK); }, 3000));
}

// Windows may close a notification icon's menu at once when the one before it was not followed by a message.
TEST_F(OrvPasswordRun, ATrayMenuIsFollowedByAnEmptyMessage)
{
    HWND main = StartInTray("pw-null");
    ASSERT_NE(main, nullptr);
    PostedMessages nulls(main, WM_NULL);
    ASSERT_TRUE(nulls.Watching());
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(nulls.Count(), 0);
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return nulls.Count() >= 1; }, 3000)) << nulls.Count();
}

TEST_F(OrvPasswordRun, LockIsGreyedInTheMenuWhileADialogOfTheProgramIsOpen)
{
    HWND main = StartInTray("pw-grey");
    ASSERT_NE(main, nullptr);

    for (bool dialogOpen : {false, true}) {
        if (dialogOpen) {
            ASSERT_NE(OpenChange(main), nullptr);
        }
        IconMouse(main, WM_RBUTTONUP);
        HWND menu = app.WaitPopupMenu();
        ASSERT_NE(menu, nullptr);
        Sleep(300);  // painted
        if (dialogOpen)
            testkit::Screenshot("orvpassword-tray-menu-lock-greyed");
        // Security Manager, Lock Deivce, Close.
        EXPECT_GT(DarkPixels(menu, 0, 3), 0) << dialogOpen;
        EXPECT_EQ(DarkPixels(menu, 1, 3) == 0, dialogOpen);
        EXPECT_GT(DarkPixels(menu, 2, 3), 0) << dialogOpen;
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        for (DWORD start = GetTickCount(); app.WaitPopupMenu(0) && GetTickCount() - start < 3000;)
            Sleep(40);
    }
}

TEST_F(OrvPasswordRun, ADeviceChangeWhileTheBridgeIsBusyKeepsTheProgramAndFollowsTheBridgeOnceItAnswers)
{
    HWND main = StartInTray("pw-busy");
    ASSERT_NE(main, nullptr);

    // A USB stick arrives while the bridge works: the plain scan cannot see the enclosure now.
    SetBusy(true);
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(app.NoMessageBox(2500));
    EXPECT_TRUE(app.Running());
    EXPECT_FALSE(IsWindowVisible(main));

    // What the bridge reports once it is done decides: here it is locked.
    {
        Bench::Lock s(B());
        s->enc[0].status = bench::kLocked;
        s->enc[0].faults.busy = 0;
    }
    EXPECT_NE(app.WaitDialog(L"Login"), nullptr);
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, ATrayClickWhileTheBridgeIsBusyOpensNoSetPasswordDialog)
{
    HWND main = StartInTray("pw-click");
    ASSERT_NE(main, nullptr);

    SetBusy(true);
    IconMouse(main, WM_LBUTTONUP);
    EXPECT_EQ(app.WaitDialog(L"Set Password:", 2000), nullptr);
    EXPECT_TRUE(app.NoMessageBox(500));

    SetBusy(false);
    HWND manager = OpenManager(main);
    ASSERT_NE(manager, nullptr);
    // Lock still answers: no dialog was left open behind the window.
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDNO), L"Do you want to Lock the deivce.");
}

TEST_F(OrvPasswordRun, AStatusReadThatFailsAfterDisableClaimsNoSuccess)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);

    // The status cannot be read after the command: the bridge's answer to the command itself decides.
    for (const DisableAttempt& a : kDisableAttempts) {
        EnterDisable(main, a.password);
        ASSERT_NE(app.WaitMessageBox(), nullptr);  // the warning
        FailCommand(0x7E070000);                   // status reads
        EXPECT_EQ(app.Answer(IDYES), L"Password protection will be disabled\r\nDo you want to continue?");
        HWND outcome = app.WaitMessageBox();
        FailCommand(0);
        EXPECT_EQ(ItemText(outcome, 0xFFFF), a.outcome);
        app.Answer(IDOK);
        EXPECT_EQ(Status(), a.status);
        app.WaitMainVisible(false);
    }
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
    ASSERT_NE(app.WaitDialog(L"Login"), nullptr);
    Quiet();
    uint32_t mark = B().Mark();
    TryUnlock(L"wrong-pw");
    EXPECT_EQ(app.Answer(IDOK), kUnlockFail);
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
        EXPECT_EQ(app.Answer(IDOK), kDeviceBusy);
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
        EXPECT_EQ(app.Answer(IDOK), kUnlockFail) << "try " << i + 2;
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
        {"lock refused", kLockFails, L"Lock the device fail!", bench::kUnlocked},
        {"busy from the restart on", kBusyFromTheRestart, kDeviceBusy, bench::kLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B().SetStatus(0, bench::kUnlocked);
        HWND manager = OpenManager(main);
        ASSERT_NE(manager, nullptr);
        Click(manager, IDC_BTN_LOCK);
        ASSERT_NE(app.WaitMessageBox(), nullptr);
        {
            Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            if (c.fault == kBusyFromTheRestart) {
                f.busyNth = 2;  // the lock, then the restart
            } else {
                f.failCodeOn = 1;
                f.failCode = c.fault == kRestartFails ? 0x7E0A0000 : 0x7E080000;
                f.failMask = 0xFFFFFFFF;
            }
        }
        EXPECT_EQ(app.Answer(IDYES), L"Do you want to Lock the deivce.");
        if (c.message)
            EXPECT_EQ(app.Answer(IDOK), c.message);
        else
            EXPECT_TRUE(app.NoMessageBox(1500));
        {
            Bench::Lock s(B());
            s->enc[0].faults = bench::Faults();
            EXPECT_EQ(s->enc[0].status, c.status);
        }
        EXPECT_TRUE(app.NoMessageBox(1500));
        EXPECT_TRUE(app.Running());
    }
}

// The new password took effect but its hint could not be written: the user is told both, and the dialog,
// whose current password is no longer the current one, closes.
TEST_F(OrvPasswordRun, AChangeWhoseHintIsNotWrittenSaysThePasswordChangedAndCloses)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);
    HWND change = OpenChange(main);
    ASSERT_NE(change, nullptr);
    SubmitChange(change, kChangeHintNotWritten);
    for (DWORD start = GetTickCount(); IsWindow(change) && GetTickCount() - start < 5000;)
        Sleep(40);
    EXPECT_FALSE(IsWindow(change));
    EXPECT_TRUE(app.Running());
}

// While the bridge is busy its state is unknown: the icon's menu offers what is safe anyway, Close.
TEST_F(OrvPasswordRun, ARightClickWhileTheBridgeIsBusyOffersClose)
{
    HWND main = StartInTray("pw-menu");
    ASSERT_NE(main, nullptr);
    SetBusy(true);
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    Sleep(300);  // painted
    testkit::Screenshot("orvpassword-busy-menu");
    // "Input Password" greyed, a separator, "Close".
    EXPECT_EQ(DarkPixels(menu, 0, 3), 0);
    EXPECT_GT(DarkPixels(menu, 2, 3), 0);
    ChooseMenuItem(menu, 1);  // Close
    EXPECT_EQ(app.WaitExit(10000), 0);
}

// A whole run on a Traditional Chinese system (language 1028, ANSI code page 950): Chinese texts, and a
// password and a hint in Chinese characters kept in the code page. It runs in the zh_TW language run
// (CMakeLists.txt) and is skipped in the others.
TEST_F(OrvPasswordRun, OnATraditionalChineseSystemSetsLocksAndUnlocksInChinese)
{
    if (GetSystemDefaultLangID() != 1028)
        GTEST_SKIP() << "runs under LC_ALL=zh_TW.UTF-8";
    ASSERT_EQ(GetACP(), 950u);
    // The program's own texts in its Traditional Chinese document.
    const std::wstring setTitle = L"設定密碼：", managerTitle = L"安全管理", loginTitle = L"登入";
    const std::wstring password = L"門鎖1234", hint = L"藍色的門";
    auto ansi = [](const std::wstring& text) {
        char out[512] = {};
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
        return std::string(out);
    };

    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(app.Start());

    // First password, with a hint.
    EXPECT_EQ(app.Answer(IDYES), L"您要以密碼保護安全磁碟嗎？");
    HWND set = app.WaitDialog(setTitle.c_str());
    ASSERT_NE(set, nullptr);
    SubmitSet(set, {password.c_str(), password.c_str(), hint.c_str()});
    EXPECT_EQ(app.Answer(IDOK), L"密碼設定完成。");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_TRUE(HasDigestOf(ansi(password).c_str()));
    EXPECT_EQ(HiddenText(16), ansi(hint));

    // Lock from the security manager.
    HWND main = SettledInTray();
    ASSERT_NE(main, nullptr);
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(managerTitle.c_str());
    ASSERT_NE(manager, nullptr);
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDYES), L"您要鎖定裝置嗎？");
    EXPECT_TRUE(WaitStatus(bench::kLocked));

    // The login from the tray menu shows the hint; a wrong password, then the right one.
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(app.NoMessageBox(1500));  // the rescan has run; the login waits for the icon
    EXPECT_FALSE(IsWindowVisible(main));
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);
    HWND login = app.WaitDialog(loginTitle.c_str());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(ItemText(login, IDC_ADVANCEDBUTTON), L"提示>>");
    Click(login, IDC_ADVANCEDBUTTON);
    for (DWORD start = GetTickCount(); ItemText(login, IDC_EDIT_HINT) != hint && GetTickCount() - start < 5000;)
        Sleep(40);
    EXPECT_EQ(ItemText(login, IDC_EDIT_HINT), hint);

    Type(login, IDC_EDIT_PASSWORD, L"錯誤的密碼");
    Click(login, IDC_BTN_UNLOCK);
    EXPECT_EQ(app.Answer(IDOK), L"密碼錯誤！請重新輸入密碼。");
    EXPECT_EQ(Status(), bench::kLocked);
    // Hidden to the tray and shown again by the rescan: type once that is over.
    for (DWORD start = GetTickCount(); IsWindowVisible(login) && GetTickCount() - start < 1000;)
        Sleep(5);
    login = app.WaitDialog(loginTitle.c_str());
    ASSERT_NE(login, nullptr);
    Type(login, IDC_EDIT_PASSWORD, password.c_str());
    Click(login, IDC_BTN_UNLOCK);
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    SettledInTray();
    EXPECT_TRUE(app.Running());
}

}  // namespace

namespace {

// Every dialog of the password program as the user sees it in the system's language, into the gallery and with
// its texts whole. The tests run once per language (CMakeLists.txt), so the dialogs are found by their controls.
enum class Screen { Login, Manager, SetPassword, ChangePassword, DisablePassword, ClearWarning };

struct PasswordScreen {
    const char* name;
    Screen screen;
};

class OrvPasswordScreens : public OrvPasswordRun, public ::testing::WithParamInterface<PasswordScreen> {};

TEST_P(OrvPasswordScreens, ShowTheirTextsWhole)
{
    const Screen screen = GetParam().screen;
    const bool locked = screen == Screen::Login || screen == Screen::ClearWarning;
    AddEnclosure(locked ? bench::kLocked : screen == Screen::SetPassword ? bench::kNoPassword : bench::kUnlocked,
                 screen == Screen::SetPassword ? nullptr : "pw");
    ASSERT_TRUE(app.Start());

    HWND window = nullptr;
    if (locked) {
        window = app.WaitDialogShowing(IDC_BTN_UNLOCK);
        ASSERT_NE(window, nullptr);
        if (screen == Screen::ClearWarning) {
            Click(window, IDC_BTN_CLEAR_PSW);
            window = app.WaitDialogShowing(IDC_TXT_CLEAR_WARNNING);
        }
    } else if (screen == Screen::SetPassword) {
        EXPECT_FALSE(app.Answer(IDYES).empty());
        window = app.WaitDialogShowing(IDC_EDIT_REPSW);
    } else {
        HWND main = SettledInTray();
        ASSERT_NE(main, nullptr);
        IconMouse(main, WM_LBUTTONUP);
        window = app.WaitDialogShowing(IDC_BTN_LOCK);
        ASSERT_NE(window, nullptr);
        if (screen == Screen::ChangePassword) {
            Click(window, IDC_BUTTON_CHANGEPSW);
            window = app.WaitDialogShowing(IDC_EDIT_OLDPSW);
        } else if (screen == Screen::DisablePassword) {
            Click(window, IDC_BUTTON_DISABLEPSW);
            window = app.WaitDialogShowing(IDC_EDIT_INPUT_PSW);
        }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_LOOKS_RIGHT(window, std::string("orvpassword-") + LanguageTag() + "-" + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OrvPasswordScreens,
                         ::testing::Values(PasswordScreen{"login", Screen::Login},
                                           PasswordScreen{"security-manager", Screen::Manager},
                                           PasswordScreen{"set-password", Screen::SetPassword},
                                           PasswordScreen{"change-password", Screen::ChangePassword},
                                           PasswordScreen{"disable-password", Screen::DisablePassword},
                                           PasswordScreen{"clear-password-warning", Screen::ClearWarning}),
                         [](const ::testing::TestParamInfo<PasswordScreen>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
