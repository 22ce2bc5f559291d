/*
 * Exercises the localization engine against generated documents. Each fixture test gets a reset
 * engine, a fresh program folder under the temp directory with a Lang subfolder, and embedded
 * document and header bytes held in GuardedBytes, so any read past their end faults. Tests build
 * documents with Doc, embed them, and may write language files. They then call LoadLocalization
 * and inspect the outcome through FindText, LookupText, GetTextTable and the language list. The
 * engine's state is global, so looping cases reset it and set the language code again before each
 * load. The LocalizeChoice tests run without the fixture and cover the choice of language by
 * system id and the program folder.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "guarded_bytes.h"
#include "xml_reader.h"
#include "localize.h"
#include "localize_testing.h"

namespace {

// A language document: a root, <localization>, one <language> and the body.
std::string Doc(const std::string& body, const std::string& langid = "en", const std::string& name = "English")
{
    // The body is placed after the language element, so any string, control or font element passed
    // in ends up inside localization. The langid is the code that language files are matched
    // against.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Root>\r\n<localization prog-version=\"1\">\r\n"
           "<language langid=\"" + langid + "\" name=\"" + name + "\"/>\r\n" + body +
           "\r\n</localization>\r\n</Root>\r\n";
}

// Four defines: a decimal id, an id that no document gives a text, a hex value, and a last line
// without a line break. The comment and #ifdef lines check that lines other than defines are
// passed over.
const std::string kHeader =
    "// header\r\n#ifdef APSTUDIO_INVOKED\r\n#define IDC_BTN_UNLOCK 1140\r\n#define IDC_NO_TEXT 77\r\n"
    "#define IDC_HEX 0x0010\r\n#endif\r\n#define IDC_LAST 1200";

// Walks rows 0 through table.last inclusive and takes the first row with no key and the given id,
// which is an identifier row. Returns null when there is none.
const TextEntry* FindIdentifierEntry(int32_t id)
{
    const TextTable& table = GetTextTable();
    for (int i = 0; i <= table.last; ++i) {
        if (!table.rows[i].key && table.rows[i].id == id)
            return &table.rows[i];
    }
    return nullptr;
}

// Converts NUL-terminated UTF-8 through a fixed 512-character buffer, so the converted text must
// stay under 512 characters.
std::wstring Utf16(const char* utf8)
{
    wchar_t buffer[512];
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buffer, 512);
    return buffer;
}

// Engine state reset per test; a program folder of the test's own with a Lang
// folder; the embedded document and header replaced by guarded bytes.
class Localize : public ::testing::Test {
protected:
    // The reset comes first so that the program path and language code set after it are not wiped
    // out.
    void SetUp() override
    {
        ResetLocalizationForTesting();
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep separate processes and separate tests out of each
        // other's folders.
        folder_ = std::wstring(temp) + L"orvloc_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                  Utf16(info->name());
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW((folder_ + L"\\Lang").c_str(), nullptr);
        // The file does not need to exist; the engine takes its folder from this path, so the Lang
        // files written under folder_ are the ones it searches.
        SetProgramPathForTesting(folder_ + L"\\OrvPassword.exe");
        // The reset leaves the code at "zh-ft", so each test starts in English unless it sets
        // another code.
        SetLanguageCode("en");
    }

    void TearDown() override
    {
        ResetLocalizationForTesting();  // closes the file search
        // Files and added folders go first, then Lang, then folder_, because RemoveDirectoryW
        // removes only empty directories.
        for (const auto& f : files_)
            DeleteFileW(f.c_str());
        for (const auto& d : dirs_)
            RemoveDirectoryW(d.c_str());
        RemoveDirectoryW((folder_ + L"\\Lang").c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // The engine keeps only pointers to these bytes, so the fixture holds the buffers until the
    // next Embed or the end of the test.
    void Embed(const std::string& xml, const std::string& header = kHeader)
    {
        xml_ = std::make_unique<GuardedBytes>(xml);
        header_ = std::make_unique<GuardedBytes>(header);
        SetEmbeddedResourcesForTesting(xml_->begin(), xml_->size(), header_->begin(), header_->size());
    }

    // Writes the bytes unchanged and records the path for TearDown. ASSERT_NE returns only from
    // this helper, so a failed create does not stop the calling test.
    void WriteLangFile(const wchar_t* name, const std::string& content)
    {
        const std::wstring path = folder_ + L"\\Lang\\" + name;
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        CloseHandle(f);
        files_.push_back(path);
    }

    // A directory with a .xml name, used to check that the file search passes over folders.
    void MakeLangFolder(const wchar_t* name)
    {
        const std::wstring path = folder_ + L"\\Lang\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        dirs_.push_back(path);
    }

    // Maps a key without a text to L"<missing>", so expectations compare a wstring in both cases.
    static std::wstring Text(const char* key)
    {
        const wchar_t* t = FindText(key);
        return t ? t : L"<missing>";
    }

    std::wstring folder_;
    std::vector<std::wstring> files_, dirs_;
    std::unique_ptr<GuardedBytes> xml_, header_;
};

// One case for the embedded document: result is the expected LoadLocalization return, and a null
// expected means the key must have no text.
struct DocCase {
    const char* what;
    const char* body;
    const char* key;
    const wchar_t* expected;  // null: no text under the key
    int result;
};

TEST_F(Localize, EmbeddedDocumentTexts)
{
    // For example, one blank on each side of "=" is accepted but two blanks before it are not.
    // &lt;, &gt; and &amp; are decoded but &quot; is kept as written. A bad escape makes the load
    // return 0, yet texts stored before it (B in the trailing-backslash case) stay.
    const DocCase cases[] = {
        {"plain", "<string key=\"A\">Hello</string>", "A", L"Hello", 1},
        {"control", "<control key=\"A\">Hi</control>", "A", L"Hi", 1},
        {"backslash-n is CR LF", "<string key=\"A\">one\\ntwo</string>", "A", L"one\r\ntwo", 1},
        {"tab and backslash", "<string key=\"A\">a\\tb\\\\c</string>", "A", L"a\tb\\c", 1},
        {"three entities", "<string key=\"A\">&lt;b&gt; &amp; x</string>", "A", L"<b> & x", 1},
        {"quote entity stays", "<string key=\"A\">&quot;q&quot;</string>", "A", L"&quot;q&quot;", 1},
        {"UTF-8", "<string key=\"A\">\xE7\x99\xBB\xE5\x85\xA5</string>", "A", L"\x767B\x5165", 1},
        {"last one wins", "<string key=\"A\">1</string><string key=\"A\">2</string>", "A", L"2", 1},
        {"string after control", "<string key=\"A\">s</string><control key=\"A\">c</control>", "A", L"s", 1},
        {"no lang needed when embedded", "<string key=\"A\">x</string>", "A", L"x", 1},
        {"one blank each side of =", "<string key = \"A\">x</string>", "A", L"x", 1},
        {"two blanks before =", "<string key  =\"A\">x</string>", "A", nullptr, 1},
        {"tab after element name", "<string\tkey=\"A\">x</string>", "A", nullptr, 1},
        {"key is case-sensitive", "<string key=\"a\">x</string>", "A", nullptr, 1},
        {"unterminated key", "<string key=\"A>x</string>", "A", nullptr, 1},
        {"unclosed tag", "<string key=\"A\" <string key=\"B\">b</string>", "A", nullptr, 1},
        {"element after an unclosed tag", "<string key=\"A\" <string key=\"B\">b</string>", "B", L"b", 1},
        {"backslash-x fails the load", "<string key=\"A\">bad\\x</string>", "A", nullptr, 0},
        {"backslash at the end fails", "<string key=\"B\">ok</string><string key=\"A\">x\\</string>", "B", L"ok", 0},
        {"text too long is empty", nullptr, "A", L"", 1},
    };
    // 2048 characters: the case for this text expects it to be stored empty while the load still
    // succeeds.
    const std::string longText = "<string key=\"A\">" + std::string(2048, 'z') + "</string>";
    for (const auto& c : cases) {
        // Each case starts from the start-up state, so rows from the previous case cannot satisfy
        // this case's lookup.
        ResetLocalizationForTesting();
        SetLanguageCode("en");
        // A null body selects the long-text case.
        Embed(Doc(c.body ? c.body : longText));
        EXPECT_EQ(LoadLocalization(), c.result) << c.what;
        EXPECT_EQ(Text(c.key), c.expected ? c.expected : L"<missing>") << c.what;
    }
}

TEST_F(Localize, FontsAreStoredByClass)
{
    // Font rows are keyed "font_" plus the class. The third font has no lang and no face; because
    // the embedded document is not filtered by lang, it is still stored, with a null face.
    Embed(Doc("<font lang=\"en\" class=\"normal\" size=\"9\" face=\"default\"/>"
              "<font lang=\"en\" class=\"title\" face=\"\xE5\xAE\x8B\xE4\xBD\x93\"/>"
              "<font class=\"bold\" size=\"12\"/>"));
    ASSERT_EQ(LoadLocalization(), 1);
    // A font row keeps a FontSpec pointer in its text slot, so FindText's result is reinterpreted.
    // A size of 0 stands for a missing size attribute.
    auto font = [](const char* key) { return reinterpret_cast<const FontSpec*>(FindText(key)); };
    ASSERT_NE(font("font_normal"), nullptr);
    EXPECT_STREQ(font("font_normal")->face, L"default");
    EXPECT_EQ(font("font_normal")->size, 9);
    ASSERT_NE(font("font_title"), nullptr);
    EXPECT_STREQ(font("font_title")->face, L"\x5B8B\x4F53");
    EXPECT_EQ(font("font_title")->size, 0);
    ASSERT_NE(font("font_bold"), nullptr);
    EXPECT_EQ(font("font_bold")->face, nullptr);
    EXPECT_EQ(font("font_bold")->size, 12);
}

TEST_F(Localize, LanguageFileOverridesEmbeddedText)
{
    Embed(Doc("<string key=\"A\">embedded</string><string key=\"B\">only embedded</string>"));
    // The file's element carries lang="en" because elements in a language file are taken only when
    // their lang covers the current code. B shows that embedded rows the file does not mention
    // remain.
    WriteLangFile(L"english.xml", Doc("<string lang=\"en\" key=\"A\">file</string>"));
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(Text("A"), L"file");
    EXPECT_EQ(Text("B"), L"only embedded");
}

TEST_F(Localize, OtherLanguageFileIsSkippedAndTheNextExamined)
{
    SetLanguageCode("zh-ft");
    Embed(Doc("<string key=\"A\">embedded</string>"));
    // Listed in name order: the zh-cn file comes first and must not stop the search.
    WriteLangFile(L"a_chs.xml", Doc("<string lang=\"zh-cn,zh-ft\" key=\"A\">cn</string>"
                                    "<string lang=\"zh-cn,zh-ft\" key=\"C\">cn only</string>",
                                    "zh-cn"));
    // a_chs.xml has langid zh-cn, so under zh-ft it is skipped as a whole even though its elements
    // list zh-ft. That is why C stays missing and A comes from b_cht.xml.
    WriteLangFile(L"b_cht.xml", Doc("<string lang=\"zh-ft\" key=\"A\">ft</string>", "zh-ft"));
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(Text("A"), L"ft");
    EXPECT_EQ(Text("C"), L"<missing>");
}

TEST_F(Localize, OnlyTheFirstMatchingFileApplies)
{
    Embed(Doc("<string key=\"A\">embedded</string>"));
    // Both files match "en", but only a.xml, the first by name, is applied, so B from b.xml never
    // appears.
    WriteLangFile(L"a.xml", Doc("<string lang=\"en\" key=\"A\">first</string>"));
    WriteLangFile(L"b.xml", Doc("<string lang=\"en\" key=\"A\">second</string>"
                                "<string lang=\"en\" key=\"B\">second only</string>"));
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(Text("A"), L"first");
    EXPECT_EQ(Text("B"), L"<missing>");
}

TEST_F(Localize, ElementLangIsASubstringTestUnderFiltering)
{
    struct Case {
        const char* code;
        const char* key;
        const wchar_t* expected;
    } cases[] = {
        {"zh-ft", "LISTED", L"listed"}, {"zh-cn", "LISTED", L"listed"},
        {"zh-cn", "ONLY_CN", L"cn"},    {"zh-ft", "ONLY_CN", L"<missing>"},
        {"zh-ft", "NO_LANG", L"<missing>"},
    };
    // The embedded document is empty, and the same file is rewritten on each pass with the langid
    // of the code under test.
    Embed(Doc(""));
    for (const auto& c : cases) {
        // With zh-ft, LISTED matches because zh-ft occurs in "zh-cn,zh-ft", ONLY_CN does not, and
        // NO_LANG is dropped because file elements without lang are skipped. The fonts follow the
        // same rule.
        WriteLangFile(L"both.xml", "<localization><language langid=\"" + std::string(c.code) + "\"/>"
                                   "<string lang=\"zh-cn,zh-ft\" key=\"LISTED\">listed</string>"
                                   "<string lang=\"zh-cn\" key=\"ONLY_CN\">cn</string>"
                                   "<string key=\"NO_LANG\">none</string>"
                                   "<font lang=\"zh-cn\" class=\"cn\"/><font lang=\"zh-cn,zh-ft\" class=\"both\"/>"
                                   "<font class=\"none\"/></localization>");
        SetLanguageCode(c.code);
        ASSERT_EQ(LoadLocalization(), 1);
        EXPECT_EQ(Text(c.key), c.expected) << c.code << " " << c.key;
        EXPECT_NE(FindText("font_both"), nullptr);
        EXPECT_EQ(FindText("font_cn") != nullptr, std::string(c.code) == "zh-cn");
        EXPECT_EQ(FindText("font_none"), nullptr);
    }
}

TEST_F(Localize, EmptyCodeLoadsEnglishAndLongCodesAreCut)
{
    // "zh-ftXYZ" reads back as "zh-ft", showing the code is cut after five characters.
    SetLanguageCode("zh-ftXYZ");
    EXPECT_STREQ(GetLanguageCode(), "zh-ft");
    // An empty code then behaves as "en", so en.xml applies.
    SetLanguageCode("");
    Embed(Doc(""));
    WriteLangFile(L"en.xml", Doc("<string lang=\"en\" key=\"A\">english</string>"));
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(Text("A"), L"english");
}

TEST_F(Localize, MissingEmbeddedDocumentReadsNoFile)
{
    WriteLangFile(L"en.xml", Doc("<string lang=\"en\" key=\"A\">file</string>"));
    header_ = std::make_unique<GuardedBytes>(kHeader);
    // A null document pointer stands for a missing embedded resource. The load still returns 1,
    // but en.xml is not read.
    SetEmbeddedResourcesForTesting(nullptr, 0, header_->begin(), header_->size());
    EXPECT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(Text("A"), L"<missing>");
}

TEST_F(Localize, MissingHeaderFailsTheLoadButKeepsTheTexts)
{
    // No language element is needed here. sizeof minus 1 leaves out the terminating NUL, so the
    // bytes are exactly the document.
    static const char xml[] = "<localization><control key=\"IDOK\">OK</control></localization>";
    SetEmbeddedResourcesForTesting(xml, sizeof xml - 1, nullptr, 0);
    // Without a header the load returns 0, while the texts already stored remain.
    EXPECT_EQ(LoadLocalization(), 0);
    EXPECT_EQ(Text("IDOK"), L"OK");
}

TEST_F(Localize, MissingKeyShowsPlaceholderInOneSharedBuffer)
{
    Embed(Doc("<string key=\"A\">a</string>"));
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_STREQ(LookupText("A"), L"a");
    // Misses share one buffer, so the second miss overwrites the text behind the first pointer.
    // Callers must copy a placeholder before the next lookup.
    const wchar_t* first = LookupText("NOPE");
    EXPECT_STREQ(first, L"[?]NOPE[?]");
    const wchar_t* second = LookupText("OTHER");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, L"[?]OTHER[?]");

    // A 5000-character key is cut to fit the buffer: kFallbackChars - 1 characters before the NUL,
    // starting with "[?]" and the key's first characters.
    const std::string longKey(5000, 'k');
    const std::wstring shown = LookupText(longKey.c_str());
    EXPECT_EQ(shown.size(), kFallbackChars - 1);
    EXPECT_EQ(shown.substr(0, 4), L"[?]k");
}

TEST_F(Localize, TableHoldsFourThousandNinetySixRows)
{
    std::vector<std::string> keys;
    // kTextTableRows + 1 distinct keys, one more than the table can hold.
    for (int i = 0; i < kTextTableRows + 1; ++i)
        keys.push_back("K" + std::to_string(i));
    // Rows fill in order and StoreText returns the row index; this fills all but the last row.
    for (int i = 0; i < kTextTableRows - 1; ++i)
        ASSERT_EQ(StoreText(keys[i].c_str(), 0, L"t"), i);
    // Replacing an existing key returns that key's own row.
    EXPECT_EQ(StoreText(keys[0].c_str(), 0, L"replaced"), 0);  // still room: replacement works
    EXPECT_EQ(StoreText(keys[kTextTableRows - 1].c_str(), 0, L"last"), kTextTableRows - 1);
    // Once the last row is used, both a new key and a replacement get -1, and the earlier text is
    // kept.
    EXPECT_EQ(StoreText(keys[kTextTableRows].c_str(), 0, L"t"), -1);
    EXPECT_EQ(StoreText(keys[0].c_str(), 0, L"again"), -1);  // full: replacements refused too
    EXPECT_STREQ(FindText(keys[0].c_str()), L"replaced");
    EXPECT_EQ(FindText(keys[kTextTableRows].c_str()), nullptr);
}

TEST_F(Localize, TextsOfAnEarlierLoadAreGoneAfterTheNext)
{
    Embed(Doc("<control key=\"IDOK\">OK</control>"));
    WriteLangFile(L"en.xml", Doc("<string lang=\"en\" key=\"FROM_FILE\">file</string>"
                                 "<control lang=\"en\" key=\"IDC_BTN_UNLOCK\">Unlock</control>"));
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_STREQ(FindText("FROM_FILE"), L"file");
    EXPECT_NE(FindIdentifierEntry(1140), nullptr);

    // Deleting the file and loading again must drop the file's keyed rows and the identifier row
    // the header built from them, while keeping the embedded IDOK.
    DeleteFileW(files_.back().c_str());
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(FindText("FROM_FILE"), nullptr);
    EXPECT_EQ(FindText("IDC_BTN_UNLOCK"), nullptr);
    EXPECT_EQ(FindIdentifierEntry(1140), nullptr);
    EXPECT_STREQ(FindText("IDOK"), L"OK");
    const int next = GetTextTable().last + 1;
    // FROM_FILE gets a new row just past the last used one, not the row it held in the earlier
    // load. An identifier store follows right after.
    EXPECT_EQ(StoreText("FROM_FILE", 0, L"again"), next);
    EXPECT_EQ(StoreText(nullptr, 1140, L"id again"), next + 1);
}

TEST_F(Localize, IdentifierStoresNeverReplaceKeyedRows)
{
    // Identifier stores (null key) match only rows that have no key and the same id. So id 0
    // leaves the keyed row 0 alone, the repeat of id 0 replaces row 1, and id 5 takes row 2.
    EXPECT_EQ(StoreText("KEYED", 0, L"keyed"), 0);
    EXPECT_EQ(StoreText(nullptr, 0, L"id zero"), 1);
    EXPECT_EQ(StoreText(nullptr, 0, L"id zero again"), 1);
    EXPECT_EQ(StoreText(nullptr, 5, L"five"), 2);
    EXPECT_STREQ(FindText("KEYED"), L"keyed");
    EXPECT_EQ(FindText(nullptr), nullptr);
}

TEST_F(Localize, HeaderLinesGiveIdentifierEntries)
{
    // The header maps IDC_BTN_UNLOCK to 1140 and IDC_LAST to 1200. IDC_NO_TEXT (77) has no control
    // element here, so it gets no row.
    Embed(Doc("<control key=\"IDC_BTN_UNLOCK\">Unlock</control><control key=\"IDC_HEX\">hex</control>"
              "<control key=\"IDC_LAST\">last</control><control key=\"IDOK\">OK</control>"));
    ASSERT_EQ(LoadLocalization(), 1);
    const TextEntry* unlock = FindIdentifierEntry(1140);
    ASSERT_NE(unlock, nullptr);
    EXPECT_STREQ(unlock->text, L"Unlock");
    EXPECT_STREQ(FindText("IDC_BTN_UNLOCK"), L"Unlock");
    EXPECT_EQ(FindIdentifierEntry(77), nullptr);  // a name without a text
    ASSERT_NE(FindIdentifierEntry(0), nullptr);   // "0x0010" reads as 0
    EXPECT_STREQ(FindText("IDC_HEX"), L"hex");
    ASSERT_NE(FindIdentifierEntry(1200), nullptr);  // last line without a line break
    // IDOK is not defined in the header, yet it still gets an identifier entry carrying its
    // document text.
    ASSERT_NE(FindIdentifierEntry(IDOK), nullptr);
    EXPECT_STREQ(FindIdentifierEntry(IDOK)->text, L"OK");
    // A standard button without a text keeps its own placeholder, whatever misses follow.
    LookupText("SOMETHING_ELSE");
    ASSERT_NE(FindIdentifierEntry(IDCANCEL), nullptr);
    EXPECT_STREQ(FindIdentifierEntry(IDCANCEL)->text, L"[?]IDCANCEL[?]");
    ASSERT_NE(FindIdentifierEntry(IDHELP), nullptr);
    EXPECT_STREQ(FindIdentifierEntry(IDHELP)->text, L"[?]IDHELP[?]");
}

// Each text holds 2000 'a' characters. 200 such texts fit the arena and 300 do not.
std::string ManyTexts(int count)
{
    std::string body;
    for (int i = 0; i < count; ++i)
        body += "<string key=\"K" + std::to_string(i) + "\">" + std::string(2000, 'a') + "</string>";
    return body;
}

TEST_F(Localize, EveryLoadReusesTheArenaFromItsStart)
{
    Embed(Doc(ManyTexts(200)));  // about 800,000 bytes of arena
    ASSERT_EQ(LoadLocalization(), 1);
    // If a second load kept using the arena where the first stopped, it would need room for 400
    // texts and fail as the 300-text case does.
    ASSERT_EQ(LoadLocalization(), 1);
    EXPECT_NE(FindText("K199"), nullptr);
}

TEST_F(Localize, TextsThatOverflowTheArenaFailTheLoad)
{
    Embed(Doc(ManyTexts(300)));
    // K0 is stored but K299 is not, and there is no IDOK entry, so the load stopped before
    // building identifier entries.
    EXPECT_EQ(LoadLocalization(), 0);
    EXPECT_NE(FindText("K0"), nullptr);
    EXPECT_EQ(FindText("K299"), nullptr);
    EXPECT_EQ(FindIdentifierEntry(IDOK), nullptr);
}

TEST_F(Localize, TruncatedDocumentsNeverReadPastTheirEnd)
{
    // Each document ends mid-token. GuardedBytes puts its last byte against a no-access page, so
    // any read past the end crashes the test. The results are not checked.
    const char* docs[] = {
        "<",
        "<localization",
        "<localization prog-version=\"1",
        "<localization>",
        "<localization><string key=\"A\">abc",
        "<localization><string key=\"A",
        "<localization><string lang=\"en\" key=\"A\"",
        "<localization><font class=\"x\" size=\"1",
        "<localization><language langid=\"en\" name=\"E",
        "<localization><control key=\"A\">x\\",
    };
    for (const char* d : docs) {
        ResetLocalizationForTesting();
        // The reset also clears the program path, so the path is set again to keep the search
        // inside this test's folder.
        SetProgramPathForTesting(folder_ + L"\\OrvPassword.exe");
        Embed(d, "#define IDC_BTN_UNLOCK 1140");
        LoadLocalization();
        // The language list parses the truncated documents too, so it is run on each of them.
        GetLanguageList();
    }
    ResetLocalizationForTesting();
    SetProgramPathForTesting(folder_ + L"\\OrvPassword.exe");
    SetLanguageCode("en");
    Embed(Doc(""));
    // A file that ends inside a text still yields that text, "x".
    WriteLangFile(L"a.xml", "<localization><language langid=\"en\"/><string lang=\"en\" key=\"A\">x");
    WriteLangFile(L"b.xml", "<");
    EXPECT_EQ(LoadLocalization(), 1);
    EXPECT_EQ(Text("A"), L"x");
    // A folder with a .xml name, an empty file, and a switch to zh-cn that no file matches make
    // the search examine every entry, and the load must still succeed.
    MakeLangFolder(L"c.xml");
    WriteLangFile(L"d.xml", "");
    SetLanguageCode("zh-cn");
    EXPECT_EQ(LoadLocalization(), 1);
}

TEST_F(Localize, LanguageFilesAreReadOneAfterAnother)
{
    // NextLanguageFile yields each .xml file's bytes and size in name order, passing over
    // directories and other extensions, and returns null once the search ends.
    WriteLangFile(L"a.xml", "first");
    MakeLangFolder(L"b.xml");
    WriteLangFile(L"c.xml", "third");
    WriteLangFile(L"c.txt", "not a language file");
    size_t size = 0;
    std::vector<std::string> seen;
    for (const char* doc = NextLanguageFile(&size); doc; doc = NextLanguageFile(&size))
        seen.emplace_back(doc, size);
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third"}));
    // The search has ended; the next call starts over.
    const char* again = NextLanguageFile(&size);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(again, size), "first");
}

TEST_F(Localize, LanguageListNamesEveryDocument)
{
    // Nothing is embedded yet, so there is no list.
    EXPECT_EQ(GetLanguageList(), nullptr);
    Embed(Doc("", "en", "English"));
    WriteLangFile(L"cht.xml", Doc("", "zh-ft", "\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"));
    // The embedded document's name and code come first, then each language file's.
    auto list = GetLanguageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(*list, (LanguageList{{L"English", "en"}, {L"\x7E41\x9AD4\x4E2D\x6587", "zh-ft"}}));
}

// Every row of the table as one line: the key (or "#" and the identifier) and the text as UTF-8, with
// CR, LF and tab spelt out; font rows show their face and size.
std::string DumpTable()
{
    std::string out;
    const TextTable& table = GetTextTable();
    for (int i = 0; i <= table.last; ++i) {
        const TextEntry& row = table.rows[i];
        out += row.key ? std::string(row.key) : "#" + std::to_string(row.id);
        out += " = ";
        std::wstring text;
        // Rows keyed "font_..." hold a FontSpec rather than text.
        if (row.key && std::string(row.key).rfind("font_", 0) == 0) {
            const auto* font = reinterpret_cast<const FontSpec*>(row.text);
            text = (font->face ? std::wstring(font->face) : L"(none)") + L" " + std::to_wstring(font->size);
        } else {
            text = row.text;
        }
        // The buffer allows four bytes per unit of kXmlValueBytes, and UTF-8 needs at most three
        // bytes per UTF-16 unit.
        char utf8[4 * kXmlValueBytes];
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
        for (const char* c = utf8; *c; ++c) {
            if (*c == '\r')
                out += "\\r";
            else if (*c == '\n')
                out += "\\n";
            else if (*c == '\t')
                out += "\\t";
            else
                out += *c;
        }
        out += "\n";
    }
    return out;
}

// A well-formed pair of documents that uses every form the engine reads (declaration, comments, the
// blank forms around "=", a ">" inside a value, entities, escapes, UTF-8, a language file that
// overrides) loads into exactly these rows.
TEST_F(Localize, WellFormedDocumentsLoadIntoExactlyTheseRows)
{
    // The third font without size or face gives "(none) 0". The note attribute containing ">"
    // shows that a tag ends at its first ">". The commented-out string is still read as
    // IN_COMMENT, and the tab after "string" stops TAB from counting as an element.
    Embed("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- embedded -->\r\n<PasswordSecurity>\r\n"
          "<localization prog-version=\"1.0\">\r\n"
          "<language langid=\"en\" name=\"English\" en-name=\"English\" version=\"1.0\" translators=\"Orvane\"/>\r\n"
          "<font lang=\"en\" class=\"normal\" size=\"9\" face=\"default\"/>\r\n"
          "<font lang=\"en\" class=\"title\" size = \"10\" face= \"\xE5\xAE\x8B\xE4\xBD\x93\"/>\r\n"
          "<font class=\"bold\"/>\r\n"
          "<control lang=\"en\" key=\"IDC_BTN_UNLOCK\">Unlock</control>\r\n"
          "<control lang=\"en\" key =\"IDOK\" note=\"a>b\">OK</control>\r\n"
          "<control key=\"IDC_EMPTY\"></control>\r\n"
          "<string lang=\"en,zh-ft\" key=\"MSG\">one\\ntwo\\tthree \\\\ &lt;4&gt; &amp; &quot;5&quot;</string>\r\n"
          "<string lang=\"en\" key=\"CJK\">\xE7\x99\xBB\xE5\x85\xA5 caf\xC3\xA9</string>\r\n"
          "<!-- <string key=\"IN_COMMENT\">seen</string> -->\r\n"
          "<string key=\"MSG2\">first</string><string key=\"MSG2\">second</string>\r\n"
          "<string\tkey=\"TAB\">not an element</string>\r\n"
          "</localization>\r\n</PasswordSecurity>\r\n");
    // a_other.xml has langid zh-ft and is skipped under "en". b_en.xml is the first matching file:
    // it overrides font_normal and IDC_BTN_UNLOCK, while its zh-ft and lang-less elements are
    // dropped.
    WriteLangFile(L"a_other.xml", Doc("<string lang=\"zh-ft\" key=\"MSG\">ft</string>", "zh-ft", "Other"));
    WriteLangFile(L"b_en.xml", Doc("<font lang=\"en\" class=\"normal\" size=\"8\" face=\"Tahoma\"/>\r\n"
                                   "<control lang=\"en\" key=\"IDC_BTN_UNLOCK\">Open</control>\r\n"
                                   "<string lang=\"zh-ft\" key=\"MSG\">skipped</string>\r\n"
                                   "<string key=\"NO_LANG\">skipped</string>\r\n"
                                   "<string lang=\"en\" key=\"FILE_ONLY\">from &lt;file&gt;</string>"));
    ASSERT_EQ(LoadLocalization(), 1);
    // Keyed rows appear in the order of their first store, since a replacement keeps its row. The
    // identifier rows follow them, and both IDOK and #1 carry the same cut text.
    EXPECT_EQ(DumpTable(),
              "font_normal = Tahoma 8\n"
              "font_title = \xE5\xAE\x8B\xE4\xBD\x93 10\n"
              "font_bold = (none) 0\n"
              "IDC_BTN_UNLOCK = Open\n"
              "IDOK = b\">OK\n"  // a tag ends at its first ">", even inside a value
              "IDC_EMPTY = \n"
              "MSG = one\\r\\ntwo\\tthree \\ <4> & &quot;5&quot;\n"
              "CJK = \xE7\x99\xBB\xE5\x85\xA5 caf\xC3\xA9\n"
              "IN_COMMENT = seen\n"
              "MSG2 = second\n"
              "FILE_ONLY = from <file>\n"
              "#1 = b\">OK\n"
              "#2 = [?]IDCANCEL[?]\n"
              "#8 = [?]IDCLOSE[?]\n"
              "#9 = [?]IDHELP[?]\n"
              "#1140 = Open\n");
}

// 1028 and 3076 map to zh-ft with code page 950, and 2052 and 4100 map to zh-cn with code page
// 936. The other ids tried, including 0 and 1041, fall back to en with code page 1252.
TEST(LocalizeChoice, SystemLanguageChoosesTheLanguage)
{
    const struct {
        LANGID id;
        const char* code;
        const char* section;
        UINT codePage;
    } cases[] = {
        {1028, "zh-ft", "Trichinese", 950}, {3076, "zh-ft", "Trichinese", 950}, {2052, "zh-cn", "Chinese", 936},
        {4100, "zh-cn", "Chinese", 936},    {1033, "en", "English", 1252},      {0, "en", "English", 1252},
        {1041, "en", "English", 1252},      {5124, "en", "English", 1252},
    };
    for (const auto& c : cases) {
        const LanguageInfo& l = LanguageOf(c.id);
        EXPECT_STREQ(l.code, c.code) << c.id;
        EXPECT_STREQ(l.iniSection, c.section) << c.id;
        EXPECT_EQ(l.codePage, c.codePage) << c.id;
        // InfoOf of the entry's language returns the same object that LanguageOf returned.
        EXPECT_EQ(&InfoOf(l.language), &l) << c.id;
    }
}

TEST(LocalizeChoice, ProgramFolderEndsInABackslash)
{
    // With no path set, the running module's own path is used; its folder must exist and end in a
    // backslash.
    ResetLocalizationForTesting();
    const std::wstring folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_NE(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    // The folder is the path up to and including its last backslash.
    SetProgramPathForTesting(L"C:\\Program Files\\Orvane\\OrvPassword.exe");
    EXPECT_EQ(GetProgramFolder(), L"C:\\Program Files\\Orvane\\");
    // Resetting again keeps the made-up path out of later tests in this process.
    ResetLocalizationForTesting();
}

}  // namespace
