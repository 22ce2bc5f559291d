// OrvCryptSetup.exe: start-up and the device check (a fresh enclosure, an encrypted one, none, one that
// does not answer or cannot make its key, a running password program, a second copy).
#include "planted.h"
#include "program_run.h"
#include "screenshot.h"

#include <windows.h>
#include <dbt.h>

#include <cstring>
#include <memory>
#include <string>

namespace setuptest {
namespace {

TEST_F(OrvCryptSetupRun, TheDeviceConsoleGoesIntoTheSystemFolderFromTheProgramsOwnFolderOnly)
{
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    const std::string installed = testkit::SystemFile("devcon.exe");
    const std::string beside = std::string(suite) + "\\devcon.exe";
    ::DeleteFileA(installed.c_str());
    // Others in the folder the set-up starts from and on PATH.
    testkit::PlantedFolder current("current"), onPath("path");
    ASSERT_TRUE(current.Program("devcon.exe") && onPath.Program("devcon.exe"));
    testkit::PathFirst path(onPath.Path());

    AddEnclosure();
    ASSERT_TRUE(Start(current.Path().c_str(), suite));
    ASSERT_TRUE(WaitFor(15000, [&] { return program_->MainWindow() != nullptr; }));
    ASSERT_FALSE(testkit::FileText(beside).empty());
    EXPECT_EQ(testkit::FileText(installed), testkit::FileText(beside));
    EXPECT_NE(testkit::FileText(installed), testkit::FileText(current.Path() + "\\devcon.exe"));
    EXPECT_EQ(current.Used(), "");
    EXPECT_EQ(onPath.Used(), "");
    program_.reset();
    ::DeleteFileA(installed.c_str());
}

TEST_F(OrvCryptSetupRun, AFreshEnclosureGetsItsKeyAndOffersItsSizes)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");
    EXPECT_EQ(TextOf(main), Text(TXT_PRODUCT));
    EXPECT_EQ(ItemText(main, IDC_LB_PRODUCT), Text(TXT_PRODUCT));
    EXPECT_EQ(ItemText(main, IDC_LB_COMMANY), Text(TXT_COMPANY));
    EXPECT_EQ(ItemText(main, IDC_BTN_SETUP_), Text(TXT_BTN_SETUP));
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
    EXPECT_EQ(ItemText(main, IDC_LB_PRODUCT), Text(TXT_PRODUCT));
    EXPECT_EQ(ItemText(main, IDC_TXT_DEVICE), Text(TXT_DEVICE));
    // Enter does not close the dialog; the exit button does.
    ::PostMessageW(main, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(NoMessageBox(500));
    EXPECT_TRUE(::IsWindowVisible(main));
    ExitByButton(main);
}

TEST_F(OrvCryptSetupRun, AnEncryptedDriveEndsTheProgram)
{
    for (uint8_t status : {bench::kLocked, bench::kUnlocked, bench::kUnlockExpired}) {
        SCOPED_TRACE(int(status));
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(status, "secret");
        ASSERT_TRUE(Start());
        EXPECT_EQ(Answer(IDOK), Text(TXT_HDD_BEEN_ENCRYPTED));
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

// The bridge is busy while Setup looks at it, or the answer to the partition block of that look is lost: the user is
// told that it did not answer (not that there is no device, nor anything of sizes it could not read), the drive is not
// restarted and nothing is written; a size put into a field then is told the same, and the sizes typed stay. Once the
// bridge answers again (Windows has nothing to announce), Setup looks anew.
TEST_F(OrvCryptSetupRun, SetupOnAnEnclosureThatDoesNotAnswerSaysSoAndLooksAgainNextTime)
{
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "the bridge at work" : "the partition block's answer lost");
        NewBench();
        HWND main = StartWithEnclosure();
        ASSERT_NE(main, nullptr);
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        if (busy) {
            SetBusy(true);
        } else {
            Bench::Lock s(B());
            s->enc[0].faults.loseCodeOn = 1;
            s->enc[0].faults.loseCode = 0x7E020000;
        }
        const uint32_t mark = B().Mark();
        Click(main, IDC_BTN_SETUP_);
        if (!busy) {
            EXPECT_EQ(Answer(IDOK, 15000, L"OrvCommon"), L"Get Partition information FAIL!");
        }
        EXPECT_EQ(Answer(IDOK), Text(TXT_DEVICE_NO_ANSWER));
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Device did not answer");
        EXPECT_EQ(ItemText(main, IDC_ET_CP), L"0");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
        EXPECT_EQ(TypeAndAnswer(main, IDC_EDIT_SECURITY_SIZE, L"100", IDOK), Text(TXT_DEVICE_NO_ANSWER));
        EXPECT_TRUE(NoMessageBox(500));
        EXPECT_EQ(ItemText(main, IDC_EDIT_SECURITY_SIZE), L"424");
        EXPECT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"500");
        for (const bench::LogEntry& e : Commands(mark))
            EXPECT_TRUE(e.dataIn) << std::hex << e.code << " written";

        SetBusy(false);
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
        ExitByButton(main);
    }
}

// The first look finds the bridge at work (busy from one of its commands on), misses the answer to one of its commands,
// or is told a status that no bridge gives: the dialog says that the enclosure did not answer - not that there is none,
// nor sizes it could not read - and a size put into a field then is told the same, never judged against a disk size
// that was not read; Setup says so while the bridge is at work, and writes nothing. No look restarts a drive for a size
// it did not read. A bridge silent from its first identification on answers nothing by which any look could tell it
// from no enclosure: the dialog waits for one, and a size put into a field, or Setup, does nothing. Once the bridge
// answers, Setup shows the enclosure as a new look finds it, for the user to choose its sizes, and asks nothing; the
// next Setup asks.
TEST_F(OrvCryptSetupRun, AnEnclosureThatDoesNotAnswerTheFirstLookIsToldAsSuch)
{
    const struct {
        const char* name;
        uint32_t busyFrom;  // the bridge turns busy at this vendor command of the look (0: it does not)
        uint32_t lost;      // the answer to this vendor command of the look is lost (0: none)
        uint8_t status;     // the security status it tells
        const wchar_t* library;  // what the device library's scan says on the way (nullptr: nothing)
        const wchar_t* shown;
        const wchar_t* told;  // what a size put into a field, and Setup on a bridge still at work, say (nullptr: nothing)
        bool keyLater;        // the look did not get as far as its key: the look of Setup has it made
    } cases[] = {
        {"busy from its identification", 1, 0, bench::kNoDek, nullptr, L"Please connect device", nullptr, true},
        {"busy from the status read of the check", 6, 0, bench::kNoDek, nullptr, L"Device did not answer",
         Text(TXT_DEVICE_NO_ANSWER), true},
        {"busy from the status read once its key is made", 14, 0, bench::kNoDek, nullptr, L"Device did not answer",
         Text(TXT_DEVICE_NO_ANSWER), false},
        {"a status no bridge gives", 0, 0, 7, nullptr, L"Device did not answer", Text(TXT_DEVICE_NO_ANSWER), false},
        {"the identification's answer lost", 0, 3, bench::kNoDek, nullptr, L"Please connect device", nullptr, true},
        {"the answer to the status read of the check lost", 0, 6, bench::kNoDek, nullptr, L"Device did not answer",
         Text(TXT_DEVICE_NO_ANSWER), true},
        {"the NVRAM's answer lost once its key is made", 0, 11, bench::kNoDek, nullptr, L"Device did not answer",
         Text(TXT_DEVICE_NO_ANSWER), false},
        {"the partition block's answer lost once its key is made", 0, 13, bench::kNoDek,
         L"Get Partition information FAIL!", L"Device did not answer", Text(TXT_DEVICE_NO_ANSWER), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewBench();
        AddEnclosure();
        {
            Bench::Lock s(B());
            s->enc[0].faults.busyNth = c.busyFrom;
            s->enc[0].faults.loseNth = c.lost;
            s->enc[0].status = c.status;
        }
        const uint32_t start = B().Mark();
        ASSERT_TRUE(Start());
        if (c.library) {
            EXPECT_EQ(Answer(IDOK, 15000, L"OrvCommon"), c.library);
        }
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(NoMessageBox(300));
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), c.shown);
        EXPECT_EQ(ItemText(main, IDC_ET_CP), L"0");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
        // A size put into the field all the same (the field takes text from a program) is no size of this drive.
        if (c.told) {
            EXPECT_EQ(TypeAndAnswer(main, IDC_EDIT_PUBLIC_SIZE, L"500", IDOK), c.told);
        } else {
            TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        }
        EXPECT_TRUE(NoMessageBox(300));
        EXPECT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"0");
        // Setup on a bridge still at work (or telling that status) says the same and writes nothing; a lost answer is
        // not lost again, and the look of Setup finds the enclosure.
        const bool stillSilent = c.busyFrom || c.status > bench::kNoDek;
        const uint32_t mark = B().Mark();
        Click(main, IDC_BTN_SETUP_);
        if (stillSilent && c.told) {
            EXPECT_EQ(Answer(IDOK), c.told);
        }
        EXPECT_TRUE(NoMessageBox(300));
        if (stillSilent) {
            EXPECT_EQ(CommandsSent(mark, 0), "");
        }

        {
            Bench::Lock s(B());
            s->enc[0].faults.busy = 0;
            s->enc[0].faults.busyNth = 0;
            if (c.status > bench::kNoDek)
                s->enc[0].status = bench::kNoPassword;
        }
        if (stillSilent) {
            Click(main, IDC_BTN_SETUP_);
            EXPECT_TRUE(NoMessageBox(500));
        }
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");
        EXPECT_EQ(ItemText(main, IDC_ET_CP), L"924");
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
        EXPECT_EQ(CommandsSent(mark, 0), c.keyLater ? "7e030000" : "");
        EXPECT_EQ(CountCommands(start, 0x7E0A0000), 0);  // no restart
        ExitByButton(main);
    }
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
    EXPECT_EQ(Answer(IDOK), Text(TXT_AES_INIT_FAIL));
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Please connect device");
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_EDIT_SECURITY_SIZE)));
    EXPECT_EQ(CountCommands(mark, 0x7E030000), 3);
    // Setup looks again, and is told again.
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDOK), Text(TXT_AES_INIT_FAIL));
    EXPECT_TRUE(NoMessageBox(500));

    // Plugged in again, the drive makes its key.
    FailCommands(0);
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_TRUE(WaitFor(5000, [&] { return ItemText(main, IDC_EDIT_SCAN_STATUS) == L"Scan Device OK!"; }));
    EXPECT_EQ(ItemText(main, IDC_ET_CP), L"924");

    // Its key lost while it is shown, and no new one made: Setup tells just that - the drive is still attached.
    {
        Bench::Lock s(B());
        s->enc[0].status = bench::kNoDek;
    }
    FailCommands(0x7E030000);
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDOK), Text(TXT_AES_INIT_FAIL));
    EXPECT_TRUE(NoMessageBox(500));
}

// The key command takes effect but its answer is lost (and the cable is pulled right after it): the status read
// after it tells, so the drive is offered with the key it made - once it is plugged in again - and gets no second key.
TEST_F(OrvCryptSetupRun, AKeyWhoseAnswerIsLostIsTheKeyTheDriveKeeps)
{
    for (bool unplugged : {false, true}) {
        SCOPED_TRACE(unplugged ? "the cable pulled" : "attached");
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure();
        {
            Bench::Lock s(B());
            s->enc[0].faults.loseCodeOn = 1;
            s->enc[0].faults.loseCode = 0x7E030000;
            s->enc[0].faults.loseUnplugs = unplugged;
        }
        const uint32_t mark = B().Mark();
        ASSERT_TRUE(Start());
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(NoMessageBox(300));
        if (unplugged) {
            EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Please connect device");
            B().Replug(0);
            testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
        }
        EXPECT_TRUE(WaitFor(5000, [&] { return ItemText(main, IDC_EDIT_SCAN_STATUS) == L"Scan Device OK!"; }));
        EXPECT_EQ(ItemText(main, IDC_ET_CP), L"924");
        EXPECT_EQ(CommandsSent(mark, 0), "7e030000");
        {
            Bench::Lock s(B());
            EXPECT_EQ(s->enc[0].status, bench::kNoPassword);
            EXPECT_EQ(s->enc[0].keyGeneration, 1u);
        }
        ExitByButton(main);
    }
}

TEST_F(OrvCryptSetupRun, ARunningPasswordProgramIsEndedOnlyWhenTheUserAgrees)
{
    AddEnclosure(bench::kNoPassword);
    StandIn password("OrvPassword.exe");
    ASSERT_TRUE(password.Started());
    ASSERT_TRUE(Start());
    EXPECT_EQ(Answer(IDNO), Text(TXT_SCAN_DETECT_PSW_TOOL));
    EXPECT_EQ(WaitExit(10000), 0);
    EXPECT_TRUE(password.Running());

    ASSERT_TRUE(Start());
    EXPECT_EQ(Answer(IDYES), Text(TXT_SCAN_DETECT_PSW_TOOL));
    EXPECT_TRUE(password.WaitEnd(5000));
    EXPECT_NE(WaitMain(), nullptr);
}

// The user's application-data folder, as the shell gives it to programs, set to another folder while this lives.
class ApplicationDataAt {
public:
    explicit ApplicationDataAt(const std::wstring& folder)
    {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
        DWORD bytes = sizeof saved_ - sizeof saved_[0];
        had_ = ::RegQueryValueExW(key_, L"AppData", nullptr, &type_, reinterpret_cast<BYTE*>(saved_), &bytes) ==
               ERROR_SUCCESS;
        Set(REG_SZ, folder.c_str());
    }
    ~ApplicationDataAt()
    {
        if (had_)
            Set(type_, saved_);
        else
            ::RegDeleteValueW(key_, L"AppData");
        ::RegCloseKey(key_);
    }
    ApplicationDataAt(const ApplicationDataAt&) = delete;
    ApplicationDataAt& operator=(const ApplicationDataAt&) = delete;

private:
    void Set(DWORD type, const wchar_t* value)
    {
        ::RegSetValueExW(key_, L"AppData", 0, type, reinterpret_cast<const BYTE*>(value),
                         DWORD((std::wcslen(value) + 1) * sizeof(wchar_t)));
    }
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD type_ = REG_SZ;
    wchar_t saved_[MAX_PATH + 1] = {};
};

// The set-up's leftovers in the user's application-data folder are removed at its start wherever that folder lies:
// in a profile named outside the code page as in a plain one. What lies beside them stays.
TEST_F(OrvCryptSetupRun, ItsLeftoversGoFromAnApplicationDataFolderOfAnyName)
{
    ASSERT_EQ(::GetACP(), 1252u) << "the test names a folder outside the English code page";
    const std::wstring base = testkit::Wide(TempFolder("profiles"));
    for (const wchar_t* name : {L"Plain", L"\u041E\u0440\u0434\u0435\u0440"}) {  // Ордер
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const std::wstring appData = base + L"\\" + name, leftovers = appData + L"\\ZEB_AES";
        for (const std::wstring& folder : {appData, leftovers, leftovers + L"\\Temp"})
            ::CreateDirectoryW(folder.c_str(), nullptr);
        // Among the leftovers a file named outside the code page too.
        for (const std::wstring& file :
             {leftovers + L"\\setup.log", leftovers + L"\\Temp\\\u0444.tmp", appData + L"\\keep.txt"}) {
            HANDLE f = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            ::CloseHandle(f);
        }
        {
            ApplicationDataAt shown(appData);
            NewBench();
            AddEnclosure(bench::kNoPassword);
            ASSERT_TRUE(Start());
            HWND main = WaitMain();
            ASSERT_NE(main, nullptr);
            EXPECT_EQ(::GetFileAttributesW(leftovers.c_str()), INVALID_FILE_ATTRIBUTES);
            EXPECT_NE(::GetFileAttributesW((appData + L"\\keep.txt").c_str()), INVALID_FILE_ATTRIBUTES);
            ExitByButton(main);
        }
        ::DeleteFileW((leftovers + L"\\Temp\\\u0444.tmp").c_str());
        ::DeleteFileW((leftovers + L"\\setup.log").c_str());
        ::RemoveDirectoryW((leftovers + L"\\Temp").c_str());
        ::RemoveDirectoryW(leftovers.c_str());
        ::DeleteFileW((appData + L"\\keep.txt").c_str());
        ::RemoveDirectoryW(appData.c_str());
    }
    ::RemoveDirectoryW(base.c_str());
}

TEST_F(OrvCryptSetupRun, ASecondCopyEndsSilently)
{
    HANDLE held = ::CreateMutexA(nullptr, TRUE, "MivelAESPartition");
    ASSERT_TRUE(Start());
    EXPECT_EQ(WaitExit(10000), 0);
    ::CloseHandle(held);
}

// The set-up shows the texts of the Language.ini beside it wherever it is started from, so that a file in the
// folder it starts from never rewords its warning; that folder's stands in only when its own folder has none.
// With none at all it says so in English and offers no set-up.
TEST_F(OrvCryptSetupRun, ItsTextsComeFromBesideItWhereverItIsStartedFrom)
{
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    const std::string ini = std::string(suite) + "\\Language.ini";
    const auto installed = [&](SetupText text) {
        const char* key = SetupTextKey(text);
        wchar_t value[kSetupTextChars] = {};
        ::GetPrivateProfileStringW(L"English", std::wstring(key, key + std::strlen(key)).c_str(), L"", value,
                                   kSetupTextChars, std::wstring(ini.begin(), ini.end()).c_str());
        return std::wstring(value);
    };
    ASSERT_FALSE(installed(TXT_SETUP_WARNING).empty());
    testkit::PlantedFolder elsewhere("elsewhere");  // holds no Language.ini
    const struct {
        const char* what;
        const char* program;
        const char* from;
        bool ownTexts;
    } cases[] = {
        {"installed, from another folder", suite, elsewhere.Path().c_str(), true},
        {"installed, from a folder with a Language.ini of its own", suite, folder_.c_str(), true},
        {"without texts beside it, from a folder with a Language.ini", programFolder_.c_str(), folder_.c_str(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(bench::kNoPassword);
        ASSERT_TRUE(Start(c.from, c.program));
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        const auto text = [&](SetupText t) { return c.ownTexts ? installed(t) : std::wstring(Text(t)); };
        EXPECT_EQ(ItemText(main, IDC_BTN_SETUP_), text(TXT_BTN_SETUP));
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO, 15000, text(TXT_APP_NAME).c_str()), text(TXT_SETUP_WARNING));
        ExitByButton(main);
    }

    // No Language.ini beside it nor where it starts from.
    const uint32_t mark = B().Mark();
    ASSERT_TRUE(Start(elsewhere.Path().c_str()));
    ASSERT_NE(WaitMessageBox(), nullptr);
    const HWND main = program_->MainWindow();
    EXPECT_FALSE(main && ::IsWindowVisible(main)) << "a set-up offered";
    const std::wstring told = Answer(IDOK, 15000, L"OrvCryptSetup");
    EXPECT_EQ(told.find(L"The texts of OrvCryptSetup are missing"), 0u) << testing::PrintToString(told);
    EXPECT_NE(told.find(L"Language.ini"), std::wstring::npos);
    EXPECT_EQ(WaitExit(10000), 0);
    EXPECT_TRUE(Commands(mark).empty());
}

}  // namespace
}  // namespace setuptest
