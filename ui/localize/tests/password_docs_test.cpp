// OrvPassword's embedded documents: each holds a text for exactly the keys the program looks up (TextKeys.h), in
// its language, and the header gives the labelled controls their texts.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

#include "TextKeys.h"
#include "program_docs.h"
#include "resource.h"

namespace {

int Load(LANGID lang, std::unique_ptr<LanguageList>* list = nullptr)
{
    return LoadAsProgram(kEmbeddedDocuments, IDR_HEADER, lang, list);
}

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
const LANGID kTraditionalChineseSystems[] = {1028, 3076};

TEST(PasswordDocuments, EachHoldsATextForExactlyTheProgramsKeys)
{
    std::set<std::string> expected(std::begin(kFonts), std::end(kFonts));
    for (TextKey key : kTextKeys)
        expected.insert(key.Name());
    ASSERT_EQ(expected.size(), std::size(kFonts) + std::size(kTextKeys)) << "a key is named twice";
    std::vector<LANGID> systems(std::begin(kEnglishSystems), std::end(kEnglishSystems));
    systems.insert(systems.end(), std::begin(kTraditionalChineseSystems), std::end(kTraditionalChineseSystems));
    for (LANGID lang : systems) {
        ASSERT_EQ(Load(lang), 1) << lang;
        const std::set<std::string> loaded = LoadedKeys();
        for (const std::string& key : expected)
            EXPECT_EQ(loaded.count(key), 1u) << lang << ": no text for " << key;
        for (const std::string& key : loaded)
            EXPECT_EQ(expected.count(key), 1u) << lang << ": a text for " << key << ", which TextKeys.h lacks";
        for (TextKey key : kTextKeys)
            EXPECT_NE(std::wstring(LookupText(key)), L"") << lang << " " << key.Name();
    }
}

TEST(PasswordDocuments, EnglishForEveryLanguageButTraditionalChinese)
{
    ASSERT_EQ(Load(1033), 1);
    std::map<std::string, std::wstring> english;
    for (TextKey key : kTextKeys)
        english[key.Name()] = LookupText(key);
    for (LANGID lang : kEnglishSystems) {
        std::unique_ptr<LanguageList> list;
        ASSERT_EQ(Load(lang, &list), 1) << lang;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, (LanguageList{{L"English", "en"}}));
        for (TextKey key : kTextKeys) {
            EXPECT_EQ(LookupText(key), english[key.Name()]) << lang << " " << key.Name();
            EXPECT_FALSE(HasNonAscii(LookupText(key))) << lang << " " << key.Name();
        }
    }
}

TEST(PasswordDocuments, TraditionalChineseTranslatesEveryKey)
{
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
        for (int id : kLabelledControls) {
            const wchar_t* text = IdentifierText(id);
            ASSERT_NE(text, nullptr) << lang << " " << id;
            EXPECT_NE(std::wstring(text).substr(0, 3), L"[?]") << id;
        }
        EXPECT_STREQ(IdentifierText(IDC_BTN_UNLOCK), LookupText(TXT_IDC_BTN_UNLOCK));
    }
}

TEST(PasswordDocuments, EmbeddedDocumentIsChosenOnce)
{
    ASSERT_EQ(Load(1033), 1);
    const std::wstring english = LookupText(TXT_TITLE_DLG_LOGIN);
    SetLanguageId(1028);
    SetLanguageCode("zh-ft");
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(LookupText(TXT_TITLE_DLG_LOGIN), english);
    EXPECT_FALSE(HasNonAscii(english.c_str()));
}

}  // namespace
