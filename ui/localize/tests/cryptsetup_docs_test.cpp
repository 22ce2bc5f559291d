// OrvCryptSetup's embedded documents: its "Find Language" command loads them in
// each language, and the header gives the dialog's controls their texts.
#include <gtest/gtest.h>

#include "SetupTexts.h"
#include "program_docs.h"
#include "resource.h"

namespace {

// Runs LoadAsProgram over the embedded documents and the IDR_HEADER header for system language
// lang. The tests treat a result of 1 as a good load, and when list is given they compare what it
// receives with the expected language list.
int Load(LANGID lang, std::unique_ptr<LanguageList>* list = nullptr)
{
    return LoadAsProgram(kEmbeddedDocuments, IDR_HEADER, lang, list);
}

// The keys the load itself looks up, and the dialog's labels, with English texts.
const ExpectedText kEnglish[] = {
    {"IDOK", "OK"},
    {"IDCANCEL", "Cancel"},
    {"IDCLOSE", "Close"},
    {"IDHELP", "Help"},
    {"IDYES", "Yes"},
    {"IDNO", "No"},
    {"IDC_TXT_DEVICE", "Device :"},
    {"IDC_TXT_HDD", "HDD Size :"},
    {"IDC_TXT_PUBLIC", "Public Size :"},
    {"IDC_TXT_SECURITY", "Security Size :"},
    {"IDC_ST_VCD", "VCD Size :"},
    {"IDC_ST1", "MB"},
    {"IDC_ST2", "MB"},
    {"IDC_ST3", "MB"},
    {"IDC_ST4", "MB"},
    {"IDC_BTN_SETUP_", "Setup"},
    {"IDC_BTN_DL_ISO", "Download ISO"},
    {"IDC_BTN_FORMAT_DISK", "Format Disk"},
    {"IDC_BTN_FIND_LANG", "Find Language"},
    {"IDC_ST_F", "Please wait........."},
};

// Each system language id, with the language list entry (name and code) its load must report and
// the expected text of the Setup button. Two ids share each of the three codes, so ids that share
// a code must give the same texts.
const struct {
    LANGID lang;
    const wchar_t* name;
    const char* code;
    const wchar_t* setup;  // text of IDC_BTN_SETUP_
} kLanguages[] = {
    {1033, L"English", "en", L"Setup"},
    {1031, L"English", "en", L"Setup"},
    {2052, L"\x7B80\x4F53\x4E2D\x6587", "zh-cn", L"\x8BBE\x7F6E"},
    {4100, L"\x7B80\x4F53\x4E2D\x6587", "zh-cn", L"\x8BBE\x7F6E"},
    {1028, L"\x7E41\x9AD4\x4E2D\x6587", "zh-ft", L"\x8A2D\x5B9A"},
    {3076, L"\x7E41\x9AD4\x4E2D\x6587", "zh-ft", L"\x8A2D\x5B9A"},
};

TEST(SetupDocuments, EachLanguageLoadsWithEveryKey)
{
    // English is loaded first so that its key set becomes the reference that every language's keys
    // are compared against.
    ASSERT_EQ(Load(1033), 1);
    const auto englishKeys = LoadedKeys();
    for (const auto& l : kLanguages) {
        std::unique_ptr<LanguageList> list;
        ASSERT_EQ(Load(l.lang, &list), 1) << l.lang;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(*list, (LanguageList{{l.name, l.code}})) << l.lang;
        // Equal key sets mean that no language adds or drops a key compared with English.
        EXPECT_EQ(LoadedKeys(), englishKeys) << l.lang;
        for (const auto& t : kEnglish)
            ASSERT_NE(FindText(t.key), nullptr) << l.lang << " " << t.key;
        EXPECT_STREQ(FindText("IDC_BTN_SETUP_"), l.setup) << l.lang;
    }
}

TEST(SetupDocuments, EnglishTexts)
{
    ASSERT_EQ(Load(1033), 1);
    for (const auto& t : kEnglish)
        EXPECT_EQ(std::wstring(LookupText(t.key)), FromUtf8(t.utf8)) << t.key;
}

TEST(SetupDocuments, HeaderGivesControlsTheirTexts)
{
    // One id per code is taken here; the other ids in kLanguages load the same documents as these.
    for (LANGID lang : {1033, 2052, 1028}) {
        ASSERT_EQ(Load(lang), 1);
        for (int id : {IDC_TXT_DEVICE, IDC_TXT_HDD, IDC_TXT_PUBLIC, IDC_TXT_SECURITY, IDC_ST_VCD, IDC_BTN_SETUP_,
                       IDC_BTN_DL_ISO, IDC_BTN_FORMAT_DISK, IDC_BTN_FIND_LANG, IDC_ST_F, IDOK, IDCANCEL}) {
            const wchar_t* text = IdentifierText(id);
            ASSERT_NE(text, nullptr) << lang << " " << id;
            // A text starting with "[?]" is the placeholder for a key without a text, so this
            // checks that the header id reached a real text.
            EXPECT_NE(std::wstring(text).substr(0, 3), L"[?]") << id;
        }
    }
}

}  // namespace
