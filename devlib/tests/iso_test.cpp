// The ISO image download into the VCD and the dump back into a file, against the bench, through
// OrvCommon.dll's import library as the set-up program uses it.
#include "bench_device.h"
#include "model.h"

#include <string>

namespace orvtest {
namespace {

using bench::LogEntry;

const uint32_t kChunk = 32768;

// CheckISOFile is the library's own; a subclass reaches it.
struct ImageCheck : COrvaneDevice {
    using COrvaneDevice::CheckISOFile;
};

class IsoOnBench : public DeviceOnBench {
protected:
    void TearDown() override
    {
        // The library never waits for its threads, and one that has just published done is still
        // returning: give it a moment before the fixture closes the library and the process ends.
        Sleep(50);
        for (const std::string& f : files_) {
            SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(f.c_str());
        }
        DeviceOnBench::TearDown();
    }

    // A partitioned enclosure with the password off, letters E (public), F (secure), G (VCD).
    void AttachPartitioned()
    {
        bench::EnclosureSpec spec;
        spec.partitioned = true;
        spec.status = bench::kNoPassword;
        spec.letters = "EFG";
        Attach(spec);
    }

    std::string TempPath(const char* name)
    {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        std::string path = std::string(dir) + "orviso-" + std::to_string(GetCurrentProcessId()) + "-" + name;
        files_.push_back(path);
        return path;
    }

    // An image of size bytes: a byte pattern with the identifier at 32,769 (cut where the file ends).
    // Beyond the first 64 KiB the file is left sparse.
    std::string MakeImage(const char* name, uint64_t size, const char* identifier = "CD001")
    {
        std::vector<uint8_t> data(size_t(size < 65536 ? size : 65536));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + (i >> 9));
        for (size_t k = 0; k < 5 && 32769 + k < data.size(); ++k)
            data[32769 + k] = uint8_t(identifier[k]);
        std::string path = TempPath(name);
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(f, INVALID_HANDLE_VALUE);
        DWORD put = 0;
        EXPECT_TRUE(WriteFile(f, data.data(), DWORD(data.size()), &put, nullptr));
        LARGE_INTEGER end;
        end.QuadPart = LONGLONG(size);
        EXPECT_TRUE(SetFilePointerEx(f, end, nullptr, FILE_BEGIN) && SetEndOfFile(f));
        CloseHandle(f);
        return path;
    }

    static std::vector<uint8_t> Contents(const std::string& path)
    {
        std::vector<uint8_t> out;
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return out;
        out.resize(GetFileSize(f, nullptr));
        DWORD got = 0;
        if (!out.empty())
            ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr);
        out.resize(got);
        CloseHandle(f);
        return out;
    }

    std::vector<uint8_t> Vcd(uint32_t length)
    {
        std::vector<uint8_t> out(length);
        EXPECT_TRUE(B().ReadVcd(0, 0, length, out.data()));
        return out;
    }

    // Polls a done flag as the set-up program does.
    static bool WaitDone(const uint8_t& done)
    {
        for (int i = 0; i < 6000; ++i) {
            if (__atomic_load_n(&done, __ATOMIC_ACQUIRE))
                return true;
            Sleep(5);
        }
        return false;
    }

    void SetFaults(uint32_t failNth, uint32_t failCode = 0, uint32_t failMask = 0)
    {
        bench::Bench::Lock s(B());
        s->enc[0].faults.failNth = failNth;
        s->enc[0].faults.failCode = failCode;
        s->enc[0].faults.failMask = failMask;
        s->enc[0].faults.failCodeOn = failMask != 0;
    }

    std::vector<std::string> files_;
};

struct Sent {
    uint32_t code;
    uint32_t length;
};

void ExpectCommands(const std::vector<LogEntry>& log, const std::vector<Sent>& sent, bool dataIn)
{
    ASSERT_EQ(log.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].code, sent[i].code);
        EXPECT_EQ(log[i].length, sent[i].length);
        EXPECT_EQ(log[i].dataIn, sent[i].length ? uint8_t(dataIn) : 0);
    }
}

TEST_F(IsoOnBench, DownloadSendsChunksThenVcdDoneAndTheVcdHoldsTheImage)
{
    AttachPartitioned();
    struct Case {
        uint64_t size;
        std::vector<Sent> sent;
        int progress;
    } cases[] = {
        {3 * kChunk, {{0x80000000, kChunk}, {0x80000040, kChunk}, {0x80000080, kChunk}, {0x81000000, 0}}, 66},
        {40000, {{0x80000000, kChunk}, {0x80000040, 7232}, {0x81000000, 0}}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string image = MakeImage(("d" + std::to_string(c.size) + ".iso").c_str(), c.size);
        uint32_t mark = B().Mark();
        ASSERT_TRUE(device.DownloadISO(&image[0]));
        ASSERT_TRUE(WaitDone(device.m_DownloadDone));
        EXPECT_EQ(device.m_DownloadSuccess, 1);
        EXPECT_EQ(device.m_DownloadUnconfirmed, 0);
        EXPECT_EQ(device.GetDownloadPOS(), c.progress);
        EXPECT_STREQ(device.m_IsoPath, image.c_str());

        auto log = Commands(mark);
        ExpectCommands(log, c.sent, false);
        std::vector<uint8_t> file = Contents(image);
        for (size_t i = 0; i + 1 < log.size(); ++i)
            EXPECT_EQ(std::memcmp(log[i].data, &file[i * kChunk], bench::kLogData), 0) << "chunk " << i;
        EXPECT_TRUE(Vcd(uint32_t(c.size)) == file);
        bench::Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].vcdDone, 1);
    }
}

// A refused chunk ends the download: what went before stays in the VCD, no VCD-done follows. A refused
// VCD-done fails the download too: the bridge has not taken the image as its VCD.
TEST_F(IsoOnBench, FailedChunkEndsTheDownloadWithoutVcdDone)
{
    AttachPartitioned();
    std::string image = MakeImage("fail.iso", 3 * kChunk);
    std::vector<uint8_t> file = Contents(image), zeros(3 * kChunk, 0);
    struct Case {
        const char* name;
        uint32_t failNth, failCode, failMask;
        size_t dataCommands;  // vendor data commands sent
        bool vcdDone;
        uint8_t success;
        int progress;
    } cases[] = {
        {"first chunk", 1, 0, 0, 1, false, 0, 0},
        {"third chunk", 3, 0, 0, 3, false, 0, 33},
        {"VCD done refused", 0, 0x81000000, 0xFF000000, 3, true, 0, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(B().WriteVcd(0, 0, uint32_t(zeros.size()), zeros.data()));
        SetFaults(c.failNth, c.failCode, c.failMask);
        uint32_t mark = B().Mark();
        ASSERT_TRUE(device.DownloadISO(&image[0]));
        ASSERT_TRUE(WaitDone(device.m_DownloadDone));
        EXPECT_EQ(device.m_DownloadSuccess, c.success);
        EXPECT_EQ(device.m_DownloadUnconfirmed, 0);  // refused: nothing of it may have taken effect
        EXPECT_EQ(device.GetDownloadPOS(), c.progress);

        auto log = Commands(mark);
        ASSERT_EQ(log.size(), c.dataCommands + (c.vcdDone ? 1 : 0));
        EXPECT_EQ(log.back().code == 0x81000000u, c.vcdDone);
        EXPECT_FALSE(log.back().ok);
        const size_t kept = c.vcdDone ? 3 : c.dataCommands - 1;
        std::vector<uint8_t> vcd = Vcd(3 * kChunk);
        EXPECT_EQ(std::memcmp(vcd.data(), file.data(), kept * kChunk), 0);
        EXPECT_EQ(std::memcmp(vcd.data() + kept * kChunk, zeros.data(), (3 - kept) * kChunk), 0);
    }
}

// A VCD-done whose answer never comes (the cable pulled right after it, or not) may have been taken: the download
// has no success, and says that its close is unconfirmed. It is sent once; the next download that closes is confirmed.
TEST_F(IsoOnBench, AVcdDoneWhoseAnswerIsLostLeavesTheDownloadUnconfirmed)
{
    AttachPartitioned();
    std::string image = MakeImage("lost.iso", 3 * kChunk);
    for (bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "the cable pulled" : "still attached");
        {
            bench::Bench::Lock s(B());
            s->enc[0].vcdDone = 0;
            s->enc[0].faults.loseCodeOn = 1;
            s->enc[0].faults.loseCode = 0x81000000;
            s->enc[0].faults.loseUnplugs = unplug;
        }
        uint32_t mark = B().Mark();
        ASSERT_TRUE(device.DownloadISO(&image[0]));
        ASSERT_TRUE(WaitDone(device.m_DownloadDone));
        EXPECT_EQ(device.m_DownloadSuccess, 0);
        EXPECT_EQ(device.m_DownloadUnconfirmed, 1);
        auto log = Commands(mark);
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log.back().code, 0x81000000u);
        EXPECT_TRUE(log.back().ok);
        EXPECT_EQ(bench::Bench::Lock(B())->enc[0].vcdDone, 1);
        B().Replug(0);
    }
    ASSERT_TRUE(device.DownloadISO(&image[0]));
    ASSERT_TRUE(WaitDone(device.m_DownloadDone));
    EXPECT_EQ(device.m_DownloadSuccess, 1);
    EXPECT_EQ(device.m_DownloadUnconfirmed, 0);
}

TEST_F(IsoOnBench, RefusedImageOrLockedDriveSendsNothing)
{
    AttachPartitioned();
    std::string good = MakeImage("good.iso", 40000);
    struct Case {
        const char* name;
        std::string path;
        uint8_t status;
        uint8_t done;  // locked: the caller must not poll, so done stays 0
    } cases[] = {
        {"32,773 bytes", MakeImage("short.iso", 32773), 0, 1},
        {"no CD001", MakeImage("other.iso", 40000, "CD002"), 0, 1},
        {"missing", TempPath("missing.iso"), 0, 1},
        {"locked", good, bench::kLocked, 0},
        {"locked out", good, bench::kUnlockExpired, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.m_SecurityStatus[0] = c.status;
        device.m_DownloadDone = uint8_t(1 - c.done);
        device.m_DownloadSuccess = 1;
        device.m_DownloadPos = 50;
        uint32_t mark = B().Mark();
        EXPECT_FALSE(device.DownloadISO(&c.path[0]));
        Sleep(50);
        EXPECT_EQ(device.m_DownloadDone, c.done);
        EXPECT_EQ(device.m_DownloadSuccess, 0);
        EXPECT_EQ(device.GetDownloadPOS(), 0);
        EXPECT_TRUE(Commands(mark).empty());
    }
}

TEST_F(IsoOnBench, CheckAcceptsUpToOneHundredMiB)
{
    ImageCheck check;
    std::string limit = MakeImage("limit.iso", 104857600), over = MakeImage("over.iso", 104857601);
    EXPECT_TRUE(check.CheckISOFile(&limit[0]));
    EXPECT_STREQ(check.m_IsoPath, limit.c_str());
    EXPECT_EQ(check.m_DownloadDone, 0);

    EXPECT_FALSE(check.CheckISOFile(&over[0]));
    EXPECT_EQ(check.m_DownloadDone, 1);
    EXPECT_STREQ(check.m_IsoPath, limit.c_str());
}

// The image is only read, so one that is read-only, or that another program holds open without
// sharing writes, downloads like any other.
TEST_F(IsoOnBench, ReadOnlyImageDownloads)
{
    AttachPartitioned();
    std::string image = MakeImage("readonly.iso", 40000);
    ASSERT_TRUE(SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE reader = CreateFileA(image.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(device.DownloadISO(&image[0]));
    EXPECT_TRUE(WaitDone(device.m_DownloadDone));
    CloseHandle(reader);
    EXPECT_EQ(device.m_DownloadSuccess, 1);
    EXPECT_TRUE(Vcd(40000) == Contents(image));
}

// An image named by its UTF-16 path: from a folder named outside the code page (1252 here) as from any other.
// The path field keeps the 8-bit name only where there is one that names the file.
TEST_F(IsoOnBench, AnImageNamedByItsUtf16PathDownloadsFromAnyFolder)
{
    AttachPartitioned();
    const auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
    const std::string image = MakeImage("wide.iso", 40000), junk = MakeImage("junk.iso", 40000, "CD002");
    const std::string base = TempPath("");
    const std::wstring folder = wide(base) + L"\u041E\u0440\u0434\u0435\u0440";
    const std::wstring inFolder = folder + L"\\ZEB_CryptKit.iso", junkInFolder = folder + L"\\junk.iso";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(wide(image).c_str(), inFolder.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(wide(junk).c_str(), junkInFolder.c_str(), FALSE));

    ASSERT_TRUE(device.DownloadISO(inFolder.c_str()));
    ASSERT_TRUE(WaitDone(device.m_DownloadDone));
    EXPECT_EQ(device.m_DownloadSuccess, 1);
    EXPECT_TRUE(Vcd(40000) == Contents(image));
    EXPECT_STREQ(device.m_IsoPath, "");

    ASSERT_TRUE(device.DownloadISO(wide(image).c_str()));
    ASSERT_TRUE(WaitDone(device.m_DownloadDone));
    EXPECT_EQ(device.m_DownloadSuccess, 1);
    EXPECT_STREQ(device.m_IsoPath, image.c_str());

    for (const std::wstring& refused : {junkInFolder, folder + L"\\missing.iso"}) {
        const uint32_t mark = B().Mark();
        EXPECT_FALSE(device.DownloadISO(refused.c_str()));
        Sleep(50);
        EXPECT_EQ(device.m_DownloadDone, 1);
        EXPECT_EQ(device.m_DownloadSuccess, 0);
        EXPECT_TRUE(Commands(mark).empty());
    }
    DeleteFileW(inFolder.c_str());
    DeleteFileW(junkInFolder.c_str());
    RemoveDirectoryW(folder.c_str());
}

// Two names: a path of 260 characters, one more than the object's path field holds, and the path of its
// first 259 characters, which names another file.
struct TooLong {
    std::string path, cut;
};

TooLong LongPathBeside(const std::string& start)
{
    TooLong names;
    names.cut = start + std::string(259 - start.size(), 'x');
    names.path = names.cut + "2";
    return names;
}

// A path that does not fit whole is refused: cut short it would name another image, which the download
// would send instead.
TEST_F(IsoOnBench, DownloadRefusesAPathThatDoesNotFit)
{
    AttachPartitioned();
    TooLong names = LongPathBeside(TempPath("long-"));
    files_.push_back(names.path);
    files_.push_back(names.cut);
    ASSERT_EQ(names.path.size(), 260u);
    std::string image = MakeImage("image.iso", 40000), other = MakeImage("other.iso", 50000);
    ASSERT_TRUE(CopyFileA(image.c_str(), names.path.c_str(), FALSE)) << GetLastError();
    ASSERT_TRUE(CopyFileA(other.c_str(), names.cut.c_str(), FALSE)) << GetLastError();

    uint32_t mark = B().Mark();
    EXPECT_FALSE(device.DownloadISO(&names.path[0]));
    Sleep(50);
    EXPECT_EQ(device.m_DownloadDone, 1);
    EXPECT_EQ(device.m_DownloadSuccess, 0);
    EXPECT_TRUE(Commands(mark).empty());
}

class DumpOnBench : public IsoOnBench {
protected:
    // A VCD of 100 sectors (one chunk and 18,432 bytes) with a pattern, and the device's letters.
    void SetUp() override
    {
        IsoOnBench::SetUp();
        AttachPartitioned();
        {
            bench::Bench::Lock s(B());
            uint8_t* block = s->enc[0].partition;
            PutBe(block + 84, 100, 8);
            PutBe(block + 126, bench::BlockSum(block, 126), 2);
        }
        vcd.resize(51200);
        for (size_t i = 0; i < vcd.size(); ++i)
            vcd[i] = uint8_t(i * 13 + (i >> 9));
        ASSERT_TRUE(B().WriteVcd(0, 0, uint32_t(vcd.size()), vcd.data()));
        for (char letter : {'E', 'F', 'G'})
            device.SetDriveLetter(uint8_t(letter));
    }

    std::vector<uint8_t> vcd;
};

// The size comes from the VCD's volume; a longer file that was there is cut to the VCD's length.
TEST_F(DumpOnBench, DumpReadsTheVcdIntoTheFile)
{
    std::string target = MakeImage("dump.iso", 60000);
    uint32_t mark = B().Mark();
    EXPECT_TRUE(device.DumpISOFile(&target[0]));
    ASSERT_TRUE(WaitDone(device.m_DumpDone));
    EXPECT_EQ(device.m_DumpSuccess, 1);
    EXPECT_EQ(device.GetReadISOPOS(), 99);
    EXPECT_STREQ(device.m_IsoPath, target.c_str());
    ExpectCommands(Commands(mark), {{0x80000000, kChunk}, {0x80000040, 18432}}, true);
    EXPECT_TRUE(Contents(target) == vcd);
}

// A target that does not fit whole is refused: cut short it would name another file, which the dump would
// overwrite.
TEST_F(DumpOnBench, DumpRefusesAPathThatDoesNotFit)
{
    TooLong names = LongPathBeside(TempPath("long-"));
    files_.push_back(names.path);
    files_.push_back(names.cut);
    std::string victim = MakeImage("victim.iso", 40000);
    ASSERT_TRUE(CopyFileA(victim.c_str(), names.cut.c_str(), FALSE)) << GetLastError();

    device.m_DumpSuccess = 1;
    uint32_t mark = B().Mark();
    device.DumpISOFile(&names.path[0]);
    ASSERT_TRUE(WaitDone(device.m_DumpDone));
    EXPECT_EQ(device.m_DumpSuccess, 0);
    EXPECT_TRUE(Commands(mark).empty());
    EXPECT_TRUE(Contents(names.cut) == Contents(victim));
    EXPECT_EQ(GetFileAttributesA(names.path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DumpOnBench, FailedDumpEndsWithDoneAndNoSuccess)
{
    std::string target = TempPath("failed.iso");
    struct Case {
        const char* name;
        std::string path;
        bool letters;
        uint32_t failNth;
        size_t commands;
    } cases[] = {
        {"target folder missing", TempPath("nofolder") + "\\dump.iso", true, 0, 0},
        {"no VCD letter", target, false, 0, 0},
        {"second chunk refused", target, true, 2, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.m_DriveLetter[0] = 0;
        if (c.letters)
            for (char letter : {'E', 'F', 'G'})
                device.SetDriveLetter(uint8_t(letter));
        SetFaults(c.failNth);
        device.m_DumpSuccess = 1;
        uint32_t mark = B().Mark();
        EXPECT_TRUE(device.DumpISOFile(&c.path[0]));
        ASSERT_TRUE(WaitDone(device.m_DumpDone));
        EXPECT_EQ(device.m_DumpSuccess, 0);
        EXPECT_EQ(device.GetReadISOPOS(), 0);
        EXPECT_EQ(Commands(mark).size(), c.commands);
    }
}

}  // namespace
}  // namespace orvtest
