// OrvCryptSetup.exe: the set-up (the layout, the MBRs, the tools image in the VCD), its progress, and
// each of its steps failing.
#include "program_run.h"
#include "OrvCommon.h"
#include "screenshot.h"

#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace setuptest {
namespace {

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
    EXPECT_EQ(ItemText(warning, kMessageBoxText), Text(TXT_SETUP_WARNING));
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

    EXPECT_EQ(Answer(IDOK, 60000), Text(TXT_SETUP_OK));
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
    EXPECT_EQ(Answer(IDOK, 60000), Text(TXT_DOWNLOAD_ISO_FAIL));
    EXPECT_EQ(CountCommands(mark, kWritePartition), 0);

    // With no device change since, a second set-up acts on the enclosure as it shows itself now.
    FailCommands(0);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"300");
    EXPECT_EQ(SetUpAnsweringYes(main), Text(TXT_SETUP_OK));
    EXPECT_EQ(WaitExit(10000), 0);
    Bench::Lock s(B());
    EXPECT_EQ(bench::AreaSize(s->enc[0], 0), 300u * 2048);
    EXPECT_EQ(bench::AreaSize(s->enc[0], 1), 624u * 2048);
    EXPECT_TRUE(s->enc[0].vcdDone);
}

TEST_F(OrvCryptSetupRun, ARefusedPartitionWriteIsToldAndLeavesTheDialogUsable)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    FailCommands(kWritePartition);
    EXPECT_EQ(SetUpAnsweringYes(main, 15000), Text(TXT_PARTITION_SIZE_ERROR));
    EXPECT_EQ(WaitProgress(300), nullptr);
    EXPECT_EQ(::OpenMutexA(SYNCHRONIZE, FALSE, "Orvane_AES_Password_Single"), nullptr);
    FailCommands(0);

    // No set-up under way: a device arrival is looked at, and Setup asks again.
    const uint32_t mark = B().Mark();
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_GT(CountCommands(mark, 0x7E070000), 0);  // the security status read of the scan
    EXPECT_EQ(SetUpAnsweringYes(main), Text(TXT_SETUP_OK));
    EXPECT_EQ(WaitExit(10000), 0);
}

// What a set-up could change on an enclosure: its state and hidden sectors, the first sectors of its disk and
// of its secure area, and the start of its VCD.
std::string Contents(Bench& b, int enclosure, const std::string& fingerprint)
{
    std::string out = fingerprint;
    uint64_t secure = 0;
    {
        Bench::Lock s(b);
        secure = bench::AreaSize(s->enc[enclosure], 0);
    }
    std::vector<char> data(64 * 512);
    for (uint64_t base : {uint64_t(0), secure}) {
        std::fill(data.begin(), data.end(), 0);
        b.ReadDisk(enclosure, base, 64, data.data());
        out.append(data.data(), data.size());
    }
    std::fill(data.begin(), data.end(), 0);
    b.ReadVcd(enclosure, 0, uint32_t(data.size()), data.data());
    out.append(data.data(), data.size());
    return out;
}

// Two enclosures: the set-up writes only the one the dialog shows (the last of the device list), and the other
// keeps every byte - beside one set up before, whose VCD comes last, and beside another fresh one.
TEST_F(OrvCryptSetupRun, SetupWritesOnlyTheEnclosureItShows)
{
    const struct {
        const char* name;
        bool firstSetUp;
        int shown;
    } cases[] = {
        {"beside one set up before", true, 0},
        {"beside a fresh one", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Partitioned(c.firstSetUp));
        AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Partitioned(false));
        const int other = 1 - c.shown;
        std::vector<char> junk(64 * 512, 0x5A);
        B().WriteDisk(other, 0, 64, junk.data());
        for (uint32_t sector = 0; sector < 100; ++sector)
            B().WriteHidden(other, sector, junk.data());
        const std::string before = Contents(B(), other, Fingerprint(other));

        ASSERT_TRUE(Start());
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(ItemText(main, IDC_ET_CP), L"924");
        TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"400");
        EXPECT_EQ(SetUpAnsweringYes(main), Text(TXT_SETUP_OK));
        EXPECT_EQ(WaitExit(10000), 0);
        {
            Bench::Lock s(B());
            EXPECT_EQ(bench::AreaSize(s->enc[c.shown], 0), 524u * 2048);
            EXPECT_EQ(bench::AreaSize(s->enc[c.shown], 1), 400u * 2048);
            EXPECT_TRUE(s->enc[c.shown].vcdDone);
        }
        EXPECT_TRUE(Contents(B(), other, Fingerprint(other)) == before);
    }
}

// Another enclosure takes the place of the one shown (its drive numbers and letters) while the last warning is open:
// after Yes the user is told that the enclosure is gone, and nothing is written to the one in its place - one that
// answers otherwise, whether Windows has told the program of the change or not, and one that answers alike once the
// program has seen the shown one go. A new Setup then begins with a new look: an enclosure that the dialog did not
// show yet is shown, for its sizes to be chosen, and the next press asks.
TEST_F(OrvCryptSetupRun, AnEnclosureInThePlaceOfTheShownOneIsNotSetUp)
{
    const struct {
        const char* name;
        bool alike;        // the next one answers as the shown one does (identification and NVRAM)
        bool toldRemoval;  // Windows tells the program that the shown one's volumes went
        bool toldArrival;  // ... and that the next one's came
    } cases[] = {
        {"another, its arrival told", false, false, true},
        {"another, nothing told", false, false, false},
        {"a look-alike, its removal and arrival told", true, true, true},
        {"a look-alike, the removal told before it came", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewBench();
        HWND main = StartUpToTheWarning();
        ASSERT_NE(main, nullptr);

        B().Unplug(0);
        if (c.toldRemoval)
            testkit::SendVolumeChange(main, DBT_DEVICEREMOVECOMPLETE);
        bench::NewEnclosure next(bench::kNoPassword);
        next.Partitioned(false).Drive(1).Letters("EFG");
        next.spec.cdrom = 0;
        ASSERT_EQ(AddEnclosure(next), 1);
        if (c.alike)
            AnswerAlike(1, 0);
        const std::string before = Contents(B(), 1, Fingerprint(1));
        const uint32_t mark = B().Mark();
        if (c.toldArrival)
            testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
        Pump(300);

        EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
        EXPECT_EQ(Answer(IDOK), Text(TXT_DEVICE_GONE));
        EXPECT_TRUE(NoMessageBox(500));
        EXPECT_EQ(WaitProgress(0), nullptr);
        if (!c.toldArrival && c.toldRemoval) {
            EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Please connect device");
            Click(main, IDC_BTN_SETUP_);
            EXPECT_TRUE(NoMessageBox(500));
        }
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
        EXPECT_TRUE(Contents(B(), 1, Fingerprint(1)) == before);
        EXPECT_EQ(CommandsSent(mark, 1), "");
        ExitByButton(main);
    }
}

// While the enclosure just laid out restarts, one that answers alike and was set up before takes its place: it holds
// a layout of its own, so the set-up is told as failed and it gets neither MBRs nor the tools image.
TEST_F(OrvCryptSetupRun, ALookAlikeInThePlaceOfTheRestartingEnclosureGetsNoMbrs)
{
    HWND main = StartUpToTheWarning();
    ASSERT_NE(main, nullptr);
    // The set-up runs at its own pace: the worker waits seconds before it looks for the new disks.
    SetTimeScale(1);
    EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
    ASSERT_NE(WaitProgress(), nullptr);

    B().Unplug(0);
    bench::NewEnclosure next(bench::kNoPassword);
    next.Drive(1).Letters("EFG");
    next.spec.cdrom = 0;
    ASSERT_EQ(AddEnclosure(next), 1);
    AnswerAlike(1, 0);
    const std::string before = Contents(B(), 1, Fingerprint(1));
    const uint32_t mark = B().Mark();
    SetTimeScale(1000);

    EXPECT_EQ(Answer(IDOK, 60000), Text(TXT_PARTITION_FAIL));
    EXPECT_TRUE(Contents(B(), 1, Fingerprint(1)) == before);
    EXPECT_EQ(CommandsSent(mark, 1), "");
    ExitByButton(main);
}

// An encrypted enclosure takes the place of the one shown while the last warning is open: the program says so and
// ends, as at start-up; the Yes that follows neither writes to it nor asks for another try.
TEST_F(OrvCryptSetupRun, AnEncryptedEnclosureInThePlaceOfTheShownOneEndsTheProgram)
{
    HWND main = StartUpToTheWarning();
    ASSERT_NE(main, nullptr);

    bench::NewEnclosure next(bench::kLocked, "1234");
    next.Drive(1).Letters("EFG");
    B().Unplug(0);
    ASSERT_EQ(AddEnclosure(next), 1);
    const std::string before = Contents(B(), 1, Fingerprint(1));
    // The program's answer to the change is a message box: sent from a thread of its own.
    testkit::Thread announce([main] { testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL); });
    ASSERT_TRUE(WaitFor(15000, [&] {
        HWND box = WaitMessageBox(0);
        return box && ItemText(box, kMessageBoxText) == Text(TXT_HDD_BEEN_ENCRYPTED);
    }));
    EXPECT_EQ(Answer(IDOK), Text(TXT_HDD_BEEN_ENCRYPTED));
    EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
    EXPECT_TRUE(NoMessageBox(700));
    EXPECT_EQ(WaitExit(10000), 0);
    EXPECT_TRUE(Contents(B(), 1, Fingerprint(1)) == before);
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
        {"the enclosure is gone once its layout is cleaned", kGoneAfterClean, Text(TXT_PARTITION_FAIL)},
        {"hidden sector 0 not wiped", kHiddenSector0, Text(TXT_PARTITION_FAIL)},
        {"hidden sector 99 not wiped", kHiddenSector99, Text(TXT_PARTITION_FAIL)},
        {"the drives never come back", kDrivesGone, Text(TXT_PARTITION_FAIL)},
        {"only one disk comes back", kOneDisk, Text(TXT_PARTITION_FAIL)},
        {"the MBRs cannot be written", kMbr, Text(TXT_PARTITION_FAIL)},
        {"the bridge refuses VCD done", kVcdDone, Text(TXT_DOWNLOAD_ISO_FAIL)},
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
                // The clean (the first partition write from the Yes on) takes effect and the cable is pulled
                // right after it: the look after the clean finds nothing.
                ASSERT_NE(WaitMessageBox(), nullptr);
                Bench::Lock s(B());
                s->enc[0].faults.loseCodeOn = 1;
                s->enc[0].faults.loseCode = kWritePartition;
                s->enc[0].faults.loseUnplugs = 1;
            }
            EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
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

        // Set-up is no longer under way: Setup asks again (of an enclosure plugged in again once Windows has told).
        FailCommands(0);
        if (c.fault == kDrivesGone || c.fault == kGoneAfterClean) {
            B().Replug(0);
            testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
        }
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
        ExitByButton(main);
    }
}

// Each write of a set-up taking effect with its answer lost (and the cable pulled right after it), or meeting the
// bridge at work: what the user is told against what the bridge holds, and the partition writes that reached it. A
// write that took effect is read back and the set-up goes on; one whose outcome cannot be read back is told as such
// ("did not answer" for a bridge at work), and none is sent again.
TEST_F(OrvCryptSetupRun, AWriteWhoseAnswerIsLostOrMeetsTheBridgeAtWorkIsToldAsItHappened)
{
    enum Knob { kLose, kLoseAndUnplug, kBusy };
    const uint32_t kRestart = 0x7E0A0000;
    const uint32_t kVcdDone = 0x81000000;
    const struct {
        const char* name;
        uint32_t code;       // the command it meets (the layout: the partition write after hidden sector 99)
        bool layout;
        Knob knob;
        const wchar_t* told;
        bool laidOut;        // the bridge holds the layout afterwards
        int partitionWrites;  // the clean, then the layout
    } cases[] = {
        {"the clean's answer lost", kWritePartition, false, kLose, Text(TXT_SETUP_OK), true, 2},
        {"hidden sector 0's answer lost", kHiddenSector, false, kLose, Text(TXT_SETUP_OK), true, 2},
        {"hidden sector 99's answer lost, the cable pulled", kHiddenSector | 99, false, kLoseAndUnplug,
         Text(TXT_PARTITION_FAIL), false, 1},
        {"the layout's answer lost", kWritePartition, true, kLose, Text(TXT_SETUP_OK), true, 2},
        {"the layout's answer lost, the cable pulled", kWritePartition, true, kLoseAndUnplug,
         Text(TXT_LAYOUT_UNCONFIRMED), true, 2},
        {"the restart's answer lost", kRestart, false, kLose, Text(TXT_SETUP_OK), true, 2},
        // The tools written whole, their close (VCD done) taken with its answer lost: nothing tells whether it was.
        {"VCD done's answer lost", kVcdDone, false, kLose, Text(TXT_TOOLS_UNCONFIRMED), true, 2},
        {"VCD done's answer lost, the cable pulled", kVcdDone, false, kLoseAndUnplug, Text(TXT_TOOLS_UNCONFIRMED),
         true, 2},
        {"the bridge at work from the look after the clean", 0, false, kBusy, Text(TXT_DEVICE_NO_ANSWER), false, 1},
        {"the bridge at work from the layout", kWritePartition, true, kBusy, Text(TXT_LAYOUT_UNCONFIRMED), false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewBench();
        HWND main = StartUpToTheWarning();
        ASSERT_NE(main, nullptr);
        const uint32_t mark = B().Mark();
        auto arm = [&] {
            Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            if (c.knob == kBusy) {
                // From Yes on: the check of the enclosure's identity (two reads), the clean, then the look after it.
                f.busyNth = c.layout ? 1 : 4;
                return;
            }
            f.loseCodeOn = 1;
            f.loseCode = c.code;
            f.loseUnplugs = c.knob == kLoseAndUnplug;
        };
        if (c.layout) {
            // The layout follows the last hidden sector after a wait of a second, in which the knob is armed.
            SetTimeScale(1);
            EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
            ASSERT_TRUE(WaitFor(30000, [&] { return CountCommands(mark, kHiddenSector | 99) > 0; }));
            arm();
            SetTimeScale(1000);
        } else {
            arm();
            EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
        }
        EXPECT_EQ(Answer(IDOK, 60000), c.told);
        EXPECT_EQ(CountCommands(mark, kWritePartition), c.partitionWrites);
        EXPECT_EQ(CountCommands(mark, kVcdDone), c.told == Text(TXT_SETUP_OK) || c.code == kVcdDone ? 1 : 0);
        {
            Bench::Lock s(B());
            EXPECT_EQ(bench::AreaSize(s->enc[0], 0), c.laidOut ? 500u * 2048 : 0u);
            EXPECT_EQ(bench::AreaSize(s->enc[0], 1), c.laidOut ? 424u * 2048 : 0u);
            EXPECT_EQ(s->enc[0].vcdDone, c.told == Text(TXT_SETUP_OK) || c.code == kVcdDone);
        }
        if (c.told == Text(TXT_SETUP_OK)) {
            EXPECT_EQ(WaitExit(10000), 0);
            continue;
        }
        EXPECT_TRUE(NoMessageBox(500));
        EXPECT_EQ(WaitProgress(0), nullptr);
        EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), c.knob == kBusy            ? L"Device did not answer"
                                                        : c.knob == kLoseAndUnplug ? L"Please connect device"
                                                                                   : L"Scan Device OK!");
        // The dialog stays for another try, once the bridge answers or is plugged in again.
        {
            Bench::Lock s(B());
            s->enc[0].faults = bench::Faults();
        }
        if (c.knob == kLoseAndUnplug) {
            B().Replug(0);
            testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
        }
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
        ExitByButton(main);
    }
}

}  // namespace
}  // namespace setuptest
