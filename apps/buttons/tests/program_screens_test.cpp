// OrvHid.exe: every dialog of the monitor as the user sees it.
#include "program_fixture.h"

#include <memory>
#include <string>

namespace hidtest {
namespace {

// Every dialog of the monitor as the user sees it, in the gallery and with its texts whole (English only: its
// texts are the same under every language).
struct MonitorDialog {
    const char* name;
    uint8_t status;
    uint32_t event;  // 0: About from the notification menu
    const wchar_t* title;
    bool askedFirst;  // a question comes before the dialog: answered Yes
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const MonitorDialog& row, std::ostream* os) { *os << row.name; }

class OrvHidScreens : public OrvHidRun, public ::testing::WithParamInterface<MonitorDialog> {};

TEST_P(OrvHidScreens, ShowTheirTextsWhole)
{
    const MonitorDialog& d = GetParam();
    // The erase's progress ends with the erase: the bench is held while it is looked at, so that the erase
    // waits (the chip library's worker and button poller are the only ones to touch the bench meanwhile).
    const bool erase = d.event == 0x7000;
    AddEnclosure(d.status, d.status == bench::kNoPassword ? nullptr : "pw");
    std::unique_ptr<Bench::Lock> hold;
    HWND main = StartSettled();
    ASSERT_NE(main, nullptr);
    if (d.event) {
        Event(main, d.event);
    } else {
        PostMessageW(main, kTrayMessage, kIconId, WM_LBUTTONDOWN);
        HWND menu = app.WaitPopupMenu();
        ASSERT_NE(menu, nullptr);
        ChooseMenuItem(menu, 0);
    }
    if (d.askedFirst) {
        ASSERT_NE(app.WaitMessageBox(), nullptr);
        if (erase)
            hold = std::make_unique<Bench::Lock>(B());
        EXPECT_FALSE(app.Answer(IDYES).empty());
    }
    HWND dialog = app.WaitDialog(d.title);
    ASSERT_NE(dialog, nullptr);
    EXPECT_LOOKS_RIGHT(dialog, d.name);
    if (!erase) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, OrvHidScreens,
    ::testing::Values(MonitorDialog{"orvhid-en-about", bench::kUnlocked, 0, L"About OrvHid", false},
                      MonitorDialog{"orvhid-en-unlock", bench::kLocked, 0x4000, L"Unlock Device", false},
                      MonitorDialog{"orvhid-en-set-password", bench::kNoPassword, 0x5000, L"Set Password", false},
                      MonitorDialog{"orvhid-en-change-password", bench::kUnlocked, 0x5000, L"Set Password", false},
                      MonitorDialog{"orvhid-en-disable-security", bench::kUnlocked, 0x6000, L"Disable Security", true},
                      MonitorDialog{"orvhid-en-erase-progress", bench::kLocked, 0x7000, L"Erase Hard Drive", true}),
    [](const ::testing::TestParamInfo<MonitorDialog>& info) {
        std::string name = info.param.name + 7;  // without "orvhid-"
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

}  // namespace
}  // namespace hidtest
