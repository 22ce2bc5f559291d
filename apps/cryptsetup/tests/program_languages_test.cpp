// OrvCryptSetup.exe: the installed Language.ini, each section in the code page of its systems, and the
// program and its dialogs in the language of the system.
#include "SetupTexts.h"
#include "languages.h"
#include "program_run.h"
#include "screenshot.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace setuptest {
namespace {

std::wstring Wide(const std::string& bytes, UINT codePage)
{
    int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    if (n <= 0)
        return L"<not " + std::to_wstring(codePage) + L">";
    std::wstring out(size_t(n), L'\0');
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), &out[0], n);
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::string content;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            content.append(buffer, n);
        std::fclose(f);
    }
    return content;
}

// The lines "key=value" of one section of an ini file's bytes (lines end in CR LF or LF), values as bytes.
std::vector<std::pair<std::string, std::string>> SectionLines(const std::string& file, const std::string& section)
{
    std::vector<std::pair<std::string, std::string>> lines;
    bool inside = false;
    for (size_t at = 0; at < file.size();) {
        size_t end = file.find('\n', at);
        if (end == std::string::npos)
            end = file.size();
        std::string line = file.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        size_t eq = line.find('=');
        if (inside && eq != std::string::npos)
            lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}

// The texts of a section as they are meant, from their UTF-8 source.
std::map<std::string, std::wstring> IntendedTexts(const char* section)
{
    std::map<std::string, std::wstring> texts;
    const std::string source = ReadFile(std::string(ORV_LANGUAGE_SOURCES) + "/" + section + ".ini");
    for (const auto& kv : SectionLines(source, section))
        texts[kv.first] = Wide(kv.second, CP_UTF8);
    return texts;
}

std::string SuiteFile(const char* name)
{
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, MAX_PATH);
    return std::string(suite) + "\\" + name;
}

TEST(OrvCryptSetupLanguageIni, EachSectionHoldsEveryTextInTheCodePageOfItsSystems)
{
    const std::string installed = ReadFile(SuiteFile("Language.ini"));
    ASSERT_FALSE(installed.empty());
    for (size_t at = installed.find('\n'); at != std::string::npos; at = installed.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && installed[at - 1] == '\r') << "a line without CR LF at byte " << at;
    std::set<std::string> keys;
    for (int n = 0; n < TXT_COUNT; ++n)
        keys.insert(SetupTextKey(n));
    for (const LanguageInfo& l : kLanguages) {
        SCOPED_TRACE(l.iniSection);
        const std::map<std::string, std::wstring> intended = IntendedTexts(l.iniSection);
        for (const std::string& key : keys)
            EXPECT_EQ(intended.count(key), 1u) << "no text for " << key;
        for (const auto& kv : intended)
            EXPECT_EQ(keys.count(kv.first), 1u) << "a text for " << kv.first << ", which SetupTexts.h lacks";
        const auto lines = SectionLines(installed, l.iniSection);
        EXPECT_EQ(lines.size(), size_t(TXT_COUNT));
        for (const auto& kv : lines) {
            ASSERT_EQ(intended.count(kv.first), 1u) << kv.first;
            EXPECT_FALSE(kv.second.empty()) << kv.first;
            EXPECT_TRUE(Wide(kv.second, l.codePage) == intended.at(kv.first)) << kv.first;
        }
    }
}

// The English texts of the installed Language.ini as the user reads them, in the order of SetupTexts.h: the one
// place that pins their wording, since the program's tests take their texts from the file by key.
const struct EnglishText {
    SetupText text;
    const char* english;
} kEnglish[] = {
    {TXT_APP_NAME, "OrvCryptSetup"},
    {TXT_IDCANCEL, "Cancel"},
    {TXT_IDOK, "OK"},
    {TXT_IDYES, "Yes"},
    {TXT_IDNO, "No"},
    {TXT_PRODUCT, "Orvane AES Crypt Setup"},
    {TXT_COMPANY, "Orvane Technology"},
    {TXT_DEVICE, "Device :"},
    {TXT_HDD, "Free Space :"},
    {TXT_PUBLIC, "Public Area :"},
    {TXT_SECURITY, "Secure Area :"},
    {TXT_BTN_SETUP, "Setup"},
    {TXT_AES_INIT_FAIL,
     "The drive could not make its encryption key. Unplug the enclosure, plug it in again and try once more."},
    {TXT_SCAN_DETECT_PSW_TOOL, "OrvPassword is running and must be closed for the set-up. Close it now?"},
    {TXT_HDD_BEEN_ENCRYPTED, "This drive is already encrypted and protected by a password. OrvCryptSetup will close."},
    {TXT_PARTITION_SIZE_ERROR,
     "The areas could not be laid out. Each area must be larger than 8 MB and at most 2,097,151 MB."},
    {TXT_SIZE_ERROR, "The size is larger than the free space of the drive."},
    {TXT_SETUP_WARNING, "The set-up erases all data on the drive. Do you want to continue?"},
    {TXT_PARTITION_FAIL, "The partitions could not be created."},
    {TXT_DOWNLOAD_ISO_FAIL, "The tools could not be written to the drive. The set-up did not complete."},
    {TXT_SETUP_OK, "The set-up is complete. Unplug the enclosure and plug it in again to use it."},
    {TXT_LOGO, "ORVANE"},
    {TXT_INTEGER_ERROR, "Please enter a whole number of MB, digits only."},
    {TXT_DEVICE_NO_ANSWER, "The drive did not answer. It may be busy: wait a moment and press Setup again."},
    {TXT_DEVICE_GONE,
     "The drive is no longer connected, and nothing was written to it. Connect it and press Setup again."},
    {TXT_LAYOUT_UNCONFIRMED,
     "The drive did not confirm its new layout: it may be busy or no longer connected. The layout may have been "
     "written, but the set-up did not complete: press Setup again once the drive is connected."},
    {TXT_TOOLS_UNCONFIRMED,
     "The tools were written to the drive, but the drive did not confirm them: it may be busy or no longer "
     "connected. The set-up may be complete: unplug the enclosure and plug it in again, and if its CD does not show "
     "the tools, press Setup again."},
};
static_assert(sizeof kEnglish / sizeof kEnglish[0] == TXT_COUNT, "a row for every text");

TEST(OrvCryptSetupLanguageIni, TheEnglishTexts)
{
    std::map<std::string, std::string> installed;
    for (const auto& kv : SectionLines(ReadFile(SuiteFile("Language.ini")), "English"))
        installed[kv.first] = kv.second;
    for (int n = 0; n < TXT_COUNT; ++n) {
        ASSERT_EQ(kEnglish[n].text, n) << "the rows in the order of SetupTexts.h";
        EXPECT_EQ(installed[SetupTextKey(n)], kEnglish[n].english) << SetupTextKey(n);
    }
}

// The installed program, started from its folder, shows the section of the system's language. The test runs
// once as the test run's system is; the build runs it again under Chinese systems (Wine takes the system
// language and the ANSI code page from the locale of the process), naming the section in ORV_LANGUAGE_SECTION.
TEST_F(OrvCryptSetupRun, TheInstalledTextsShowInTheLanguageOfTheSystem)
{
    char expected[32] = "English";
    ::GetEnvironmentVariableA("ORV_LANGUAGE_SECTION", expected, sizeof expected);
    const LANGID system = ::GetSystemDefaultLangID();
    const LanguageInfo& language = LanguageOf(system);
    const char* section = language.iniSection;
    ASSERT_STREQ(section, expected) << "system language " << system << ": is the locale installed?";
    EXPECT_EQ(::GetACP(), language.codePage);
    std::map<std::string, std::wstring> intended = IntendedTexts(section);
    ASSERT_EQ(intended.size(), size_t(TXT_COUNT));

    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(StartInstalled());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(TextOf(main), intended[SetupTextKey(TXT_PRODUCT)]);
    const struct {
        int id;
        SetupText text;
    } shown[] = {
        {IDC_LB_PRODUCT, TXT_PRODUCT}, {IDC_LB_COMMANY, TXT_COMPANY},   {IDC_TXT_DEVICE, TXT_DEVICE},
        {IDC_TXT_HDD, TXT_HDD},        {IDC_TXT_PUBLIC, TXT_PUBLIC},    {IDC_TXT_SECURITY, TXT_SECURITY},
        {IDC_BTN_SETUP_, TXT_BTN_SETUP}, {IDC_LB_LOGO, TXT_LOGO},
    };
    for (const auto& s : shown)
        EXPECT_EQ(ItemText(main, s.id), intended[SetupTextKey(s.text)]) << SetupTextKey(s.text);
    Pump(300);
    testkit::Screenshot((std::string("orvcryptsetup-main-") + section).c_str());

    // A message: its text and its caption.
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"400");
    Click(main, IDC_BTN_SETUP_);
    std::wstring caption;
    EXPECT_EQ(program_->Answer(IDNO, 15000, &caption), intended[SetupTextKey(TXT_SETUP_WARNING)]);
    EXPECT_EQ(caption, intended[SetupTextKey(TXT_APP_NAME)]);
    ExitByButton(main);
}

// Every dialog of the set-up program with the installed Language.ini, in the system's language (English, and
// under zh_CN and zh_TW locales: see CMakeLists.txt), into the gallery and with its texts whole.
enum class SetupScreen { Main, About, Progress };

struct SetupDialog {
    const char* name;
    SetupScreen screen;
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const SetupDialog& row, std::ostream* os) { *os << row.name; }

class OrvCryptSetupScreens : public OrvCryptSetupRun, public ::testing::WithParamInterface<SetupDialog> {};

TEST_P(OrvCryptSetupScreens, ShowTheirTextsWhole)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(StartInstalled());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    HWND window = main;
    if (GetParam().screen == SetupScreen::About) {
        ::PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        window = program_->WaitDialog(L"About OrvCryptSetup");
    } else if (GetParam().screen == SetupScreen::Progress) {
        TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"400");
        Click(main, IDC_BTN_SETUP_);
        HWND warning = WaitMessageBox();
        ASSERT_NE(warning, nullptr);
        SetTimeScale(1);  // the device at its own pace: the progress stays up while it is looked at
        Click(warning, IDYES);
        window = WaitProgress();
    }
    ASSERT_NE(window, nullptr);
    Pump(300);
    EXPECT_LOOKS_RIGHT(window, std::string("orvcryptsetup-") + testkit::LanguageTag() + "-" + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, OrvCryptSetupScreens,
                         ::testing::Values(SetupDialog{"main", SetupScreen::Main},
                                           SetupDialog{"about", SetupScreen::About},
                                           SetupDialog{"progress", SetupScreen::Progress}),
                         [](const ::testing::TestParamInfo<SetupDialog>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace setuptest
