// Passwords and hints with characters the system's code page cannot hold: the program keeps 8-bit text, so such
// characters would reach the bridge as '?' ("ЖЖЖЖЖЖ" set, "ДДДДДД" unlocking). Set and change refuse them;
// unlock takes what it is given, so that a drive set that way earlier still opens.
#include "program_fixture.h"

#include <gtest/gtest.h>

namespace {

using bench::Bench;

TEST_F(OrvPasswordRun, SetRefusesPasswordsAndHintsOutsideTheCodePage)
{
    HWND set = StartAndAgreeToSetAPassword();
    ASSERT_NE(set, nullptr);
    const struct {
        SetPasswordForm form;
        TextKey answer;
    } refused[] = {
        {{L"ЖЖЖЖЖЖ", L"ЖЖЖЖЖЖ", L"hint"}, TXT_TIP_PSW_CODEPAGE},
        {{L"ЖЖЖЖЖЖ", L"ДДДДДД", L"hint"}, TXT_TIP_PSW_CODEPAGE},  // not the same password, though both are "??????"
        {{L"good-pw1", L"good-pw1", L"ключ"}, TXT_TIP_HINT_CODEPAGE},
        {{L"M\u0101ori-pw", L"M\u0101ori-pw", L"hint"}, TXT_TIP_PSW_CODEPAGE},  // ā: no character of code page 1252
    };
    const uint32_t mark = B().Mark();
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(r.form.password)) + " / " +
                     testing::PrintToString(std::wstring(r.form.hint)));
        SubmitSet(set, r.form);
        EXPECT_EQ(app.Answer(IDOK), Text(r.answer));
        EXPECT_TRUE(IsWindowVisible(set));
    }
    EXPECT_TRUE(Commands(mark).empty()) << "neither hint nor password written";
    EXPECT_EQ(Status(), bench::kNoPassword);

    // Letters the code page holds are taken.
    SubmitSet(set, {L"J\u00fcrgen-pw", L"J\u00fcrgen-pw", L"Gr\u00fc\u00dfe"});
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_SET_PSW_OK));
    EXPECT_TRUE(HasDigestOf("J\xfcrgen-pw"));
    EXPECT_EQ(HiddenText(16), "Gr\xfc\xdf" "e");
}

TEST_F(OrvPasswordRun, ChangeRefusesANewPasswordOrHintOutsideTheCodePage)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);
    HWND change = OpenChange(main);
    ASSERT_NE(change, nullptr);
    const struct {
        const wchar_t* next;
        const wchar_t* hint;
        TextKey answer;
    } refused[] = {
        {L"ЖЖЖЖЖЖ", L"hint", TXT_TIP_PSW_CODEPAGE},
        {L"new-pw1", L"ключ", TXT_TIP_HINT_CODEPAGE},
    };
    const uint32_t mark = B().Mark();
    for (const auto& r : refused) {
        Type(change, IDC_EDIT_OLDPSW, L"old-pw");
        Type(change, IDC_EDIT_NEWPSW, r.next);
        Type(change, IDC_EDIT_REPUT_PSW, r.next);
        Type(change, IDC_EDIT_NEW_HINT, r.hint);
        Click(change, IDOK);
        EXPECT_EQ(app.Answer(IDOK), Text(r.answer));
        EXPECT_TRUE(IsWindowVisible(change));
    }
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E000000).empty());
    EXPECT_TRUE(HasDigestOf("old-pw"));
}

// A drive whose password was set as "??????" (an earlier set of "ЖЖЖЖЖЖ") still opens with it.
TEST_F(OrvPasswordRun, UnlockTakesPasswordsOutsideTheCodePageAsBefore)
{
    AddEnclosure(bench::kLocked, "??????");
    ASSERT_TRUE(app.Start());
    ASSERT_NE(FirstStateShown(), nullptr);
    TryUnlock(L"ЖЖЖЖЖЖ");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
}

}  // namespace
