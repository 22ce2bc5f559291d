// OrvPassword.exe with the enclosure of an open dialog replaced by another, and with the answer of a password command
// lost on the way back.
#include "passhash.h"
#include "program_fixture.h"
#include "screenshot.h"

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

// A dialog or question that acts on the enclosure, and another enclosure in a state in which the command would be
// accepted, that takes the place of that one while it is open, or stays when that one goes.
enum class Dialog { kSet, kChange, kDisable, kLock, kErase, kKey };
enum class Other {
    kReplaces,            // at the same drive numbers and letters, the removal not seen before its arrival
    kLookAlikeReplaces,   // at the same place (drive numbers, letters; hub port), answering alike; the removal was
                          // seen and scanned before its arrival
    kLookAlikeStays,      // attached from the start elsewhere and answering alike; the dialog's enclosure goes
};
struct Swap {
    const char* name;
    Dialog dialog;
    uint8_t status;        // of both enclosures
    const char* password;  // of both, or null
    Other other = Other::kReplaces;
    bool standardUser = false;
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
    {"set_look_alike", Dialog::kSet, bench::kNoPassword, nullptr, Other::kLookAlikeReplaces},
    {"change_look_alike", Dialog::kChange, bench::kUnlocked, "old-pw", Other::kLookAlikeReplaces},
    {"disable_look_alike", Dialog::kDisable, bench::kUnlocked, "old-pw", Other::kLookAlikeReplaces},
    {"lock_look_alike", Dialog::kLock, bench::kUnlocked, "old-pw", Other::kLookAlikeReplaces},
    {"erase_look_alike", Dialog::kErase, bench::kLocked, "lost-pw", Other::kLookAlikeReplaces},
    {"key_look_alike", Dialog::kKey, bench::kNoDek, nullptr, Other::kLookAlikeReplaces},
    {"change_look_alike_stays", Dialog::kChange, bench::kUnlocked, "old-pw", Other::kLookAlikeStays},
    {"erase_look_alike_stays", Dialog::kErase, bench::kLocked, "lost-pw", Other::kLookAlikeStays},
    {"set_look_alike_standard_user", Dialog::kSet, bench::kNoPassword, nullptr, Other::kLookAlikeReplaces, true},
    {"change_look_alike_standard_user", Dialog::kChange, bench::kUnlocked, "old-pw", Other::kLookAlikeReplaces, true},
    {"disable_look_alike_standard_user", Dialog::kDisable, bench::kUnlocked, "old-pw", Other::kLookAlikeReplaces,
     true},
    {"lock_look_alike_standard_user", Dialog::kLock, bench::kUnlocked, "old-pw", Other::kLookAlikeReplaces, true},
    {"erase_look_alike_standard_user", Dialog::kErase, bench::kLocked, "lost-pw", Other::kLookAlikeReplaces, true},
    {"key_look_alike_standard_user", Dialog::kKey, bench::kNoDek, nullptr, Other::kLookAlikeReplaces, true},
};

class EnclosureReplaced : public OrvPasswordRun, public ::testing::WithParamInterface<Swap> {
protected:
    // The program started on the dialog's enclosure with the dialog or question open.
    void Open(const Swap& c)
    {
        {
            Bench::Lock s(B());
            s->standardUser = c.standardUser;
        }
        if (c.other == Other::kLookAlikeStays)
            AddEnclosure(c.status, c.password);  // found first: the program's enclosure is the one found last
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

    // Each enclosure tells the same identification (and NVRAM) as the dialog's.
    const int mine = c.other == Other::kLookAlikeStays ? 1 : 0;
    auto answerAlike = [&](int other) {
        Bench::Lock s(B());
        std::memcpy(s->enc[other].idBlock, s->enc[mine].idBlock, sizeof s->enc[mine].idBlock);
    };
    int other = 0;
    if (c.other == Other::kLookAlikeStays) {
        answerAlike(0);
        B().Unplug(mine);
        SendVolumeChange(app.MainWindow(), DBT_DEVICEREMOVECOMPLETE);
    } else {
        bench::NewEnclosure replacement(c.status, c.password);
        replacement.Drive(1).Letters("EFG").Port(0, 1);
        replacement.spec.cdrom = 0;
        B().Unplug(mine);
        if (c.other == Other::kLookAlikeReplaces) {
            // Windows tells of the removal, and the program looks before the other one comes.
            SendVolumeChange(app.MainWindow(), DBT_DEVICEREMOVECOMPLETE);
            Quiet();
        }
        other = AddEnclosure(replacement);
        ASSERT_EQ(other, 1);
        if (c.other == Other::kLookAlikeReplaces)
            answerAlike(other);
        SendVolumeChange(app.MainWindow(), DBT_DEVICEARRIVAL);
    }
    const std::string before = Fingerprint(other);
    Quiet();

    const uint32_t mark = B().Mark();
    Finish(c);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(app.Answer(IDOK, c.standardUser ? 20000 : 10000), Text(TXT_DEVICE_MISS));
    Quiet();
    EXPECT_TRUE(Fingerprint(other) == before);
    // Nothing but looks: no command that changes a state, nor a hidden sector written.
    for (const bench::LogEntry& e : Commands(mark))
        EXPECT_TRUE(e.dataIn) << "enclosure " << e.enclosure << " received " << std::hex << e.code;
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EnclosureReplaced, ::testing::ValuesIn(kSwaps),
                         [](const ::testing::TestParamInfo<Swap>& info) { return std::string(info.param.name); });

// A password or key command whose answer does not come back: on the administrator's path or the standard user's,
// with the cable pulled right after the command (the state cannot be read) or the enclosure still there (it can).
// The key is the one offered for an enclosure without one (its erase is the forgotten password's); the hint is the
// record a first password is set with, written before it.
enum class Op { kSet, kChange, kDisable, kErase, kKey, kHint, kLock };
struct LostAnswer {
    const char* name;
    Op op;
    bool standardUser;
    bool unplugged;
    TextKey told;
    int statusAfter = -1;  // what the bridge reports from the command on, when not what the command left
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const LostAnswer& row, std::ostream* os) { *os << row.name; }

// What a command that took effect says when it did: the key offered says nothing of a key made.
constexpr TextKey kNothingSaid{""};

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
    {"erase_unplugged", Op::kErase, false, true, TXT_CLEAR_PSW_NO_ANSWER},
    {"erase_unplugged_standard_user", Op::kErase, true, true, TXT_CLEAR_PSW_NO_ANSWER},
    {"erase_still_there", Op::kErase, false, false, TXT_CLEAR_PSW_OK},
    {"erase_still_there_standard_user", Op::kErase, true, false, TXT_CLEAR_PSW_OK},
    {"set_still_there_standard_user", Op::kSet, true, false, TXT_SET_PSW_OK},
    {"change_still_there_standard_user", Op::kChange, true, false, TXT_CHANGE_PSW_OK},
    // A status the bridge does not define says nothing of a password.
    {"set_then_an_unknown_status", Op::kSet, false, false, TXT_SET_PSW_NO_ANSWER, 9},
    {"disable_then_an_unknown_status", Op::kDisable, false, false, TXT_DISABLE_PSW_NO_ANSWER, 9},
    {"set_then_an_unknown_status_standard_user", Op::kSet, true, false, TXT_SET_PSW_NO_ANSWER, 9},
    {"disable_then_an_unknown_status_standard_user", Op::kDisable, true, false, TXT_DISABLE_PSW_NO_ANSWER, 9},
    {"key_unplugged", Op::kKey, false, true, TXT_AES_INIT_NO_ANSWER},
    {"key_still_there", Op::kKey, false, false, kNothingSaid},
    {"key_then_an_unknown_status", Op::kKey, false, false, TXT_AES_INIT_NO_ANSWER, 9},
    // The hint read back as written: the password is set after it.
    {"hint_still_there", Op::kHint, false, false, TXT_SET_PSW_OK},
    // Locked without the restart that follows an answer, so nothing tells the program to look again: the login that
    // comes is for the enclosure it has (in another state now) and unlocks it.
    {"lock_still_there", Op::kLock, false, false, kNothingSaid},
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
    // The tunnel's waits take their real time once the bridge's status is to change after the command.
    const DWORD wait = !c.standardUser ? 10000 : c.statusAfter >= 0 ? 40000 : 20000;
    const uint32_t code = c.op == Op::kSet      ? 0x7E050000
                          : c.op == Op::kChange ? 0x7E000000
                          : c.op == Op::kHint   ? 0x7D010010  // hidden sector 16
                          : c.op == Op::kErase || c.op == Op::kKey ? 0x7E030000
                          : c.op == Op::kLock                      ? 0x7E080000
                                                                     : 0x7E010000;
    uint32_t sent = 0;  // the mark before the command
    auto loseTheAnswer = [&] {
        sent = B().Mark();
        Bench::Lock s(B());
        s->enc[0].faults.loseCodeOn = 1;
        s->enc[0].faults.loseCode = code;
        s->enc[0].faults.loseUnplugs = c.unplugged;
        s->enc[0].faults.loseCodeAfter = c.op == Op::kHint;  // the record, after the sector's emptying
        // In real time, so that the bridge's status changes after the command and before the program reads it.
        if (c.statusAfter >= 0)
            s->timeScale = 1;
    };

    if (c.op == Op::kErase) {
        AddEnclosure(bench::kLocked, "lost-pw");
        ASSERT_TRUE(app.Start());
        HWND warning = OpenClearWarning();
        ASSERT_NE(warning, nullptr);
        Click(warning, IDYES);
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_WARNNING));
        ASSERT_NE(app.WaitMessageBox(), nullptr);
        loseTheAnswer();
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_CLEAN_PSW_LAST_WARNNING));
    } else if (c.op == Op::kKey) {
        AddEnclosure(bench::kNoDek);
        ASSERT_TRUE(app.Start());
        ASSERT_NE(app.WaitMessageBox(wait), nullptr);
        loseTheAnswer();
        EXPECT_EQ(app.Answer(IDYES), Text(TXT_AES_NO_INIT));
    } else if (c.op == Op::kSet || c.op == Op::kHint) {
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
        } else if (c.op == Op::kLock) {
            Click(manager, IDC_BTN_LOCK);
            ASSERT_NE(app.WaitMessageBox(wait), nullptr);
            loseTheAnswer();
            EXPECT_EQ(app.Answer(IDYES), Text(TXT_LOCK_OPERATE));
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

    if (c.statusAfter >= 0) {
        ASSERT_TRUE(WaitFor([&] { return !CommandsWithCode(sent, code).empty(); }, wait));
        B().SetStatus(0, uint8_t(c.statusAfter));
    }
    if (!*c.told.Name()) {
        // Nothing to read: the program goes on once the command is through.
        ASSERT_TRUE(WaitFor([&] { return !CommandsWithCode(sent, code).empty(); }, wait));
    } else {
        HWND told = app.WaitMessageBox(wait);
        ASSERT_NE(told, nullptr);
        // A program that has not looked at its messages for a while (its bridge's real-time waits) passes for hung
        // until its box takes the first one: its text is read once the box answers.
        WaitFor([&] { return !ItemText(told, 0xFFFF).empty(); });
        EXPECT_EQ(ItemText(told, 0xFFFF), Text(c.told));
        if (c.op == Op::kErase && c.unplugged && !c.standardUser)
            testkit::Screenshot("orvpassword-erase-no-answer");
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
    }

    {
        Bench::Lock s(B());
        const int expected = c.statusAfter >= 0 ? c.statusAfter
                             : c.op == Op::kDisable || c.op == Op::kErase || c.op == Op::kKey ? bench::kNoPassword
                             : c.op == Op::kLock                                              ? bench::kLocked
                                                                                                : bench::kUnlocked;
        EXPECT_EQ(s->enc[0].status, expected);
        EXPECT_EQ(s->enc[0].hasPassword,
                  c.op == Op::kSet || c.op == Op::kChange || c.op == Op::kHint || c.op == Op::kLock);
    }
    if (c.op == Op::kSet || c.op == Op::kChange || c.op == Op::kHint) {
        EXPECT_TRUE(HoldsPassword(B(), 0, c.op == Op::kChange ? "new-pw1" : "secret1"));
    }
    if (c.op == Op::kHint) {
        EXPECT_EQ(HiddenText(16), "a hint");
    }
    if (c.op == Op::kKey) {
        EXPECT_EQ(CommandsWithCode(sent, code).size(), 1u);  // no second key over the one made
    }
    if (c.unplugged || c.op == Op::kErase) {
        // No enclosure left, or the erase done: the program ends, with nothing more to say.
        EXPECT_EQ(app.WaitExit(wait), 0);
    } else {
        if (c.op == Op::kLock) {
            IconMouse(app.MainWindow(), WM_RBUTTONUP);
            HWND menu = app.WaitPopupMenu();
            ASSERT_NE(menu, nullptr);
            ChooseMenuItem(menu, 0);  // Unlock Device
            TryUnlock(L"old-pw");
            EXPECT_TRUE(WaitStatus(bench::kUnlocked, wait));
        }
        // Nothing more is said; of a status the program does not know, that it does not know it, at the look that
        // follows the command (the key offered is followed by none of its own).
        const bool unknown = c.statusAfter > bench::kNoDek && c.op != Op::kKey;
        EXPECT_EQ(app.Answer(IDOK, unknown ? wait : 1500), unknown ? Text(TXT_AES_STATUS_UNKNOWN) : L"");
        EXPECT_TRUE(app.Running());
    }
}

INSTANTIATE_TEST_SUITE_P(PasswordCommands, AnswerLost, ::testing::ValuesIn(kLostAnswers),
                         [](const ::testing::TestParamInfo<LostAnswer>& info) { return std::string(info.param.name); });

}  // namespace
