// OrvPassword's embedded documents: every key the program looks up has a text
// in each language, and the header gives the labelled controls their texts.
#include <gtest/gtest.h>

#include "program_docs.h"
#include "resource.h"

namespace {

const EmbeddedResourceIds kIds = {IDR_XMLFANTI, IDR_LANGUAGE, IDR_XMLENGLISH, IDR_HEADER};

// Every key OrvPassword looks up, with its English text.
const ExpectedText kEnglish[] = {
    // start-up and state machine
    {"DEVICE_MISS", "Can not find Device."},
    {"SET_PSW_TIP", "Would you like to password protect security drive?"},
    {"AES_STATUS_EXPIRE", "Hard disk is be locked.You can not unLocked! You must power off then power on device!"},
    {"AES_NO_INIT", "This HDD May be not  init AES KEY,do you want to Init AES KEY for this device."},
    {"AES_INIT_FAIL", "Init AES Fail!"},
    {"TITLE_DLG_LOGIN", "Login"},
    {"TITLE_DLG_SECUIRYT_MANAGER", "Security Manager"},
    // password operations and their dialogs
    {"TIP_PSW_EMPTY", "Please input a password!"},
    {"TIP_PSW_MININUM", "The minimum password size is 4 characters!"},
    {"TIP_PSW_MAXINUM", "The maximum password size is 32 characters!"},
    {"TIP_PSW_CODEPAGE", "The password has characters that this system cannot keep. Please use other characters!"},
    {"TIP_HINT_CODEPAGE", "The hint has characters that this system cannot keep. Please use other characters!"},
    {"CHECK_CFM_FAIL", "Please check you new password again!"},
    {"SET_PSW_OK", "Completed to set the password."},
    {"SET_PSW_FAIL", "Set password FAIL."},
    {"SET_PSW_HINT_FAIL", "Set password hint fail."},
    {"CHANGE_PSW_OK", "Change Password OK."},
    {"CHANGE_PSW_FAIL", "Change password FAIL!"},
    {"DISABLE_PSW_WARNNING", "Password protection will be disabled\r\nDo you want to continue?"},
    {"DISABLE_PSW_OK", "Disable Password OK!"},
    {"DISABLE_PSW_FAIL", "Disable Password FAIL!"},
    {"LOCK_OPERATE", "Do you want to Lock the deivce."},
    {"LOCK_DEVICE_FAIL", "Lock the device fail!"},
    {"UNLOCK_FAIL", "Password is incorrect!Please re-input Password."},
    {"UNLOCK_LIMIT", "The number of input errors reach the limit. You can`t unlock hard disk"},
    {"CLEAN_PSW_WARNNING",
     "Resetting your external hard drive will destroy the contents of your external drive.\r\nClick Yes to continue."},
    {"CLEAN_PSW_LAST_WARNNING",
     "You are about to destroy the contents of your external hard drive.Are you sure you want to continue?"},
    {"CLEAR_PSW_OK", "Clean Password succuss!You need format disk with DiskManage!"},
    {"CLEAR_PSW_FAIL", "Erase Hdd FAIL!You can try with [power off] then [power on device]."},
    {"TITLE_DLG_SET_PSW", "Set Password:"},
    {"TITLE_DLG_CHANGE_PSW", "Change Password:"},
    {"TITLE_DLG_DISABLE_PSW", "Disable Password:"},
    {"TITLE_DLG_CLEAR_PSW", "Clear Password Warnning!"},
    {"IDC_GBX_NEW_PSW", "The password:"},
    {"IDC_GBX_CFM", "Confirm"},
    {"IDC_GBX_HINT", "Hint"},
    {"IDC_CHK_SHOW_PSW", "Show Password"},
    {"IDC_GBX_OLD_PSW", "Current Password:"},
    {"IDC_GBX_CHANGE_NEWPSW", "New Password."},
    {"IDC_GBX_CHANGE_CFMPSW", "confirm New Password"},
    {"IDC_GBX_NEW_HINT", "New Hint."},
    {"IDC_TXT_CLEAR_WARNNING",
     "Notice:\r\nIf you forget your password and want to reuse the drive,we need to erase all the data from the "
     "drive. Therefore,all data will be lost!"},
    {"IDOK", "OK"},
    {"IDCANCEL", "Cancel"},
    {"IDYES", "YES"},
    {"IDNO", "NO"},
    // menus and the main window
    {"IDM_INPUT_PSW", "Input Password"},
    {"IDM_CLOSE", "Close"},
    {"IDM_SET_PSW", "Set Password"},
    {"IDM_SECUIRTY_MANAGER", "Security Manager"},
    {"IDM_LOCK_DEVICE", "Lock Deivce"},
    {"IDM_UNLOCK", "Unlock Deivce"},
    {"IDC_BTN_UNLOCK", "Unlock"},
    {"IDC_BUTTON_CLOSE", "Cancel"},
    {"IDC_BTN_CLEAN_PSW", "Forget Password"},
    {"IDC_BUTTON_DISABLEPSW", "Disable Password"},
    {"IDC_BUTTON_CHANGEPSW", "Change Password"},
    {"IDC_BTN_LOCK", "Lock Device"},
    {"IDC_TXT_LOGIN", "Enter the password"},
    {"IDC_GBX_ENTER_PSW", "Password Input"},
    {"IDC_TXT_PSW", "Password"},
    {"IDC_ADVANCEDBUTTON", "Hint"},
};

// Controls labelled under their own header name.
const int kLabelledControls[] = {
    IDC_BTN_UNLOCK, IDC_BUTTON_CLOSE, IDC_BUTTON_DISABLEPSW, IDC_BUTTON_CHANGEPSW, IDC_BTN_LOCK,
    IDC_TXT_LOGIN, IDC_GBX_ENTER_PSW, IDC_TXT_PSW, IDC_GBX_HINT, IDC_ADVANCEDBUTTON, IDC_GBX_NEW_PSW,
    IDC_GBX_CFM, IDC_CHK_SHOW_PSW, IDC_GBX_OLD_PSW, IDC_GBX_CHANGE_CFMPSW, IDC_GBX_NEW_HINT,
    IDC_TXT_CLEAR_WARNNING, IDOK, IDCANCEL, IDCLOSE, IDHELP,
};

TEST(PasswordDocuments, EnglishForEveryLanguageButTraditionalChinese)
{
    for (LANGID lang : {1033, 2052, 4100, 1041}) {
        std::unique_ptr<LanguageList> list;
        ASSERT_EQ(LoadAsProgram(kIds, lang, &list), 1) << lang;
        for (const auto& t : kEnglish) {
            const wchar_t* text = FindText(t.key);
            ASSERT_NE(text, nullptr) << lang << " " << t.key;
            EXPECT_EQ(std::wstring(text), FromUtf8(t.utf8)) << t.key;
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, (LanguageList{{L"English", "en"}}));
    }
}

TEST(PasswordDocuments, TraditionalChineseTranslatesEveryKey)
{
    for (LANGID lang : {1028, 3076}) {
        std::unique_ptr<LanguageList> list;
        ASSERT_EQ(LoadAsProgram(kIds, lang, &list), 1) << lang;
        for (const auto& t : kEnglish) {
            const wchar_t* text = FindText(t.key);
            ASSERT_NE(text, nullptr) << lang << " " << t.key;
            EXPECT_TRUE(HasNonAscii(text)) << t.key << " is not translated";
        }
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, (LanguageList{{L"\x7E41\x9AD4\x4E2D\x6587", "zh-ft"}}));
    }
}

TEST(PasswordDocuments, BothDocumentsDefineTheSameKeys)
{
    ASSERT_EQ(LoadAsProgram(kIds, 1033), 1);
    const auto english = LoadedKeys();
    ASSERT_EQ(LoadAsProgram(kIds, 1028), 1);
    EXPECT_EQ(LoadedKeys(), english);
    for (const char* font : {"font_normal", "font_bold", "font_fixed", "font_title"})
        EXPECT_EQ(english.count(font), 1u) << font;
}

TEST(PasswordDocuments, HeaderGivesLabelledControlsTheirTexts)
{
    for (LANGID lang : {1033, 1028}) {
        ASSERT_EQ(LoadAsProgram(kIds, lang), 1);
        for (int id : kLabelledControls) {
            const wchar_t* text = IdentifierText(id);
            ASSERT_NE(text, nullptr) << lang << " " << id;
            EXPECT_NE(std::wstring(text).substr(0, 3), L"[?]") << id;
        }
        EXPECT_STREQ(IdentifierText(IDC_BTN_UNLOCK), FindText("IDC_BTN_UNLOCK"));
    }
}

TEST(PasswordDocuments, EmbeddedDocumentIsChosenOnce)
{
    ASSERT_EQ(LoadAsProgram(kIds, 1033), 1);
    SetLanguageId(1028);
    SetLanguageCode("zh-ft");
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_STREQ(FindText("TITLE_DLG_LOGIN"), L"Login");
}

}  // namespace
