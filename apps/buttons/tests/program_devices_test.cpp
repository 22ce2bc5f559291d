// OrvHid.exe with enclosures that come and go: safe removal, the menu of each enclosure, and a dialog whose
// enclosure is gone.
#include "program_fixture.h"

#include <dbt.h>

#include <string>

namespace hidtest {
namespace {

TEST_F(OrvHidRun, SafelyRemoveEjectsAndSaysSo)
{
    AddEnclosure(bench::kUnlocked, "pw");
    HWND main = StartSettled();
    Event(main, 0x2000);
    EXPECT_EQ(app.Answer(IDOK), L"Remove device is completed, you can disconnect the cable");
    EXPECT_EQ(Enclosure().ejects, 1u);
    EXPECT_EQ(Enclosure().plugged, 0);
}

// With two enclosures attached, each has its submenu under its own name: the second's Set Password acts on the
// second enclosure, and the first is left as it was.
TEST_F(OrvHidRun, TheTrayMenuActsOnTheEnclosureItNames)
{
    AddEnclosure(bench::kNoPassword);
    AddEnclosure(bench::kNoPassword);
    const std::string first = Fingerprint(0);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    // About, separator, the two enclosures in the order of the list ("ORVANE AES Drive E:", then "... H:"),
    // separator, Exit: into the second enclosure's submenu; there Safely Remove, Automatic Backup, Unlock Device
    // (greyed), Set Password.
    ASSERT_TRUE(ChooseInTrayMenu(main, 3, 3));
    HWND dialog = app.WaitDialog(L"Set Password");
    ASSERT_NE(dialog, nullptr);
    Type(dialog, IDC_NEW_PASSWORD, L"second-pw");
    Type(dialog, IDC_REPEAT_PASSWORD, L"second-pw");
    Click(dialog, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Password change ok");
    EXPECT_EQ(Enclosure(1).status, bench::kUnlocked);
    EXPECT_TRUE(Fingerprint(0) == first);
}

// A dialog (or the erase's warning) open for one enclosure whose cable is pulled meanwhile: the user is told that
// the device is not connected any more, and the other enclosure is left as it was.
struct GoneCase {
    const char* name;
    uint32_t event;
    uint8_t status;
    const wchar_t* title;
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const GoneCase& row, std::ostream* os) { *os << row.name; }

class OrvHidGone : public OrvHidRun, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(OrvHidGone, TheUserIsToldTheDeviceIsNotConnected)
{
    const GoneCase& c = GetParam();
    AddEnclosure(c.status, c.status == bench::kNoPassword ? nullptr : "pw");
    AddEnclosure(c.status, c.status == bench::kNoPassword ? nullptr : "pw");
    const std::string other = Fingerprint(1);
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    Event(main, c.event);
    const bool askedFirst = c.event == 0x6000 || c.event == 0x7000;
    HWND dialog = nullptr;
    if (askedFirst) {
        ASSERT_NE(app.WaitMessageBox(), nullptr);  // the question first
    } else {
        ASSERT_NE(dialog = app.WaitDialog(c.title), nullptr);
    }

    B().Unplug(0);
    SendDeviceChange(main, DBT_DEVICEREMOVECOMPLETE);
    if (askedFirst) {
        EXPECT_FALSE(app.Answer(IDYES).empty());
    }
    if (c.event == 0x6000) {
        ASSERT_NE(dialog = app.WaitDialog(c.title), nullptr);
    }
    if (dialog) {
        for (int id : {IDC_CURRENT_PASSWORD, IDC_NEW_PASSWORD, IDC_REPEAT_PASSWORD, IDC_PASSWORD})
            if (GetDlgItem(dialog, id))
                Type(dialog, id, L"pw");
        Click(dialog, IDOK);
    }
    EXPECT_EQ(app.Answer(IDOK, 15000),
              std::wstring(L"<") + c.title + L"> is failed\r\nThe device is not connected any more.");
    EXPECT_TRUE(app.NoMessageBox(500));
    EXPECT_TRUE(Fingerprint(1) == other);
    EXPECT_TRUE(app.Running());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OrvHidGone,
                         ::testing::Values(GoneCase{"unlock", 0x4000, bench::kLocked, L"Unlock Device"},
                                           GoneCase{"set_password", 0x5000, bench::kNoPassword, L"Set Password"},
                                           GoneCase{"disable", 0x6000, bench::kUnlocked, L"Disable Security"},
                                           GoneCase{"erase", 0x7000, bench::kLocked, L"Erase Hard Drive"}),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hidtest
