// OrvPassword.exe disabling the password from its security manager, and erasing the disk whose password is
// forgotten.
#include "program_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using bench::Bench;

// Disable with a wrong, then the right password: the box each gives and the status it leaves.
struct DisableAttempt {
    const wchar_t* password;
    TextKey outcome;
    uint8_t status;
};

const DisableAttempt kDisableAttempts[] = {
    {L"wrong-pw", TXT_DISABLE_PSW_FAIL, bench::kUnlocked},
    {L"old-pw", TXT_DISABLE_PSW_OK, bench::kNoPassword},
};

TEST_F(OrvPasswordRun, DisableWritesTheMarkerEvenWhenThePasswordIsWrong)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);

    for (const DisableAttempt& a : kDisableAttempts) {
        char zeros[512] = {};
        B().WriteHidden(0, 2, zeros);
        EnterDisable(main, a.password);
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_DISABLE_PSW_WARNNING));
        EXPECT_EQ(app.Answer(IDOK), Text(a.outcome));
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

TEST_F(OrvPasswordRun, AStatusReadThatFailsAfterDisableClaimsNoSuccess)
{
    HWND main = StartInTray("old-pw");
    ASSERT_NE(main, nullptr);

    // The status cannot be read after the command: the bridge's answer to the command itself decides.
    for (const DisableAttempt& a : kDisableAttempts) {
        EnterDisable(main, a.password);
        ASSERT_NE(app.WaitMessageBox(), nullptr);  // the warning
        FailCommand(0x7E070000);                   // status reads
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_DISABLE_PSW_WARNNING));
        HWND outcome = app.WaitMessageBox();
        FailCommand(0);
        EXPECT_EQ(ItemText(outcome, 0xFFFF), Text(a.outcome));
        app.Answer(IDOK);
        EXPECT_EQ(Status(), a.status);
        app.WaitMainVisible(false);
    }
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
    HWND warning = OpenClearWarning();
    ASSERT_NE(warning, nullptr);

    // No to the first warning keeps the dialog open.
    Click(warning, IDYES);
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDNO, 10000, &caption), Text(TXT_CLEAN_PSW_WARNNING));
    EXPECT_EQ(caption, Text(TXT_TITLE_DLG_CLEAR_PSW));
    EXPECT_TRUE(IsWindowVisible(warning));

    uint32_t mark = B().Mark();
    Click(warning, IDYES);
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_WARNNING));
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_LAST_WARNNING));
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_CLEAR_PSW_OK));
    EXPECT_EQ(app.WaitExit(10000), 0);
    EXPECT_EQ(Status(), bench::kNoPassword);
    Bench::Lock s(B());
    EXPECT_NE(s->enc[0].keyGeneration, generation);
    EXPECT_EQ(CommandsWithCode(mark, 0x7E030000).size(), 1u);
}

// A key the bridge refuses (and then its status cannot be read: a refusal is no key all the same), and a key that
// cannot be made because the system's generator fails (then none is sent): the same failure text, and the drive
// keeps its password.
TEST_F(OrvPasswordRun, AKeyThatCannotBeMadeAfterTheErasureWarningsSaysSoAndEnds)
{
    AddEnclosure(bench::kLocked, "lost-pw");
    enum class Fault { kRefused, kRefusedStatusUnread, kGenerator };
    const struct {
        const char* what;
        Fault fault;
    } faults[] = {
        {"the key command fails", Fault::kRefused},
        {"the key command fails, then the status reads", Fault::kRefusedStatusUnread},
        {"the generator fails", Fault::kGenerator},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(app.Start());
        HWND warning = OpenClearWarning();
        ASSERT_NE(warning, nullptr);
        if (f.fault == Fault::kGenerator) {
            Bench::Lock(B())->generatorFails = 1;
        } else {
            FailCommand(0x7E030000);  // the key command
            if (f.fault == Fault::kRefusedStatusUnread)
                Bench::Lock(B())->enc[0].faults.failMask = ~0x00040000u;  // and the status reads, 0x7E070000
        }
        uint32_t mark = B().Mark();

        Click(warning, IDYES);
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_WARNNING));
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_LAST_WARNNING));
        std::wstring caption;
        EXPECT_EQ(app.Answer(IDOK, 10000, &caption), Text(TXT_CLEAR_PSW_FAIL));
        EXPECT_EQ(caption, Text(TXT_TITLE_DLG_CLEAR_PSW));
        EXPECT_EQ(app.WaitExit(10000), 0);
        EXPECT_EQ(CommandsWithCode(mark, 0x7E030000).size(), f.fault == Fault::kGenerator ? 0u : 1u);
        EXPECT_EQ(Status(), bench::kLocked);
        EXPECT_TRUE(HasDigestOf("lost-pw"));
        FailCommand(0);
        Bench::Lock(B())->generatorFails = 0;
    }
}

}  // namespace
