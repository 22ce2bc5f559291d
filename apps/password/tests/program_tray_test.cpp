// OrvPassword.exe in the notification area: its icon, its menu with and without a device, and both while the
// bridge is busy.
#include "program_fixture.h"
#include "screenshot.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using bench::Bench;

// Pixels as dark as menu text in one of bands equal horizontal bands of a window on the screen (a
// popup menu of n items without separators has one band per item). Greyed items have none.
int DarkPixels(HWND window, int band, int bands)
{
    RECT r;
    GetWindowRect(window, &r);
    const int top = r.top + (r.bottom - r.top) * band / bands;
    const int bottom = r.top + (r.bottom - r.top) * (band + 1) / bands;
    HDC screen = GetDC(nullptr);
    int dark = 0;
    for (int y = top + 2; y < bottom - 2; ++y)
        for (int x = r.left + 2; x < r.right - 2; ++x) {
            COLORREF c = GetPixel(screen, x, y);
            if (c != CLR_INVALID && GetRValue(c) < 64 && GetGValue(c) < 64 && GetBValue(c) < 64)
                ++dark;
        }
    ReleaseDC(nullptr, screen);
    return dark;
}

// The icon's menu offers only Close: "Input Password" is greyed, "Close" is not (the separator between them is
// the middle band). Looked at once painted, and kept in the gallery under this name.
void ExpectOnlyCloseOffered(HWND menu, const char* screenshot)
{
    SCOPED_TRACE(screenshot);
    Sleep(300);  // painted
    testkit::Screenshot(screenshot);
    EXPECT_EQ(DarkPixels(menu, 0, 3), 0);
    EXPECT_GT(DarkPixels(menu, 2, 3), 0);
}

TEST_F(OrvPasswordRun, WithoutADeviceTheMenuOffersOnlyCloseAndAClickSaysTheDeviceIsMissing)
{
    // No enclosure: the program looks for one for a while before it gives up.
    ASSERT_TRUE(app.Start());
    HWND main = nullptr;
    for (DWORD start = GetTickCount(); !(main = app.MainWindow()) && GetTickCount() - start < 10000;)
        Sleep(40);
    ASSERT_NE(main, nullptr);

    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ExpectOnlyCloseOffered(menu, "orvpassword-no-device-menu");
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);

    IconMouse(main, WM_LBUTTONUP);
    std::wstring caption;
    EXPECT_EQ(app.Answer(IDOK, 10000, &caption), Text(TXT_DEVICE_MISS));
    EXPECT_EQ(caption, L"OrvPassword");

    IconMouse(main, WM_RBUTTONUP);
    menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 1);  // Close
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, TheIconComesBackWhenExplorerRestarts)
{
    HWND main = StartInTray("pw-tray");
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(WaitFor([&] { return NotifyIconShown(main, IDI_ZEB_LOCK); }));
    RestartTaskbar(main, IDI_ZEB_LOCK);
    EXPECT_TRUE(WaitFor([&] { return NotifyIconShown(main, IDI_ZEB_LOCK); }, 3000));
}

// Windows may close a notification icon's menu at once when the one before it was not followed by a message.
TEST_F(OrvPasswordRun, ATrayMenuIsFollowedByAnEmptyMessage)
{
    HWND main = StartInTray("pw-null");
    ASSERT_NE(main, nullptr);
    PostedMessages nulls(main, WM_NULL);
    ASSERT_TRUE(nulls.Watching());
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(nulls.Count(), 0);
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(WaitFor([&] { return nulls.Count() >= 1; }, 3000)) << nulls.Count();
}

TEST_F(OrvPasswordRun, LockIsGreyedInTheMenuWhileADialogOfTheProgramIsOpen)
{
    HWND main = StartInTray("pw-grey");
    ASSERT_NE(main, nullptr);

    for (bool dialogOpen : {false, true}) {
        if (dialogOpen) {
            ASSERT_NE(OpenChange(main), nullptr);
        }
        IconMouse(main, WM_RBUTTONUP);
        HWND menu = app.WaitPopupMenu();
        ASSERT_NE(menu, nullptr);
        Sleep(300);  // painted
        if (dialogOpen)
            testkit::Screenshot("orvpassword-tray-menu-lock-greyed");
        // Security Manager, Lock Deivce, Close.
        EXPECT_GT(DarkPixels(menu, 0, 3), 0) << dialogOpen;
        EXPECT_EQ(DarkPixels(menu, 1, 3) == 0, dialogOpen);
        EXPECT_GT(DarkPixels(menu, 2, 3), 0) << dialogOpen;
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        for (DWORD start = GetTickCount(); app.WaitPopupMenu(0) && GetTickCount() - start < 3000;)
            Sleep(40);
    }
}

TEST_F(OrvPasswordRun, ADeviceChangeWhileTheBridgeIsBusyKeepsTheProgramAndFollowsTheBridgeOnceItAnswers)
{
    HWND main = StartInTray("pw-busy");
    ASSERT_NE(main, nullptr);

    // A USB stick arrives while the bridge works: the plain scan cannot see the enclosure now.
    SetBusy(true);
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(app.NoMessageBox(2500));
    EXPECT_TRUE(app.Running());
    EXPECT_FALSE(IsWindowVisible(main));

    // What the bridge reports once it is done decides: here it is locked.
    {
        Bench::Lock s(B());
        s->enc[0].status = bench::kLocked;
        s->enc[0].faults.busy = 0;
    }
    EXPECT_NE(app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN)), nullptr);
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, ATrayClickWhileTheBridgeIsBusyOpensNoSetPasswordDialog)
{
    HWND main = StartInTray("pw-click");
    ASSERT_NE(main, nullptr);

    SetBusy(true);
    IconMouse(main, WM_LBUTTONUP);
    EXPECT_EQ(app.WaitDialog(Text(TXT_TITLE_DLG_SET_PSW), 2000), nullptr);
    EXPECT_TRUE(app.NoMessageBox(500));

    SetBusy(false);
    HWND manager = OpenManager(main);
    ASSERT_NE(manager, nullptr);
    // Lock still answers: no dialog was left open behind the window.
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDNO), Text(TXT_LOCK_OPERATE));
}

// A device change while the enclosure stays attached and its bridge turns busy from the Kth command after it: the
// status read before the look passes, the look then finds nothing. The enclosure never left: the program stays, what
// the user has begun stays (the busy text where it acts meanwhile), and goes on once the bridge answers again.
enum class Begun { kLogin, kChange };
struct BusyLook {
    const char* name;
    Begun begun;
    uint32_t busyFrom;  // K
    bool standardUser;
};
void PrintTo(const BusyLook& row, std::ostream* os) { *os << row.name; }

const BusyLook kBusyLooks[] = {
    {"login", Begun::kLogin, 2, false},
    {"change_standard_user", Begun::kChange, 1, true},
};

class LookWhileBusy : public OrvPasswordRun, public ::testing::WithParamInterface<BusyLook> {};

TEST_P(LookWhileBusy, DoesNotTakeTheEnclosureForGone)
{
    const BusyLook& c = GetParam();
    const DWORD wait = c.standardUser ? 30000 : 10000;
    Bench::Lock(B())->standardUser = c.standardUser;
    HWND form = nullptr;
    if (c.begun == Begun::kLogin) {
        AddEnclosure(bench::kLocked, "right-pw");
        ASSERT_TRUE(app.Start());
        form = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN), wait);
        ASSERT_NE(form, nullptr);
        Quiet();
        Type(form, IDC_EDIT_PASSWORD, L"right-pw");
    } else {
        AddEnclosure(bench::kUnlocked, "old-pw");
        ASSERT_TRUE(app.Start());
        HWND main = FirstStateShown(wait);
        ASSERT_NE(main, nullptr);
        form = OpenChange(main, wait);
        ASSERT_NE(form, nullptr);
        Quiet();
        Type(form, IDC_EDIT_OLDPSW, L"old-pw");
        Type(form, IDC_EDIT_NEWPSW, L"new-pw1");
        Type(form, IDC_EDIT_REPUT_PSW, L"new-pw1");
    }

    const uint32_t mark = B().Mark();
    Bench::Lock(B())->enc[0].faults.busyNth = c.busyFrom;
    SendVolumeChange(app.MainWindow(), DBT_DEVICEARRIVAL);
    ASSERT_TRUE(WaitFor([&] { return Bench::Lock(B())->enc[0].faults.busy != 0; }, wait));
    EXPECT_TRUE(app.NoMessageBox(c.standardUser ? 8000 : 3000));
    EXPECT_TRUE(app.Running());
    EXPECT_TRUE(IsWindowVisible(form));
    if (c.begun == Begun::kChange) {
        Click(form, IDOK);
        EXPECT_EQ(app.Answer(IDOK, wait), Text(TXT_DEVICE_BUSY));
        EXPECT_TRUE(IsWindowVisible(form));
        Type(form, IDC_EDIT_NEWPSW, L"new-pw1");
        Type(form, IDC_EDIT_REPUT_PSW, L"new-pw1");
    }

    // The bridge done: the enclosure begun with receives what the user does next.
    Bench::Lock(B())->enc[0].faults = bench::Faults();
    if (c.begun == Begun::kLogin) {
        Click(form, IDC_BTN_UNLOCK);
        EXPECT_TRUE(WaitStatus(bench::kUnlocked, wait));
    } else {
        Click(form, IDOK);
        EXPECT_EQ(app.Answer(IDOK, 2 * wait), Text(TXT_CHANGE_PSW_OK));
        EXPECT_TRUE(HasDigestOf("new-pw1"));
    }
    EXPECT_FALSE(Commands(mark).empty());
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(DeviceChange, LookWhileBusy, ::testing::ValuesIn(kBusyLooks),
                         [](const ::testing::TestParamInfo<BusyLook>& info) { return std::string(info.param.name); });

// While the bridge is busy its state is unknown: the icon's menu offers what is safe anyway, Close.
TEST_F(OrvPasswordRun, ARightClickWhileTheBridgeIsBusyOffersClose)
{
    HWND main = StartInTray("pw-menu");
    ASSERT_NE(main, nullptr);
    SetBusy(true);
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ExpectOnlyCloseOffered(menu, "orvpassword-busy-menu");
    ChooseMenuItem(menu, 1);  // Close
    EXPECT_EQ(app.WaitExit(10000), 0);
}

// A status this program does not know (9; 0xFF, which is no "not told"): the icon stays with Close in its menu, and
// the user is told once - not again at a later look, and the program does not keep asking the bridge.
class UnknownStatus : public OrvPasswordRun, public ::testing::WithParamInterface<int> {};

TEST_P(UnknownStatus, TheIconStaysWithCloseAndTheUserIsToldOnce)
{
    AddEnclosure(bench::kUnlocked, "pw-odd");
    B().SetStatus(0, uint8_t(GetParam()));
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_AES_STATUS_UNKNOWN));
    HWND main = FirstStateShown();
    ASSERT_NE(main, nullptr);
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(app.NoMessageBox(2000));
    Quiet();
    const uint32_t mark = B().Mark();
    Sleep(2500);
    EXPECT_TRUE(Commands(mark).empty());
    EXPECT_FALSE(IsWindowVisible(main));

    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ExpectOnlyCloseOffered(menu, GetParam() == 9 ? "orvpassword-unknown-status-menu" : "orvpassword-status-ff-menu");
    ChooseMenuItem(menu, 1);  // Close
    EXPECT_EQ(app.WaitExit(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, UnknownStatus, ::testing::Values(9, 0xFF));

}  // namespace
