// OrvPassword.exe in the system's language: a whole run on a Traditional Chinese system, and every dialog as the
// user sees it.
#include "program_fixture.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A whole run on a Traditional Chinese system (language 1028, ANSI code page 950): Chinese texts, and a
// password and a hint in Chinese characters kept in the code page. It runs in the zh_TW language run
// (CMakeLists.txt) and is skipped in the others.
TEST_F(OrvPasswordRun, OnATraditionalChineseSystemSetsLocksAndUnlocksInChinese)
{
    if (GetSystemDefaultLangID() != 1028)
        GTEST_SKIP() << "runs under LC_ALL=zh_TW.UTF-8";
    ASSERT_EQ(GetACP(), 950u);
    // The program's own texts in its Traditional Chinese document.
    const std::wstring setTitle = L"設定密碼：", managerTitle = L"安全管理", loginTitle = L"登入";
    const std::wstring password = L"門鎖1234", hint = L"藍色的門";
    auto ansi = [](const std::wstring& text) {
        char out[512] = {};
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof out, nullptr, nullptr);
        return std::string(out);
    };

    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(app.Start());

    // First password, with a hint.
    EXPECT_EQ(app.Answer(IDYES), L"您要以密碼保護安全磁碟嗎？");
    HWND set = app.WaitDialog(setTitle.c_str());
    ASSERT_NE(set, nullptr);
    SubmitSet(set, {password.c_str(), password.c_str(), hint.c_str()});
    EXPECT_EQ(app.Answer(IDOK), L"密碼設定完成。");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    EXPECT_TRUE(HasDigestOf(ansi(password).c_str()));
    EXPECT_EQ(HiddenText(16), ansi(hint));

    // Lock from the security manager.
    HWND main = SettledInTray();
    ASSERT_NE(main, nullptr);
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(managerTitle.c_str());
    ASSERT_NE(manager, nullptr);
    Click(manager, IDC_BTN_LOCK);
    EXPECT_EQ(app.Answer(IDYES), L"您要鎖定裝置嗎？");
    EXPECT_TRUE(WaitStatus(bench::kLocked));

    // The login from the tray menu shows the hint; a wrong password, then the right one.
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(app.NoMessageBox(1500));  // the rescan has run; the login waits for the icon
    EXPECT_FALSE(IsWindowVisible(main));
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    ASSERT_NE(menu, nullptr);
    ChooseMenuItem(menu, 0);
    HWND login = app.WaitDialog(loginTitle.c_str());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(ItemText(login, IDC_ADVANCEDBUTTON), L"提示>>");
    Click(login, IDC_ADVANCEDBUTTON);
    for (DWORD start = GetTickCount(); ItemText(login, IDC_EDIT_HINT) != hint && GetTickCount() - start < 5000;)
        Sleep(40);
    EXPECT_EQ(ItemText(login, IDC_EDIT_HINT), hint);

    Type(login, IDC_EDIT_PASSWORD, L"錯誤的密碼");
    Click(login, IDC_BTN_UNLOCK);
    EXPECT_EQ(app.Answer(IDOK), L"密碼錯誤！請重新輸入密碼。");
    EXPECT_EQ(Status(), bench::kLocked);
    // Hidden to the tray and shown again by the rescan: type once that is over.
    for (DWORD start = GetTickCount(); IsWindowVisible(login) && GetTickCount() - start < 1000;)
        Sleep(5);
    login = app.WaitDialog(loginTitle.c_str());
    ASSERT_NE(login, nullptr);
    Type(login, IDC_EDIT_PASSWORD, password.c_str());
    Click(login, IDC_BTN_UNLOCK);
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    SettledInTray();
    EXPECT_TRUE(app.Running());
}

// Every dialog of the password program as the user sees it in the system's language, into the gallery and with
// its texts whole. The tests run once per language (CMakeLists.txt), so the dialogs are found by their controls.
enum class Screen { Login, Manager, SetPassword, ChangePassword, DisablePassword, ClearWarning };

struct PasswordScreen {
    const char* name;
    Screen screen;
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const PasswordScreen& row, std::ostream* os) { *os << row.name; }

class OrvPasswordScreens : public OrvPasswordRun, public ::testing::WithParamInterface<PasswordScreen> {};

TEST_P(OrvPasswordScreens, ShowTheirTextsWhole)
{
    const Screen screen = GetParam().screen;
    const bool locked = screen == Screen::Login || screen == Screen::ClearWarning;
    AddEnclosure(locked ? bench::kLocked : screen == Screen::SetPassword ? bench::kNoPassword : bench::kUnlocked,
                 screen == Screen::SetPassword ? nullptr : "pw");
    ASSERT_TRUE(app.Start());

    HWND window = nullptr;
    if (locked) {
        ASSERT_NE(FirstStateShown(), nullptr);
        window = app.WaitDialogShowing(IDC_BTN_UNLOCK);
        ASSERT_NE(window, nullptr);
        if (screen == Screen::ClearWarning) {
            Click(window, IDC_BTN_CLEAR_PSW);
            window = app.WaitDialogShowing(IDC_TXT_CLEAR_WARNNING);
        }
    } else if (screen == Screen::SetPassword) {
        EXPECT_FALSE(app.Answer(IDYES).empty());
        window = app.WaitDialogShowing(IDC_EDIT_REPSW);
    } else {
        HWND main = SettledInTray();
        ASSERT_NE(main, nullptr);
        IconMouse(main, WM_LBUTTONUP);
        window = app.WaitDialogShowing(IDC_BTN_LOCK);
        ASSERT_NE(window, nullptr);
        if (screen == Screen::ChangePassword) {
            Click(window, IDC_BUTTON_CHANGEPSW);
            window = app.WaitDialogShowing(IDC_EDIT_OLDPSW);
        } else if (screen == Screen::DisablePassword) {
            Click(window, IDC_BUTTON_DISABLEPSW);
            window = app.WaitDialogShowing(IDC_EDIT_INPUT_PSW);
        }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_LOOKS_RIGHT(window, std::string("orvpassword-") + LanguageTag() + "-" + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OrvPasswordScreens,
                         ::testing::Values(PasswordScreen{"login", Screen::Login},
                                           PasswordScreen{"security-manager", Screen::Manager},
                                           PasswordScreen{"set-password", Screen::SetPassword},
                                           PasswordScreen{"change-password", Screen::ChangePassword},
                                           PasswordScreen{"disable-password", Screen::DisablePassword},
                                           PasswordScreen{"clear-password-warning", Screen::ClearWarning}),
                         [](const ::testing::TestParamInfo<PasswordScreen>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
