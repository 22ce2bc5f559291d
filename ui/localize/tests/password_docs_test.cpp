// OrvPassword's embedded documents: each holds a text for exactly the keys the program looks up (TextKeys.h), in
// its language, and the header gives the labelled controls their texts.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TextKeys.h"
#include "program_docs.h"
#include "resource.h"

namespace {

// Loads the embedded documents the way the program does, for system language lang, with IDR_HEADER
// as the header. A result of 1 is a good load, and list, when given, receives the language list.
int Load(LANGID lang, std::unique_ptr<LanguageList>* list = nullptr)
{
    return LoadAsProgram(kEmbeddedDocuments, IDR_HEADER, lang, list);
}

// The font rows every document must hold alongside the text keys.
const char* const kFonts[] = {"font_normal", "font_bold", "font_fixed", "font_title"};

// Controls labelled under their own header name.
const int kLabelledControls[] = {
    IDC_BTN_UNLOCK, IDC_BUTTON_CLOSE, IDC_BUTTON_DISABLEPSW, IDC_BUTTON_CHANGEPSW, IDC_BTN_LOCK,
    IDC_TXT_LOGIN, IDC_GBX_ENTER_PSW, IDC_TXT_PSW, IDC_GBX_HINT, IDC_ADVANCEDBUTTON, IDC_GBX_NEW_PSW,
    IDC_GBX_CFM, IDC_CHK_SHOW_PSW, IDC_GBX_OLD_PSW, IDC_GBX_CHANGE_CFMPSW, IDC_GBX_NEW_HINT,
    IDC_TXT_CLEAR_WARNNING, IDOK, IDCANCEL, IDCLOSE, IDHELP,
};

// Every language the system may choose: the English document for all but Traditional Chinese.
const LANGID kEnglishSystems[] = {1033, 2052, 4100, 1041};
// These two ids get the Traditional Chinese document, while every id in kEnglishSystems gets the
// English one.
const LANGID kTraditionalChineseSystems[] = {1028, 3076};

TEST(PasswordDocuments, EachHoldsATextForExactlyTheProgramsKeys)
{
    // The expected set is the fonts plus each TextKey's name. The size check catches a name used
    // twice, which the set would otherwise merge without notice.
    std::set<std::string> expected(std::begin(kFonts), std::end(kFonts));
    for (TextKey key : kTextKeys)
        expected.insert(key.Name());
    ASSERT_EQ(expected.size(), std::size(kFonts) + std::size(kTextKeys)) << "a key is named twice";
    std::vector<LANGID> systems(std::begin(kEnglishSystems), std::end(kEnglishSystems));
    systems.insert(systems.end(), std::begin(kTraditionalChineseSystems), std::end(kTraditionalChineseSystems));
    // Every system language must yield exactly this set: no key without a text and no text without
    // a key.
    for (LANGID lang : systems) {
        ASSERT_EQ(Load(lang), 1) << lang;
        const std::set<std::string> loaded = LoadedKeys();
        for (const std::string& key : expected)
            EXPECT_EQ(loaded.count(key), 1u) << lang << ": no text for " << key;
        for (const std::string& key : loaded)
            EXPECT_EQ(expected.count(key), 1u) << lang << ": a text for " << key << ", which TextKeys.h lacks";
        // A key whose text is empty would pass the set checks, so each text must also be
        // non-empty.
        for (TextKey key : kTextKeys)
            EXPECT_NE(std::wstring(LookupText(key)), L"") << lang << " " << key.Name();
    }
}

// Every text of the English document as the user reads it (a "\n" of the document is a line break, CR LF). The
// program's tests take their texts from the documents by key, so this table is the one place where the English
// wording is pinned: a changed word fails here, and a new key needs its row.
const struct EnglishText {
    TextKey key;
    // The expected wording in UTF-8; FromUtf8 converts it before the comparison.
    const char* utf8;
} kEnglish[] = {
    {TXT_TITLE_DLG_LOGIN, "Login"},
    {TXT_TITLE_DLG_SECUIRYT_MANAGER, "Security Manager"},
    {TXT_IDC_BTN_UNLOCK, "Unlock"},
    {TXT_IDC_BUTTON_CLOSE, "Cancel"},
    {TXT_IDC_BTN_CLEAN_PSW, "Forget Password"},
    {TXT_IDC_BUTTON_DISABLEPSW, "Disable Password"},
    {TXT_IDC_BUTTON_CHANGEPSW, "Change Password"},
    {TXT_IDC_BTN_LOCK, "Lock Device"},
    {TXT_IDC_TXT_LOGIN, "Enter the password"},
    {TXT_IDC_GBX_ENTER_PSW, "Password Input"},
    {TXT_IDC_TXT_PSW, "Password"},
    {TXT_IDC_GBX_HINT, "Hint"},
    {TXT_IDC_ADVANCEDBUTTON, "Hint"},
    {TXT_IDM_INPUT_PSW, "Input Password"},
    {TXT_IDM_CLOSE, "Close"},
    {TXT_IDM_SET_PSW, "Set Password"},
    {TXT_IDM_SECUIRTY_MANAGER, "Security Manager"},
    {TXT_IDM_LOCK_DEVICE, "Lock Deivce"},
    {TXT_IDM_UNLOCK, "Unlock Deivce"},
    {TXT_TITLE_DLG_SET_PSW, "Set Password:"},
    {TXT_TITLE_DLG_CHANGE_PSW, "Change Password:"},
    {TXT_TITLE_DLG_DISABLE_PSW, "Disable Password:"},
    {TXT_TITLE_DLG_CLEAR_PSW, "Clear Password Warnning!"},
    {TXT_IDC_GBX_NEW_PSW, "The password:"},
    {TXT_IDC_GBX_CFM, "Confirm"},
    {TXT_IDC_CHK_SHOW_PSW, "Show Password"},
    {TXT_IDC_GBX_OLD_PSW, "Current Password:"},
    {TXT_IDC_GBX_CHANGE_NEWPSW, "New Password."},
    {TXT_IDC_GBX_CHANGE_CFMPSW, "confirm New Password"},
    {TXT_IDC_GBX_NEW_HINT, "New Hint."},
    {TXT_IDC_TXT_CLEAR_WARNNING, "Notice:\r\nIf you forget your password and want to reuse the drive,we need to erase "
                                 "all the data from the drive. Therefore,all data will be lost!"},
    {TXT_IDOK, "OK"},
    {TXT_IDCANCEL, "Cancel"},
    {TXT_IDYES, "YES"},
    {TXT_IDNO, "NO"},
    {TXT_IDCLOSE, "Close"},
    {TXT_IDHELP, "Help"},
    {TXT_DEVICE_MISS, "Can not find Device."},
    {TXT_DEVICE_BUSY, "The device is busy or did not answer. Please try again in a moment."},
    {TXT_SET_PSW_TIP, "Would you like to password protect security drive?"},
    {TXT_AES_STATUS_EXPIRE, "Hard disk is be locked.You can not unLocked! You must power off then power on device!"},
    {TXT_AES_NO_INIT, "This HDD May be not  init AES KEY,do you want to Init AES KEY for this device."},
    {TXT_AES_INIT_FAIL, "Init AES Fail!"},
    {TXT_AES_INIT_NO_ANSWER, "The device did not answer. The AES key may have been initialized."},
    {TXT_AES_STATUS_UNKNOWN,
     "The device reports a security state that this program does not know. You can close the program from its icon."},
    {TXT_TIP_PSW_EMPTY, "Please input a password!"},
    {TXT_TIP_PSW_MININUM, "The minimum password size is 4 characters!"},
    {TXT_TIP_PSW_MAXINUM, "The maximum password size is 32 characters!"},
    {TXT_TIP_PSW_CODEPAGE, "The password has characters that this system cannot keep. Please use other characters!"},
    {TXT_TIP_HINT_CODEPAGE, "The hint has characters that this system cannot keep. Please use other characters!"},
    {TXT_CHECK_CFM_FAIL, "Please check you new password again!"},
    {TXT_SET_PSW_OK, "Completed to set the password."},
    {TXT_SET_PSW_FAIL, "Set password FAIL."},
    {TXT_SET_PSW_NO_ANSWER, "The device did not answer. The password may have been set."},
    {TXT_SET_PSW_HINT_FAIL, "Set password hint fail."},
    {TXT_CHANGE_PSW_OK, "Change Password OK."},
    {TXT_CHANGE_PSW_FAIL, "Change password FAIL!"},
    {TXT_CHANGE_PSW_NO_ANSWER,
     "The device did not answer. The password may have been changed: try the new password first."},
    {TXT_DISABLE_PSW_WARNNING, "Password protection will be disabled\r\nDo you want to continue?"},
    {TXT_DISABLE_PSW_OK, "Disable Password OK!"},
    {TXT_DISABLE_PSW_FAIL, "Disable Password FAIL!"},
    {TXT_DISABLE_PSW_NO_ANSWER, "The device did not answer. Password protection may have been disabled."},
    {TXT_LOCK_OPERATE, "Do you want to Lock the deivce."},
    {TXT_LOCK_DEVICE_FAIL, "Lock the device fail!"},
    {TXT_UNLOCK_FAIL, "Password is incorrect!Please re-input Password."},
    {TXT_UNLOCK_LIMIT, "The number of input errors reach the limit. You can`t unlock hard disk"},
    {TXT_CLEAN_PSW_WARNNING,
     "Resetting your external hard drive will destroy the contents of your external drive.\r\nClick Yes to continue."},
    {TXT_CLEAN_PSW_LAST_WARNNING,
     "You are about to destroy the contents of your external hard drive.Are you sure you want to continue?"},
    {TXT_CLEAR_PSW_OK, "Clean Password succuss!You need format disk with DiskManage!"},
    {TXT_CLEAR_PSW_FAIL, "Erase Hdd FAIL!You can try with [power off] then [power on device]."},
    {TXT_CLEAR_PSW_NO_ANSWER,
     "The device did not answer. The drive may have been erased: its data is then gone, and it needs a new partition "
     "and format."},
};

TEST(PasswordDocuments, EnglishTexts)
{
    ASSERT_EQ(Load(1033), 1);
    std::set<std::string> pinned;
    for (const EnglishText& t : kEnglish) {
        // insert returns false in second for a name already pinned, which flags a key with two
        // rows.
        EXPECT_TRUE(pinned.insert(t.key.Name()).second) << t.key.Name() << " has two rows";
        EXPECT_EQ(std::wstring(LookupText(t.key)), FromUtf8(t.utf8)) << t.key.Name();
    }
    // Together with the loop above, this requires exactly one pinned row per key.
    for (TextKey key : kTextKeys)
        EXPECT_EQ(pinned.count(key.Name()), 1u) << "no English text for " << key.Name();
}

TEST(PasswordDocuments, EnglishForEveryLanguageButTraditionalChinese)
{
    // The 1033 load is the reference that every other English system is compared against.
    ASSERT_EQ(Load(1033), 1);
    std::map<std::string, std::wstring> english;
    for (TextKey key : kTextKeys)
        english[key.Name()] = LookupText(key);
    // This list includes the Simplified Chinese ids 2052 and 4100, which must still report only
    // the English document and English texts.
    for (LANGID lang : kEnglishSystems) {
        std::unique_ptr<LanguageList> list;
        ASSERT_EQ(Load(lang, &list), 1) << lang;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, (LanguageList{{L"English", "en"}}));
        for (TextKey key : kTextKeys) {
            EXPECT_EQ(LookupText(key), english[key.Name()]) << lang << " " << key.Name();
            // No non-ASCII character means no translated text slipped into the English load.
            EXPECT_FALSE(HasNonAscii(LookupText(key))) << lang << " " << key.Name();
        }
    }
}

TEST(PasswordDocuments, TraditionalChineseTranslatesEveryKey)
{
    // Translation is judged by the presence of non-ASCII characters in each text, and the list
    // must name only the zh-ft document.
    for (LANGID lang : kTraditionalChineseSystems) {
        std::unique_ptr<LanguageList> list;
        ASSERT_EQ(Load(lang, &list), 1) << lang;
        for (TextKey key : kTextKeys)
            EXPECT_TRUE(HasNonAscii(LookupText(key))) << key.Name() << " is not translated";
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, (LanguageList{{L"\x7E41\x9AD4\x4E2D\x6587", "zh-ft"}}));
    }
}

TEST(PasswordDocuments, HeaderGivesLabelledControlsTheirTexts)
{
    for (LANGID lang : {1033, 1028}) {
        ASSERT_EQ(Load(lang), 1);
        // Each labelled control must reach a real text through the header, not the "[?]"
        // placeholder.
        for (int id : kLabelledControls) {
            const wchar_t* text = IdentifierText(id);
            ASSERT_NE(text, nullptr) << lang << " " << id;
            EXPECT_NE(std::wstring(text).substr(0, 3), L"[?]") << id;
        }
        // The header route and the key route must give the same text for the unlock button.
        EXPECT_STREQ(IdentifierText(IDC_BTN_UNLOCK), LookupText(TXT_IDC_BTN_UNLOCK));
    }
}

TEST(PasswordDocuments, EmbeddedDocumentIsChosenOnce)
{
    ASSERT_EQ(Load(1033), 1);
    const std::wstring english = LookupText(TXT_TITLE_DLG_LOGIN);
    // After the program's load chose English, switching the id and code to Traditional Chinese and
    // loading again still gives the English texts, so the embedded document stays as first chosen.
    SetLanguageId(1028);
    SetLanguageCode("zh-ft");
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(LookupText(TXT_TITLE_DLG_LOGIN), english);
    // Confirms that the text compared above really was English.
    EXPECT_FALSE(HasNonAscii(english.c_str()));
}

}  // namespace
