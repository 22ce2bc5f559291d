// OrvHid.exe: setting, changing and disabling the password, and what its memory keeps of it.
#include "program_fixture.h"

#include <cstring>
#include <vector>

namespace hidtest {
namespace {

TEST_F(OrvHidRun, SetPasswordWithoutCurrentOnAFreshDriveChecksTheEntries)
{
    AddEnclosure(bench::kNoPassword);
    HWND main = StartSettled();
    Event(main, 0x5000);
    HWND dialog = app.WaitDialog(L"Set Password");
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_CURRENT_PASSWORD)));
    EXPECT_EQ(ItemText(dialog, IDC_LENGTH_NOTE), L"Password should be limited within 20 characters");

    // Each row gives what goes into the new and repeat fields and the message the OK click must
    // bring. The rows run in order, and each one types both fields again.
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
        // Answer(IDOK) reads the message box's text and closes it with OK, so the same dialog
        // takes the next row.
        EXPECT_EQ(app.Answer(IDOK), r.answer);
    }
    // None of the three refused entries reached the enclosure: it still has no password.
    EXPECT_EQ(Enclosure().hasPassword, 0);

    // Only the repeat field is typed here, because the last refused row left "new-pw" in the new
    // field.
    Type(dialog, IDC_REPEAT_PASSWORD, L"new-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Password change ok");
    // HasDigestOf compares the enclosure's stored 32-byte digest with PasswordDigest of the given
    // text.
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
    // The empty current password is reported even though new and repeat match.
    EXPECT_EQ(app.Answer(IDOK), L"<Current Password> can't be empty");
    Type(dialog, IDC_CURRENT_PASSWORD, L"not-it");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Current Password> isn't correct");
    // A wrong current password leaves the old digest in place.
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
    // Unlike the unlock dialog, this dialog keeps the Forget Password button hidden.
    EXPECT_FALSE(ItemVisible(dialog, IDC_FORGET_PASSWORD));
    Type(dialog, IDC_PASSWORD, L"wrong");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Disable Security> is failed");
    Type(dialog, IDC_PASSWORD, L"pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"<Disable Security> is ok");
    EXPECT_EQ(Enclosure().status, bench::kNoPassword);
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
    // The repeat entry first matches the new one and then differs from it. The code-page refusal
    // comes in both cases, so that check is made before the match check.
    for (const wchar_t* again : {L"ЖЖЖЖ", L"ДДДД"}) {
        Type(dialog, IDC_NEW_PASSWORD, L"ЖЖЖЖ");
        Type(dialog, IDC_REPEAT_PASSWORD, again);
        Click(dialog, IDOK);
        EXPECT_EQ(app.Answer(IDOK),
                  L"<New Password> has characters that this system cannot keep\r\nPlease use other characters");
        // A refusal leaves the dialog open for another try.
        EXPECT_TRUE(IsWindowVisible(dialog));
    }
    EXPECT_TRUE(Commands(mark).empty());
    EXPECT_EQ(Enclosure().status, bench::kNoPassword);
}

// What a reader of the monitor's memory finds once an unlock and a change of the password are done: nothing of
// either password typed, nor of their digests.
TEST_F(OrvHidRun, AfterAnUnlockAndAChangeItsMemoryHoldsNeitherPassword)
{
    // The current password is 20 characters, exactly the limit the dialog's length note gives, and
    // the next one is 19.
    const char current[] = "Heron5-Marzipan!Lyon", next[] = "Ibis8-Crumble~Dakar";
    AddEnclosure(bench::kLocked, current);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    Event(main, 0x4000);
    HWND unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    TypeKeys(unlock, IDC_PASSWORD, current);
    Click(unlock, IDOK);
    // The unlock gets a longer 15-second wait for its answer than the other steps.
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

    // Each place the scan reports becomes its own failure, so the test passes only when nothing is
    // found.
    for (const std::string& place : bench::PlacesHoldingPasswords(app.Id(), {current, next}))
        ADD_FAILURE() << place;
}

}  // namespace
}  // namespace hidtest
