// OrvCryptSetup.exe against a bench enclosure, driven through its windows as a user would.
#include "OrvCommon.h"
#include "resource.h"
#include "screenshot.h"
#include "testing.h"
#include "thread.h"
#include "window_driver.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Bench;
using testkit::Click;
using testkit::ItemText;
using testkit::TextOf;

constexpr int kMessageBoxText = 0xFFFF;
constexpr uint32_t kWritePartition = 0x7E040000;
constexpr uint32_t kHiddenSector = 0x7D010000;
const char kCaption[] = "Orvane Setup";

// Types text into a field from a thread of its own: the field's change handler may open a message box,
// and the typing returns only when that box is closed.
testkit::Thread Type(HWND dialog, int id, const std::wstring& text)
{
    HWND field = ::GetDlgItem(dialog, id);
    return testkit::Thread([field, text] {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 30000,
                              &result);
    });
}

void TypeNow(HWND dialog, int id, const std::wstring& text)
{
    Type(dialog, id, text).Join();
}

// Pumps this thread's messages (the closer sends WM_CLOSE to our windows) while waiting.
void Pump(DWORD ms)
{
    DWORD start = ::GetTickCount();
    do {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&m);
        ::Sleep(10);
    } while (::GetTickCount() - start < ms);
}

template <class F>
bool WaitFor(DWORD ms, F done)
{
    for (DWORD start = ::GetTickCount();; Pump(20)) {
        if (done())
            return true;
        if (::GetTickCount() - start >= ms)
            return false;
    }
}

std::string TempFolder(const char* name)
{
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    char folder[MAX_PATH + 64];
    std::snprintf(folder, sizeof folder, "%sorvsetup-%s-%lu", temp, name, ::GetCurrentProcessId());
    ::CreateDirectoryA(folder, nullptr);
    return folder;
}

// A harmless process under a given image name: the suite's keep-alive program copied there.
class StandIn {
public:
    explicit StandIn(const char* image)
    {
        char suite[MAX_PATH] = {};
        ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, MAX_PATH);
        path_ = TempFolder("standins") + "\\" + image;
        ::CopyFileA((std::string(suite) + "\\orvkeepalive.exe").c_str(), path_.c_str(), FALSE);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        ::CreateProcessA(path_.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_);
    }
    ~StandIn()
    {
        if (Running())
            ::TerminateProcess(info_.hProcess, 1);
        if (info_.hProcess) {
            ::WaitForSingleObject(info_.hProcess, 5000);
            ::CloseHandle(info_.hThread);
            ::CloseHandle(info_.hProcess);
        }
        ::DeleteFileA(path_.c_str());
    }
    bool Started() const { return info_.hProcess != nullptr; }
    bool Running() const { return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    bool WaitEnd(DWORD ms) const { return ::WaitForSingleObject(info_.hProcess, ms) == WAIT_OBJECT_0; }

private:
    std::string path_;
    PROCESS_INFORMATION info_ = {};
};

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> out;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return out;
    out.resize(::GetFileSize(f, nullptr));
    DWORD got = 0;
    if (!out.empty())
        ::ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr);
    out.resize(got);
    ::CloseHandle(f);
    return out;
}

// The whole VCD as a PC's device library reads it back: the last device of a scan, dumped into a file.
std::vector<uint8_t> DumpVcd()
{
    std::vector<uint8_t> out;
    ApiInitParam init = {};
    if (API_ORVCOMMON(API_LOAD, &init) != 1)
        return out;
    ApiScanList list = {};
    list.mode = 1;
    API_ORVCOMMON(API_SCAN, &list);
    if (list.count > 0) {
        COrvaneDevice* device = list.device[list.count - 1];
        std::string target = TempFolder("dump") + "\\vcd.iso";
        device->DumpISOFile(&target[0]);
        for (DWORD start = ::GetTickCount(); !__atomic_load_n(&device->m_DumpDone, __ATOMIC_ACQUIRE) &&
                                             ::GetTickCount() - start < 60000;)
            ::Sleep(20);
        if (__atomic_load_n(&device->m_DumpSuccess, __ATOMIC_ACQUIRE))
            out = FileBytes(target);
        ::Sleep(50);  // the dump thread is still returning
        ::DeleteFileA(target.c_str());
        ::RemoveDirectoryA(target.substr(0, target.rfind('\\')).c_str());
    }
    API_ORVCOMMON(API_CLOSE, nullptr);
    return out;
}

class OrvCryptSetupRun : public bench::BenchTest {
protected:
    void SetUp() override
    {
        bench::BenchTest::SetUp();
        // Language.ini in the folder the program starts from: each text is its key, except the names.
        folder_ = TempFolder("run");
        std::string ini = "[English]\r\n";
        const char* keys[] = {"APP_NAME0", "IDC_TXT_DEVICE7", "IDC_TXT_HDD8",
                              "IDC_TXT_PUBLIC9", "IDC_TXT_SECURITY10", "ID_BTN_SETUP11",
                              "SCAN_DETECT_PSW_TOOL13", "HDD_BEEN_ENCRYPTED14", "PARTITION_SIZE_ERROR15",
                              "AES_INIT_FAIL12", "SIZE_ERROR16", "SETUP_WARNNING17", "PARITION_FAIL18",
                              "DOWNLOAD_ISO_FAIL19", "SETUP_OK20", "ID_INTERERROR22"};
        for (const char* key : keys)
            ini += std::string(key) + "=" + (std::strcmp(key, "APP_NAME0") == 0 ? kCaption : key) + "\r\n";
        ini += "ID_PRODUCT5=Orvane AES Crypt Setup\r\nID_COMMANY6=Orvane Technology\r\n";
        FILE* f = std::fopen((folder_ + "\\Language.ini").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(ini.data(), 1, ini.size(), f);
        std::fclose(f);
    }

    void TearDown() override
    {
        program_.reset();
        ::DeleteFileA((folder_ + "\\Language.ini").c_str());
        ::RemoveDirectoryA(folder_.c_str());
    }

    // Starts the suite's OrvCryptSetup.exe in the folder of the test's Language.ini (a program of an
    // earlier start is ended first).
    bool Start() { return Start(folder_.c_str()); }
    // ... or in directory (the suite folder when null).
    bool Start(const char* directory)
    {
        program_.reset();
        program_ = std::make_unique<testkit::ProgramDriver>("OrvCryptSetup.exe", IDC_BTN_SETUP_);
        return program_->Start(directory);
    }

    long WaitExit(DWORD ms) { return program_->WaitExit(ms); }

    // A fresh enclosure, and the program started on it: its main window once it shows a status.
    HWND StartWithEnclosure()
    {
        AddEnclosure();
        EXPECT_TRUE(Start());
        return WaitMain();
    }

    // Exit pressed: the program ends with 0.
    void ExitByButton(HWND main)
    {
        Click(main, IDC_BT_EXIT);
        EXPECT_EQ(WaitExit(10000), 0);
    }

    // The main dialog once it shows the scan's outcome in the status field.
    HWND WaitMain(DWORD ms = 15000)
    {
        HWND main = nullptr;
        WaitFor(ms, [&] {
            main = program_->MainWindow();
            return main && ::IsWindowVisible(main) && !ItemText(main, IDC_EDIT_SCAN_STATUS).empty();
        });
        return main && ::IsWindowVisible(main) ? main : nullptr;
    }

    HWND WaitMessageBox(DWORD ms = 15000) { return program_->WaitMessageBox(ms); }
    HWND WaitProgress(DWORD ms = 15000) { return program_->WaitDialogWith(IDC_PROGRESS, ms); }
    bool NoMessageBox(DWORD ms) { return program_->NoMessageBox(ms); }

    // Types text into a field whose change handler answers with a message box; presses button there.
    std::wstring TypeAndAnswer(HWND dialog, int id, const wchar_t* text, int button, DWORD ms = 15000,
                               const wchar_t* caption = L"Orvane Setup")
    {
        testkit::Thread typing = Type(dialog, id, text);
        return Answer(button, ms, caption);
    }

    // Waits for a message box, checks its caption, presses button and returns its text.
    std::wstring Answer(int button, DWORD ms = 15000, const wchar_t* caption = L"Orvane Setup")
    {
        std::wstring shown;
        std::wstring text = program_->Answer(button, ms, &shown);
        EXPECT_EQ(shown, caption) << "caption of " << std::string(text.begin(), text.end());
        return text;
    }

    // Every vendor command whose code & mask is code fails (code 0: none).
    void FailCommands(uint32_t code, uint32_t mask = 0xFFFF0000)
    {
        Bench::Lock s(B());
        s->enc[0].faults.failCodeOn = code != 0;
        s->enc[0].faults.failCode = code;
        s->enc[0].faults.failMask = mask;
    }

    void SetBusy(bool busy)
    {
        Bench::Lock s(B());
        s->enc[0].faults.busy = busy;
    }

    void SetTimeScale(uint32_t scale)
    {
        Bench::Lock s(B());
        s->timeScale = scale;
    }

    // Vendor commands since mark whose code & mask is code.
    int CountCommands(uint32_t mark, uint32_t code, uint32_t mask = 0xFFFFFFFF)
    {
        int n = 0;
        for (const bench::LogEntry& e : Commands(mark))
            n += (e.code & mask) == code;
        return n;
    }

    std::string folder_;
    std::unique_ptr<testkit::ProgramDriver> program_;
};

// ---- The installed Language.ini ----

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

const struct {
    const char* section;
    UINT codePage;  // the ANSI code page of the systems that choose it
} kLanguages[] = {
    {"English", 1252},
    {"Chinese", 936},
    {"Trichinese", 950},
};

TEST(OrvCryptSetupLanguageIni, EachSectionHoldsEveryTextInTheCodePageOfItsSystems)
{
    const std::string installed = ReadFile(SuiteFile("Language.ini"));
    ASSERT_FALSE(installed.empty());
    for (size_t at = installed.find('\n'); at != std::string::npos; at = installed.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && installed[at - 1] == '\r') << "a line without CR LF at byte " << at;
    for (const auto& l : kLanguages) {
        SCOPED_TRACE(l.section);
        const std::map<std::string, std::wstring> intended = IntendedTexts(l.section);
        EXPECT_EQ(intended.size(), 23u);
        const auto lines = SectionLines(installed, l.section);
        EXPECT_EQ(lines.size(), 23u);
        for (const auto& kv : lines) {
            ASSERT_EQ(intended.count(kv.first), 1u) << kv.first;
            EXPECT_FALSE(kv.second.empty()) << kv.first;
            EXPECT_TRUE(Wide(kv.second, l.codePage) == intended.at(kv.first)) << kv.first;
        }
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
    const char* section = system == 1028 || system == 3076 ? "Trichinese"
                          : system == 2052 || system == 4100 ? "Chinese"
                                                             : "English";
    ASSERT_STREQ(section, expected) << "system language " << system << ": is the locale installed?";
    for (const auto& l : kLanguages) {
        if (std::strcmp(l.section, section) == 0) {
            EXPECT_EQ(::GetACP(), l.codePage);
        }
    }
    std::map<std::string, std::wstring> intended = IntendedTexts(section);
    ASSERT_EQ(intended.size(), 23u);

    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(Start(nullptr));
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(TextOf(main), intended["ID_PRODUCT5"]);
    const struct {
        int id;
        const char* key;
    } shown[] = {
        {IDC_LB_PRODUCT, "ID_PRODUCT5"},       {IDC_LB_COMMANY, "ID_COMMANY6"},  {IDC_TXT_DEVICE, "IDC_TXT_DEVICE7"},
        {IDC_TXT_HDD, "IDC_TXT_HDD8"},         {IDC_TXT_PUBLIC, "IDC_TXT_PUBLIC9"},
        {IDC_TXT_SECURITY, "IDC_TXT_SECURITY10"}, {IDC_BTN_SETUP_, "ID_BTN_SETUP11"}, {IDC_LB_LOGO, "ID_LOGO21"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(ItemText(main, s.id), intended[s.key]) << s.key;
    Pump(300);
    testkit::Screenshot((std::string("orvcryptsetup-main-") + section).c_str());

    // A message: its text and its caption.
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"400");
    Click(main, IDC_BTN_SETUP_);
    std::wstring caption;
    EXPECT_EQ(program_->Answer(IDNO, 15000, &caption), intended["SETUP_WARNNING17"]);
    EXPECT_EQ(caption, intended["APP_NAME0"]);
    ExitByButton(main);
}

// ---- Start-up and the device check ----

TEST_F(OrvCryptSetupRun, AFreshEnclosureGetsItsKeyAndOffersItsSizes)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");
    EXPECT_EQ(TextOf(main), L"Orvane AES Crypt Setup");
    EXPECT_EQ(ItemText(main, IDC_LB_PRODUCT), L"Orvane AES Crypt Setup");
    EXPECT_EQ(ItemText(main, IDC_LB_COMMANY), L"Orvane Technology");
    EXPECT_EQ(ItemText(main, IDC_BTN_SETUP_), L"ID_BTN_SETUP11");
    // 1 GiB: 1024 MB in all, 924 MB beside the VCD.
    EXPECT_EQ(ItemText(main, IDC_ET_CP), L"924");
    EXPECT_EQ(ItemText(main, IDC_EDIT_VCD_SIZE), L"100");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
    {
        Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].status, bench::kNoPassword);  // the key was made
        EXPECT_NE(s->enc[0].keyGeneration, 0u);
    }
    Pump(300);
    testkit::Screenshot("orvcryptsetup-main");
    // The language command loads the engine's texts; the labels keep those of Language.ini.
    Click(main, IDC_BTN_FIND_LANG);
    Pump(300);
    EXPECT_EQ(ItemText(main, IDC_LB_PRODUCT), L"Orvane AES Crypt Setup");
    EXPECT_EQ(ItemText(main, IDC_TXT_DEVICE), L"IDC_TXT_DEVICE7");
    // Enter does not close the dialog; the exit button does.
    ::PostMessageW(main, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(NoMessageBox(500));
    EXPECT_TRUE(::IsWindowVisible(main));
    ExitByButton(main);
}

TEST_F(OrvCryptSetupRun, AnEncryptedDriveEndsTheProgram)
{
    for (uint8_t status : {bench::kLocked, bench::kUnlocked}) {
        SCOPED_TRACE(int(status));
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(status, "secret");
        ASSERT_TRUE(Start());
        EXPECT_EQ(Answer(IDOK), L"HDD_BEEN_ENCRYPTED14");
        EXPECT_EQ(WaitExit(10000), 0);
    }
}

TEST_F(OrvCryptSetupRun, WithoutADeviceSetupDoesNothingUntilOneArrives)
{
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Please connect device");
    EXPECT_EQ(ItemText(main, IDC_ET_CP), L"0");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_PUBLIC_SIZE)));
    Click(main, IDC_BTN_SETUP_);
    EXPECT_TRUE(NoMessageBox(700));

    // The enclosure is plugged in: Windows announces its volume and the program looks again.
    AddEnclosure(bench::kNoPassword);
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(WaitFor(5000, [&] { return ItemText(main, IDC_EDIT_SCAN_STATUS) == L"Scan Device OK!"; }));
    EXPECT_EQ(ItemText(main, IDC_ET_CP), L"924");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
}

// The bridge is busy while Setup looks at it: the dialog shows that there is no device, as at start-up, and
// writes nothing. Once the bridge answers again (Windows has nothing to announce), Setup looks anew.
TEST_F(OrvCryptSetupRun, SetupOnAnEnclosureThatDoesNotAnswerSaysSoAndLooksAgainNextTime)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    SetBusy(true);
    const uint32_t mark = B().Mark();
    Click(main, IDC_BTN_SETUP_);
    EXPECT_TRUE(WaitFor(5000, [&] { return ItemText(main, IDC_EDIT_SCAN_STATUS) == L"Please connect device"; }));
    EXPECT_EQ(ItemText(main, IDC_ET_CP), L"0");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
    EXPECT_TRUE(NoMessageBox(500));
    for (const bench::LogEntry& e : Commands(mark))
        EXPECT_TRUE(e.dataIn) << std::hex << e.code << " written";

    SetBusy(false);
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDNO), L"SETUP_WARNNING17");
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
    ExitByButton(main);
}

TEST_F(OrvCryptSetupRun, ADiskWithoutRoomOrOfNoRealSizeIsRestartedAFewTimesThenLeftAlone)
{
    const struct {
        uint64_t sectors;
        const wchar_t* status;
        const wchar_t* available;
        int restarts;
    } cases[] = {
        {204800, L"Please connect device", L"0", 4},                           // 100 MB: all VCD
        {(10000100ull + 1) * 2048, L"Please connect device", L"0", 4},        // beyond 10,000,000 MB
        {10000100ull * 2048, L"Scan Device OK!", L"10000000", 0},             // the largest accepted
        {976773168, L"Scan Device OK!", L"476840", 0},                        // 500 GB: 476,940 MB in all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sectors);
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Sectors(c.sectors));
        const uint32_t mark = B().Mark();
        ASSERT_TRUE(Start());
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), c.status);
        EXPECT_EQ(ItemText(main, IDC_ET_CP), c.available);
        EXPECT_EQ(CountCommands(mark, 0x7E0A0000), c.restarts);  // the restart command
        Click(main, IDC_BT_EXIT);
        EXPECT_EQ(WaitExit(10000), 0);
    }
}

TEST_F(OrvCryptSetupRun, ADriveThatCannotMakeItsKeyIsToldAndTheDialogStaysUsable)
{
    AddEnclosure();
    FailCommands(0x7E030000);  // the key command
    const uint32_t mark = B().Mark();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Answer(IDOK), L"AES_INIT_FAIL12");
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Please connect device");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
    EXPECT_EQ(CountCommands(mark, 0x7E030000), 3);
    // Setup looks again, and is told again.
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDOK), L"AES_INIT_FAIL12");
    EXPECT_TRUE(NoMessageBox(500));

    // Plugged in again, the drive makes its key.
    FailCommands(0);
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(WaitFor(5000, [&] { return ItemText(main, IDC_EDIT_SCAN_STATUS) == L"Scan Device OK!"; }));
    EXPECT_EQ(ItemText(main, IDC_ET_CP), L"924");
}

TEST_F(OrvCryptSetupRun, ARunningPasswordProgramIsEndedOnlyWhenTheUserAgrees)
{
    AddEnclosure(bench::kNoPassword);
    StandIn password("OrvPassword.exe");
    ASSERT_TRUE(password.Started());
    ASSERT_TRUE(Start());
    EXPECT_EQ(Answer(IDNO), L"SCAN_DETECT_PSW_TOOL13");
    EXPECT_EQ(WaitExit(10000), 0);
    EXPECT_TRUE(password.Running());

    ASSERT_TRUE(Start());
    EXPECT_EQ(Answer(IDYES), L"SCAN_DETECT_PSW_TOOL13");
    EXPECT_TRUE(password.WaitEnd(5000));
    EXPECT_NE(WaitMain(), nullptr);
}

TEST_F(OrvCryptSetupRun, ASecondCopyEndsSilently)
{
    HANDLE held = ::CreateMutexA(nullptr, TRUE, "MivelAESPartition");
    ASSERT_TRUE(Start());
    EXPECT_EQ(WaitExit(10000), 0);
    ::CloseHandle(held);
}

// ---- Sizes ----

TEST_F(OrvCryptSetupRun, TheTwoAreasShareWhatTheVcdLeaves)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ItemText(main, IDC_ET_CP), L"924");

    // Typed one after the other into the same dialog: what each typing answers, and the fields after it
    // (nullptr: not looked at). The VCD field is hidden; its message comes under the program's own name.
    const struct {
        const char* what;
        int field;
        const wchar_t* typed;
        const wchar_t* message;  // the message box it answers with; nullptr: none
        const wchar_t* secure;
        const wchar_t* publicSize;
        const wchar_t* available;
        const wchar_t* vcd;
    } steps[] = {
        {"a secure size: public takes the rest", IDC_EDIT_SECURITY_SIZE, L"300", nullptr, nullptr, L"624", nullptr,
         nullptr},
        {"a public size: secure takes the rest", IDC_EDIT_PUBLIC_SIZE, L"200", nullptr, L"724", nullptr, nullptr,
         nullptr},
        {"an emptied field counts as 0 while the user types anew", IDC_EDIT_SECURITY_SIZE, L"", nullptr, nullptr,
         L"924", nullptr, nullptr},
        {"more than there is: refused, public takes everything", IDC_EDIT_SECURITY_SIZE, L"925", L"SIZE_ERROR16",
         L"0", L"924", nullptr, nullptr},
        {"more than a number holds: refused, secure takes everything", IDC_EDIT_PUBLIC_SIZE,
         L"99999999999999999999999", L"SIZE_ERROR16", L"924", L"0", nullptr, nullptr},
        {"one digit", IDC_EDIT_SECURITY_SIZE, L"1", nullptr, nullptr, nullptr, nullptr, nullptr},
        {"two digits", IDC_EDIT_SECURITY_SIZE, L"12", nullptr, nullptr, nullptr, nullptr, nullptr},
        {"then a letter: one message, secure 0 and public everything", IDC_EDIT_SECURITY_SIZE, L"12a",
         L"ID_INTERERROR22", L"0", L"924", nullptr, nullptr},
        {"a minus sign: public 0 and secure everything", IDC_EDIT_PUBLIC_SIZE, L"-5", L"ID_INTERERROR22", L"924",
         L"0", nullptr, nullptr},
        {"a VCD size that fits empties both areas", IDC_EDIT_VCD_SIZE, L"50", nullptr, L"0", L"0", L"974", nullptr},
        {"a VCD size that does not fit is refused", IDC_EDIT_VCD_SIZE, L"975", L"VCD Size Error !", nullptr, nullptr,
         L"924", L"100"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.message) {
            const wchar_t* caption = step.field == IDC_EDIT_VCD_SIZE ? L"OrvCryptSetup" : L"Orvane Setup";
            EXPECT_EQ(TypeAndAnswer(main, step.field, step.typed, IDOK, 15000, caption), step.message);
        } else {
            TypeNow(main, step.field, step.typed);
        }
        EXPECT_TRUE(NoMessageBox(300));
        const struct {
            const char* name;
            int id;
            const wchar_t* expected;
        } fields[] = {{"secure", IDC_EDIT_SECURITY_SIZE, step.secure},
                      {"public", IDC_EDIT_PUBLIC_SIZE, step.publicSize},
                      {"available", IDC_ET_CP, step.available},
                      {"VCD", IDC_EDIT_VCD_SIZE, step.vcd}};
        for (const auto& f : fields) {
            if (f.expected) {
                EXPECT_EQ(ItemText(main, f.id), f.expected) << f.name;
            }
        }
    }
}

TEST_F(OrvCryptSetupRun, AreasOf8MbOrLessAreRefusedAndNoAtTheWarningWritesNothing)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    const uint32_t mark = B().Mark();
    const struct {
        const char* what;
        const wchar_t* secure;
    } refused[] = {
        {"a secure area of 8 MB", L"8"},
        {"a public area of 8 MB", L"916"},
    };
    for (const auto& c : refused) {
        TypeNow(main, IDC_EDIT_SECURITY_SIZE, c.secure);
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDOK), L"PARTITION_SIZE_ERROR15") << c.what;
    }
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"9");
    EXPECT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"915");
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDNO), L"SETUP_WARNNING17");
    EXPECT_TRUE(NoMessageBox(300));
    EXPECT_EQ(CountCommands(mark, kWritePartition), 0);
    for (const bench::LogEntry& e : Commands(mark))
        EXPECT_NE(e.code & 0xFFFF0000u, kHiddenSector) << "hidden sector written";
}

TEST_F(OrvCryptSetupRun, AnAreaThatNoPartitionTableCanHoldIsRefusedBeforeAnythingIsWritten)
{
    // 3 TiB: 3,145,628 MB beside the VCD; one MBR partition holds at most 2^32 - 1 sectors (2,097,151 MB).
    AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Sectors(3ull << 31));
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ItemText(main, IDC_ET_CP), L"3145628");
    const uint32_t mark = B().Mark();
    const struct {
        const char* what;
        const wchar_t* secure;
    } refused[] = {
        {"a secure area of 2,097,152 MB", L"2097152"},
        {"a public area of 2,097,152 MB", L"1048476"},
    };
    for (const auto& c : refused) {
        TypeNow(main, IDC_EDIT_SECURITY_SIZE, c.secure);
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDOK), L"PARTITION_SIZE_ERROR15") << c.what;
    }
    EXPECT_EQ(CountCommands(mark, kWritePartition), 0);
    EXPECT_EQ(CountCommands(mark, kHiddenSector, 0xFFFF0000), 0);

    // The largest area that fits gets its partition.
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"2097151");
    EXPECT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"1048477");
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
    EXPECT_EQ(Answer(IDOK, 60000), L"SETUP_OK20");
    EXPECT_EQ(WaitExit(10000), 0);
    uint8_t mbr[512];
    ASSERT_TRUE(B().ReadDisk(0, 1048477ull * 2048, 1, mbr));
    uint32_t count = 0;
    std::memcpy(&count, mbr + 458, 4);
    EXPECT_EQ(mbr[450], 7);
    EXPECT_EQ(count, 2097151ull * 2048 / (255 * 63) * (255 * 63) - 63);
}

TEST_F(OrvCryptSetupRun, ARefusedPartitionWriteIsToldAndLeavesTheDialogUsable)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    FailCommands(kWritePartition);
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
    EXPECT_EQ(Answer(IDOK), L"PARTITION_SIZE_ERROR15");
    EXPECT_EQ(WaitProgress(300), nullptr);
    EXPECT_EQ(::OpenMutexA(SYNCHRONIZE, FALSE, "Orvane_AES_Password_Single"), nullptr);
    FailCommands(0);

    // No set-up under way: a device arrival is looked at, and Setup asks again.
    const uint32_t mark = B().Mark();
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_GT(CountCommands(mark, 0x7E070000), 0);  // the security status read of the scan
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
    EXPECT_EQ(Answer(IDOK, 60000), L"SETUP_OK20");
    EXPECT_EQ(WaitExit(10000), 0);
}

TEST_F(OrvCryptSetupRun, AMissingOrInvalidToolsImageEndsTheSetupWithItsMessage)
{
    // The program and what it loads in a folder of their own, beside no image or a file that is none.
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, MAX_PATH);
    const std::string copy = TempFolder("suite");
    const char* files[] = {"OrvCryptSetup.exe", "OrvCommon.dll", "OrvPassUsb.dll", "OrvScsiPass.DLL", "OrvBench.dll",
                           "BackGround.bmp"};
    for (const char* f : files)
        ASSERT_TRUE(::CopyFileA((std::string(suite) + "\\" + f).c_str(), (copy + "\\" + f).c_str(), FALSE)) << f;
    const std::string image = copy + "\\ZEB_CryptKit.iso";
    ::SetEnvironmentVariableA("ORV_SUITE_DIR", copy.c_str());
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "no ISO 9660 volume" : "no image");
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure();
        if (present) {
            std::string junk(65536, 'x');
            FILE* f = std::fopen(image.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(junk.data(), 1, junk.size(), f);
            std::fclose(f);
        }
        ASSERT_TRUE(Start());
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
        EXPECT_EQ(Answer(IDOK, 60000), L"DOWNLOAD_ISO_FAIL19");
        EXPECT_EQ(WaitExit(10000), 0);
        Bench::Lock s(B());
        EXPECT_FALSE(s->enc[0].vcdDone);
    }
    ::SetEnvironmentVariableA("ORV_SUITE_DIR", suite);
    program_.reset();
    for (const char* f : files)
        ::DeleteFileA((copy + "\\" + f).c_str());
    ::DeleteFileA(image.c_str());
    ::RemoveDirectoryA(copy.c_str());
}

// A step that fails after the user's Yes is told (text 18 for the partition steps, 19 for the tools CD), the
// set-up is never reported complete, and the dialog stays for another try.
TEST_F(OrvCryptSetupRun, AFailedStepIsToldAndTheSetupIsNeverReportedComplete)
{
    enum Fault { kGoneAfterClean, kHiddenSector0, kHiddenSector99, kDrivesGone, kOneDisk, kMbr, kVcdDone };
    const struct {
        const char* name;
        Fault fault;
        const wchar_t* message;
    } cases[] = {
        {"the enclosure is gone once its layout is cleaned", kGoneAfterClean, L"PARITION_FAIL18"},
        {"hidden sector 0 not wiped", kHiddenSector0, L"PARITION_FAIL18"},
        {"hidden sector 99 not wiped", kHiddenSector99, L"PARITION_FAIL18"},
        {"the drives never come back", kDrivesGone, L"PARITION_FAIL18"},
        {"only one disk comes back", kOneDisk, L"PARITION_FAIL18"},
        {"the MBRs cannot be written", kMbr, L"PARITION_FAIL18"},
        {"the bridge refuses VCD done", kVcdDone, L"DOWNLOAD_ISO_FAIL19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        // With one disk missing, its secure disk is PhysicalDrive16, where no scan looks.
        AddEnclosure(bench::NewEnclosure().Drive(c.fault == kOneDisk ? 15 : -1));
        ASSERT_TRUE(Start());
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        // The disks' data file held open without sharing: every write to either disk fails.
        HANDLE disk = INVALID_HANDLE_VALUE;
        if (c.fault == kMbr) {
            disk = ::CreateFileA((bench::TestStatePath() + ".0.disk").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_ALWAYS, 0, nullptr);
            ASSERT_NE(disk, INVALID_HANDLE_VALUE);
        }
        if (c.fault == kHiddenSector0 || c.fault == kHiddenSector99)
            FailCommands(kHiddenSector | (c.fault == kHiddenSector0 ? 0 : 99), 0xFFFFFFFF);
        if (c.fault == kVcdDone)
            FailCommands(0x81000000);
        Click(main, IDC_BTN_SETUP_);
        if (c.fault == kDrivesGone) {
            // The device runs at its own pace until it has restarted; then it is gone.
            HWND warning = WaitMessageBox();
            ASSERT_NE(warning, nullptr);
            SetTimeScale(1);
            Click(warning, IDYES);
            ASSERT_NE(WaitProgress(), nullptr);
            B().Unplug(0);
            SetTimeScale(1000);
        } else {
            if (c.fault == kGoneAfterClean) {
                // From the Yes on, no identification read is answered: the look after the clean finds nothing.
                ASSERT_NE(WaitMessageBox(), nullptr);
                Bench::Lock s(B());
                s->enc[0].faults.failCodeOn = 1;
                s->enc[0].faults.failCode = 0x00000000;
                s->enc[0].faults.failMask = 0xFFFFFFFF;
            }
            EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
        }
        EXPECT_EQ(Answer(IDOK, 90000), c.message);
        EXPECT_TRUE(NoMessageBox(700));
        if (disk != INVALID_HANDLE_VALUE)
            ::CloseHandle(disk);
        EXPECT_TRUE(WaitFor(5000, [&] { return WaitProgress(0) == nullptr; }));
        EXPECT_TRUE(program_->Running());
        EXPECT_TRUE(::IsWindowVisible(main));
        {
            Bench::Lock s(B());
            EXPECT_FALSE(s->enc[0].vcdDone);
            if (c.fault == kGoneAfterClean || c.fault == kHiddenSector0 || c.fault == kHiddenSector99) {
                EXPECT_EQ(bench::AreaSize(s->enc[0], 0), 0u) << "a layout written after the failed step";
            }
        }
        if (c.fault == kGoneAfterClean) {
            EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Please connect device");
        }
        if (c.fault == kMbr) {
            uint8_t mbr[512];
            ASSERT_TRUE(B().ReadDisk(0, 0, 1, mbr));
            EXPECT_NE(mbr[510], 0x55);
        }

        // Set-up is no longer under way: Setup asks again.
        FailCommands(0);
        if (c.fault == kDrivesGone)
            B().Replug(0);
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO), L"SETUP_WARNNING17");
        ExitByButton(main);
    }
}

// ---- The set-up ----

TEST_F(OrvCryptSetupRun, SetupLaysOutTheAreasWritesTheMbrsAndTheToolsImage)
{
    AddEnclosure();
    char junk[512];
    std::memset(junk, 0x5A, sizeof junk);
    for (uint32_t sector : {0u, 2u, 16u, 99u, 100u})
        B().WriteHidden(0, sector, junk);
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"400");
    ASSERT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"524");
    Click(main, IDC_BTN_SETUP_);

    // The last warning; the device then runs at its own pace so the set-up is seen at work.
    HWND warning = WaitMessageBox();
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(ItemText(warning, kMessageBoxText), L"SETUP_WARNNING17");
    EXPECT_EQ(::GetDlgItem(warning, IDOK), nullptr);
    SetTimeScale(1);
    Click(warning, IDYES);
    HWND progress = WaitProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(ItemText(progress, IDC_ST_F), L"Please wait.........");
    HANDLE mutex = ::OpenMutexA(SYNCHRONIZE, FALSE, "Orvane_AES_Password_Single");
    EXPECT_NE(mutex, nullptr);
    if (mutex)
        ::CloseHandle(mutex);

    // While it sets up, the password program and launchers are ended and AutoPlay windows closed.
    {
        StandIn password("OrvPassword.exe");
        StandIn launcher("Launcher.exe");
        std::vector<HWND> windows;
        for (const wchar_t* title : {L"AutoPlay", L"Microsoft Windows", L"自動播放", L"自动播放"})
            windows.push_back(::CreateWindowW(L"STATIC", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                              nullptr, nullptr));
        EXPECT_TRUE(password.WaitEnd(2500));
        EXPECT_TRUE(launcher.WaitEnd(2500));
        EXPECT_TRUE(WaitFor(2500, [&] {
            for (HWND w : windows)
                if (::IsWindow(w))
                    return false;
            return true;
        }));
    }
    Pump(100);
    testkit::Screenshot("orvcryptsetup-progress");
    SetTimeScale(1000);

    EXPECT_EQ(Answer(IDOK, 60000), L"SETUP_OK20");
    EXPECT_EQ(WaitExit(10000), 0);

    {
        Bench::Lock s(B());
        const bench::Enclosure& e = s->enc[0];
        EXPECT_EQ(bench::AreaSize(e, 0), 524u * 2048);
        EXPECT_EQ(bench::AreaSize(e, 1), 400u * 2048);
        EXPECT_EQ(bench::AreaSize(e, 2), 204800u);
        EXPECT_EQ(e.partition[45], 1);
        EXPECT_EQ(e.partition[69], 1);
        EXPECT_EQ(e.partition[93], 2);
        EXPECT_TRUE(e.vcdDone);
    }
    // Hidden sectors 0-99 are zero; the ones beyond are the user's.
    char sector[512];
    const char zero[512] = {};
    for (uint32_t n : {0u, 2u, 16u, 99u}) {
        ASSERT_TRUE(B().ReadHidden(0, n, sector));
        EXPECT_EQ(std::memcmp(sector, zero, 512), 0) << "hidden sector " << n;
    }
    ASSERT_TRUE(B().ReadHidden(0, 100, sector));
    EXPECT_EQ(std::memcmp(sector, junk, 512), 0);
    // Each disk has one NTFS partition from sector 63 over its whole cylinders.
    for (uint64_t base : {uint64_t(0), uint64_t(524) * 2048}) {
        uint8_t mbr[512];
        ASSERT_TRUE(B().ReadDisk(0, base, 1, mbr));
        const uint64_t sectors = (base ? 400u : 524u) * 2048ull;
        uint32_t first = 0, count = 0;
        std::memcpy(&first, mbr + 454, 4);
        std::memcpy(&count, mbr + 458, 4);
        EXPECT_EQ(mbr[450], 7) << base;
        EXPECT_EQ(first, 63u) << base;
        EXPECT_EQ(count, sectors / (255 * 63) * (255 * 63) - 63) << base;
        EXPECT_EQ(mbr[510], 0x55);
        EXPECT_EQ(mbr[511], 0xAA);
    }
    // The VCD holds the tools CD image that lies beside the program, byte for byte.
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    const std::vector<uint8_t> image = FileBytes(std::string(suite) + "\\ZEB_CryptKit.iso");
    ASSERT_GT(image.size(), 32774u);
    const std::vector<uint8_t> vcd = DumpVcd();
    ASSERT_EQ(vcd.size(), 204800u * 512);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), vcd.begin()));
}

TEST_F(OrvCryptSetupRun, AFailedDownloadLeavesTheDialogToTryAgain)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    {
        // Every write into the VCD fails.
        Bench::Lock s(B());
        s->enc[0].faults.failCodeOn = 1;
        s->enc[0].faults.failCode = 0x80000000;
        s->enc[0].faults.failMask = 0xFF000000;
    }
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
    EXPECT_EQ(Answer(IDOK, 60000), L"DOWNLOAD_ISO_FAIL19");
    EXPECT_TRUE(WaitFor(5000, [&] { return WaitProgress(0) == nullptr; }));
    EXPECT_TRUE(::IsWindowVisible(main));
    {
        Bench::Lock s(B());
        EXPECT_EQ(bench::AreaSize(s->enc[0], 0), 500u * 2048);
        s->enc[0].faults.failCodeOn = 0;
    }

    // The window closer has stopped.
    StandIn launcher("Launcher.exe");
    EXPECT_FALSE(launcher.WaitEnd(700));

    // A device arrival is looked at again.
    const uint32_t mark = B().Mark();
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_GT(CountCommands(mark, 0x7E070000), 0);  // the security status read of the scan
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");

    // And Setup can be pressed again.
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDNO), L"SETUP_WARNNING17");
    ExitByButton(main);
}

TEST_F(OrvCryptSetupRun, TheProgressStaysWhileTheSetupRunsAndASecondOneAfterAFailedDownloadCompletes)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    FailCommands(0x80000000, 0xFF000000);  // every write into the VCD
    Click(main, IDC_BTN_SETUP_);
    HWND warning = WaitMessageBox();
    ASSERT_NE(warning, nullptr);
    SetTimeScale(1);
    Click(warning, IDYES);
    HWND progress = WaitProgress();
    ASSERT_NE(progress, nullptr);

    // While it sets up, the progress dialog stays: Escape, Enter and closing it do nothing. Setup does not
    // start another set-up on top.
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
        ::PostMessageW(progress, WM_KEYDOWN, key, 0);
        ::PostMessageW(progress, WM_KEYUP, key, 0);
    }
    ::PostMessageW(progress, WM_CLOSE, 0, 0);
    Pump(700);
    EXPECT_EQ(WaitProgress(0), progress);
    EXPECT_FALSE(::IsWindowEnabled(main));
    const uint32_t mark = B().Mark();
    Click(main, IDC_BTN_SETUP_);
    EXPECT_TRUE(NoMessageBox(700));
    SetTimeScale(1000);
    EXPECT_EQ(Answer(IDOK, 60000), L"DOWNLOAD_ISO_FAIL19");
    EXPECT_EQ(CountCommands(mark, kWritePartition), 0);

    // With no device change since, a second set-up acts on the enclosure as it shows itself now.
    FailCommands(0);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"300");
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDYES), L"SETUP_WARNNING17");
    EXPECT_EQ(Answer(IDOK, 60000), L"SETUP_OK20");
    EXPECT_EQ(WaitExit(10000), 0);
    Bench::Lock s(B());
    EXPECT_EQ(bench::AreaSize(s->enc[0], 0), 300u * 2048);
    EXPECT_EQ(bench::AreaSize(s->enc[0], 1), 624u * 2048);
    EXPECT_TRUE(s->enc[0].vcdDone);
}

}  // namespace

namespace {

// Every dialog of the set-up program with the installed Language.ini, in the system's language (English, and
// under zh_CN and zh_TW locales: see CMakeLists.txt), into the gallery and with its texts whole.
enum class SetupScreen { Main, About, Progress };

struct SetupDialog {
    const char* name;
    SetupScreen screen;
};

class OrvCryptSetupScreens : public OrvCryptSetupRun, public ::testing::WithParamInterface<SetupDialog> {};

TEST_P(OrvCryptSetupScreens, ShowTheirTextsWhole)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(Start(nullptr));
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
