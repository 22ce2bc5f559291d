// The set-up program's parts that need no dialog: the MBR writer against bench disks, the texts of
// Language.ini, the process, window and folder helpers.
#include "DiskOperate.h"
#include "Processes.h"
#include "SetupTexts.h"
#include "hw.h"
#include "planted.h"
#include "testing.h"
#include "unix_link.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

namespace {

using bench::Bench;

// The fields of one 16-byte partition-table entry that the tests check: the boot flag, the type,
// the first sector and the sector count.
struct MbrEntry {
    uint8_t boot, type;
    uint32_t first, count;
};

MbrEntry EntryOf(const uint8_t* mbr, int i)
{
    // Entries start at byte 446 of sector 0, 16 bytes each, so entry 1 covers bytes 462 to 477.
    // The boot flag is at offset 0, the type at 4, the first sector at 8 and the count at 12.
    const uint8_t* e = mbr + 446 + 16 * i;
    MbrEntry m = {e[0], e[4], 0, 0};
    // memcpy avoids an unaligned read and takes the bytes in host order, which matches the
    // little-endian table on Windows.
    std::memcpy(&m.first, e + 8, 4);
    std::memcpy(&m.count, e + 12, 4);
    return m;
}

// The fixture builds bench enclosures and reads and writes sector 0 of their units straight
// through the bench, so it can check what CDiskOperate wrote without going through it.
class DiskOperateTest : public bench::BenchTest {
protected:
    // Where a disk unit of enclosure 0 lies on the bench disk (sectors).
    void Extent(int unit, uint64_t* base, uint64_t* size)
    {
        Bench::Lock s(B());
        const bench::Enclosure& e = s->enc[0];
        // An area 0 of size zero means the enclosure is not partitioned, so the one disk is the
        // whole bench disk from sector 0. Otherwise the public unit starts at 0 and the secure
        // unit starts right after area 0.
        if (bench::AreaSize(e, 0) == 0) {
            *base = 0;
            *size = e.diskSectors;
        } else {
            *base = unit == bench::kSecureDisk ? bench::AreaSize(e, 0) : 0;
            *size = bench::AreaSize(e, unit);
        }
    }

    // An enclosure whose disks are PhysicalDrive3 (and 4 when partitioned), with no password.
    int AddEnclosure(uint64_t sectors, bool partitioned)
    {
        // Always drive 3 with no password; a partitioned enclosure also shows its second disk as
        // drive 4.
        return BenchTest::AddEnclosure(
            bench::NewEnclosure(bench::kNoPassword).Sectors(sectors).Partitioned(partitioned).Drive(3));
    }

    // Sector 0 of a unit as the bench disk holds it.
    void ReadMbr(int unit, uint8_t* mbr)
    {
        uint64_t base = 0, size = 0;
        Extent(unit, &base, &size);
        // Reads a single sector at the unit's base, which is the unit's sector 0.
        ASSERT_TRUE(B().ReadDisk(0, base, 1, mbr));
    }

    // Plants a table the writer has to replace: all four entries filled with 0xAB, a known disk
    // signature at byte 440 and the 55 AA boot mark. ExpectOnePartition can then see that the
    // signature is kept and the entries are not.
    void WriteOldMbr(int unit, uint32_t signature)
    {
        uint64_t base = 0, size = 0;
        Extent(unit, &base, &size);
        uint8_t mbr[512] = {};
        std::memset(mbr + 446, 0xAB, 64);  // an old table that must go
        std::memcpy(mbr + 440, &signature, 4);
        mbr[510] = 0x55;
        mbr[511] = 0xAA;
        ASSERT_TRUE(B().WriteDisk(0, base, 1, mbr));
    }

    // Passes only for a table the writer built anew: the planted signature kept, the boot mark
    // present, entry 1 not bootable, of type 7, starting at sector 63 and exactly the given
    // length, and entries 2 to 4 all zero.
    void ExpectOnePartition(const uint8_t* mbr, uint32_t signature, uint64_t bytes)
    {
        uint32_t kept = 0;
        std::memcpy(&kept, mbr + 440, 4);
        EXPECT_EQ(kept, signature);
        EXPECT_EQ(mbr[510], 0x55);
        EXPECT_EQ(mbr[511], 0xAA);
        MbrEntry first = EntryOf(mbr, 0);
        EXPECT_EQ(first.boot, 0);
        EXPECT_EQ(first.type, 7);
        EXPECT_EQ(first.first, 63u);
        EXPECT_EQ(uint64_t(first.count) * 512, bytes);
        for (int i = 1; i < 4; ++i)
            for (int b = 0; b < 16; ++b)
                EXPECT_EQ(mbr[446 + 16 * i + b], 0) << "entry " << i + 1;
    }
};

// 60,801 cylinders of 16,065 sectors make 976,768,065 sectors. Less the 63 before the partition,
// that is 976,768,002 sectors, or 500,105,217,024 bytes. The 5,103 sectors past the last whole
// cylinder are left out.
TEST_F(DiskOperateTest, A500GbDiskGetsOnePartitionOverItsGeometry)
{
    // 976,773,168 sectors: 60,801 cylinders of 255 x 63 sectors.
    AddEnclosure(976773168, false);
    // The signature is planted before InitDisk so the check below proves it was carried over.
    WriteOldMbr(bench::kPublicDisk, 0x12345678);
    CDiskOperate disk;
    // With no sector count, the length comes from the disk's geometry.
    ASSERT_TRUE(disk.InitDisk("\\\\.\\PhysicalDrive3"));
    uint8_t mbr[512];
    ReadMbr(bench::kPublicDisk, mbr);
    ExpectOnePartition(mbr, 0x12345678, 500105217024ull);
}

TEST_F(DiskOperateTest, BothDisksOfASetUpEnclosureGetTheirOwnTable)
{
    AddEnclosure(2097152, true);  // public and secure areas of 461 MB each behind the VCD
    WriteOldMbr(bench::kPublicDisk, 0x0A0B0C0D);
    WriteOldMbr(bench::kSecureDisk, 0x01020304);
    CDiskOperate disk;
    ASSERT_TRUE(disk.InitDisk("\\\\.\\PhysicalDrive3"));
    // Each drive gets its own call; the second disk of the enclosure is drive 4.
    ASSERT_TRUE(disk.InitDisk("\\\\.\\PhysicalDrive4"));
    for (int unit : {int(bench::kPublicDisk), int(bench::kSecureDisk)}) {
        uint64_t base = 0, size = 0;
        Extent(unit, &base, &size);
        // The unit's sectors are rounded down to whole 255 × 63 cylinders; the partition is that
        // less the 63 sectors, or 32,256 bytes, before it.
        const uint64_t cylinderBytes = (size / (255 * 63)) * 255 * 63 * 512;
        uint8_t mbr[512];
        ReadMbr(unit, mbr);
        // Each unit must keep its own planted signature, which shows that neither call wrote over
        // the other unit.
        ExpectOnePartition(mbr, unit == bench::kPublicDisk ? 0x0A0B0C0D : 0x01020304, cylinderBytes - 32256);
    }
}

TEST_F(DiskOperateTest, ASectorCountGivesThePartitionLength)
{
    AddEnclosure(2097152, false);
    WriteOldMbr(bench::kPublicDisk, 0xCAFEF00D);
    CDiskOperate disk;
    // A given count replaces the geometry: 2048 − 63 = 1985 sectors, or 1,016,320 bytes, with no
    // rounding to cylinders.
    ASSERT_TRUE(disk.InitDisk("\\\\.\\PhysicalDrive3", 2048));
    uint8_t mbr[512];
    ReadMbr(bench::kPublicDisk, mbr);
    ExpectOnePartition(mbr, 0xCAFEF00D, (2048 - 63) * 512);
}

TEST_F(DiskOperateTest, RefusedPathsAndCountsLeaveTheDiskAlone)
{
    AddEnclosure(2097152, false);
    WriteOldMbr(bench::kPublicDisk, 0x11111111);
    uint8_t before[512], after[512];
    ReadMbr(bench::kPublicDisk, before);
    // The mark must be unchanged at the end, which shows that none of the refused calls sent a
    // command to the bench.
    const uint32_t mark = B().Mark();
    CDiskOperate disk("\\\\.\\PhysicalDrive3");
    EXPECT_FALSE(disk.InitDisk(nullptr));
    EXPECT_FALSE(disk.InitDisk(nullptr, 2048));
    EXPECT_FALSE(disk.RefreshDisk(nullptr));
    EXPECT_FALSE(disk.InitDisk("0\\\\.\\PhysicalDrive3"));  // its last '0' comes first
    EXPECT_FALSE(disk.InitDisk("\\\\.\\PhysicalDrive9"));   // no such disk
    EXPECT_FALSE(disk.RefreshDisk("\\\\.\\PhysicalDrive9"));
    // A count that does not reach past sector 63 would wrap the partition length.
    EXPECT_FALSE(disk.InitDisk("\\\\.\\PhysicalDrive3", 63));
    // A count of zero is refused as well, like 63.
    EXPECT_FALSE(disk.InitDisk("\\\\.\\PhysicalDrive3", 0));
    EXPECT_EQ(B().Mark(), mark);
    ReadMbr(bench::kPublicDisk, after);
    // Sector 0 is compared byte for byte, so even a write of identical content is not what is
    // being checked here; only an unchanged disk passes.
    EXPECT_EQ(std::memcmp(before, after, 512), 0);
    // The object that refused everything above still refreshes a real disk, so the refusals left
    // it usable.
    EXPECT_TRUE(disk.RefreshDisk("\\\\.\\PhysicalDrive3"));
}

// The cylinder-head-sector bytes of the written entry, worked out here from the disk's geometry as the
// system reports it: the first sector (63) and the last one of the partition, the largest address
// (cylinder 1023, last head, last sector) for sectors beyond cylinder 1023.
TEST_F(DiskOperateTest, TheEntryCarriesTheChsAddressesOfItsFirstAndLastSector)
{
    // The sizes are 1 GiB, exactly 1024 cylinders, one cylinder past the CHS limit, and a 500 GB
    // disk.
    for (uint64_t sectors : {2097152ull, 1024ull * 255 * 63, 1025ull * 255 * 63, 976773168ull}) {
        SCOPED_TRACE(sectors);
        // A fresh bench state each round keeps the enclosures of earlier rounds from piling up as
        // other drives.
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(sectors, false);
        DISK_GEOMETRY g = {};
        HANDLE h = hw::CreateFileA("\\\\.\\PhysicalDrive3", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD got = 0;
        // The expected bytes come from the geometry the system reports rather than from a fixed
        // 255 × 63.
        ASSERT_TRUE(hw::DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &got, nullptr));
        hw::CloseHandle(h);
        const uint64_t heads = g.TracksPerCylinder, perTrack = g.SectorsPerTrack;
        ASSERT_GT(heads * perTrack, 0u);
        auto chs = [&](uint64_t lba, uint8_t* out) {
            // Plain LBA-to-CHS: with 255 heads and 63 sectors per track, LBA 63 gives cylinder 0,
            // head 1, sector 1.
            uint64_t c = lba / (heads * perTrack), hd = lba / perTrack % heads, sc = lba % perTrack + 1;
            // Addresses beyond cylinder 1023 cannot be written in CHS, so they take the largest
            // address instead. With 1024 cylinders the last sector still fits at 1023/254/63; with
            // 1025 cylinders it is clamped.
            if (c > 1023) {
                c = 1023;
                hd = heads - 1;
                sc = perTrack;
            }
            out[0] = uint8_t(hd);
            // The sector number fills the low 6 bits and cylinder bits 8 and 9 the top two.
            // Cylinder 1023, head 254, sector 63 gives FE FF FF.
            out[1] = uint8_t(sc | (c >> 8) << 6);
            out[2] = uint8_t(c & 0xFF);
        };

        CDiskOperate disk;
        ASSERT_TRUE(disk.InitDisk("\\\\.\\PhysicalDrive3"));
        uint8_t mbr[512];
        ReadMbr(bench::kPublicDisk, mbr);
        const MbrEntry e = EntryOf(mbr, 0);
        // The count is every whole cylinder of the reported geometry less the 63 sectors in front,
        // the same rule as in the tests above.
        ASSERT_EQ(uint64_t(e.count), uint64_t(g.Cylinders.QuadPart) * heads * perTrack - 63);
        uint8_t first[3], last[3];
        chs(63, first);
        chs(63 + uint64_t(e.count) - 1, last);
        // Bytes 447 to 449 hold the entry's first CHS address (offsets 1 to 3) and bytes 451 to
        // 453 the last (offsets 5 to 7); both are printed on a mismatch.
        EXPECT_EQ(std::memcmp(mbr + 447, first, 3), 0) << int(mbr[447]) << " " << int(mbr[448]) << " " << int(mbr[449]);
        EXPECT_EQ(std::memcmp(mbr + 451, last, 3), 0) << int(mbr[451]) << " " << int(mbr[452]) << " " << int(mbr[453]);
    }
}

TEST_F(DiskOperateTest, TheVcdIsNoDiskToPartition)
{
    AddEnclosure(2097152, true);
    CDiskOperate disk;
    // A CD-ROM path is refused even though the enclosure is partitioned and its hard disks are
    // present.
    EXPECT_FALSE(disk.InitDisk("\\\\.\\CdRom0"));
}

// ---- Language.ini ----

class SetupTextsTest : public ::testing::Test {
protected:
    // A folder per process keeps parallel runs from sharing one Language.ini.
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::snprintf(folder_, sizeof folder_, "%sorvsetup-texts-%lu", temp, GetCurrentProcessId());
        CreateDirectoryA(folder_, nullptr);
        std::snprintf(file_, sizeof file_, "%s\\Language.ini", folder_);
        // The same path widened char by char, for the loaders that take a UTF-16 path.
        wideFile_.assign(file_, file_ + std::strlen(file_));
    }
    void TearDown() override
    {
        // The file goes first because RemoveDirectoryA only removes an empty folder.
        DeleteFileA(file_);
        RemoveDirectoryA(folder_);
    }
    void Write(const std::string& content)
    {
        // Binary mode keeps the \r\n line ends exactly as written.
        FILE* f = std::fopen(file_, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    char folder_[MAX_PATH];
    // The 16 extra chars hold "\Language.ini" and its terminator (14 chars).
    char file_[MAX_PATH + 16];
    std::wstring wideFile_;
};

TEST_F(SetupTextsTest, TheSystemLanguageChoosesTheSection)
{
    Write("[English]\r\nAPP_NAME0=Setup EN\r\nID_INTERERROR22=Digits only\r\n"
          "[Chinese]\r\nAPP_NAME0=Setup CN\r\n"
          "[Trichinese]\r\nAPP_NAME0=Setup TW\r\n");
    const struct {
        LANGID lang;
        const char* name;
    } cases[] = {{1033, "Setup EN"}, {1031, "Setup EN"}, {2052, "Setup CN"}, {4100, "Setup CN"},
                 {1028, "Setup TW"}, {3076, "Setup TW"}};
    for (const auto& c : cases) {
        SetupTexts texts;
        // Filling with 'x' makes any text the loader leaves untouched show up, so the empty string
        // below proves that missing keys are cleared.
        std::memset(&texts, 'x', sizeof texts);
        LoadSetupTexts(texts, wideFile_, c.lang);
        EXPECT_STREQ(texts.text[TXT_APP_NAME], c.name) << c.lang;
        // What the section lacks is empty, not left over.
        EXPECT_STREQ(texts.text[TXT_SETUP_OK], "") << c.lang;
    }
    SetupTexts texts;
    LoadSetupTexts(texts, wideFile_, 1033);
    // The text under ID_INTERERROR22 ends up in TXT_INTEGER_ERROR.
    EXPECT_STREQ(texts.text[TXT_INTEGER_ERROR], "Digits only");
}

TEST_F(SetupTextsTest, EveryKeyIsItsNameAndNumber)
{
    std::string ini = "[English]\r\n";
    // Each key is given its own index as text, so a key mapped to the wrong slot, or two keys
    // sharing one, fails below.
    for (int n = 0; n < TXT_COUNT; ++n)
        ini += std::string(SetupTextKey(n)) + "=text " + std::to_string(n) + "\r\n";
    Write(ini);
    SetupTexts texts;
    LoadSetupTexts(texts, wideFile_, 1033);
    for (int n = 0; n < TXT_COUNT; ++n)
        EXPECT_EQ(std::string(texts.text[n]), "text " + std::to_string(n)) << SetupTextKey(n);
    // The keys keep the spellings the file uses, misspellings included.
    EXPECT_STREQ(SetupTextKey(TXT_COMPANY), "ID_COMMANY6");
    EXPECT_STREQ(SetupTextKey(TXT_SETUP_WARNING), "SETUP_WARNNING17");
    EXPECT_STREQ(SetupTextKey(TXT_PARTITION_FAIL), "PARITION_FAIL18");
}

TEST_F(SetupTextsTest, LongTextsAreCutToTheBufferAndAMissingFileGivesEmptyTexts)
{
    Write("[English]\r\nSETUP_WARNNING17=" + std::string(400, 'w') + "\r\n");
    SetupTexts texts;
    LoadSetupTexts(texts, wideFile_, 1033);
    // 400 characters come back as kSetupTextChars − 1, with the last char left for the terminator.
    EXPECT_EQ(std::string(texts.text[TXT_SETUP_WARNING]), std::string(kSetupTextChars - 1, 'w'));
    DeleteFileA(file_);
    // A missing file reports failure and also empties texts that the previous load had filled.
    EXPECT_FALSE(LoadSetupTexts(texts, wideFile_, 1033));
    for (int n = 0; n < TXT_COUNT; ++n)
        EXPECT_STREQ(texts.text[n], "") << SetupTextKey(n);
}

// The texts beside the program win; those of the folder it starts from stand in only when it has none; without
// a warning before set-up for the system's language there are no texts to offer a set-up with. The files are
// read by their UTF-16 paths: a folder named outside the code page (1252 here) holds them as well as any.
TEST_F(SetupTextsTest, TheFileBesideTheProgramWinsAndTheStartFoldersOnlyStandsIn)
{
    // The test folder itself is the start folder: wideFile_ less "\Language.ini".
    const std::wstring root(wideFile_.begin(), wideFile_.end() - std::wcslen(L"\\Language.ini"));
    const std::wstring program = root + L"\\\u041F\u0440\u043E\u0433\u0440\u0430\u043C\u043C\u0430";
    const std::wstring beside = program + L"\\Language.ini", started = wideFile_;
    ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr));
    const auto write = [](const std::wstring& path, const std::string& content) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        WriteFile(f, content.data(), DWORD(content.size()), &done, nullptr);
        CloseHandle(f);
    };
    write(started, "[English]\r\nAPP_NAME0=planted\r\nSETUP_WARNNING17=planted warning\r\n");
    SetupTexts texts;

    // Only the start folder has a file here, so it stands in.
    EXPECT_EQ(ChooseSetupTextsFile(beside, started), started);
    EXPECT_TRUE(LoadSetupTexts(texts, ChooseSetupTextsFile(beside, started), 1033));
    EXPECT_STREQ(texts.text[TXT_APP_NAME], "planted");

    // Byte 0xFC is written raw; the check below expects the same byte back in the narrow text.
    write(beside, "[English]\r\nAPP_NAME0=Setup \xFC\r\nSETUP_WARNNING17=All data will be lost\r\n");
    EXPECT_EQ(ChooseSetupTextsFile(beside, started), beside);
    EXPECT_TRUE(LoadSetupTexts(texts, ChooseSetupTextsFile(beside, started), 1033));
    EXPECT_STREQ(texts.text[TXT_APP_NAME], "Setup \xFC");
    EXPECT_STREQ(texts.text[TXT_SETUP_WARNING], "All data will be lost");

    // A file of the program's own without this language's texts offers no set-up, whatever the start folder holds.
    EXPECT_FALSE(LoadSetupTexts(texts, ChooseSetupTextsFile(beside, started), 2052));
    // A failed load leaves even the keys that the other section had empty.
    EXPECT_STREQ(texts.text[TXT_APP_NAME], "");

    DeleteFileW(beside.c_str());
    DeleteFileA(file_);
    // With neither file present, the chosen path is empty.
    EXPECT_EQ(ChooseSetupTextsFile(beside, started), L"");
    EXPECT_FALSE(LoadSetupTexts(texts, L"", 1033));
    // A folder under the name is no file.
    ASSERT_TRUE(CreateDirectoryW(beside.c_str(), nullptr));
    // The same empty result as for no file at all, so a folder at that path is never handed to the
    // loader.
    EXPECT_EQ(ChooseSetupTextsFile(beside, started), L"");
    RemoveDirectoryW(beside.c_str());
    RemoveDirectoryW(program.c_str());
}

// ---- Processes, windows, folders ----

TEST(SetupHelpers, AProcessIsFoundAndEndedOnlyByItsExactImageName)
{
    char suite[MAX_PATH] = {}, temp[MAX_PATH] = {};
    // ORV_SUITE_DIR names where the test binaries live; orvkeepalive is copied under a unique
    // image name so that no other process matches.
    GetEnvironmentVariableA("ORV_SUITE_DIR", suite, MAX_PATH);
    GetTempPathA(MAX_PATH, temp);
    char folder[MAX_PATH + 64], standIn[MAX_PATH + 96], source[MAX_PATH + 32];
    std::snprintf(folder, sizeof folder, "%sorvsetup-proc-%lu", temp, GetCurrentProcessId());
    std::snprintf(standIn, sizeof standIn, "%s\\OrvSetupStandIn.exe", folder);
    std::snprintf(source, sizeof source, "%s\\orvkeepalive.exe", suite);
    CreateDirectoryA(folder, nullptr);
    ASSERT_TRUE(CopyFileA(source, standIn, FALSE)) << source;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessA(standIn, nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &info));
    bool seen = false;
    // Polls every 20 ms for up to 5 s until the started process shows up. The unsigned tick
    // difference stays right across a wrap of GetTickCount.
    for (DWORD start = GetTickCount(); !seen && GetTickCount() - start < 5000; Sleep(20))
        seen = IsProcessRunning("OrvSetupStandIn.exe");
    EXPECT_TRUE(seen);
    DWORD pid = 0;
    EXPECT_TRUE(IsProcessRunning("OrvSetupStandIn.exe", &pid));
    EXPECT_EQ(pid, info.dwProcessId);
    // A different letter case or a missing .exe finds nothing, so the match is exact.
    EXPECT_FALSE(IsProcessRunning("orvsetupstandin.exe"));
    EXPECT_FALSE(IsProcessRunning("OrvSetupStandIn"));
    EXPECT_FALSE(KillProcessNamed("orvsetupstandin.exe"));
    // A zero-time wait that times out shows the process outlived the mismatched kill.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), DWORD(WAIT_TIMEOUT));

    EXPECT_TRUE(KillProcessNamed("OrvSetupStandIn.exe"));
    ASSERT_EQ(WaitForSingleObject(info.hProcess, 5000), DWORD(WAIT_OBJECT_0));
    // Starting at 1 means only a real exit code of 0 can pass.
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    DeleteFileA(standIn);
    RemoveDirectoryA(folder);
}

TEST(SetupHelpers, AWindowIsClosedByItsExactTitle)
{
    wchar_t title[64];
    // The process id in the title keeps it unique across concurrent runs.
    std::swprintf(title, 64, L"Setup helper window %lu", GetCurrentProcessId());
    HWND window = CreateWindowW(L"STATIC", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::wstring longer = std::wstring(title) + L"!";
    // A title one char longer must not match, so a shared prefix is not enough.
    EXPECT_FALSE(CloseWindowTitled(longer.c_str()));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(CloseWindowTitled(title));
    EXPECT_FALSE(IsWindow(window));
}

TEST(SetupHelpers, AFolderTreeIsDeletedWithEverythingInIt)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string root = std::string(temp) + "orvsetup-tree-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "\\sub").c_str(), nullptr);
    CreateDirectoryA((root + "\\sub\\deeper").c_str(), nullptr);
    // One file at each of three depths, so deletion has to recurse at least twice.
    for (const std::string& f : {root + "\\a.txt", root + "\\sub\\b.txt", root + "\\sub\\deeper\\c.txt"}) {
        FILE* file = std::fopen(f.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("x", file);
        std::fclose(file);
    }
    EXPECT_TRUE(DeleteFolderTree(testkit::Wide(root)));
    EXPECT_EQ(GetFileAttributesA(root.c_str()), INVALID_FILE_ATTRIBUTES);
    // A second delete of a tree that is gone reports failure.
    EXPECT_FALSE(DeleteFolderTree(testkit::Wide(root)));

    // A path beyond 199 characters is not searched.
    std::string deep = root + "\\" + std::string(200, 'd');
    EXPECT_FALSE(DeleteFolderTree(testkit::Wide(deep)));
}

// A link in the tree, or the tree's folder itself a link, is removed as a link and never entered: the elevated
// set-up deletes nothing outside its folder. (Wine makes no Windows links; it shows a Unix link to a folder as a
// folder with the reparse-point attribute, and cannot remove such a link itself while what it points at holds
// anything.)
TEST(SetupHelpers, AFolderTreeIsDeletedWithoutEnteringLinks)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string base = std::string(temp) + "orvsetup-links-" + std::to_string(GetCurrentProcessId());
    const std::string outside = base + "\\outside", tree = base + "\\ZEB_AES";
    auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    auto write = [](const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("precious", file);
        std::fclose(file);
    };
    for (const std::string& folder : {base, outside, tree, tree + "\\sub"})
        CreateDirectoryA(folder.c_str(), nullptr);
    write(outside + "\\precious.txt");
    write(tree + "\\own.txt");
    write(tree + "\\sub\\own.txt");
    const std::string target = testkit::UnixPath(wide(outside));
    // One link sits inside the tree and one is itself the root being deleted; both point at the
    // same outside folder.
    if (!testkit::MakeUnixLink(wide(tree + "\\sub\\link"), target) ||
        !testkit::MakeUnixLink(wide(base + "\\linked"), target))
        GTEST_SKIP() << "needs Wine to make a Unix link";

    // The tree's own files at both depths must go while the file behind the link inside it stays.
    DeleteFolderTree(wide(tree));
    EXPECT_EQ(GetFileAttributesA((tree + "\\own.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA((tree + "\\sub\\own.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA((outside + "\\precious.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    // Deleting from a root that is a link must not empty its target either.
    DeleteFolderTree(wide(base + "\\linked"));
    EXPECT_NE(GetFileAttributesA((outside + "\\precious.txt").c_str()), INVALID_FILE_ATTRIBUTES);

    // Wine cannot remove these links itself while their target holds anything, so the test helper
    // removes them first.
    testkit::RemoveUnixLink(wide(tree + "\\sub\\link"));
    testkit::RemoveUnixLink(wide(base + "\\linked"));
    // With the links gone, the outside folder is now plain content of base and is cleaned up with
    // it.
    DeleteFolderTree(wide(base));
}

}  // namespace
