// OrvPassword.exe setting the first password with its hint and changing it from the security manager.
#include "passhash.h"
#include "program_fixture.h"
#include "screenshot.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using bench::Bench;

// The text the hint record's date field holds when written today.
std::string Today()
{
    std::time_t now = std::time(nullptr);
    const std::tm* t = std::localtime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%d-%d-%d", t->tm_mon + 1, t->tm_mday, t->tm_year + 1900);
    return text;
}

TEST_F(OrvPasswordRun, StatusZeroQuestionAnsweredNoEndsTheProgram)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDNO), Text(TXT_SET_PSW_TIP));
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
        SetPasswordForm form;
        const wchar_t* message;
    } refused[] = {
        {"too short", {L"abc", L"abc"}, Text(TXT_TIP_PSW_MININUM)},
        {"confirmation differs", {L"secret1", L"secret2"}, Text(TXT_CHECK_CFM_FAIL)},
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
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_SET_PSW_OK));

    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_TRUE(HasDigestOf("secret1"));
    std::string date;
    EXPECT_EQ(HiddenText(16, &date), "my cat");
    EXPECT_EQ(date, Today());
    // Unlocked now: the program stays in the notification area without asking again.
    SettledInTray();
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, StatusZeroAfterADeviceChangeWithoutMarkerOpensTheSetDialogAtOnce)
{
    HWND main = StartInTray("pw-gone");
    ASSERT_NE(main, nullptr);
    // Protection switched off elsewhere (no Disable marker on the disk).
    B().SetStatus(0, bench::kNoPassword);
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_NE(app.WaitDialog(Text(TXT_TITLE_DLG_SET_PSW)), nullptr);
    EXPECT_EQ(app.WaitMessageBox(0), nullptr);  // no question first
}

// The hint is written before its password and stays only with it: one too long for its record sets no password, and
// one whose password the bridge then refuses is emptied again.
TEST_F(OrvPasswordRun, AHintStaysOnlyWithItsPassword)
{
    HWND set = StartAndAgreeToSetAPassword();
    ASSERT_NE(set, nullptr);

    uint32_t mark = B().Mark();
    const std::wstring hint(500, L'h');
    SubmitSet(set, {L"secret1", L"secret1", hint.c_str()});
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_SET_PSW_HINT_FAIL));
    EXPECT_TRUE(IsWindowVisible(set));
    EXPECT_EQ(Status(), bench::kNoPassword);
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E050000).empty());
    EXPECT_TRUE(CommandsWithCode(mark, 0x7D010010).empty());  // sector 16 untouched

    FailCommand(0x7E050000);  // the password
    Type(set, IDC_EDIT_HINT, L"my cat");
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_SET_PSW_FAIL));
    FailCommand(0);
    EXPECT_TRUE(IsWindowVisible(set));
    EXPECT_EQ(Status(), bench::kNoPassword);
    EXPECT_EQ(HiddenText(16), "");

    // One character less fits.
    Type(set, IDC_EDIT_HINT, hint.substr(1).c_str());
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_SET_PSW_OK));
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_EQ(HiddenText(16), std::string(499, 'h'));
}

// A change of the password, as each test below makes it.
const ChangeCase kChangeAccepted = {L"old-pw", 0, {&TXT_CHANGE_PSW_OK}, "new-pw1"},
                 kChangeRefused = {L"not-the-pw", 0, {&TXT_CHANGE_PSW_FAIL}, "old-pw"},
                 kChangeHintNotWritten = {L"old-pw", 0x7D010010,  // hidden sector 16
                                          {&TXT_CHANGE_PSW_OK, &TXT_SET_PSW_HINT_FAIL}, "new-pw1"};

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
    HWND manager = app.WaitDialog(Text(TXT_TITLE_DLG_SECUIRYT_MANAGER));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(ItemVisible(manager, IDC_BUTTON_CHANGEPSW));
    EXPECT_TRUE(ItemVisible(manager, IDC_BTN_LOCK));
    EXPECT_FALSE(ItemVisible(manager, IDC_BTN_UNLOCK));

    Click(manager, IDC_BUTTON_CHANGEPSW);
    HWND change = app.WaitDialog(Text(TXT_TITLE_DLG_CHANGE_PSW));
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

// A change the bridge refuses (a wrong current password) was answered: it is sent once, with no check after it, on
// either path.
class ChangeRefused : public OrvPasswordRun, public ::testing::WithParamInterface<bool> {};

TEST_P(ChangeRefused, EachTryIsOneChangeCommand)
{
    const bool standardUser = GetParam();
    {
        Bench::Lock s(B());
        s->standardUser = standardUser;
    }
    AddEnclosure(bench::kUnlocked, "old-pw");
    ASSERT_TRUE(app.Start());
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = app.MainWindow()) && NotifyIconShown(main, IDI_ZEB_LOCK); }, 20000));
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(Text(TXT_TITLE_DLG_SECUIRYT_MANAGER), 20000);
    ASSERT_NE(manager, nullptr);
    Click(manager, IDC_BUTTON_CHANGEPSW);
    HWND change = app.WaitDialog(Text(TXT_TITLE_DLG_CHANGE_PSW), 20000);
    ASSERT_NE(change, nullptr);
    const uint32_t mark = B().Mark();
    for (int i = 0; i < 3; ++i) {
        Type(change, IDC_EDIT_OLDPSW, L"not-the-pw");
        Type(change, IDC_EDIT_NEWPSW, L"new-pw1");
        Type(change, IDC_EDIT_REPUT_PSW, L"new-pw1");
        Click(change, IDOK);
        EXPECT_EQ(app.Answer(IDOK, 30000), Text(TXT_CHANGE_PSW_FAIL)) << "try " << i + 1;
    }
    EXPECT_EQ(CommandsWithCode(mark, 0x7E000000).size(), 3u);
    EXPECT_TRUE(HasDigestOf("old-pw"));
}

INSTANTIATE_TEST_SUITE_P(Paths, ChangeRefused, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "standard_user" : "administrator");
                         });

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

}  // namespace
