// The plain vendor commands as the bench receives them, through OrvCommon.dll's import library.
#include "bench_device.h"

#include <functional>
#include <set>
#include <string>

namespace orvtest {
namespace {

using bench::LogEntry;

std::vector<uint8_t> Bytes(const LogEntry& e)
{
    // Returns the bytes the log kept for a command: at most kLogData bytes, and fewer when the
    // command moved fewer.
    return std::vector<uint8_t>(e.data, e.data + (e.length < bench::kLogData ? e.length : bench::kLogData));
}

// A probe sends exactly two commands: the 64-byte identification read, then the 128-byte NVRAM
// read with code 0x0000FF00.
TEST_F(DeviceOnBench, ProbeReadsIdentificationNvramAndBusType)
{
    uint32_t mark = B().Mark();
    Attach();
    auto log = Commands(mark);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, 0x00000000u);
    EXPECT_EQ(log[0].dataIn, 1);
    EXPECT_EQ(log[0].length, 64u);
    EXPECT_EQ(log[1].code, 0x0000FF00u);
    EXPECT_EQ(log[1].length, 128u);
    // The first nine command bytes: READ BUFFER, mode 1, the code big-endian in bytes 2-5, and the
    // length 0x000080 in bytes 6-8.
    EXPECT_EQ(std::memcmp(log[1].cdb, "\x3C\x01\x00\x00\xFF\x00\x00\x00\x80", 9), 0);

    EXPECT_STREQ(device.GetDevName(), path);
    EXPECT_EQ(device.IsFlagSet(0x05), 1);
    EXPECT_EQ(device.IsFlagSet(0x04), 1);
    EXPECT_EQ(device.m_FirmwareRevision, 0x1102);  // digits "112": highest, middle, lowest
    EXPECT_EQ(device.GetDeviceNvramSize(), 128u);
    EXPECT_EQ(device.GetBaseNVRAM()->GetVendorID(), 0x0013FDu);
    EXPECT_EQ(device.GetBaseNVRAM()->GetChipIDLo(), 0x000601u);
    // The USB vendor id matches the low 16 bits of the NVRAM vendor id read above.
    EXPECT_EQ(device.m_UsbVendorId, 0x13FD);

    COrvaneDevice other;
    char nothing[] = "\\\\.\\PhysicalDrive9";
    // There is no enclosure at drive 9, so the probe fails.
    EXPECT_FALSE(other.CheckOrvaneDevice(nothing));
    bench::EnclosureSpec foreign;
    foreign.chipKey = 0x1D60;
    foreign.physicalDrive = 3;
    B().AddEnclosure(foreign);
    char third[] = "\\\\.\\PhysicalDrive3";
    mark = B().Mark();
    EXPECT_FALSE(other.CheckOrvaneDevice(third));
    EXPECT_EQ(Commands(mark).size(), 1u);  // no NVRAM read for an unknown chip
}

// Each method's commands: code, direction, length and the bytes sent, then the waits it takes.
TEST_F(DeviceOnBench, EachCommandCarriesItsCodeLengthAndBlock)
{
    // The enclosure starts partitioned and with no password, so the cases can walk through its
    // security life cycle in order.
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kNoPassword;
    Attach(spec);
    CString pw("abcd"), other("new1");
    char buffer[512] = {};
    uint8_t vcd[100];
    for (int i = 0; i < 100; ++i)
        vcd[i] = uint8_t(i);

    using Case = CommandCase<int>;
    // Each case sets the stored status before its call, because the methods test the status the
    // object holds. ChangePassword runs with 2 (unlocked) and UnLockDrive with 3 (locked).
    // ChangePassword(other, pw) sends pw's digest first.
    const Case cases[] = {
        {"ReadSecurityStatus", 0, [&] { return device.ReadSecurityStatus(buffer); }, {{0x7E070000, true, 4, {}}}, 0},
        {"SetNewPassword", 0, [&] { return device.SetNewPassword(pw); },
         {{0x7E050000, false, 136, PasswordBlock("abcd")}}, 1},
        {"ChangePassword", 2, [&] { return device.ChangePassword(other, pw); },
         {{0x7E000000, false, 136, PasswordBlock("abcd", "new1")}}, 1},
        {"DisablePassword", 2, [&] { return device.DisablePassword(other); },
         {{0x7E010000, false, 136, PasswordBlock("new1")}}, 1},
        {"GetPartitionInformation", 0, [&] { return device.GetPartitionInformation(buffer); },
         {{0x7E020000, true, 128, {}}}, 0},
        {"MountVCD", 0, [&] { return device.MountVCD(); }, {{0x7F000000, false, 0, {}}}, 1},
        {"UnMountVCD", 0, [&] { return device.UnMountVCD(); }, {{0x7F010000, false, 0, {}}}, 1},
        {"ReadHiddenCapacity", 0, [&] { return device.ReadHiddenCapacity(buffer); }, {{0x7D000000, true, 8, {}}}, 0},
        {"ReadHiddenSector", 0, [&] { return device.ReadHiddenSector(buffer, 16); }, {{0x7D010010, true, 512, {}}}, 0},
        {"WriteHiddenSector", 0, [&] { return device.WriteHiddenSector(buffer, 0xFFFF); },
         {{0x7D01FFFF, false, 512, std::vector<uint8_t>(512, 0)}}, 0},
        {"WriteVCD", 0, [&] { return device.WriteVCD(64, 1, vcd, 100); },
         {{0x80000040, false, 100, std::vector<uint8_t>(vcd, vcd + 100)}}, 0},
        {"ReadVCD", 0, [&] { return device.ReadVCD(64, 1, vcd, 100); }, {{0x80000040, true, 100, {}}}, 0},
        {"ReadWriteVCDDone", 0, [&] { return device.ReadWriteVCDDone(0, 0, nullptr, 0); }, {{0x81000000, false, 0, {}}},
         0},
        {"SetPasswordAgain", 0, [&] { return device.SetNewPassword(pw); }, {{0x7E050000, false, 136, {}}}, 1},
        {"LockDrive", 2, [&] { return device.LockDrive(); },
         {{0x7E080000, false, 0, {}}, {0x7E0A0000, false, 0, {}}}, 0},
        {"UnLockDrive", 3, [&] { return device.UnLockDrive(pw); },
         {{0x7E060000, false, 136, PasswordBlock("abcd")}, {0x7E0A0000, false, 0, {}}}, 1},
        {"RestartDev", 2, [&] { return device.RestartDev(); }, {{0x7E0A0000, false, 0, {}}}, 0},
        {"EraseDek", 2, [&] { return device.EraseDek(); },
         {{0x7C010000, false, 0, {}}, {0x7E0A0000, false, 0, {}}}, 0},
        {"SetDEK", 4, [&] { return device.SetDEK(); }, {{0x7E030000, false, 136, {}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.m_SecurityStatus[0] = c.stored;
        uint32_t mark = B().Mark();
        bool result = c.call();
        auto log = Commands(mark);
        // The counts are compared first, so the indexing below stays in range.
        ASSERT_EQ(log.size(), c.sent.size());
        bool allOk = true;
        for (size_t i = 0; i < log.size(); ++i) {
            const Sent& s = c.sent[i];
            EXPECT_EQ(log[i].code, s.code) << std::hex << log[i].code;
            EXPECT_EQ(log[i].dataIn, s.in ? 1 : 0);
            EXPECT_EQ(log[i].length, s.length);
            // Data-in commands use READ BUFFER mode 1 and data-out commands use WRITE BUFFER mode
            // 5.
            const uint8_t op = s.in ? 0x3C : 0x3B, mode = s.in ? 0x01 : 0x05;
            EXPECT_EQ(log[i].cdb[0], op);
            EXPECT_EQ(log[i].cdb[1], mode);
            // An empty expected vector skips the byte check, as for the key blocks, whose contents
            // are random.
            if (!s.data.empty()) {
                EXPECT_EQ(Bytes(log[i]), s.data);
            }
            allOk = allOk && log[i].ok;
        }
        // The method's result must equal the AND of all its commands' ok flags, so any failed
        // command in the sequence must turn the result false.
        EXPECT_EQ(result, allOk);
        auto waits = Waits(mark);
        // The log records each wait's time in length, and every wait here is 1000 ms.
        ASSERT_EQ(int(waits.size()), c.waits);
        for (const LogEntry& w : waits)
            EXPECT_EQ(w.length, 1000u);
    }
    // The life cycle above was accepted step by step, ending with a fresh key.
    bench::Bench::Lock s(B());
    EXPECT_EQ(s->enc[0].status, bench::kNoPassword);
}

TEST_F(DeviceOnBench, KeyBlockCarriesThirtyTwoKeyCharactersAndZeros)
{
    Attach();
    uint32_t mark = B().Mark();
    EXPECT_TRUE(device.SetDEK());
    auto log = Commands(mark);
    ASSERT_EQ(log.size(), 1u);
    auto b = Bytes(log[0]);
    // The key block is laid out as 0x25 0xC9 at bytes 0-1, 0x20 at byte 4 and 0 at byte 5, 32
    // upper-case hex characters at bytes 6-37, zeros at bytes 38-133, and a checksum at bytes
    // 134-135.
    EXPECT_EQ(b[0], 0x25);
    EXPECT_EQ(b[1], 0xC9);
    EXPECT_EQ(b[4], 0x20);
    EXPECT_EQ(b[5], 0);
    for (int i = 6; i < 38; ++i)
        EXPECT_TRUE((b[i] >= '0' && b[i] <= '9') || (b[i] >= 'A' && b[i] <= 'F')) << i;
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 38, b.begin() + 134), std::vector<uint8_t>(96, 0));
    // Sum adds the first 134 bytes as 67 big-endian 16-bit words and keeps the low 16 bits; the
    // block stores that value big-endian.
    EXPECT_EQ(b[134] * 256 + b[135], Sum(b.data(), 134));
}

// Keys made one after another, most of them within the same second, are all different: nothing of the
// clock goes into them.
TEST_F(DeviceOnBench, KeysMadeInARowAreAllDifferent)
{
    Attach();
    std::set<std::string> keys;
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        uint32_t mark = B().Mark();
        ASSERT_TRUE(device.SetDEK());
        auto log = Commands(mark);
        ASSERT_EQ(log.size(), 1u);
        // The key characters are bytes 6-37 of the logged block.
        keys.insert(std::string(reinterpret_cast<const char*>(log[0].data) + 6, 32));
    }
    // Any repeated key would leave the set with fewer than 300 entries.
    EXPECT_EQ(keys.size(), size_t(count));
}

// Without the system's generator there is no key: the key command is not sent, and the call fails.
TEST_F(DeviceOnBench, FailingGeneratorSendsNoKey)
{
    Attach();
    bench::Bench::Lock(B())->generatorFails = 1;
    uint32_t mark = B().Mark();
    EXPECT_FALSE(device.SetDEK());
    // An unchanged mark shows that nothing was logged at all.
    EXPECT_EQ(B().Mark(), mark);  // no command, no wait
    bench::Bench::Lock s(B());
    // The bridge keeps its earlier status, with no key set.
    EXPECT_EQ(s->enc[0].status, bench::kNoDek);
}

TEST_F(DeviceOnBench, RefusedPreconditionsSendAndWaitNothing)
{
    Attach();
    CString pw("abcd");
    char buffer[128];
    // Each case pairs a call with a stored status that the call's precondition refuses.
    // SetNewPassword accepts only 0, so 2 and 3 are refused; GetPartitionInformation refuses 1, 3
    // and 4.
    struct Case {
        uint8_t stored;
        std::function<bool()> call;
    } cases[] = {
        {2, [&] { return device.SetNewPassword(pw); }},   {3, [&] { return device.SetNewPassword(pw); }},
        {0, [&] { return device.UnLockDrive(pw); }},      {2, [&] { return device.UnLockDrive(pw); }},
        {1, [&] { return device.GetPartitionInformation(buffer); }},
        {3, [&] { return device.GetPartitionInformation(buffer); }},
        {4, [&] { return device.GetPartitionInformation(buffer); }},
        {4, [&] { return device.EraseDek(); }},           {3, [&] { return device.MountVCD(); }},
        {1, [&] { return device.MountVCD(); }},
        // No block to read into: nothing to read, nothing to check.
        {0, [&] { return device.GetPartitionInformation(nullptr); }},
        {2, [&] { return device.GetPartitionInformation(nullptr); }},
    };
    for (const Case& c : cases) {
        device.m_SecurityStatus[0] = c.stored;
        uint32_t mark = B().Mark();
        EXPECT_FALSE(c.call());
        // The unchanged mark proves that no command and no wait were logged.
        EXPECT_EQ(B().Mark(), mark) << "status " << int(c.stored);
    }
}

TEST_F(DeviceOnBench, WrongUnlockPasswordSendsNoRestart)
{
    bench::EnclosureSpec spec;
    spec.password = "abcd";
    Attach(spec);
    device.m_SecurityStatus[0] = SEC_LOCKED;
    CString wrong("abce"), right("abcd");
    uint32_t mark = B().Mark();
    // The wrong password is sent and its wait is taken, but its failure ends UnLockDrive before
    // any restart.
    EXPECT_FALSE(device.UnLockDrive(wrong));
    auto log = Commands(mark);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 0x7E060000u);
    EXPECT_EQ(Waits(mark).size(), 1u);

    // The right password then unlocks the bridge in a single call.
    EXPECT_TRUE(device.UnLockDrive(right));
    bench::Bench::Lock s(B());
    EXPECT_EQ(s->enc[0].status, bench::kUnlocked);
}

// The restart after a lock, unlock or key erase can fail while the command before it took effect: the
// status read after it decides. A bridge that is busy from the restart on tells nothing, so that fails.
TEST_F(DeviceOnBench, ARestartThatFailsIsJudgedByTheStatusAfterIt)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.password = "abcd";
    Attach(spec);
    CString pw("abcd");
    enum Fault { kRestartFails, kBusyFromRestart };
    struct Case {
        const char* name;
        uint8_t stored;
        std::function<bool()> call;
        Fault fault;
        bool result;
        uint8_t after;  // the bridge's status afterwards
    } cases[] = {
        {"unlock", SEC_LOCKED, [&] { return device.UnLockDrive(pw); }, kRestartFails, true, bench::kUnlocked},
        {"lock", SEC_UNLOCKED, [&] { return device.LockDrive(); }, kRestartFails, true, bench::kLocked},
        {"unlock, busy", SEC_LOCKED, [&] { return device.UnLockDrive(pw); }, kBusyFromRestart, false,
         bench::kUnlocked},
        {"lock, busy", SEC_UNLOCKED, [&] { return device.LockDrive(); }, kBusyFromRestart, false, bench::kLocked},
        {"erase", SEC_LOCKED, [&] { return device.EraseDek(); }, kRestartFails, true, bench::kNoDek},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            bench::Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            f = bench::Faults();
            // A failing code with an all-ones mask makes exactly the restart command 0x7E0A0000
            // fail.
            if (c.fault == kRestartFails) {
                f.failCodeOn = 1;
                f.failCode = 0x7E0A0000;
                f.failMask = 0xFFFFFFFF;
            } else {
                // For the other fault, the bridge turns busy as set by busyNth 2.
                f.busyNth = 2;
            }
        }
        device.m_SecurityStatus[0] = c.stored;
        uint32_t mark = B().Mark();
        EXPECT_EQ(c.call(), c.result);
        auto log = Commands(mark);
        // Each case sends three commands: the command itself, the failed restart, and the status
        // read that judges it.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[1].code, 0x7E0A0000u);
        EXPECT_FALSE(log[1].ok);
        EXPECT_EQ(log[2].code, 0x7E070000u);
        bench::Bench::Lock s(B());
        // The bridge's state changes in every case; only the reported result differs.
        EXPECT_EQ(s->enc[0].status, c.after);
        // The faults are cleared so that the next case and the teardown run without them.
        s->enc[0].faults = bench::Faults();
    }
}

// A read that moved fewer bytes than asked for failed, even when the bytes that did not arrive happen to
// complete a block whose checksum matches (the buffer held the block of an earlier read).
TEST_F(DeviceOnBench, AShortPartitionReadFails)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kNoPassword;
    Attach(spec);
    char block[128];
    ASSERT_TRUE(device.GetPartitionInformation(block));
    {
        bench::Bench::Lock s(B());
        // The next transfer moves only 64 of the bytes it asks for.
        s->enc[0].faults.shortOn = 1;
        s->enc[0].faults.shortBytes = 64;
    }
    // The buffer still holds the block from the earlier read, so its checksum would match; only
    // the short count makes the read fail.
    EXPECT_FALSE(device.GetPartitionInformation(block));
    char status[4];
    EXPECT_TRUE(device.ReadSecurityStatus(status));  // 4 bytes asked, all 4 moved
}

TEST_F(DeviceOnBench, EqualChangeArgumentsGiveEqualDigestFields)
{
    Attach();
    CString a("same"), b("same");
    uint32_t mark = B().Mark();
    device.ChangePassword(a, b);
    auto data = Bytes(Commands(mark).at(0));
    EXPECT_EQ(data[5], 0x20);
    // Equal passwords give equal 32-byte digest fields, at bytes 6 and 70.
    EXPECT_EQ(std::memcmp(&data[6], &data[70], 32), 0);
}

TEST_F(DeviceOnBench, PartitionBlockChecksumDecidesTheRead)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kUnlocked;
    spec.password = "abcd";
    Attach(spec);
    char block[128];
    EXPECT_TRUE(device.GetPartitionInformation(block));
    // A good block begins with 0x25 0xC9, the same lead bytes as the key block.
    EXPECT_EQ(std::memcmp(block, "\x25\xC9", 2), 0);

    {
        bench::Bench::Lock s(B());
        // Flipping one bit is enough to break the checksum.
        s->enc[0].partition[50] ^= 1;  // no longer matches its checksum
    }
    EXPECT_FALSE(device.GetPartitionInformation(block));
    EXPECT_EQ(uint8_t(block[0]), 0x25);  // the block stays in out
    {
        bench::Bench::Lock s(B());
        std::memset(s->enc[0].partition, 0, 128);
    }
    EXPECT_TRUE(device.GetPartitionInformation(block));  // sum 0 matches checksum 0
    {
        bench::Bench::Lock s(B());
        // failNth 1 makes the next command itself fail, so a failed transfer also fails the read.
        s->enc[0].faults.failNth = 1;
    }
    EXPECT_FALSE(device.GetPartitionInformation(block));
}

TEST_F(DeviceOnBench, SetPartitionKeepsDiskSizeBaseAndFourthEntry)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kNoPassword;
    Attach(spec);
    ASSERT_TRUE(device.GetPartitionInformation(reinterpret_cast<char*>(device.m_PartitionBlock)));
    // Entry 3 starts at 28 + 24 * 3 = 100; its byte 17 (offset 117) is marked so that a rebuilt
    // entry 3 would no longer match.
    device.m_PartitionBlock[28 + 24 * 3 + 17] = 9;  // entry 3 as stored
    uint8_t stored[128];
    std::memcpy(stored, device.m_PartitionBlock, 128);

    Sole_Partition_info p[4] = {};
    p[0].size = 1000, p[0].kind = 0x101;
    p[1].size = 2000, p[1].kind = 1;
    p[2].size = 204800, p[2].kind = 2;
    p[3].size = 5, p[3].kind = 7;
    uint32_t mark = B().Mark();
    EXPECT_TRUE(device.SetPartitionInformation(p[0], p[1], p[2], p[3]));
    auto sent = Bytes(Commands(mark).at(0));
    ASSERT_EQ(sent.size(), 128u);
    // The sent block carries "ORVA" at bytes 4-7 and 1 at byte 3.
    EXPECT_EQ(std::memcmp(&sent[4], "ORVA", 4), 0);
    EXPECT_EQ(sent[3], 1);
    // Bytes 8-35 are copied unchanged from the stored block.
    EXPECT_EQ(std::memcmp(&sent[8], &stored[8], 28), 0);      // disk size and base LBA
    EXPECT_EQ(std::memcmp(&sent[100], &stored[100], 24), 0);  // entry 3
    // Entry 0 starts at byte 36, and its size ends at byte 43 with the low byte, so 1000 gives
    // 0xE8 there.
    EXPECT_EQ(sent[36 + 7], 1000 & 0xFF);
    // Byte 9 of each entry holds the low byte of its kind: offsets 45, 69 and 93 for entries 0-2,
    // so kind 0x101 gives 1.
    EXPECT_EQ(sent[45], 1);  // low byte of the kind
    EXPECT_EQ(sent[69], 1);
    EXPECT_EQ(sent[93], 2);
    // The checksum covers bytes 0-125 and is stored big-endian at bytes 126-127.
    EXPECT_EQ(sent[126] * 256 + sent[127], Sum(sent.data(), 126));
    EXPECT_EQ(std::memcmp(device.m_PartitionBlock, stored, 128), 0);  // the stored block is unchanged
}

TEST_F(DeviceOnBench, CleanPartitionTableEmptiesEveryEntry)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kNoPassword;
    Attach(spec);
    ASSERT_TRUE(device.GetPartitionInformation(reinterpret_cast<char*>(device.m_PartitionBlock)));
    uint32_t mark = B().Mark();
    EXPECT_TRUE(device.CleanPartitionTable());
    auto log = Commands(mark);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 0x7E040000u);
    EXPECT_TRUE(log[0].ok);
    auto sent = Bytes(log[0]);
    for (int i = 0; i < 4; ++i) {
        // In each entry, the 8 size bytes and the kind byte must be zero.
        EXPECT_EQ(std::vector<uint8_t>(&sent[36 + 24 * i], &sent[44 + 24 * i]), std::vector<uint8_t>(8, 0));
        EXPECT_EQ(sent[45 + 24 * i], 0);
    }
    EXPECT_EQ(std::memcmp(&sent[8], &device.m_PartitionBlock[8], 8), 0);  // disk size kept

    char block[128];
    // The status is set to 0 (no password) so that GetPartitionInformation's precondition passes.
    device.m_SecurityStatus[0] = 0;
    ASSERT_TRUE(device.GetPartitionInformation(block));
    device.m_SecurityStatus[0] = 0;
    std::memcpy(device.m_PartitionBlock, block, 128);
    // The sizes are read back from the block copied into m_PartitionBlock and must add up to 0.
    EXPECT_EQ(device.GetPartitionSize0() + device.GetPartitionSize1() + device.GetPartitionSize2(), 0u);
}

TEST_F(DeviceOnBench, SectorTransfersReachTheDisk)
{
    bench::EnclosureSpec spec;
    spec.status = bench::kNoPassword;
    Attach(spec);
    char out[1024], in[1024] = {};
    for (int i = 0; i < 1024; ++i)
        out[i] = char(i * 7);
    uint32_t mark = B().Mark();
    // Writes two sectors, 1024 bytes in all, starting at sector 10, then reads them back.
    EXPECT_TRUE(device.WriteDiskSector(10, out, 2));
    EXPECT_TRUE(device.ReadDiskSector(10, in, 2));
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
    EXPECT_TRUE(Commands(mark).empty());  // sector transfers are no vendor commands
}

TEST_F(DeviceOnBench, NothingIsSentWithoutTheTransport)
{
    Attach();
    // After API_CLOSE no transport is bound, so the probe of a fresh object and the commands on
    // the attached device all fail, and none of them reaches the bench.
    API_ORVCOMMON(API_CLOSE, nullptr);
    uint32_t mark = B().Mark();
    COrvaneDevice fresh;
    char buffer[8];
    EXPECT_FALSE(fresh.CheckOrvaneDevice(path));
    EXPECT_FALSE(device.ReadSecurityStatus(buffer));
    EXPECT_FALSE(device.LockDrive());
    EXPECT_TRUE(Commands(mark).empty());
}

}  // namespace
}  // namespace orvtest
