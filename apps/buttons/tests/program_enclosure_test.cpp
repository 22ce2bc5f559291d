// OrvHid.exe through the chip library: every flow (an event, its questions and dialogs, and the steps they lead to)
// acts only on the enclosure it was begun for, and once the monitor has seen that one gone it sends nothing more,
// whatever comes in its place; and a command whose answer is lost is told as what it did.
#include "program_fixture.h"

#include <dbt.h>

#include <cstring>

#include <string>
#include <vector>

namespace hidtest {
namespace {

// One window of a flow and what the user does there: a dialog (its password fields filled) or a message box.
struct Step {
    enum Kind { kDialog, kBox } kind;
    const wchar_t* title;  // the dialog's title; the box's text is not looked at
    int button;            // IDOK, IDC_FORGET_PASSWORD, IDYES, IDNO
};

// What happens to enclosure 0 while a flow is open, just before the user acts at one of its steps.
enum class Trouble {
    kLookAlike,    // pulled (and seen gone), then another of the same model, state and password at its port
    kSameBack,     // pulled (and seen gone), then plugged in again
    kLose,         // the command's answer is lost
    kLoseUnplug,   // ... and the cable pulled right after it
    kLoseBusy,     // ... and the bridge busy from the next command on
};

struct FlowCase {
    const char* name;
    uint8_t status;
    const char* password;  // enclosure 0's (and the look-alike's); null for none
    uint32_t event;
    std::vector<Step> steps;
    int troubleAt;         // the step at which the trouble comes, just before the user acts
    Trouble trouble;
    uint32_t loseCode;     // the command whose answer is lost
    const wchar_t* told;   // what the user is told at the end
    const char* current;   // typed as the current password ("pw" when null)
};
void PrintTo(const FlowCase& row, std::ostream* os) { *os << row.name; }

constexpr uint32_t kUnlockCommand = 0x7E060000, kSetCommand = 0x7E050000, kChangeCommand = 0x7E000000,
                   kDisableCommand = 0x7E010000, kKeyCommand = 0x7E030000;

const Step kUnlockDialog = {Step::kDialog, L"Unlock Device", IDOK};
const Step kForget = {Step::kDialog, L"Unlock Device", IDC_FORGET_PASSWORD};
const Step kSetDialog = {Step::kDialog, L"Set Password", IDOK};
const Step kDisableDialog = {Step::kDialog, L"Disable Security", IDOK};
const Step kYes = {Step::kBox, nullptr, IDYES};
const Step kNo = {Step::kBox, nullptr, IDNO};

const wchar_t kUnlockGone[] = L"<Unlock Device> is failed\r\nThe device is not connected any more.";
const wchar_t kSetGone[] = L"<Set Password> is failed\r\nThe device is not connected any more.";
const wchar_t kDisableGone[] = L"<Disable Security> is failed\r\nThe device is not connected any more.";
const wchar_t kEraseGone[] = L"<Erase Hard Drive> is failed\r\nThe device is not connected any more.";

class OrvHidFlow : public OrvHidRun, public ::testing::WithParamInterface<FlowCase> {
protected:
    bool Swapping() const
    {
        return GetParam().trouble == Trouble::kLookAlike || GetParam().trouble == Trouble::kSameBack;
    }

    // The trouble of the row; returns the enclosure that answers at port 1 afterwards.
    int MakeTrouble(HWND main)
    {
        const FlowCase& c = GetParam();
        if (!Swapping()) {
            Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            f.loseCodeOn = c.loseCode != 0;
            f.loseCode = c.loseCode;
            f.loseUnplugs = c.trouble == Trouble::kLoseUnplug;
            f.busyNth = c.trouble == Trouble::kLoseBusy ? 2 : 0;
            return 0;
        }
        B().Unplug(0);
        SendDeviceChange(main, DBT_DEVICEREMOVECOMPLETE);
        int now = 0;
        if (c.trouble == Trouble::kSameBack)
            B().Replug(0);
        else
            now = BenchTest::AddEnclosure(bench::NewEnclosure(c.status, c.password).Partitioned(true).Port(0, 1));
        SendDeviceChange(main, DBT_DEVICEARRIVAL);
        return now;
    }
};

TEST_P(OrvHidFlow, ActsOnlyOnItsEnclosureAndTellsWhatWasDone)
{
    const FlowCase& c = GetParam();
    AddEnclosure(c.status, c.password);
    const bench::Enclosure before = Enclosure(0);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    Event(main, c.event);

    uint32_t mark = 0;
    int answering = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        HWND window = step.kind == Step::kDialog ? app.WaitDialog(step.title) : app.WaitMessageBox();
        ASSERT_NE(window, nullptr) << i;
        if (int(i) == c.troubleAt) {
            mark = B().Mark();
            answering = MakeTrouble(main);
        }
        if (step.kind == Step::kBox) {
            EXPECT_FALSE(app.Answer(step.button).empty());
            continue;
        }
        if (step.button == IDOK) {
            const struct {
                int id;
                const char* text;
            } fields[] = {{IDC_PASSWORD, "pw"},
                          {IDC_CURRENT_PASSWORD, c.current ? c.current : "pw"},
                          {IDC_NEW_PASSWORD, "new-pw"},
                          {IDC_REPEAT_PASSWORD, "new-pw"}};
            for (const auto& f : fields)
                if (HWND edit = GetDlgItem(window, f.id))
                    if (IsWindowEnabled(edit))
                        TypeKeys(window, f.id, f.text);
        }
        Click(window, step.button);
    }
    EXPECT_EQ(app.Answer(IDOK, 15000), c.told);
    EXPECT_TRUE(app.NoMessageBox(500));
    EXPECT_TRUE(app.Running());

    if (Swapping()) {
        // Nothing of the flow reached the enclosure now at the port, nor changed the one pulled.
        for (const bench::LogEntry& e : Commands(mark))
            EXPECT_NE(e.enclosure, answering) << std::hex << e.code;
        for (int i : {0, answering}) {
            const bench::Enclosure now = Enclosure(i);
            EXPECT_EQ(now.status, c.status) << i;
            EXPECT_EQ(now.keyGeneration, before.keyGeneration) << i;
            EXPECT_EQ(std::memcmp(now.digest, before.digest, 32), 0) << i;
        }
        return;
    }
    // Every command of the flow went to enclosure 0, the one whose answer was lost took effect, and a change was
    // checked (by a change from the new password to itself) only when its answer was lost and the enclosure
    // still answered: a refusal is an answer.
    int changes = 0;
    bool tookEffect = c.loseCode == 0;
    for (const bench::LogEntry& e : Commands(mark)) {
        EXPECT_EQ(e.enclosure, 0) << std::hex << e.code;
        changes += e.code == kChangeCommand;
        tookEffect = tookEffect || (e.code == c.loseCode && e.ok);
    }
    EXPECT_TRUE(tookEffect);
    if (c.event == 0x5000 && c.status == bench::kUnlocked) {
        EXPECT_EQ(changes, c.loseCode == kChangeCommand && c.trouble == Trouble::kLose ? 2 : 1);
    }
}

// The command took effect whatever its answer: enclosure 0's state tells which.
const wchar_t kUnlockOk[] = L"<Unlock Device> is ok";
const wchar_t kEraseOk[] = L"<Erase Hard Drive> is ok\r\nPlease power off & power on again to use it";

INSTANTIATE_TEST_SUITE_P(
    Flows, OrvHidFlow,
    ::testing::Values(
        // A replaced enclosure during each dialog and between the dialogs of a flow.
        FlowCase{"unlock_look_alike", bench::kLocked, "pw", 0x4000, {kUnlockDialog}, 0, Trouble::kLookAlike, 0,
                 kUnlockGone, nullptr},
        FlowCase{"unlock_same_back", bench::kLocked, "pw", 0x4000, {kUnlockDialog}, 0, Trouble::kSameBack, 0,
                 kUnlockGone, nullptr},
        FlowCase{"set_look_alike", bench::kNoPassword, nullptr, 0x5000, {kSetDialog}, 0, Trouble::kLookAlike, 0,
                 kSetGone, nullptr},
        FlowCase{"change_look_alike", bench::kUnlocked, "pw", 0x5000, {kSetDialog}, 0, Trouble::kLookAlike, 0,
                 kSetGone, nullptr},
        FlowCase{"disable_look_alike_at_question", bench::kUnlocked, "pw", 0x6000, {kYes, kDisableDialog}, 0,
                 Trouble::kLookAlike, 0, kDisableGone, nullptr},
        FlowCase{"disable_look_alike_in_dialog", bench::kUnlocked, "pw", 0x6000, {kYes, kDisableDialog}, 1,
                 Trouble::kLookAlike, 0, kDisableGone, nullptr},
        FlowCase{"erase_look_alike", bench::kLocked, "pw", 0x7000, {kYes}, 0, Trouble::kLookAlike, 0, kEraseGone,
                 nullptr},
        FlowCase{"erase_after_unlock_look_alike", bench::kLocked, "pw", 0x4000, {kForget, kYes}, 1,
                 Trouble::kLookAlike, 0, kEraseGone, nullptr},
        FlowCase{"unlock_after_erase_declined_look_alike", bench::kLocked, "pw", 0x4000,
                 {kForget, kNo, kUnlockDialog}, 1, Trouble::kLookAlike, 0, kUnlockGone, nullptr},
        FlowCase{"unlock_after_erase_declined_same_back", bench::kLocked, "pw", 0x4000,
                 {kForget, kNo, kUnlockDialog}, 2, Trouble::kSameBack, 0, kUnlockGone, nullptr},
        // The answer of each command lost, with and without the cable pulled after it.
        FlowCase{"unlock_lost", bench::kLocked, "pw", 0x4000, {kUnlockDialog}, 0, Trouble::kLose, kUnlockCommand,
                 kUnlockOk, nullptr},
        FlowCase{"unlock_lost_unplugged", bench::kLocked, "pw", 0x4000, {kUnlockDialog}, 0, Trouble::kLoseUnplug,
                 kUnlockCommand,
                 L"<Unlock Device> may have taken effect\r\nThe device is not connected any more.", nullptr},
        FlowCase{"unlock_lost_busy", bench::kLocked, "pw", 0x4000, {kUnlockDialog}, 0, Trouble::kLoseBusy,
                 kUnlockCommand, L"<Unlock Device> may have taken effect\r\nThe device did not answer.", nullptr},
        FlowCase{"set_lost", bench::kNoPassword, nullptr, 0x5000, {kSetDialog}, 0, Trouble::kLose, kSetCommand,
                 L"Password change ok", nullptr},
        FlowCase{"set_lost_unplugged", bench::kNoPassword, nullptr, 0x5000, {kSetDialog}, 0, Trouble::kLoseUnplug,
                 kSetCommand, L"<Set Password> may have taken effect\r\nThe device is not connected any more.",
                 nullptr},
        FlowCase{"change_lost", bench::kUnlocked, "pw", 0x5000, {kSetDialog}, 0, Trouble::kLose, kChangeCommand,
                 L"Password change ok", nullptr},
        FlowCase{"change_lost_unplugged", bench::kUnlocked, "pw", 0x5000, {kSetDialog}, 0, Trouble::kLoseUnplug,
                 kChangeCommand, L"<Set Password> may have taken effect\r\nThe device is not connected any more.",
                 nullptr},
        FlowCase{"change_refused", bench::kUnlocked, "pw", 0x5000, {kSetDialog}, 0, Trouble::kLose, 0,
                 L"<Current Password> isn't correct", "not-it"},
        FlowCase{"disable_lost", bench::kUnlocked, "pw", 0x6000, {kYes, kDisableDialog}, 1, Trouble::kLose,
                 kDisableCommand, L"<Disable Security> is ok", nullptr},
        FlowCase{"disable_lost_unplugged", bench::kUnlocked, "pw", 0x6000, {kYes, kDisableDialog}, 1,
                 Trouble::kLoseUnplug, kDisableCommand,
                 L"<Disable Security> may have taken effect\r\nThe device is not connected any more.", nullptr},
        FlowCase{"erase_lost", bench::kLocked, "pw", 0x7000, {kYes}, 0, Trouble::kLose, kKeyCommand, kEraseOk,
                 nullptr},
        FlowCase{"erase_lost_unplugged", bench::kLocked, "pw", 0x7000, {kYes}, 0, Trouble::kLoseUnplug,
                 kKeyCommand, L"<Erase Hard Drive> may have taken effect\r\nThe device is not connected any more.",
                 nullptr}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hidtest
