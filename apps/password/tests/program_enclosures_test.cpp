// OrvPassword.exe with several enclosures attached, and with the enclosure of an open dialog gone and another in
// its place; the bench's command log shows which enclosure received what.
#include "program_fixture.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Bench;

// The vendor commands of this code since mark, by the enclosure that received them.
std::vector<int> Receivers(const std::vector<bench::LogEntry>& commands, uint32_t code)
{
    std::vector<int> out;
    for (const bench::LogEntry& e : commands)
        if (e.code == code)
            out.push_back(e.enclosure);
    return out;
}

// An administrator's enclosures, one of them locked, in the order the scan finds them; the login comes for the
// locked one at start, wherever it is found, or after an arrival.
struct Attached {
    const char* name;
    std::vector<uint8_t> statuses;
    bool loginAfterArrival;
    bool alike = false;   // they answer alike: the same identification and NVRAM
    bool laidOut = true;  // their areas laid out, the VCD among them
    bool erased = false;  // the one without a key was erased: it keeps its areas
};
void PrintTo(const Attached& row, std::ostream* os) { *os << row.name; }

const Attached kAttached[] = {
    {"unlocked_locked", {bench::kUnlocked, bench::kLocked}, false},
    {"unlocked_locked_after_arrival", {bench::kUnlocked, bench::kLocked}, true},
    {"locked_unlocked", {bench::kLocked, bench::kUnlocked}, false},
    {"locked_unlocked_after_arrival", {bench::kLocked, bench::kUnlocked}, true},
    {"unlocked_locked_fresh", {bench::kUnlocked, bench::kLocked, bench::kNoDek}, false},
    {"locked_fresh_unlocked", {bench::kLocked, bench::kNoDek, bench::kUnlocked}, false},
    {"locked_fresh_unlocked_after_arrival", {bench::kLocked, bench::kNoDek, bench::kUnlocked}, true},
    {"unlocked_locked_erased", {bench::kUnlocked, bench::kLocked, bench::kNoDek}, false, false, true, true},
    {"alike_unlocked_locked", {bench::kUnlocked, bench::kLocked}, false, true},
    {"alike_locked_unlocked", {bench::kLocked, bench::kUnlocked}, false, true},
    {"alike_locked_unlocked_after_arrival", {bench::kLocked, bench::kUnlocked}, true, true},
    {"alike_unlocked_locked_fresh", {bench::kUnlocked, bench::kLocked, bench::kNoDek}, false, true},
    {"no_vcd_unlocked_locked", {bench::kUnlocked, bench::kLocked}, false, false, false},
    {"no_vcd_locked_unlocked", {bench::kLocked, bench::kUnlocked}, false, false, false},
    {"no_vcd_locked_unlocked_after_arrival", {bench::kLocked, bench::kUnlocked}, true, false, false},
    {"alike_no_vcd_unlocked_locked_fresh_after_arrival", {bench::kUnlocked, bench::kLocked, bench::kNoDek}, true, true,
     false},
};

class LockedAmongOthers : public OrvPasswordRun, public ::testing::WithParamInterface<Attached> {};

// The login is for the locked enclosure and its password unlocks that one; the others receive no password.
TEST_P(LockedAmongOthers, TheLoginUnlocksTheLockedOne)
{
    const Attached& c = GetParam();
    int locked = -1;
    for (size_t i = 0; i < c.statuses.size(); ++i) {
        const uint8_t status = c.statuses[i];
        bench::NewEnclosure e(status,
                              status == bench::kLocked ? "right-pw" : status == bench::kUnlocked ? "other-pw" : nullptr);
        AddEnclosure(e.Partitioned(c.laidOut && (status != bench::kNoDek || c.erased)));
        if (status == bench::kLocked)
            locked = int(i);
    }
    if (c.alike) {
        Bench::Lock s(B());
        for (size_t i = 1; i < c.statuses.size(); ++i)
            std::memcpy(s->enc[i].idBlock, s->enc[0].idBlock, sizeof s->enc[0].idBlock);
    }
    std::vector<std::string> others;
    for (size_t i = 0; i < c.statuses.size(); ++i)
        others.push_back(int(i) == locked ? std::string() : Fingerprint(int(i)));
    ASSERT_TRUE(app.Start());
    if (c.loginAfterArrival) {
        // Whatever the start showed: the login after a device change is for the locked one.
        Quiet();
        while (app.WaitMessageBox(0))
            app.Answer(IDNO, 0);
        SendVolumeChange(app.MainWindow(), DBT_DEVICEARRIVAL);
    }
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    ASSERT_NE(login, nullptr);
    const uint32_t mark = B().Mark();
    if (c.loginAfterArrival) {
        Quiet();
        TryUnlock(L"right-pw");
    } else {
        // Typed as soon as the login shows: the login stays, with what was typed, until the user unlocks.
        Type(login, IDC_EDIT_PASSWORD, L"right-pw");
        Quiet();
        EXPECT_TRUE(IsWindowVisible(login));
        EXPECT_EQ(ItemText(login, IDC_EDIT_PASSWORD), L"right-pw");
        Click(login, IDC_BTN_UNLOCK);
    }
    EXPECT_TRUE(WaitFor([&] { return Status(locked) == bench::kUnlocked; }));
    // Nothing is said of the unlock; a fresh enclosure found last is offered its key next.
    const std::wstring next = app.Answer(IDNO, 1500);
    EXPECT_TRUE(next.empty() || next == Text(TXT_AES_NO_INIT)) << std::string(next.begin(), next.end());
    EXPECT_EQ(Receivers(Commands(mark), 0x7E060000), std::vector<int>{locked});
    for (size_t i = 0; i < c.statuses.size(); ++i) {
        if (int(i) != locked) {
            EXPECT_TRUE(Fingerprint(int(i)) == others[i]) << "enclosure " << i;
        }
    }
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(Administrator, LockedAmongOthers, ::testing::ValuesIn(kAttached),
                         [](const ::testing::TestParamInfo<Attached>& info) { return std::string(info.param.name); });

}  // namespace
