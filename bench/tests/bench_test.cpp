#include "model.h"
#include "testing.h"

#include "api_sa.h"
#include "hw.h"
#include "passhash.h"

#include <winioctl.h>
#include <ntddscsi.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace bench {
namespace {

std::vector<uint8_t> KeyBlock()
{
    std::vector<uint8_t> b(136, 0);
    b[0] = 0x25;
    b[1] = 0xC9;
    b[4] = 0x20;
    std::memcpy(&b[6], "0123456789ABCDEF0123456789ABCDEF", 32);
    PutBe(&b[134], BlockSum(b.data(), 134), 2);
    return b;
}

class Bridge : public BenchTest {
protected:
    bool Send(uint32_t code, std::vector<uint8_t> data = {}, int enclosure = 0)
    {
        return B().Execute(enclosure, kScsi, nullptr, code, false, data.empty() ? nullptr : data.data(),
                           static_cast<uint32_t>(data.size()));
    }
    uint8_t Status(int enclosure = 0)
    {
        uint8_t s[4];
        EXPECT_TRUE(B().Execute(enclosure, kScsi, nullptr, 0x7E070000, true, s, 4));
        return s[0];
    }
};

// The password life cycle, one command at a time, with the status after each.
TEST_F(Bridge, PasswordLifeCycle)
{
    B().AddEnclosure();
    struct Step {
        uint32_t code;
        std::vector<uint8_t> data;
        bool accepted;
        uint8_t status;
    } steps[] = {
        {0x7E050000, PasswordBlock("abcd"), false, kNoDek},  // no key yet
        {0x7E030000, KeyBlock(), true, kNoPassword},
        {0x7E080000, {}, false, kNoPassword},                // nothing to lock
        {0x7E050000, PasswordBlock("abcd"), true, kUnlocked},
        {0x7E050000, PasswordBlock("wxyz"), false, kUnlocked},  // set only without password
        {0x7E080000, {}, true, kLocked},
        {0x7E060000, PasswordBlock("wrong"), false, kLocked},
        {0x7E060000, PasswordBlock("abcd"), true, kUnlocked},
        {0x7E000000, PasswordBlock("nope", "efgh"), false, kUnlocked},  // current digest first
        {0x7E000000, PasswordBlock("abcd", "efgh"), true, kUnlocked},
        {0x7E010000, PasswordBlock("abcd"), false, kUnlocked},  // the old password is gone
        {0x7E010000, PasswordBlock("efgh"), true, kNoPassword},
        {0x7C010000, {}, true, kNoDek},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.code);
        EXPECT_EQ(Send(s.code, s.data), s.accepted);
        EXPECT_EQ(Status(), s.status);
    }
}

TEST_F(Bridge, FifthWrongPasswordLocksOutUntilPowerCycle)
{
    EnclosureSpec spec;
    spec.password = "right";
    B().AddEnclosure(spec);
    ASSERT_EQ(Status(), kLocked);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(Send(0x7E060000, PasswordBlock("wrong")));
        EXPECT_EQ(Status(), i < 5 ? kLocked : kUnlockExpired);
    }
    EXPECT_FALSE(Send(0x7E060000, PasswordBlock("right")));  // latched
    B().PowerCycle(0);
    EXPECT_EQ(Status(), kLocked);
    EXPECT_TRUE(Send(0x7E060000, PasswordBlock("right")));
}

TEST_F(Bridge, RefusesBadBlocks)
{
    EnclosureSpec spec;
    spec.status = kNoPassword;
    B().AddEnclosure(spec);
    std::vector<uint8_t> badSum = PasswordBlock("abcd");
    badSum[135] ^= 1;
    std::vector<uint8_t> badSignature = PasswordBlock("abcd");
    badSignature[0] = 0;
    std::vector<uint8_t> shortBlock = PasswordBlock("abcd");
    shortBlock.resize(128);
    for (auto* block : {&badSum, &badSignature, &shortBlock})
        EXPECT_FALSE(Send(0x7E050000, *block));
    EXPECT_EQ(Status(), kNoPassword);

    std::vector<uint8_t> partition(128);
    ASSERT_TRUE(B().Execute(0, kScsi, nullptr, 0x7E020000, true, partition.data(), 128));
    EXPECT_EQ(BlockSum(partition.data(), 126), (partition[126] << 8) | partition[127]);
    PutBe(&partition[36], spec.diskSectors + 1, 8);  // more than the disk holds
    PutBe(&partition[126], BlockSum(partition.data(), 126), 2);
    EXPECT_FALSE(Send(0x7E040000, partition));
}

TEST_F(Bridge, FaultKnobs)
{
    B().AddEnclosure();
    {
        Bench::Lock s(B());
        s->enc[0].faults.failNth = 2;
    }
    EXPECT_EQ(Status(), kNoDek);
    uint8_t st[4];
    EXPECT_FALSE(B().Execute(0, kScsi, nullptr, 0x7E070000, true, st, 4));  // the second one fails
    EXPECT_EQ(Status(), kNoDek);
    {
        Bench::Lock s(B());
        s->enc[0].faults.failCodeOn = 1;
        s->enc[0].faults.failCode = 0x7D010000;
        s->enc[0].faults.failMask = 0xFFFF0000;
    }
    uint8_t sector[512] = {};
    EXPECT_FALSE(B().Execute(0, kScsi, nullptr, 0x7D010010, true, sector, 512));
    EXPECT_EQ(Status(), kNoDek);
    {
        Bench::Lock s(B());
        s->enc[0].faults = Faults();
        s->enc[0].faults.busy = 1;
    }
    uint8_t tunnel[6];
    B().TunnelStatus(0, tunnel);
    EXPECT_EQ(tunnel[5] & 0x80, 0x80);
    EXPECT_FALSE(B().Execute(0, kScsi, nullptr, 0x7E070000, true, st, 4));
}

// The Kth command (or the next of a code) takes effect but the host hears that it failed, and gets none of the
// data it asked for; with unplug, the enclosure is gone right after it. The knob then turns itself off.
TEST_F(Bridge, TheAnswerOfTheKthCommandIsLost)
{
    AddEnclosure(kNoPassword);
    for (bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "and unplugged" : "answer only");
        B().SetStatus(0, kNoPassword);
        {
            Bench::Lock s(B());
            s->enc[0].hasPassword = 0;
            // The second command from now, or the next set-password command.
            if (unplug) {
                s->enc[0].faults.loseCodeOn = 1;
                s->enc[0].faults.loseCode = 0x7E050000;
            } else {
                s->enc[0].faults.loseNth = 2;
            }
            s->enc[0].faults.loseUnplugs = unplug;
        }
        uint8_t id[64];
        EXPECT_TRUE(B().Execute(0, kScsi, nullptr, 0x00000000, true, id, 64));
        const uint32_t mark = B().Mark();
        EXPECT_FALSE(Send(0x7E050000, PasswordBlock("abcd")));
        const std::vector<LogEntry> log = Since(mark);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].ok);  // what the bridge did
        Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].status, kUnlocked);
        EXPECT_EQ(s->enc[0].plugged, unplug ? 0 : 1);
        EXPECT_EQ(s->enc[0].faults.loseNth, 0u);
        EXPECT_EQ(s->enc[0].faults.loseCodeOn, 0);
        s->enc[0].plugged = 1;
    }
    // An answer of data that is lost brings the host nothing.
    Bench::Lock(B())->enc[0].faults.loseNth = 1;
    uint8_t id[64];
    std::memset(id, 0xEE, sizeof id);
    EXPECT_FALSE(B().Execute(0, kScsi, nullptr, 0x00000000, true, id, 64));
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(Status(), kUnlocked);
}

// A new key makes the data written under the old one unreadable; hidden sectors are not encrypted.
TEST_F(Bridge, NewKeyLosesDataButNotHiddenSectors)
{
    EnclosureSpec spec;
    spec.status = kNoPassword;
    spec.partitioned = true;
    B().AddEnclosure(spec);
    std::vector<uint8_t> data(512, 0x5A), back(512);
    ASSERT_TRUE(B().WriteDisk(0, 100, 1, data.data()));
    ASSERT_TRUE(B().Execute(0, kScsi, nullptr, 0x7D010010, false, data.data(), 512));
    ASSERT_TRUE(B().ReadDisk(0, 100, 1, back.data()));
    EXPECT_EQ(back, data);
    ASSERT_TRUE(Send(0x7E030000, KeyBlock()));
    ASSERT_TRUE(B().ReadDisk(0, 100, 1, back.data()));
    EXPECT_NE(back, data);
    ASSERT_TRUE(B().Execute(0, kScsi, nullptr, 0x7D010010, true, back.data(), 512));
    EXPECT_EQ(back, data);
}

// Runs orvbench.exe of the suite on the test's bench with these arguments; its exit code. With out, what it
// printed.
DWORD RunFrontEnd(const std::string& args, std::string* out = nullptr)
{
    char suite[MAX_PATH];
    if (GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite) == 0)
        return DWORD(-1);
    std::string cmd = std::string("\"") + suite + "\\orvbench.exe\" " + args;
    for (char& c : cmd)
        if (c == '/')
            c = '\\';
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (out && !CreatePipe(&read, &write, &inherit, 0))
        return DWORD(-1);
    if (read)
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (write) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION pi;
    const BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, write != nullptr, 0, nullptr, nullptr,
                                        &si, &pi);
    if (write)
        CloseHandle(write);
    if (!started) {
        if (read)
            CloseHandle(read);
        return DWORD(-1);
    }
    if (read) {
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(read, chunk, sizeof chunk, &n, nullptr) && n)
            out->append(chunk, n);
        CloseHandle(read);
    }
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// The bridge turns busy at the Kth vendor command from now and stays busy; clearing busy ends it.
TEST_F(Bridge, BusyFromTheKthCommand)
{
    B().AddEnclosure();
    ASSERT_EQ(RunFrontEnd("busy 0 nth 2"), 0u);
    uint8_t st[4];
    EXPECT_TRUE(B().Execute(0, kScsi, nullptr, 0x7E070000, true, st, 4));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(B().Execute(0, kScsi, nullptr, 0x7E070000, true, st, 4)) << i;
    uint8_t tunnel[6];
    B().TunnelStatus(0, tunnel);
    EXPECT_EQ(tunnel[5] & 0x80, 0x80);
    ASSERT_EQ(RunFrontEnd("busy 0 0"), 0u);
    EXPECT_TRUE(B().Execute(0, kScsi, nullptr, 0x7E070000, true, st, 4));
    EXPECT_NE(RunFrontEnd("busy 0 nth 0"), 0u);
}

// ---- the plain transport stand-in over the seam ----

class PassThrough : public BenchTest {
protected:
    void SetUp() override
    {
        BenchTest::SetUp();
        lib_ = LoadLibraryA("OrvScsiPass.DLL");
        ASSERT_NE(lib_, nullptr);
        sa_ = reinterpret_cast<ApiSaEntry>(GetProcAddress(lib_, "API_SA"));
        ASSERT_NE(sa_, nullptr);
    }
    char Buffer(int op, const char* path, void* data, uint32_t length, uint32_t code)
    {
        ScsiBufferParam p = {const_cast<char*>(path), data, length, code, 600};
        return sa_(op, &p);
    }
    HMODULE lib_ = nullptr;
    ApiSaEntry sa_ = nullptr;
};

TEST_F(PassThrough, VendorCommandsReachTheBridgeAsReadAndWriteBuffer)
{
    EnclosureSpec spec;
    spec.status = kNoPassword;
    spec.letters = "E";
    B().AddEnclosure(spec);
    uint32_t mark = B().Mark();
    uint8_t id[64];
    ASSERT_TRUE(Buffer(SA_READ_BUFFER, "\\\\.\\PhysicalDrive1", id, 64, 0x00000000));
    EXPECT_EQ(id[0], 0x1E);
    EXPECT_EQ(id[1], 0x60);
    std::vector<uint8_t> block = PasswordBlock("abcd");
    ASSERT_TRUE(Buffer(SA_WRITE_BUFFER, "\\\\.\\E:", block.data(), 136, 0x7E050000));
    ASSERT_TRUE(Buffer(SA_WRITE_BUFFER, "\\\\.\\E:", nullptr, 0, 0x7E080000));

    std::vector<LogEntry> log = Commands(mark);
    ASSERT_EQ(log.size(), 3u);
    const uint8_t readId[12] = {0x3C, 0x01, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x25, 0xC9};
    const uint8_t setPassword[12] = {0x3B, 0x05, 0x7E, 0x05, 0, 0, 0, 0, 0x88, 0, 0x25, 0xC9};
    EXPECT_EQ(std::memcmp(log[0].cdb, readId, 12), 0);
    EXPECT_TRUE(log[0].dataIn);
    EXPECT_EQ(std::memcmp(log[1].cdb, setPassword, 12), 0);
    EXPECT_EQ(log[1].length, 136u);
    EXPECT_EQ(std::memcmp(log[1].data, block.data(), 136), 0);
    EXPECT_EQ(log[2].code, 0x7E080000u);
    EXPECT_EQ(log[2].length, 0u);
    for (const LogEntry& e : log)
        EXPECT_TRUE(e.ok);
}

TEST_F(PassThrough, PathsFollowThePresentation)
{
    EnclosureSpec spec;
    spec.partitioned = true;
    spec.password = "abcd";
    spec.letters = "EFG";
    B().AddEnclosure(spec);  // locked: public disk and VCD only
    uint8_t s[4];
    struct {
        const char* path;
        bool answers;
    } cases[] = {
        {"\\\\.\\PhysicalDrive1", true}, {"\\\\.\\E:", true},  {"\\\\.\\PhysicalDrive2", false},
        {"\\\\.\\F:", false},            {"\\\\.\\CdRom0", true}, {"\\\\.\\G:", true},
        {"\\\\.\\PhysicalDrive0", false}, {"\\\\.\\Tape0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Buffer(SA_READ_BUFFER, c.path, s, 4, 0x7E070000) != 0, c.answers) << c.path;
    EXPECT_EQ(hw::GetDriveTypeA("G:\\"), UINT(DRIVE_CDROM));
    EXPECT_EQ(hw::GetDriveTypeA("E:\\"), UINT(DRIVE_FIXED));
    EXPECT_EQ(hw::GetDriveTypeA("F:\\"), UINT(DRIVE_NO_ROOT_DIR));

    B().SetStatus(0, kUnlocked);
    EXPECT_TRUE(Buffer(SA_READ_BUFFER, "\\\\.\\F:", s, 4, 0x7E070000));
    B().Unplug(0);
    EXPECT_FALSE(Buffer(SA_READ_BUFFER, "\\\\.\\E:", s, 4, 0x7E070000));
    B().Replug(0);
    EXPECT_TRUE(Buffer(SA_READ_BUFFER, "\\\\.\\E:", s, 4, 0x7E070000));
    EXPECT_EQ(s[0], kLocked);  // a replug locks the secure area again
}

// Volume sizes: the areas' sizes for the letters the enclosure presents; the VCD has nothing free.
TEST_F(PassThrough, VolumeSizesFollowTheAreas)
{
    EnclosureSpec spec;
    spec.partitioned = true;
    spec.password = "abcd";
    spec.letters = "EFG";
    B().AddEnclosure(spec);  // locked: no secure disk
    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(hw::GetDiskFreeSpaceExA("G:\\", &available, &total, &free));
    EXPECT_EQ(total.QuadPart, 104857600u);
    EXPECT_EQ(free.QuadPart, 0u);
    DWORD perCluster = 0, perSector = 0, freeClusters = 1, clusters = 0;
    ASSERT_TRUE(hw::GetDiskFreeSpaceA("g:\\", &perCluster, &perSector, &freeClusters, &clusters));
    EXPECT_EQ(uint64_t(perCluster) * perSector * clusters, 104857600u);
    EXPECT_EQ(freeClusters, 0u);
    ASSERT_TRUE(hw::GetDiskFreeSpaceExA("E:\\", &available, &total, &free));
    {
        Bench::Lock s(B());
        EXPECT_EQ(total.QuadPart, AreaSize(s->enc[0], 0) * 512);
    }
    EXPECT_FALSE(hw::GetDiskFreeSpaceExA("F:\\", &available, &total, &free));
    EXPECT_FALSE(hw::GetDiskFreeSpaceA("H:\\", &perCluster, &perSector, &freeClusters, &clusters));
}

// The pass-through reports the bytes that moved; with the short-transfer knob only the first bytes of a
// data-in command arrive, and the stand-in takes that for the failed command it is.
TEST_F(PassThrough, AShortTransferIsReportedAndFailsTheCommand)
{
    EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = kNoPassword;
    B().AddEnclosure(spec);
    const char* path = "\\\\.\\PhysicalDrive1";
    uint8_t block[128];
    ASSERT_TRUE(Buffer(SA_READ_BUFFER, path, block, 128, 0x7E020000));

    // Straight through the seam: the driver's count of bytes moved.
    auto moved = [&](uint8_t* data) -> uint32_t {
        struct {
            SCSI_PASS_THROUGH_DIRECT sptd;
            ULONG align;
            UCHAR sense[32];
        } r = {};
        r.sptd.Length = sizeof r.sptd;
        r.sptd.CdbLength = 12;
        r.sptd.SenseInfoLength = sizeof r.sense;
        r.sptd.SenseInfoOffset = offsetof(decltype(r), sense);
        r.sptd.DataIn = SCSI_IOCTL_DATA_IN;
        r.sptd.DataTransferLength = 128;
        r.sptd.DataBuffer = data;
        const uint8_t cdb[12] = {0x3C, 0x01, 0x7E, 0x02, 0, 0, 0, 0, 0x80, 0, 0x25, 0xC9};
        std::memcpy(r.sptd.Cdb, cdb, 12);
        HANDLE h = hw::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        DWORD returned = 0;
        EXPECT_TRUE(hw::DeviceIoControl(h, IOCTL_SCSI_PASS_THROUGH_DIRECT, &r, sizeof r, &r, sizeof r, &returned,
                                        nullptr));
        hw::CloseHandle(h);
        EXPECT_EQ(r.sptd.ScsiStatus, 0);
        return r.sptd.DataTransferLength;
    };
    uint8_t data[128];
    EXPECT_EQ(moved(data), 128u);

    ASSERT_EQ(RunFrontEnd("short 0 64"), 0u);
    std::memset(data, 0xEE, sizeof data);
    EXPECT_EQ(moved(data), 64u);
    EXPECT_EQ(std::memcmp(data, block, 64), 0);
    EXPECT_EQ(std::vector<uint8_t>(data + 64, data + 128), std::vector<uint8_t>(64, 0xEE));  // never arrived
    // The stand-in: the caller's buffer held the whole block from before, so only the count tells.
    uint8_t again[128];
    std::memcpy(again, block, 128);
    EXPECT_FALSE(Buffer(SA_READ_BUFFER, path, again, 128, 0x7E020000));
    // Commands without data are not touched.
    EXPECT_TRUE(Buffer(SA_WRITE_BUFFER, path, nullptr, 0, 0x7F010000));

    ASSERT_EQ(RunFrontEnd("short 0 off"), 0u);
    EXPECT_TRUE(Buffer(SA_READ_BUFFER, path, again, 128, 0x7E020000));
    EXPECT_NE(RunFrontEnd("short 0 many"), 0u);
}

TEST_F(PassThrough, SectorsAndBusType)
{
    EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = kUnlocked;
    B().AddEnclosure(spec);
    std::vector<uint8_t> out(1024, 0xA5), back(1024);
    ScsiSectorParam w = {const_cast<char*>("\\\\.\\PhysicalDrive2"), 7, 2, out.data(), 1024};
    ASSERT_TRUE(sa_(SA_WRITE_SECTORS, &w));
    ScsiSectorParam r = {const_cast<char*>("\\\\.\\PhysicalDrive2"), 7, 2, back.data(), 1024};
    ASSERT_TRUE(sa_(SA_READ_SECTORS, &r));
    EXPECT_EQ(back, out);
    // The secure disk begins where the public area ends.
    uint64_t base = AreaSize(Bench::Lock(B())->enc[0], 0);
    ASSERT_TRUE(B().ReadDisk(0, base + 7, 2, back.data()));
    EXPECT_EQ(back, out);

    ScsiBusTypeParam bus = {const_cast<char*>("\\\\.\\PhysicalDrive1"), 0};
    ASSERT_TRUE(sa_(SA_BUS_TYPE, &bus));
    EXPECT_EQ(bus.busType, 7);  // USB
    EXPECT_FALSE(sa_(42, &bus));
}

// ---- the shared state and the waits ----

TEST_F(BenchTest, FrontEndChangesTheStateOtherProcessesSee)
{
    B().AddEnclosure();
    EXPECT_EQ(RunFrontEnd("status 0 3"), 0u);
    EXPECT_EQ(Bench::Lock(B())->enc[0].status, kLocked);
}

// The fault knobs of enclosure i as "show" prints them: the rest of the "  faults: " line after its heading.
std::string KnobsShown(const std::string& shown, int i)
{
    const std::string heading = "enclosure " + std::to_string(i) + ":";
    size_t at = shown.find(heading);
    if (at == std::string::npos || (at = shown.find("  faults: ", at)) == std::string::npos)
        return "(none)";
    at += 10;
    return shown.substr(at, shown.find_first_of("\r\n", at) - at);
}

// Every fault knob is set from the command line, lands in the state, and "show" prints it for its own
// enclosure only, in the syntax that sets it; the off forms clear them all.
TEST_F(BenchTest, FrontEndSetsAndShowsEveryFaultKnob)
{
    B().AddEnclosure();
    B().AddEnclosure();
    const char* const kAllOff = "busy 0, fail off, lose off, short off, tunnel off";
    struct Case {
        const char* set;    // orvbench's arguments, on enclosure 1
        const char* shown;  // the knobs "show" then prints for enclosure 1
        uint8_t busy;
        uint32_t busyNth, failNth, failCode, failMask;
        uint8_t failCodeOn, shortOn;
        uint32_t shortBytes;
        uint8_t tunnelFault;
        uint32_t tunnelArg;
        uint32_t loseNth, loseCode;
        uint8_t loseCodeOn, loseUnplugs;
    } cases[] = {
        {"busy 1 1", "busy 1, fail off, lose off, short off, tunnel off", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"busy 1 nth 3", "busy 0, busy nth 3, fail off, lose off, short off, tunnel off", 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0, 0, 0},
        {"fail 1 nth 2", "busy 0, fail nth 2, lose off, short off, tunnel off", 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         0},
        {"fail 1 code 7E060000 FFFF0000", "busy 0, fail code 7E060000 FFFF0000, lose off, short off, tunnel off", 0, 0,
         0, 0x7E060000, 0xFFFF0000, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"fail 1 code 7E060000", "busy 0, fail code 7E060000 FFFFFFFF, lose off, short off, tunnel off", 0, 0, 0,
         0x7E060000, 0xFFFFFFFF, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"lose 1 nth 3", "busy 0, fail off, lose nth 3, short off, tunnel off", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0,
         0},
        {"lose 1 code 7E050000 unplug", "busy 0, fail off, lose code 7E050000 unplug, short off, tunnel off", 0, 0, 0,
         0, 0, 0, 0, 0, 0, 0, 0, 0x7E050000, 1, 1},
        {"short 1 64", "busy 0, fail off, lose off, short 64, tunnel off", 0, 0, 0, 0, 0, 0, 1, 64, 0, 0, 0, 0, 0, 0},
        {"tunnel 1 lose 82 2", "busy 0, fail off, lose off, short off, tunnel lose 82 2", 0, 0, 0, 0, 0, 0, 0, 0,
         kTunnelLoseRequest, 0x0282, 0, 0, 0, 0},
        {"tunnel 1 fail 0", "busy 0, fail off, lose off, short off, tunnel fail 0", 0, 0, 0, 0, 0, 0, 0, 0,
         kTunnelFailRequest, 0, 0, 0, 0, 0},
        {"tunnel 1 csw 3", "busy 0, fail off, lose off, short off, tunnel csw 3", 0, 0, 0, 0, 0, 0, 0, 0,
         kTunnelCswNotPassed, 3, 0, 0, 0, 0},
        {"tunnel 1 csw", "busy 0, fail off, lose off, short off, tunnel csw", 0, 0, 0, 0, 0, 0, 0, 0,
         kTunnelCswNotPassed, 0, 0, 0, 0, 0},
        {"tunnel 1 short 91 8 1", "busy 0, fail off, lose off, short off, tunnel short 91 8 1", 0, 0, 0, 0, 0, 0, 0, 0,
         kTunnelShortAnswer, 0x080191, 0, 0, 0, 0},
        {"tunnel 1 short 0 0", "busy 0, fail off, lose off, short off, tunnel short 0 0", 0, 0, 0, 0, 0, 0, 0, 0,
         kTunnelShortAnswer, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Bench::Lock(B())->enc[1].faults = Faults();
        ASSERT_EQ(RunFrontEnd(c.set), 0u) << c.set;
        Faults f = Bench::Lock(B())->enc[1].faults;
        EXPECT_EQ(f.busy, c.busy) << c.set;
        EXPECT_EQ(f.busyNth, c.busyNth) << c.set;
        EXPECT_EQ(f.failNth, c.failNth) << c.set;
        EXPECT_EQ(f.failCodeOn, c.failCodeOn) << c.set;
        if (c.failCodeOn) {
            EXPECT_EQ(f.failCode, c.failCode) << c.set;
            EXPECT_EQ(f.failMask, c.failMask) << c.set;
        }
        EXPECT_EQ(f.shortOn, c.shortOn) << c.set;
        EXPECT_EQ(f.shortBytes, c.shortBytes) << c.set;
        EXPECT_EQ(f.tunnelFault, c.tunnelFault) << c.set;
        EXPECT_EQ(f.tunnelArg, c.tunnelArg) << c.set;
        EXPECT_EQ(f.loseNth, c.loseNth) << c.set;
        EXPECT_EQ(f.loseCodeOn, c.loseCodeOn) << c.set;
        if (c.loseCodeOn) {
            EXPECT_EQ(f.loseCode, c.loseCode) << c.set;
        }
        EXPECT_EQ(f.loseUnplugs, c.loseUnplugs) << c.set;
        std::string shown;
        ASSERT_EQ(RunFrontEnd("show", &shown), 0u);
        EXPECT_EQ(KnobsShown(shown, 1), c.shown) << c.set;
        EXPECT_EQ(KnobsShown(shown, 0), kAllOff) << c.set;
    }

    for (const char* set : {"busy 1 1", "busy 1 nth 2", "fail 1 nth 2", "fail 1 code 7E", "lose 1 nth 4 unplug",
                            "short 1 8", "tunnel 1 csw"})
        ASSERT_EQ(RunFrontEnd(set), 0u) << set;
    for (const char* off : {"busy 1 0", "fail 1 off", "lose 1 off", "short 1 off", "tunnel 1 off"})
        ASSERT_EQ(RunFrontEnd(off), 0u) << off;
    std::string shown;
    ASSERT_EQ(RunFrontEnd("show", &shown), 0u);
    EXPECT_EQ(KnobsShown(shown, 1), kAllOff);

    // An answer is cut to at most 255 bytes: the knob holds the count in 8 bits.
    EXPECT_NE(RunFrontEnd("tunnel 1 short 91 256"), 0u);
    EXPECT_NE(RunFrontEnd("tunnel 1 short 91"), 0u);
    EXPECT_NE(RunFrontEnd("lose 1 nth 0"), 0u);
    EXPECT_NE(RunFrontEnd("lose 1 nth 2 later"), 0u);
}

TEST_F(BenchTest, WaitsAreScaledAndLogged)
{
    uint32_t mark = B().Mark();
    DWORD t = GetTickCount();
    hw::Sleep(2000);  // 2 ms at the test's time scale of 1000
    EXPECT_LT(GetTickCount() - t, 500u);
    std::vector<LogEntry> log = Since(mark);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].transport, kWait);
    EXPECT_EQ(log[0].length, 2000u);
}

TEST_F(BenchTest, HoldsSeventeenEnclosures)
{
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ(B().AddEnclosure(), i);
    EXPECT_EQ(B().FindByPath("\\\\.\\PhysicalDrive33"), 16);
}

}  // namespace
}  // namespace bench
