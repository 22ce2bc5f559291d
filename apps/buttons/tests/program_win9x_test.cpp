// OrvHid.exe shown the Windows 9x platform: the enclosure found and driven through ASPI.
#include "program_fixture.h"

#include "passhash.h"

#include <dbt.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace hidtest {
namespace {

// The same program shown the Windows 9x platform (Wine's per-program version setting): the 9x chip
// library lists nothing, so the monitor finds the enclosure itself through ASPI and polls its buttons.
class OrvHidWin9x : public OrvHidRun {
protected:
    void SetUp() override
    {
        OrvHidRun::SetUp();
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaults, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("win98"), 6);
        RegCloseKey(key);
    }
    void TearDown() override
    {
        OrvHidRun::TearDown();
        RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaults);
    }

    static constexpr const char* kAppDefaults = "Software\\Wine\\AppDefaults\\OrvHid.exe";
};

TEST_F(OrvHidWin9x, ButtonsArePolledThroughAspiAndStartTheOutsideBackupProduct)
{
    AddEnclosure(bench::kUnlocked, "pw");
    ASSERT_NE(StartSettled(), nullptr);
    B().PressButton(0, 16);
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDOK, 10000, &caption), L"16");
    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(app.Answer(IDOK),
              L"No Retrospect Extension Found.\n\nPlease install Retrospect Extension to use the button backup.");
    EXPECT_EQ(Enclosure().buttonCount, 0u);
    // The poll acknowledged the event it read.
    bool acknowledged = false;
    for (const bench::LogEntry& e : Since(0))
        acknowledged = acknowledged || (e.code == 0x020024 && e.ok && e.data[3] == 16);
    EXPECT_TRUE(acknowledged);
}

// Windows 98 reports a menu choice by item id and position, Wine's 98 setting by position alone: either way
// each item does what it says.
TEST_F(OrvHidWin9x, TrayMenuItemsDoWhatTheySay)
{
    AddEnclosure(bench::kNoPassword);  // every item of the ASPI submenu enabled
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    auto openMenu = [&] {
        PostMessageW(main, kTrayMessage, kIconId, WM_RBUTTONDOWN);
        return app.WaitPopupMenu();
    };

    HWND menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);
    HWND about = app.WaitDialog(L"About OrvHid");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(app.NoMessageBox(300));  // nothing started beside it
    Click(about, IDOK);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(about); }));

    // The ASPI submenu (About, the enclosure, Exit): its items by position, the boxes the path shows first,
    // then the dialog of the item.
    const struct {
        int position;
        std::vector<std::wstring> boxes;
        const wchar_t* dialog;
    } items[] = {
        {1, {L"20480"}, L"Set Password"},
        {2, {L"2", L"16384"}, L"Unlock Device"},
    };
    for (const auto& item : items) {
        ASSERT_TRUE(ChooseInTrayMenu(main, 2, item.position));
        for (const std::wstring& box : item.boxes)
            EXPECT_EQ(app.Answer(IDOK), box) << item.dialog;
        HWND dialog = app.WaitDialog(item.dialog);
        ASSERT_NE(dialog, nullptr) << item.dialog;
        Click(dialog, IDCANCEL);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    }

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 2);  // Exit: separators are skipped
    EXPECT_EQ(app.WaitExit(10000), 0);
    EXPECT_EQ(ReadFile(Log(".backup.log")), "");
}

TEST_F(OrvHidWin9x, UnlockAndSetPasswordWritePlainBlocks)
{
    AddEnclosure(bench::kLocked, "pw9x");
    AddEnclosure(bench::kNoPassword);  // on the next port: the later one in scan order is the one used
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);

    Event(main, 0x5000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"20480");
    HWND set = app.WaitDialog(L"Set Password");
    ASSERT_NE(set, nullptr);
    EXPECT_LOOKS_RIGHT(set, "orvhid-en-9x-set-password");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(set, IDC_CURRENT_PASSWORD)));  // no password yet
    Type(set, IDC_NEW_PASSWORD, L"new9x");
    Type(set, IDC_REPEAT_PASSWORD, L"new9x");
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Set password OK!");
    {
        uint8_t digest[32];
        PasswordDigest("new9x", 5, digest);
        EXPECT_EQ(std::memcmp(Enclosure(1).digest, digest, 32), 0);
    }
    EXPECT_EQ(Enclosure(0).status, bench::kLocked);

    // Now the first enclosure is the only one, and it is locked; the hidden Rescan Bus button finds it.
    B().Unplug(1);
    PostMessageW(main, WM_COMMAND, IDC_RESCAN_BUS, 0);
    Event(main, 0x4000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"16384");
    HWND unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    EXPECT_LOOKS_RIGHT(unlock, "orvhid-en-9x-unlock");
    Type(unlock, IDC_PASSWORD, L"wrong");
    Click(unlock, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Unlock is fail");
    EXPECT_EQ(Enclosure(0).status, bench::kLocked);

    Event(main, 0x4000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"16384");
    unlock = app.WaitDialog(L"Unlock Device");
    ASSERT_NE(unlock, nullptr);
    Type(unlock, IDC_PASSWORD, L"pw9x");
    Click(unlock, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Unlock is OK!");
    EXPECT_TRUE(app.NoMessageBox(500));  // the bus reset went through
    EXPECT_EQ(Enclosure(0).status, bench::kUnlocked);
}

// The user's own block refused: the set is told as failed, and no master password written after it can turn that
// into "OK" for a password that was never set.
TEST_F(OrvHidWin9x, ASetPasswordWhoseOwnBlockIsRefusedIsToldAsFailed)
{
    AddEnclosure(bench::kUnlocked, "pw9x");
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    Event(main, 0x5000, 0);
    EXPECT_EQ(app.Answer(IDOK), L"20480");
    HWND set = app.WaitDialog(L"Set Password");
    ASSERT_NE(set, nullptr);
    Type(set, IDC_CURRENT_PASSWORD, L"pw9x");
    Type(set, IDC_NEW_PASSWORD, L"new9x");
    Type(set, IDC_REPEAT_PASSWORD, L"new9x");
    // Right after a button poll has been acknowledged, so that the next one is a second away: OK reads the
    // identification, then writes the user's block, the second command, which fails.
    const uint32_t mark = B().Mark();
    ASSERT_TRUE(WaitFor([&] {
        for (const bench::LogEntry& e : Since(mark))
            if (e.code == 0x020024)
                return true;
        return false;
    }));
    {
        Bench::Lock s(B());
        s->enc[0].faults.failNth = 2;
    }
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Set password fail!");
    EXPECT_TRUE(app.NoMessageBox(1000));
    EXPECT_TRUE(HasDigestOf("pw9x"));
    // The command that failed was the user's block.
    bool userBlockRefused = false;
    for (const bench::LogEntry& e : Commands(mark))
        userBlockRefused = userBlockRefused || (e.code == 0x010040 && !e.ok);
    EXPECT_TRUE(userBlockRefused);
}

// A Windows 9x dialog is for the enclosure it was opened for: with that one gone, the rescan makes the other the
// current one, but what the user typed never reaches it.
TEST_F(OrvHidWin9x, ADialogOfAnEnclosureThatWentReachesNoOther)
{
    const struct {
        const char* name;
        uint32_t event;
        uint8_t status;
        const wchar_t* title;
    } cases[] = {
        {"set password", 0x5000, bench::kUnlocked, L"Set Password"},
        {"unlock", 0x4000, bench::kLocked, L"Unlock Device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(c.status, "pw0");
        AddEnclosure(c.status, "pw1");  // on the next port: the one the monitor uses
        const std::string first = Fingerprint(0);
        HWND main = StartSettled();
        ASSERT_NE(main, nullptr);
        Event(main, c.event, 0);
        EXPECT_FALSE(app.Answer(IDOK).empty());  // the event's code
        HWND dialog = app.WaitDialog(c.title);
        ASSERT_NE(dialog, nullptr);

        B().Unplug(1);
        SendDeviceChange(main, DBT_DEVICEREMOVECOMPLETE);
        // The first enclosure's password: what would open or change it, were it sent there.
        for (int id : {IDC_CURRENT_PASSWORD, IDC_NEW_PASSWORD, IDC_REPEAT_PASSWORD, IDC_PASSWORD})
            if (GetDlgItem(dialog, id) && IsWindowEnabled(GetDlgItem(dialog, id)))
                Type(dialog, id, L"pw0");
        Click(dialog, IDOK);
        EXPECT_EQ(app.Answer(IDOK), L"The device is not connected any more.");
        EXPECT_TRUE(app.NoMessageBox(500));
        EXPECT_TRUE(Fingerprint(0) == first);
        PostMessageW(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(app.WaitExit(10000), 0);
    }
}

// Windows 9x: a dialog acts only on the enclosure it was begun for, and once the monitor has seen that one gone it
// writes nothing more, whatever comes to its address and however alike it answers; a block whose answer is lost is
// told as what it did.
enum class Trouble9x {
    kLookAlike,   // pulled (and seen gone), then another with the same identification at its address
    kSameBack,    // pulled (and seen gone), then plugged in again
    kLose,        // the block's answer is lost
    kLoseUnplug,  // ... and the cable pulled right after it
};

struct Win9xFlowCase {
    const char* name;
    uint8_t status;
    const char* password;
    uint32_t event;
    bool fromMenu;       // chosen in the enclosure's menu (its position is event's), not posted
    const wchar_t* title;
    int boxes;           // message boxes before the dialog; the trouble comes at the first
    Trouble9x trouble;
    uint32_t loseCode;
    const wchar_t* told;
    uint8_t loseAfter = 0;  // the commands of loseCode that are answered before the one whose answer is lost
};
void PrintTo(const Win9xFlowCase& row, std::ostream* os) { *os << row.name; }

class OrvHidWin9xFlow : public OrvHidWin9x, public ::testing::WithParamInterface<Win9xFlowCase> {};

TEST_P(OrvHidWin9xFlow, ActsOnlyOnItsEnclosureAndTellsWhatWasDone)
{
    const Win9xFlowCase& c = GetParam();
    AddEnclosure(c.status, c.password);
    const bench::Enclosure before = Enclosure(0);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    if (c.fromMenu) {
        ASSERT_TRUE(ChooseInTrayMenu(main, 2, int(c.event)));  // About, the enclosure, Exit
    } else {
        Event(main, c.event, 0);
    }

    const bool swapping = c.trouble == Trouble9x::kLookAlike || c.trouble == Trouble9x::kSameBack;
    const uint32_t mark = B().Mark();
    int answering = 0;
    for (int i = 0; i < c.boxes; ++i) {
        ASSERT_NE(app.WaitMessageBox(), nullptr);
        if (i == 0 && swapping) {
            B().Unplug(0);
            SendDeviceChange(main, DBT_DEVICEREMOVECOMPLETE);
            if (c.trouble == Trouble9x::kSameBack) {
                B().Replug(0);
            } else {
                answering = BenchTest::AddEnclosure(
                    bench::NewEnclosure(c.status, c.password).Partitioned(true).Port(0, 1));
                Bench::Lock s(B());
                std::memcpy(s->enc[answering].idBlock, s->enc[0].idBlock, sizeof s->enc[0].idBlock);
            }
            SendDeviceChange(main, DBT_DEVICEARRIVAL);
        }
        EXPECT_FALSE(app.Answer(IDOK).empty());
    }
    HWND dialog = app.WaitDialog(c.title);
    ASSERT_NE(dialog, nullptr);
    for (int id : {IDC_CURRENT_PASSWORD, IDC_NEW_PASSWORD, IDC_REPEAT_PASSWORD, IDC_PASSWORD})
        if (GetDlgItem(dialog, id) && IsWindowEnabled(GetDlgItem(dialog, id)))
            TypeKeys(dialog, id, id == IDC_PASSWORD || id == IDC_CURRENT_PASSWORD ? "pw" : "new-pw");
    if (!swapping) {
        Bench::Lock s(B());
        s->enc[0].faults.loseCodeOn = 1;
        s->enc[0].faults.loseCode = c.loseCode;
        s->enc[0].faults.loseCodeAfter = c.loseAfter;
        s->enc[0].faults.loseUnplugs = c.trouble == Trouble9x::kLoseUnplug;
    }
    Click(dialog, IDOK);
    if (c.loseAfter && c.trouble == Trouble9x::kLoseUnplug) {
        HWND told = app.WaitMessageBox();
        ASSERT_NE(told, nullptr);
        EXPECT_LOOKS_RIGHT(told, "orvhid-en-9x-master-password-no-answer");
    }
    EXPECT_EQ(app.Answer(IDOK), c.told);
    EXPECT_TRUE(app.NoMessageBox(1000));
    if (!swapping && c.event == 0x5000) {
        EXPECT_TRUE(HasDigestOf("new-pw"));  // the user's block took effect
    }

    // Only enclosure 0 was written to, and the block whose answer was lost took effect there.
    bool tookEffect = false;
    for (const bench::LogEntry& e : Commands(mark)) {
        const bool write = e.code == 0x010040 || e.code == 0x0100C0 || e.code == 0x000004;
        if (write) {
            EXPECT_TRUE(!swapping && e.enclosure == 0) << std::hex << e.code << " to " << e.enclosure;
        }
        tookEffect = tookEffect || (e.code == c.loseCode && e.ok && e.enclosure == 0);
    }
    EXPECT_TRUE(swapping || tookEffect);
    if (swapping) {
        for (int i : {0, answering}) {
            EXPECT_EQ(Enclosure(i).status, c.status) << i;
            EXPECT_EQ(std::memcmp(Enclosure(i).digest, before.digest, 32), 0) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flows, OrvHidWin9xFlow,
    ::testing::Values(
        Win9xFlowCase{"set_look_alike", bench::kUnlocked, "pw", 0x5000, false, L"Set Password", 1,
                      Trouble9x::kLookAlike, 0, L"The device is not connected any more."},
        Win9xFlowCase{"unlock_look_alike", bench::kLocked, "pw", 0x4000, false, L"Unlock Device", 1,
                      Trouble9x::kLookAlike, 0, L"The device is not connected any more."},
        Win9xFlowCase{"unlock_same_back", bench::kLocked, "pw", 0x4000, false, L"Unlock Device", 1,
                      Trouble9x::kSameBack, 0, L"The device is not connected any more."},
        // Chosen in the menu of the enclosure that then went: its position's box, the event's, the dialog.
        Win9xFlowCase{"unlock_from_menu_look_alike", bench::kLocked, "pw", 2, true, L"Unlock Device", 2,
                      Trouble9x::kLookAlike, 0, L"The device is not connected any more."},
        Win9xFlowCase{"unlock_lost", bench::kLocked, "pw", 0x4000, false, L"Unlock Device", 1, Trouble9x::kLose,
                      0x0100C0, L"Unlock is OK!"},
        Win9xFlowCase{"unlock_lost_unplugged", bench::kLocked, "pw", 0x4000, false, L"Unlock Device", 1,
                      Trouble9x::kLoseUnplug, 0x0100C0,
                      L"Unlock may have taken effect\r\nThe device is not connected any more."},
        Win9xFlowCase{"set_lost", bench::kNoPassword, nullptr, 0x5000, false, L"Set Password", 1, Trouble9x::kLose,
                      0x010040, L"Set password OK!"},
        Win9xFlowCase{"set_lost_unplugged", bench::kNoPassword, nullptr, 0x5000, false, L"Set Password", 1,
                      Trouble9x::kLoseUnplug, 0x010040,
                      L"Set password may have taken effect\r\nThe device is not connected any more."},
        // The user's block answered, the master block's answer lost: nothing read tells whether it took effect.
        Win9xFlowCase{"set_master_lost", bench::kNoPassword, nullptr, 0x5000, false, L"Set Password", 1,
                      Trouble9x::kLose, 0x010040,
                      L"Set password OK!\r\nWhether the master password was set cannot be read: it may have taken "
                      L"effect\r\nThe device did not answer.",
                      1},
        Win9xFlowCase{"set_master_lost_unplugged", bench::kNoPassword, nullptr, 0x5000, false, L"Set Password", 1,
                      Trouble9x::kLoseUnplug, 0x010040,
                      L"Set password OK!\r\nWhether the master password was set cannot be read: it may have taken "
                      L"effect\r\nThe device is not connected any more.",
                      1}),
    [](const ::testing::TestParamInfo<Win9xFlowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hidtest
