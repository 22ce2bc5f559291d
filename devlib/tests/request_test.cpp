// The vendor commands over the USB pass-through library as the bench's bridge receives them through the
// hub's descriptor tunnel, through OrvCommon.dll's import library.
#include "bench_device.h"

#include <functional>
#include <string>

namespace orvtest {
namespace {

using bench::LogEntry;

// Request types as logged for tunnel entries. The helpers below use them to tell the busy check's
// status read from the command-status read that ends each exchange.
enum : uint32_t { kWrapperStart = 0x80, kStatusRead = 0xB0, kCommandStatus = 0xE0, kVcdFlag = 0xD3 };

// Each test reads the bench log from a mark taken just before the call it checks.
class RequestOnBench : public DeviceOnBench {
protected:
    // Adds an enclosure behind the bench's hub and binds the device to it over the USB transport.
    void AttachUsb(bench::EnclosureSpec spec = bench::EnclosureSpec())
    {
        // AddEnclosure must return 0, and the handle and the chip check must both succeed, before
        // a test may use the device.
        ASSERT_EQ(AddEnclosure(bench::NewEnclosure(spec)), 0);
        ASSERT_TRUE(device.GetDeviceHandle());
        ASSERT_TRUE(device.CheckOrvaneDeviceRequest());
    }

    // The raw descriptor requests (their types) since the mark.
    std::vector<uint32_t> Requests(uint32_t mark)
    {
        std::vector<uint32_t> out;
        // Only tunnel requests count; wait and command entries in the log are skipped.
        for (const LogEntry& e : Since(mark))
            if (e.transport == bench::kTunnelRequest)
                out.push_back(e.code);
        return out;
    }

    // The waits of the command methods themselves: those not followed by the tunnel's command-status read
    // (the tunnel waits before each of those).
    std::vector<uint32_t> MethodWaits(uint32_t mark)
    {
        std::vector<LogEntry> log = Since(mark);
        std::vector<uint32_t> out;
        for (size_t i = 0; i < log.size(); ++i) {
            if (log[i].transport != bench::kWait)
                continue;
            // Every wait in a run of consecutive waits is judged by the entry after the run. If
            // that entry is the command-status read, the whole run belongs to the tunnel and none
            // of it is kept.
            size_t next = i + 1;
            while (next < log.size() && log[next].transport == bench::kWait)
                ++next;
            bool tunnel = next < log.size() && log[next].transport == bench::kTunnelRequest &&
                          log[next].code == kCommandStatus;
            // A kept wait's length field holds its duration, compared by the tests with 1000 or
            // 2000.
            if (!tunnel)
                out.push_back(log[i].length);
        }
        return out;
    }

    // The request that came just before each wrapper start: the busy check's status read, or the end of
    // the previous exchange.
    std::vector<uint32_t> BeforeEachCommand(uint32_t mark)
    {
        std::vector<uint32_t> requests = Requests(mark), out;
        // Starts at 1 because a wrapper start at index 0 has no request before it.
        for (size_t i = 1; i < requests.size(); ++i)
            if (requests[i] == kWrapperStart)
                out.push_back(requests[i - 1]);
        return out;
    }
};

// The expected 12-byte CDB: 3C 01 for data in or 3B 05 for data out, then the code in bytes 2-5,
// the length in bytes 6-8, and the two fixed trailing bytes.
std::vector<uint8_t> Cdb(bool in, uint32_t code, uint32_t length)
{
    std::vector<uint8_t> c(12, 0);
    c[0] = in ? 0x3C : 0x3B;
    c[1] = in ? 0x01 : 0x05;
    PutBe(&c[2], code, 4);
    PutBe(&c[6], length, 3);
    c[10] = 'N';
    c[11] = 'E';
    return c;
}

TEST_F(RequestOnBench, IdentificationHasNoPathAndNoIdDwordsAndNvramFollows)
{
    AttachUsb();
    // Over USB the identification carries no device path and leaves both id dwords zero.
    EXPECT_STREQ(device.GetDevName(), "");
    EXPECT_EQ(device.m_IdDword56, 0u);
    EXPECT_EQ(device.m_IdDword60, 0u);
    EXPECT_EQ(device.m_FirmwareRevision, 0x1102);  // the revision digits lie in the first 32 bytes
    EXPECT_EQ(device.GetDeviceNvramSize(), 128u);
    EXPECT_EQ(device.m_UsbPort, 1u);
    EXPECT_NE(device.m_UsbHub, 0u);
    EXPECT_EQ(device.IsFlagSet(0x04), 0);

    uint32_t mark = B().Mark();
    // Reading the NVRAM sends one inbound command of 128 bytes and sets flag 5.
    ASSERT_TRUE(device.ReadNVRAMRequest());
    auto log = Commands(mark);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(log[0].cdb, log[0].cdb + 12), Cdb(true, 0x0000FF00, 128));
    EXPECT_EQ(device.IsFlagSet(0x05), 1);
    EXPECT_EQ(device.GetBaseNVRAM()->GetNvramSize(), 128u);
    EXPECT_EQ(device.GetBaseNVRAM()->GetVendorID(), 0x0013FDu);
    EXPECT_EQ(device.m_UsbVendorId, 0x13FD);

    // A device of a chip the table does not know is not taken.
    bench::Bench::Lock(B())->enc[0].idBlock[0] = 0x1C;
    COrvaneDevice other;
    other = device;
    EXPECT_FALSE(other.CheckOrvaneDeviceRequest());
    EXPECT_EQ(other.m_ChipEntry, nullptr);
}

// Each command's block, code, length and data, the status read that opens it, and the waits after it.
TEST_F(RequestOnBench, EachCommandCarriesItsBlockAndWaits)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    AttachUsb(spec);
    CString pw("abcd"), other("new1");
    char buffer[512] = {};

    using Case = CommandCase<std::vector<uint32_t>>;
    // The cases run in order against one enclosure, so each relies on the state the one before
    // left. The password from SetNewPassword is the current one for ChangePassword, and "new1" is
    // then the one DisablePassword passes. ChangePasswordRequest takes the new password first,
    // while its expected block names the current one first.
    const Case cases[] = {
        {"SetDEK", 4, [&] { return device.SetDEKRequest(); }, {{0x7E030000, false, 136, {}}}, {1000}},
        {"SetNewPassword", 0, [&] { return device.SetNewPasswordRequest(pw); },
         {{0x7E050000, false, 136, PasswordBlock("abcd")}}, {1000}},
        {"ChangePassword", 2, [&] { return device.ChangePasswordRequest(other, pw); },
         {{0x7E000000, false, 136, PasswordBlock("abcd", "new1")}}, {1000}},
        {"DisablePassword", 2, [&] { return device.DisablePasswordRequest(other); },
         {{0x7E010000, false, 136, PasswordBlock("new1")}}, {1000}},
        {"GetPartitionInformation", 0, [&] { return device.GetPartitionInformationRequest(buffer); },
         {{0x7E020000, true, 128, {}}}, {}},
        {"MountVCD", 0, [&] { return device.MountVCDRequest(); }, {{0x7F000000, false, 0, {}}}, {1000}},
        {"UnMountVCD", 0, [&] { return device.UnMountVCDRequest(); }, {{0x7F010000, false, 0, {}}}, {1000}},
        {"ReadHiddenCapacity", 0, [&] { return device.ReadHiddenCapacityRequest(buffer); },
         {{0x7D000000, true, 8, {}}}, {}},
        {"ReadHiddenSector", 0, [&] { return device.ReadHiddenSectorRequest(buffer, 0x1234); },
         {{0x7D011234, true, 512, {}}}, {}},
        {"WriteHiddenSector", 0, [&] { return device.WriteHiddenSectorRequest(buffer, 16); },
         {{0x7D010010, false, 512, std::vector<uint8_t>(512, 0)}}, {}},
        {"SetPasswordAgain", 0, [&] { return device.SetNewPasswordRequest(pw); }, {{0x7E050000, false, 136, {}}},
         {1000}},
        {"LockDrive", 2, [&] { return device.LockDriveRequest(); },
         {{0x7E080000, false, 0, {}}, {0x7E0A0000, false, 0, {}}}, {}},
        {"UnLockDrive", 3, [&] { return device.UnLockDriveRequest(pw); },
         {{0x7E060000, false, 136, PasswordBlock("abcd")}, {0x7E0A0000, false, 0, {}}}, {2000}},
        {"EraseDek", 2, [&] { return device.EraseDekRequest(); },
         {{0x7C010000, false, 0, {}}, {0x7E0A0000, false, 0, {}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored value is written into status byte 0 so that the call's precondition holds.
        device.m_SecurityStatus[0] = c.stored;
        uint32_t mark = B().Mark();
        EXPECT_TRUE(c.call());
        auto log = Commands(mark);
        ASSERT_EQ(log.size(), c.sent.size());
        for (size_t i = 0; i < log.size(); ++i) {
            const Sent& s = c.sent[i];
            EXPECT_EQ(std::vector<uint8_t>(log[i].cdb, log[i].cdb + 12), Cdb(s.in, s.code, s.length));
            // An empty data vector leaves the sent bytes unchecked, so the SetPasswordAgain case
            // checks only its header.
            if (!s.data.empty()) {
                EXPECT_EQ(std::vector<uint8_t>(log[i].data, log[i].data + s.length), s.data);
            }
        }
        // One status read opens the command; the restart that follows lock, unlock and erase has none.
        auto before = BeforeEachCommand(mark);
        ASSERT_EQ(before.size(), c.sent.size());
        // The first tunnel request of every command is the busy check's status read. A later
        // command in the same call, the restart, is preceded only by the command-status read that
        // ends the exchange before it.
        EXPECT_EQ(Requests(mark)[0], uint32_t(kStatusRead));
        for (size_t i = 1; i < before.size(); ++i)
            EXPECT_EQ(before[i], uint32_t(kCommandStatus));
        // Set, change, disable and both VCD mounts wait one second and unlock waits two; the data
        // commands, lock and erase add no wait of their own.
        EXPECT_EQ(MethodWaits(mark), c.waits);
    }
    // Erase ran last, so the enclosure is left without a key.
    EXPECT_EQ(bench::Bench::Lock(B())->enc[0].status, bench::kNoDek);

    // The VCD flag: a status read, then the flag request alone.
    uint32_t mark = B().Mark();
    // No wrapper start follows the status read, because the flag travels in the request itself.
    EXPECT_TRUE(device.VCDControlRequest(true));
    EXPECT_EQ(Requests(mark), (std::vector<uint32_t>{kStatusRead, kVcdFlag}));
    EXPECT_EQ(Since(mark).back().cdb[8], 1);  // wIndex carries the flag
}

TEST_F(RequestOnBench, RefusedPreconditionsTouchNothing)
{
    AttachUsb();
    CString pw("abcd");
    struct Case {
        uint8_t stored;
        std::function<bool()> call;
    } cases[] = {
        {3, [&] { return device.MountVCDRequest(); }},        {1, [&] { return device.MountVCDRequest(); }},
        {0, [&] { return device.LockDriveRequest(); }},       {3, [&] { return device.LockDriveRequest(); }},
        {3, [&] { return device.ChangePasswordRequest(pw, pw); }},
        {0, [&] { return device.DisablePasswordRequest(pw); }},
        {2, [&] { return device.SetNewPasswordRequest(pw); }}, {2, [&] { return device.UnLockDriveRequest(pw); }},
        {4, [&] { return device.EraseDekRequest(); }},        {1, [&] { return device.SetDEKRequest(); }},
    };
    // Each status value refuses its call before anything reaches the bench: the mark is unchanged
    // and all six status bytes keep their values.
    for (const Case& c : cases) {
        const uint8_t stored[6] = {c.stored, 0x11, 0x22, 0x33, 0x44, 0x55};
        std::memcpy(device.m_SecurityStatus, stored, 6);
        uint32_t mark = B().Mark();
        EXPECT_FALSE(c.call());
        EXPECT_EQ(B().Mark(), mark) << "status " << int(c.stored);
        EXPECT_EQ(std::memcmp(device.m_SecurityStatus, stored, 6), 0);
    }
}

// Without the system's generator the key command is not sent, nor the status read before it.
TEST_F(RequestOnBench, FailingGeneratorSendsNoKey)
{
    AttachUsb();
    // With the generator failing, SetDEK returns false before even the status read.
    bench::Bench::Lock(B())->generatorFails = 1;
    std::memset(device.m_SecurityStatus, 0, 6);
    uint32_t mark = B().Mark();
    EXPECT_FALSE(device.SetDEKRequest());
    EXPECT_EQ(B().Mark(), mark);
    bench::Bench::Lock(B())->generatorFails = 0;
    // Once the generator works again, the key is set and the enclosure moves to the no-password
    // state.
    EXPECT_TRUE(device.SetDEKRequest());
    EXPECT_EQ(bench::Bench::Lock(B())->enc[0].status, bench::kNoPassword);
}

TEST_F(RequestOnBench, BusyBridgeEndsEveryCommandAfterOneStatusRead)
{
    bench::EnclosureSpec spec;
    spec.status = bench::kNoPassword;
    AttachUsb(spec);
    // Busy is reported on every status read until it is cleared below.
    bench::Bench::Lock(B())->enc[0].faults.busy = 1;
    CString pw("abcd");
    char buffer[512] = {};
    std::function<bool()> calls[] = {
        [&] { return device.ReadNVRAMRequest(); },
        [&] { return device.GetPartitionInformationRequest(buffer); },
        [&] { return device.MountVCDRequest(); },
        [&] { return device.UnMountVCDRequest(); },
        [&] { return device.EraseDekRequest(); },
        [&] { return device.VCDControlRequest(true); },
        [&] { return device.SetNewPasswordRequest(pw); },
        [&] { return device.ReadHiddenCapacityRequest(buffer); },
        [&] { return device.WriteHiddenSectorRequest(buffer, 2); },
        [&] { return device.ReadHiddenSectorRequest(buffer, 2); },
        [&] { return device.SetDEKRequest(); },
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i) {
        std::memset(device.m_SecurityStatus, 0, 6);  // no password: every precondition passes
        uint32_t mark = B().Mark();
        EXPECT_FALSE(calls[i]()) << i;
        // Each call stops after exactly one log entry, the status read, with no command and no
        // wait.
        EXPECT_EQ(Requests(mark), std::vector<uint32_t>{kStatusRead}) << i;
        EXPECT_EQ(Since(mark).size(), 1u) << i;  // no wait either
        // The status read still stores the bridge's status, with the busy bit (the top bit of byte
        // 5) set.
        EXPECT_EQ(device.m_SecurityStatus[0], bench::kNoPassword);
        EXPECT_EQ(device.m_SecurityStatus[5] & 0x80, 0x80);
    }
    // The status read itself tells busy, from the status it stores.
    std::memset(device.m_SecurityStatus, 0, 6);
    // Reading into the stored status itself returns 2 for busy.
    EXPECT_EQ(device.ReadSecurityStatusRequest(reinterpret_cast<char*>(device.m_SecurityStatus)), 2);
    EXPECT_EQ(device.m_SecurityStatus[5] & 0x80, 0x80);
    bench::Bench::Lock(B())->enc[0].faults.busy = 0;
    char own[10] = {};
    // Busy is now cleared on the bench, yet a read into another buffer still returns 2, because
    // the result is judged from the stored status. Only a read into the stored status refreshes
    // it, and after that both reads return 1.
    EXPECT_EQ(device.ReadSecurityStatusRequest(own), 2);  // the busy bit of the stored status
    EXPECT_EQ(device.ReadSecurityStatusRequest(reinterpret_cast<char*>(device.m_SecurityStatus)), 1);
    EXPECT_EQ(device.ReadSecurityStatusRequest(own), 1);
    EXPECT_EQ(own[0], bench::kNoPassword);
}

TEST_F(RequestOnBench, RejectedUnlockWaitsTwoSecondsAndSendsNoRestart)
{
    bench::EnclosureSpec spec;
    spec.password = "abcd";
    AttachUsb(spec);
    // The stored status is set locked so the unlock precondition passes.
    device.m_SecurityStatus[0] = SEC_LOCKED;
    CString wrong("abce");
    uint32_t mark = B().Mark();
    EXPECT_FALSE(device.UnLockDriveRequest(wrong));
    auto log = Commands(mark);
    // A rejected unlock sends only the unlock command, no restart, yet the method still waits its
    // two seconds.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 0x7E060000u);
    EXPECT_FALSE(log[0].ok);
    EXPECT_EQ(MethodWaits(mark), std::vector<uint32_t>{2000});
    EXPECT_EQ(bench::Bench::Lock(B())->enc[0].status, bench::kLocked);
}

// As on the plain path: a restart that fails after a lock or unlock that took effect is judged by a fresh
// status; a bridge busy from the restart on tells nothing.
TEST_F(RequestOnBench, ARestartThatFailsIsJudgedByTheStatusAfterIt)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.password = "abcd";
    AttachUsb(spec);
    CString pw("abcd");
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool busyFromRestart;
        bool result;
        uint8_t after;
    } cases[] = {
        {"unlock", [&] { return device.UnLockDriveRequest(pw); }, false, true, bench::kUnlocked},
        {"lock", [&] { return device.LockDriveRequest(); }, false, true, bench::kLocked},
        {"unlock, busy", [&] { return device.UnLockDriveRequest(pw); }, true, false, bench::kUnlocked},
        {"lock, busy", [&] { return device.LockDriveRequest(); }, true, false, bench::kLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The lock is held only inside these braces, so the faults are set before the device
            // call and the lock is not held across it.
            bench::Bench::Lock s(B());
            bench::Faults& f = s->enc[0].faults;
            f = bench::Faults();
            if (c.busyFromRestart) {
                f.busyNth = 2;  // the command, then the restart
            } else {
                // This fails only the restart code, matched on all 32 bits, so the lock or unlock
                // itself still takes effect.
                f.failCodeOn = 1;
                f.failCode = 0x7E0A0000;
                f.failMask = 0xFFFFFFFF;
            }
        }
        // The stored status starts opposite to the expected outcome so the call's precondition
        // passes.
        device.m_SecurityStatus[0] = c.after == bench::kUnlocked ? SEC_LOCKED : SEC_UNLOCKED;
        // A failed restart still returns true when the fresh status shows the change took effect.
        // A busy restart returns false even though the enclosure changed.
        EXPECT_EQ(c.call(), c.result);
        bench::Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].status, c.after);
        // The faults are cleared so the next case starts without them.
        s->enc[0].faults = bench::Faults();
    }
}

// Over either transport, a command that fails tells whether the bridge answered - it refused, or was busy - or no
// answer came: the answer lost on the way back, with the cable pulled after it or not.
TEST_F(RequestOnBench, AFailedCommandTellsARefusalFromALostAnswer)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kUnlocked;
    spec.password = "abcd";
    // The fixture's device uses the plain path, and the second object binds to the same enclosure
    // over the USB transport.
    Attach(spec);
    COrvaneDevice usb;
    ASSERT_TRUE(usb.GetDeviceHandle());
    ASSERT_TRUE(usb.CheckOrvaneDeviceRequest());
    enum Fault { kNone, kWrongPassword, kBusy, kLost, kLostUnplugged };
    const struct {
        const char* name;
        Fault fault;
        bool passed, answered;
    } cases[] = {
        {"passed", kNone, true, true},
        {"wrong current password", kWrongPassword, false, true},
        {"busy", kBusy, false, true},
        {"answer lost", kLost, false, false},
        {"answer lost, unplugged", kLostUnplugged, false, false},
    };
    for (bool overUsb : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(overUsb ? "USB: " : "plain: ") + c.name);
            {
                // Every case resets the enclosure, digest of "abcd" included, because a passing
                // change leaves "efgh" stored.
                bench::Bench::Lock s(B());
                bench::Enclosure& e = s->enc[0];
                e.plugged = 1;
                e.status = bench::kUnlocked;
                PasswordDigest("abcd", 4, e.digest);
                e.faults = bench::Faults();
                e.faults.busy = c.fault == kBusy;
                e.faults.loseCodeOn = c.fault == kLost || c.fault == kLostUnplugged;
                // The lost answer applies only to the change-password command; with loseUnplugs
                // set, the enclosure is also unplugged after it.
                e.faults.loseCode = 0x7E000000;
                e.faults.loseUnplugs = c.fault == kLostUnplugged;
            }
            // Only the wrong-password case passes a current password other than the stored one.
            CString next("efgh"), current(c.fault == kWrongPassword ? "wxyz" : "abcd");
            usb.m_SecurityStatus[0] = SEC_UNLOCKED;
            const bool passed = overUsb ? usb.ChangePasswordRequest(next, current) : device.ChangePassword(next, current);
            EXPECT_EQ(passed, c.passed);
            // True for a refusal or a busy answer, and false when no answer came back.
            EXPECT_EQ(gf_LastCommandAnswered(), c.answered);
        }
    }
}

TEST_F(RequestOnBench, NothingIsSentWithoutTheTransport)
{
    AttachUsb();
    // Closes the pass-through transport before any call is made.
    API_ORVCOMMON(API_CLOSE, nullptr);
    CString pw("abcd");
    char buffer[512] = {};
    std::memset(device.m_SecurityStatus, 0, 6);
    std::function<bool()> calls[] = {
        [&] { return device.GetDeviceHandle(); },
        [&] { return device.CheckOrvaneDeviceRequest(); },
        [&] { return device.ReadNVRAMRequest(); },
        [&] { return device.ReadSecurityStatusRequest(buffer) != 0; },
        [&] { return device.GetPartitionInformationRequest(buffer); },
        [&] { return device.MountVCDRequest(); },
        [&] { return device.UnMountVCDRequest(); },
        [&] { return device.EraseDekRequest(); },
        [&] { return device.VCDControlRequest(false); },
        [&] { return device.SetNewPasswordRequest(pw); },
        [&] { return device.ReadHiddenCapacityRequest(buffer); },
        [&] { return device.WriteHiddenSectorRequest(buffer, 2); },
        [&] { return device.ReadHiddenSectorRequest(buffer, 2); },
        [&] { return device.SetDEKRequest(); },
    };
    uint32_t mark = B().Mark();
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i)
        EXPECT_FALSE(calls[i]()) << i;
    // No call, not even the handle or the chip check, reaches the bench.
    EXPECT_EQ(B().Mark(), mark);
}

}  // namespace
}  // namespace orvtest
