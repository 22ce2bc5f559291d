// OrvPassword.exe with two enclosures attached, with the enclosure of an open dialog replaced by another, and
// with the answer of a password command lost on the way back.
#include "passhash.h"
#include "program_fixture.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using bench::Bench;

// Whether enclosure i holds this password.
bool HoldsPassword(Bench& b, int i, const char* password)
{
    uint8_t digest[32];
    PasswordDigest(password, std::strlen(password), digest);
    Bench::Lock s(b);
    return std::memcmp(s->enc[i].digest, digest, 32) == 0;
}

// With an unlocked enclosure after it in the device list, the login that a device change brings up for the locked
// one unlocks it: the program acts on the enclosure it shows, with that enclosure's own status.
TEST_F(OrvPasswordRun, TheLoginUnlocksTheLockedOneOfTwoEnclosures)
{
    AddEnclosure(bench::kLocked, "right-pw");
    AddEnclosure(bench::kUnlocked, "other-pw");
    const std::string other = Fingerprint(1);
    ASSERT_TRUE(app.Start());
    HWND main = SettledInTray();  // the last device of the list first: the unlocked one
    ASSERT_NE(main, nullptr);
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    ASSERT_TRUE(app.WaitMainVisible(true));
    TryUnlock(L"right-pw");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_TRUE(app.NoMessageBox(1500));
    EXPECT_TRUE(Fingerprint(1) == other);
}

// A dialog or question that acts on the enclosure, and another enclosure that takes the place of that one while it
// is open: same drive numbers and letters, and a state in which the command would be accepted.
enum class Dialog { kSet, kChange, kDisable, kLock, kErase, kKey };
struct Swap {
    const char* name;
    Dialog dialog;
    uint8_t status;        // of both enclosures
    const char* password;  // of both, or null
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const Swap& row, std::ostream* os) { *os << row.name; }

const Swap kSwaps[] = {
    {"set", Dialog::kSet, bench::kNoPassword, nullptr},
    {"change", Dialog::kChange, bench::kUnlocked, "old-pw"},
    {"disable", Dialog::kDisable, bench::kUnlocked, "old-pw"},
    {"lock", Dialog::kLock, bench::kUnlocked, "old-pw"},
    {"erase", Dialog::kErase, bench::kLocked, "lost-pw"},
    {"key", Dialog::kKey, bench::kNoDek, nullptr},
};

class EnclosureReplaced : public OrvPasswordRun, public ::testing::WithParamInterface<Swap> {
protected:
    // The program started on enclosure 0 with the dialog or question open.
    void Open(const Swap& c)
    {
        switch (c.dialog) {
        case Dialog::kSet:
            ASSERT_NE(StartAndAgreeToSetAPassword(), nullptr);
            break;
        case Dialog::kChange:
            ASSERT_NE(OpenChange(StartInTray(c.password)), nullptr);
            break;
        case Dialog::kDisable:
            EnterDisable(StartInTray(c.password), L"old-pw");
            ASSERT_NE(app.WaitMessageBox(), nullptr);  // the warning
            break;
        case Dialog::kLock: {
            HWND manager = OpenManager(StartInTray(c.password));
            ASSERT_NE(manager, nullptr);
            Click(manager, IDC_BTN_LOCK);
            ASSERT_NE(app.WaitMessageBox(), nullptr);
            break;
        }
        case Dialog::kErase:
            AddEnclosure(c.status, c.password);
            ASSERT_TRUE(app.Start());
            ASSERT_NE(FirstStateShown(), nullptr);
            ASSERT_NE(OpenClearWarning(), nullptr);
            break;
        case Dialog::kKey:
            AddEnclosure(c.status);
            ASSERT_TRUE(app.Start());
            ASSERT_NE(app.WaitMessageBox(), nullptr);
            break;
        }
    }

    // Goes on as the user would, up to the command.
    void Finish(const Swap& c)
    {
        switch (c.dialog) {
        case Dialog::kSet: {
            HWND set = app.WaitDialog(Text(TXT_TITLE_DLG_SET_PSW));
            ASSERT_NE(set, nullptr);
            SubmitSet(set, {L"secret1", L"secret1", L"a hint"});
            break;
        }
        case Dialog::kChange: {
            HWND change = app.WaitDialog(Text(TXT_TITLE_DLG_CHANGE_PSW));
            ASSERT_NE(change, nullptr);
            Type(change, IDC_EDIT_OLDPSW, L"old-pw");
            Type(change, IDC_EDIT_NEWPSW, L"new-pw1");
            Type(change, IDC_EDIT_REPUT_PSW, L"new-pw1");
            Type(change, IDC_EDIT_NEW_HINT, L"new hint");
            Click(change, IDOK);
            break;
        }
        case Dialog::kDisable:
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_DISABLE_PSW_WARNNING));
            break;
        case Dialog::kLock:
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_LOCK_OPERATE));
            break;
        case Dialog::kErase: {
            HWND warning = app.WaitDialog(Text(TXT_TITLE_DLG_CLEAR_PSW));
            ASSERT_NE(warning, nullptr);
            Click(warning, IDYES);
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_WARNNING));
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_LAST_WARNNING));
            break;
        }
        case Dialog::kKey:
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_AES_NO_INIT));
            break;
        }
    }
};

// The command goes to the enclosure the dialog was opened for; that one gone, the user is told so, and the
// enclosure now in its place is left as it was.
TEST_P(EnclosureReplaced, TheCommandReachesNoOtherEnclosure)
{
    const Swap& c = GetParam();
    Open(c);
    if (HasFatalFailure())
        return;

    bench::NewEnclosure other(c.status, c.password);
    other.Drive(1).Letters("EFG");
    other.spec.cdrom = 0;
    B().Unplug(0);
    ASSERT_EQ(AddEnclosure(other), 1);
    const std::string before = Fingerprint(1);
    SendVolumeChange(app.MainWindow(), DBT_DEVICEARRIVAL);
    Quiet();

    Finish(c);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_DEVICE_MISS));
    Quiet();
    EXPECT_TRUE(Fingerprint(1) == before);
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EnclosureReplaced, ::testing::ValuesIn(kSwaps),
                         [](const ::testing::TestParamInfo<Swap>& info) { return std::string(info.param.name); });

// A password command whose answer does not come back: on the administrator's path or the standard user's, with the
// cable pulled right after the command (the state cannot be read) or the enclosure still there (it can).
enum class Op { kSet, kChange, kDisable };
struct LostAnswer {
    const char* name;
    Op op;
    bool standardUser;
    bool unplugged;
    TextKey told;
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const LostAnswer& row, std::ostream* os) { *os << row.name; }

const LostAnswer kLostAnswers[] = {
    {"set_unplugged", Op::kSet, false, true, TXT_SET_PSW_NO_ANSWER},
    {"change_unplugged", Op::kChange, false, true, TXT_CHANGE_PSW_NO_ANSWER},
    {"disable_unplugged", Op::kDisable, false, true, TXT_DISABLE_PSW_NO_ANSWER},
    {"set_unplugged_standard_user", Op::kSet, true, true, TXT_SET_PSW_NO_ANSWER},
    {"change_unplugged_standard_user", Op::kChange, true, true, TXT_CHANGE_PSW_NO_ANSWER},
    {"disable_unplugged_standard_user", Op::kDisable, true, true, TXT_DISABLE_PSW_NO_ANSWER},
    {"set_still_there", Op::kSet, false, false, TXT_SET_PSW_OK},
    {"change_still_there", Op::kChange, false, false, TXT_CHANGE_PSW_OK},
    {"disable_still_there", Op::kDisable, false, false, TXT_DISABLE_PSW_OK},
};

class AnswerLost : public OrvPasswordRun, public ::testing::WithParamInterface<LostAnswer> {};

// The command took effect: the user is told what the enclosure now is, or, when it cannot be asked, that it did
// not answer and the command may have taken effect - never that it failed. A program whose enclosure is gone ends
// only after that has been read.
TEST_P(AnswerLost, TheUserIsToldWhatMayHaveHappened)
{
    const LostAnswer& c = GetParam();
    {
        Bench::Lock s(B());
        s->standardUser = c.standardUser;
    }
    const DWORD wait = c.standardUser ? 20000 : 10000;
    const uint32_t code = c.op == Op::kSet ? 0x7E050000 : c.op == Op::kChange ? 0x7E000000 : 0x7E010000;
    auto loseTheAnswer = [&] {
        Bench::Lock s(B());
        s->enc[0].faults.loseCodeOn = 1;
        s->enc[0].faults.loseCode = code;
        s->enc[0].faults.loseUnplugs = c.unplugged;
    };

    if (c.op == Op::kSet) {
        AddEnclosure(bench::kNoPassword);
        ASSERT_TRUE(app.Start());
        EXPECT_EQ(app.Answer(IDYES, wait), Text(TXT_SET_PSW_TIP));
        HWND set = app.WaitDialog(Text(TXT_TITLE_DLG_SET_PSW), wait);
        ASSERT_NE(set, nullptr);
        loseTheAnswer();
        SubmitSet(set, {L"secret1", L"secret1", L"a hint"});
    } else {
        AddEnclosure(bench::kUnlocked, "old-pw");
        ASSERT_TRUE(app.Start());
        HWND main = FirstStateShown(wait);
        ASSERT_NE(main, nullptr);
        IconMouse(main, WM_LBUTTONUP);
        HWND manager = app.WaitDialog(Text(TXT_TITLE_DLG_SECUIRYT_MANAGER), wait);
        ASSERT_NE(manager, nullptr);
        if (c.op == Op::kChange) {
            Click(manager, IDC_BUTTON_CHANGEPSW);
            HWND change = app.WaitDialog(Text(TXT_TITLE_DLG_CHANGE_PSW), wait);
            ASSERT_NE(change, nullptr);
            Type(change, IDC_EDIT_OLDPSW, L"old-pw");
            Type(change, IDC_EDIT_NEWPSW, L"new-pw1");
            Type(change, IDC_EDIT_REPUT_PSW, L"new-pw1");
            Type(change, IDC_EDIT_NEW_HINT, L"new hint");
            loseTheAnswer();
            Click(change, IDOK);
        } else {
            Click(manager, IDC_BUTTON_DISABLEPSW);
            HWND disable = app.WaitDialog(Text(TXT_TITLE_DLG_DISABLE_PSW), wait);
            ASSERT_NE(disable, nullptr);
            Type(disable, IDC_EDIT_INPUT_PSW, L"old-pw");
            Click(disable, IDOK);
            ASSERT_NE(app.WaitMessageBox(wait), nullptr);
            loseTheAnswer();
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_DISABLE_PSW_WARNNING));
        }
    }

    HWND told = app.WaitMessageBox(wait);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(ItemText(told, 0xFFFF), Text(c.told));
    if (c.unplugged) {
        // Windows tells of the pulled cable while the box is open: the box stays until it is read.
        SendVolumeChange(app.MainWindow(), DBT_DEVICEREMOVECOMPLETE);
        Sleep(1000);
        EXPECT_TRUE(IsWindow(told));
        EXPECT_TRUE(app.Running());
    }
    Click(told, IDOK);
    // Gone before anything after it is looked for: the click is only posted.
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(told) || !IsWindowVisible(told); }));

    {
        Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].status, c.op == Op::kDisable ? bench::kNoPassword : bench::kUnlocked);
    }
    if (c.op != Op::kDisable) {
        EXPECT_TRUE(HoldsPassword(B(), 0, c.op == Op::kSet ? "secret1" : "new-pw1"));
    }
    if (c.unplugged) {
        // No enclosure left: the program ends, with nothing more to say.
        EXPECT_EQ(app.WaitExit(wait), 0);
    } else {
        EXPECT_EQ(app.Answer(IDOK, 1500), L"");
        EXPECT_TRUE(app.Running());
    }
}

INSTANTIATE_TEST_SUITE_P(PasswordCommands, AnswerLost, ::testing::ValuesIn(kLostAnswers),
                         [](const ::testing::TestParamInfo<LostAnswer>& info) { return std::string(info.param.name); });

}  // namespace
