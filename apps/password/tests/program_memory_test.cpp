// What a reader of OrvPassword's memory finds once the user is done with a password: none of the password
// typed (as 8-bit text, as UTF-16 either way round) and none of its digest, which unlocks the drive by itself.
#include "program_fixture.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using bench::Bench;

class PasswordMemory : public OrvPasswordRun {
protected:
    // Once the program has gone back to its rest, its memory holds none of these passwords.
    void ExpectNoTraceOf(std::initializer_list<const char*> passwords)
    {
        SettledInTray();
        Quiet();
        for (const std::string& place : bench::PlacesHoldingPasswords(app.Id(), passwords))
            ADD_FAILURE() << place;
    }

    // The login, as an administrator (the plain commands) or a standard user (through the USB transport).
    void Unlock(bool standardUser)
    {
        const char password[] = "Quokka7-Marmalade*Tiber";
        AddEnclosure(bench::kLocked, password);
        Bench::Lock(B())->standardUser = standardUser;
        ASSERT_TRUE(app.Start());
        ASSERT_NE(FirstStateShown(), nullptr);
        HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
        ASSERT_NE(login, nullptr);
        TypeKeys(login, IDC_EDIT_PASSWORD, password);
        Click(login, IDC_BTN_UNLOCK);
        ASSERT_TRUE(WaitStatus(bench::kUnlocked));
        ExpectNoTraceOf({password});
    }
};

TEST_F(PasswordMemory, AfterAnUnlockNothingOfThePasswordIsLeft)
{
    Unlock(false);
}

TEST_F(PasswordMemory, AfterAStandardUsersUnlockNothingOfThePasswordIsLeft)
{
    Unlock(true);
}

TEST_F(PasswordMemory, AfterAPasswordIsSetNothingOfItIsLeft)
{
    const char password[] = "Wombat4-Crumpet?Lisbon";
    HWND set = StartAndAgreeToSetAPassword();
    ASSERT_NE(set, nullptr);
    TypeKeys(set, IDC_EDIT_NEWPSW, password);
    TypeKeys(set, IDC_EDIT_REPSW, password);
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_SET_PSW_OK));
    EXPECT_TRUE(app.WaitGone(Text(TXT_TITLE_DLG_SET_PSW)));
    ExpectNoTraceOf({password});
}

TEST_F(PasswordMemory, AfterAChangeAndADisableNothingOfEitherPasswordIsLeft)
{
    const char current[] = "Pelican2-Rhubarb#Oslo", next[] = "Gannet9-Treacle%Lima";
    HWND main = StartInTray(current);
    ASSERT_NE(main, nullptr);
    HWND change = OpenChange(main);
    ASSERT_NE(change, nullptr);
    TypeKeys(change, IDC_EDIT_OLDPSW, current);
    TypeKeys(change, IDC_EDIT_NEWPSW, next);
    TypeKeys(change, IDC_EDIT_REPUT_PSW, next);
    Click(change, IDOK);
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_CHANGE_PSW_OK));
    EXPECT_TRUE(app.WaitGone(Text(TXT_TITLE_DLG_CHANGE_PSW)));
    ExpectNoTraceOf({current, next});

    HWND manager = OpenManager(main);
    ASSERT_NE(manager, nullptr);
    Click(manager, IDC_BUTTON_DISABLEPSW);
    HWND disable = app.WaitDialog(Text(TXT_TITLE_DLG_DISABLE_PSW));
    ASSERT_NE(disable, nullptr);
    TypeKeys(disable, IDC_EDIT_INPUT_PSW, next);
    Click(disable, IDOK);
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_DISABLE_PSW_WARNNING));
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_DISABLE_PSW_OK));
    ExpectNoTraceOf({current, next});
}

// A password typed but never sent does not stay in the login once the window goes away: here the drive was
// unlocked elsewhere, and the state that follows the device change has no login to show.
TEST_F(PasswordMemory, APasswordTypedButNotSentIsGoneOnceTheLoginHides)
{
    const char password[] = "Osprey3-Toffee^Perth";
    AddEnclosure(bench::kLocked, "other-pw");
    ASSERT_TRUE(app.Start());
    ASSERT_NE(FirstStateShown(), nullptr);
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    ASSERT_NE(login, nullptr);
    TypeKeys(login, IDC_EDIT_PASSWORD, password);
    B().SetStatus(0, bench::kUnlocked);
    SendVolumeChange(login, DBT_DEVICEARRIVAL);
    SettledInTray();
    EXPECT_EQ(SendMessageW(GetDlgItem(login, IDC_EDIT_PASSWORD), WM_GETTEXTLENGTH, 0, 0), 0);
    Quiet();
    for (const std::string& place : bench::PlacesHoldingPasswords(app.Id(), {password}))
        ADD_FAILURE() << place;
}

}  // namespace
