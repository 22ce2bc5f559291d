#include "model.h"
#include "testing.h"

#include "api_sa.h"
#include "hw.h"
#include "orvaspi32.h"
#include "passhash.h"
#include "thread.h"

#include <winioctl.h>
#include <ntddscsi.h>
#include <usbioctl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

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

constexpr uint32_t kReadStatus = 0x7E070000;
constexpr uint32_t kButtonEvent = 0x02000C;  // a register of the older interface that the ASPI stand-in answers

// The ways a host's vendor command reaches the bridge: SCSI pass-through, the USB hub's descriptor tunnel (both
// through the hardware seam), and the ASPI stand-in of Windows 9x.
enum class Way { kPassThrough, kTunnel, kAspi };

const char* NameOf(Way way)
{
    return way == Way::kPassThrough ? "pass-through" : way == Way::kTunnel ? "tunnel" : "ASPI";
}

// A command block sent by SCSI pass-through through the seam, as a host's driver sends it: whether the device took it
// (GOOD status). moved: the bytes that moved.
bool SendPassThrough(const char* path, const uint8_t* cdb, bool in, uint8_t* data, uint32_t length,
                     uint32_t* moved = nullptr)
{
    struct {
        SCSI_PASS_THROUGH_DIRECT sptd;
        ULONG align;
        UCHAR sense[32];
    } r = {};
    r.sptd.Length = sizeof r.sptd;
    r.sptd.CdbLength = 12;
    r.sptd.SenseInfoLength = sizeof r.sense;
    r.sptd.SenseInfoOffset = offsetof(decltype(r), sense);
    r.sptd.DataIn = in ? SCSI_IOCTL_DATA_IN : SCSI_IOCTL_DATA_OUT;
    r.sptd.DataTransferLength = length;
    r.sptd.DataBuffer = data;
    std::memcpy(r.sptd.Cdb, cdb, 12);
    HANDLE h = hw::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const BOOL sent =
        hw::DeviceIoControl(h, IOCTL_SCSI_PASS_THROUGH_DIRECT, &r, sizeof r, &r, sizeof r, &returned, nullptr);
    hw::CloseHandle(h);
    if (moved)
        *moved = r.sptd.DataTransferLength;
    return sent && r.sptd.ScsiStatus == 0;
}

class Bridge : public BenchTest {
protected:
    void SetUp() override
    {
        BenchTest::SetUp();
        HMODULE aspi = LoadLibraryA("OrvASPI32.DLL");
        ASSERT_NE(aspi, nullptr);
        aspi_ = reinterpret_cast<AspiSendCommand>(GetProcAddress(aspi, "OrvASPI32_SendASPI32Command"));
        ASSERT_NE(aspi_, nullptr);
    }

    bool Send(uint32_t code, std::vector<uint8_t> data = {}, int enclosure = 0)
    {
        return B().Execute(enclosure, kScsi, nullptr, code, false, data.empty() ? nullptr : data.data(),
                           static_cast<uint32_t>(data.size()));
    }
    uint8_t Status(int enclosure = 0)
    {
        uint8_t s[4];
        EXPECT_TRUE(B().Execute(enclosure, kScsi, nullptr, kReadStatus, true, s, 4));
        return s[0];
    }

    // A vendor command sent as a host sends it, the way given; whether it passed. Data in lands in data.
    bool Over(Way way, int enclosure, uint32_t code, bool in, uint8_t* data, uint32_t length)
    {
        uint8_t cdb[12] = {static_cast<uint8_t>(in ? 0x3C : 0x3B), static_cast<uint8_t>(in ? 0x01 : 0x05)};
        PutBe(cdb + 2, code, 4);
        PutBe(cdb + 6, length, 3);
        const Enclosure e = Bench::Lock(B())->enc[enclosure];
        switch (way) {
        case Way::kPassThrough:
            return PassThrough(e, cdb, in, data, length);
        case Way::kTunnel:
            return Tunnel(e, cdb, in, data, length);
        case Way::kAspi:
            return Aspi(e, cdb, in, data, length);
        }
        return false;
    }
    // The identification block as the way answers it: READ BUFFER code 0 (64 bytes) on pass-through and ASPI, the
    // tunnel's identification request (its 32 bytes).
    std::vector<uint8_t> Identification(Way way, int enclosure = 0)
    {
        std::vector<uint8_t> block(64);
        if (way != Way::kTunnel)
            return Over(way, enclosure, 0, true, block.data(), 64) ? block : std::vector<uint8_t>();
        const Enclosure e = Bench::Lock(B())->enc[enclosure];
        return Request(e, 0x90, 0, 0, 64, &block) ? block : std::vector<uint8_t>();
    }
    // The way's own read command: the status on the bridge's interface, a button event on the older one.
    bool Read(Way way, int enclosure = 0)
    {
        uint8_t data[4];
        return Over(way, enclosure, way == Way::kAspi ? kButtonEvent : kReadStatus, true, data, 4);
    }

private:
    bool PassThrough(const Enclosure& e, const uint8_t* cdb, bool in, uint8_t* data, uint32_t length)
    {
        const std::string path = "\\\\.\\PhysicalDrive" + std::to_string(e.physicalDrive);
        return SendPassThrough(path.c_str(), cdb, in, data, length);
    }

    // One descriptor request to the enclosure's hub port; what the bridge answered in answer.
    bool Request(const Enclosure& e, uint8_t type, uint8_t low, uint16_t index, uint16_t length,
                 std::vector<uint8_t>* answer = nullptr)
    {
        std::vector<uint8_t> buffer(sizeof(USB_DESCRIPTOR_REQUEST) + length);
        auto* r = reinterpret_cast<USB_DESCRIPTOR_REQUEST*>(buffer.data());
        r->ConnectionIndex = static_cast<ULONG>(e.port);
        r->SetupPacket.bmRequest = 0x80;
        r->SetupPacket.bRequest = 6;
        r->SetupPacket.wValue = static_cast<USHORT>(type << 8 | low);
        r->SetupPacket.wIndex = index;
        r->SetupPacket.wLength = length;
        const std::string hub = "\\\\?\\usb#root_hub#orvbench&" + std::to_string(e.hub) +
                                "#{f18a0e88-c30c-11d0-8815-00a0c906bed8}";
        HANDLE h = hw::CreateFileA(hub.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        DWORD returned = 0;
        const BOOL ok = hw::DeviceIoControl(h, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, buffer.data(),
                                            static_cast<DWORD>(buffer.size()), buffer.data(),
                                            static_cast<DWORD>(buffer.size()), &returned, nullptr);
        hw::CloseHandle(h);
        if (ok && answer && returned >= sizeof *r)
            answer->assign(buffer.begin() + sizeof *r, buffer.begin() + returned);
        return ok != 0;
    }

    // The wrapper in pieces, the data, and the command status's verdict.
    bool Tunnel(const Enclosure& e, const uint8_t* cdb, bool in, uint8_t* data, uint32_t length)
    {
        bool ok = Request(e, 0x80, 0x55, 0x4253, 0x43) &&
                  Request(e, 0x81, static_cast<uint8_t>(length),
                          static_cast<uint16_t>((in ? 0x8000 : 0) | (length >> 8)), 0);
        for (int k = 0; ok && k < 3; ++k)
            ok = Request(e, static_cast<uint8_t>(0x82 + k), cdb[4 * k],
                         static_cast<uint16_t>(cdb[4 * k + 1] | cdb[4 * k + 2] << 8), cdb[4 * k + 3]);
        std::vector<uint8_t> answer;
        if (ok && in && length) {
            ok = Request(e, 0xA0, 0, 0, static_cast<uint16_t>(length), &answer) && answer.size() == length;
            if (ok)
                std::memcpy(data, answer.data(), length);
        }
        for (uint32_t at = 0; ok && !in && at < length; at += 4) {
            const uint8_t* p = data + at;
            ok = Request(e, 0xC0, p[0], static_cast<uint16_t>(p[1] | p[2] << 8), p[3]);
        }
        return ok && Request(e, 0xE0, 0, 0, 7, &answer) && answer.size() == 7 && answer[6] == 0;
    }

    bool Aspi(const Enclosure& e, const uint8_t* cdb, bool in, uint8_t* data, uint32_t length)
    {
        SRB_ExecSCSICmd srb = {};
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_HaId = static_cast<uint8_t>(e.hub);
        srb.SRB_Target = static_cast<uint8_t>(e.port);
        srb.SRB_Flags = in ? SRB_DIR_IN : SRB_DIR_OUT;
        srb.SRB_BufLen = length;
        srb.SRB_BufPointer = data;
        srb.SRB_CDBLen = 10;
        std::memcpy(srb.CDBByte, cdb, 10);
        return aspi_(&srb) == SS_COMP;
    }

    AspiSendCommand aspi_ = nullptr;
};

// The password life cycle, one command at a time, with the status after each, and the identification block that
// every way answers then: one block, its byte 56 the security state (bit 0 security, 1 a password set, 2 locked),
// its serial number (bytes 60-63) the enclosure's whatever the state.
TEST_F(Bridge, PasswordLifeCycle)
{
    B().AddEnclosure();
    B().AddEnclosure();
    const std::vector<uint8_t> other = Identification(Way::kPassThrough, 1);
    ASSERT_EQ(other.size(), 64u);
    EXPECT_EQ(GetBe(&other[57], 7), 0x4F520001u);  // the second enclosure's serial number
    struct Step {
        uint32_t code;
        std::vector<uint8_t> data;
        bool accepted;
        uint8_t status;
        uint8_t state;  // identification byte 56
    } steps[] = {
        {0x7E050000, PasswordBlock("abcd"), false, kNoDek, 1},  // no key yet
        {0x7E030000, KeyBlock(), true, kNoPassword, 1},
        {0x7E080000, {}, false, kNoPassword, 1},                // nothing to lock
        {0x7E050000, PasswordBlock("abcd"), true, kUnlocked, 3},
        {0x7E050000, PasswordBlock("wxyz"), false, kUnlocked, 3},  // set only without password
        {0x7E080000, {}, true, kLocked, 7},
        {0x7E060000, PasswordBlock("wrong"), false, kLocked, 7},
        {0x7E060000, PasswordBlock("abcd"), true, kUnlocked, 3},
        {0x7E000000, PasswordBlock("nope", "efgh"), false, kUnlocked, 3},  // current digest first
        {0x7E000000, PasswordBlock("abcd", "efgh"), true, kUnlocked, 3},
        {0x7E080000, {}, true, kLocked, 7},
        {0x7C010000, {}, true, kNoDek, 1},  // the key erased, and the password with it
        {0x7E030000, KeyBlock(), true, kNoPassword, 1},
        {0x7E050000, PasswordBlock("efgh"), true, kUnlocked, 3},
        {0x7E010000, PasswordBlock("abcd"), false, kUnlocked, 3},  // not its password
        {0x7E010000, PasswordBlock("efgh"), true, kNoPassword, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.code << " to " << int(s.status));
        EXPECT_EQ(Send(s.code, s.data), s.accepted);
        EXPECT_EQ(Status(), s.status);
        const std::vector<uint8_t> block = Identification(Way::kPassThrough);
        ASSERT_EQ(block.size(), 64u);
        EXPECT_EQ(block[56], s.state);
        EXPECT_EQ(GetBe(&block[57], 7), 0x4F520000u);  // its serial number
        EXPECT_EQ(Identification(Way::kAspi), block);
        EXPECT_EQ(Identification(Way::kTunnel), std::vector<uint8_t>(block.begin(), block.begin() + 32));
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

// The fault knobs as a vendor command meets them, whichever way it came: one countdown for every way, and every
// knob honoured on each. Each row sets one knob on a fresh enclosure, then sends each way's read command in turn.
TEST_F(Bridge, FaultKnobs)
{
    AddEnclosure(kNoPassword);
    using W = Way;
    const struct {
        const char* knob;
        void (*set)(Faults& f);
        std::vector<std::pair<Way, bool>> steps;  // the way of each command, and whether it passes
        bool busyAfter;                           // the bridge reports busy at the end
    } rows[] = {
        {"fail nth 2", [](Faults& f) { f.failNth = 2; },
         {{W::kPassThrough, true}, {W::kAspi, false}, {W::kTunnel, true}, {W::kAspi, true}}, false},
        {"fail nth 3", [](Faults& f) { f.failNth = 3; },
         {{W::kAspi, true}, {W::kTunnel, true}, {W::kPassThrough, false}, {W::kAspi, true}}, false},
        {"fail code 7E070000", [](Faults& f) { f.failCodeOn = 1, f.failCode = kReadStatus, f.failMask = ~0u; },
         {{W::kPassThrough, false}, {W::kTunnel, false}, {W::kAspi, true}}, false},
        {"fail code 00000000 FF000000", [](Faults& f) { f.failCodeOn = 1, f.failCode = 0, f.failMask = 0xFF000000; },
         {{W::kAspi, false}, {W::kPassThrough, true}}, false},
        {"busy 1", [](Faults& f) { f.busy = 1; },
         {{W::kPassThrough, false}, {W::kTunnel, false}, {W::kAspi, false}}, true},
        {"busy nth 2", [](Faults& f) { f.busyNth = 2; },
         {{W::kAspi, true}, {W::kAspi, false}, {W::kPassThrough, false}, {W::kTunnel, false}}, true},
        {"busy nth 2, from the bridge's side", [](Faults& f) { f.busyNth = 2; },
         {{W::kTunnel, true}, {W::kPassThrough, false}, {W::kAspi, false}}, true},
        {"lose nth 2", [](Faults& f) { f.loseNth = 2; },
         {{W::kTunnel, true}, {W::kAspi, false}, {W::kPassThrough, true}, {W::kAspi, true}}, false},
        {"lose code 0002000C", [](Faults& f) { f.loseCodeOn = 1, f.loseCode = kButtonEvent; },
         {{W::kPassThrough, true}, {W::kAspi, false}, {W::kAspi, true}}, false},
        {"lose code 0002000C after 1",
         [](Faults& f) { f.loseCodeOn = 1, f.loseCode = kButtonEvent, f.loseCodeAfter = 1; },
         {{W::kAspi, true}, {W::kPassThrough, true}, {W::kAspi, false}, {W::kAspi, true}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.knob);
        {
            Bench::Lock s(B());
            s->enc[0].faults = Faults();
            row.set(s->enc[0].faults);
        }
        for (size_t k = 0; k < row.steps.size(); ++k)
            EXPECT_EQ(Read(row.steps[k].first), row.steps[k].second) << "command " << k + 1 << " by "
                                                                     << NameOf(row.steps[k].first);
        uint8_t status[6];
        B().TunnelStatus(0, status);
        EXPECT_EQ((status[5] & 0x80) != 0, row.busyAfter);
    }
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

// A bridge that is slow to answer one command: while that answer is pending, another user of the bench (a thread
// with a bench of its own, as another program has) sends a command to another enclosure and waits for it a while.
class SlowAnswer {
public:
    SlowAnswer(int enclosure, uint32_t code)
        : enclosure_(enclosure), code_(code), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
        current_ = this;
        Bench::SetAnswerHook(Hook);
    }
    ~SlowAnswer()
    {
        Bench::SetAnswerHook(nullptr);
        other_.Join();
        current_ = nullptr;
        CloseHandle(done_);
    }
    // The answer was held up, and the other user's command went through meanwhile.
    bool Pending() const { return pending_; }
    bool OtherThrough() const { return otherThrough_; }

private:
    static void Hook(int enclosure, uint32_t code)
    {
        SlowAnswer* self = current_;
        if (!self || enclosure != self->enclosure_ || code != self->code_ || self->pending_)
            return;
        self->pending_ = true;
        self->other_ = testkit::Thread([self] {
            Bench other(TestStatePath().c_str());
            uint8_t status[4];
            self->otherPassed_ = other.Execute(1 - self->enclosure_, kScsi, nullptr, kReadStatus, true, status, 4);
            SetEvent(self->done_);
        });
        self->otherThrough_ = WaitForSingleObject(self->done_, 10000) == WAIT_OBJECT_0 && self->otherPassed_;
    }

    static SlowAnswer* current_;
    const int enclosure_;
    const uint32_t code_;
    HANDLE done_;
    testkit::Thread other_;
    bool pending_ = false, otherPassed_ = false, otherThrough_ = false;
};
SlowAnswer* SlowAnswer::current_ = nullptr;

// The bench's lock is for its state, not for a command's way back: a slow answer holds up no other user of the
// bench, whichever way the command came, and then arrives whole.
TEST_F(Bridge, ASlowAnswerHoldsUpNoOtherUserOfTheBench)
{
    AddEnclosure(kNoPassword);
    AddEnclosure(kLocked, "pw");
    for (Way way : {Way::kPassThrough, Way::kTunnel, Way::kAspi}) {
        SCOPED_TRACE(NameOf(way));
        const bool aspi = way == Way::kAspi;
        if (aspi)
            B().PressButton(0, 16);
        uint8_t answer[4] = {};
        {
            SlowAnswer slow(0, aspi ? kButtonEvent : kReadStatus);
            EXPECT_TRUE(Over(way, 0, aspi ? kButtonEvent : kReadStatus, true, answer, 4));
            EXPECT_TRUE(slow.Pending());
            EXPECT_TRUE(slow.OtherThrough());
        }
        if (aspi)
            EXPECT_EQ(GetBe(answer, 4), 16u);
        else
            EXPECT_EQ(answer[0], kNoPassword);
    }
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
        const uint8_t cdb[12] = {0x3C, 0x01, 0x7E, 0x02, 0, 0, 0, 0, 0x80, 0, 0x25, 0xC9};
        uint32_t n = 0;
        EXPECT_TRUE(SendPassThrough(path, cdb, true, data, 128, &n));
        return n;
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

// Every setting of the fault knobs of an enclosure, by name, for a readable comparison.
std::string Settings(const Faults& f)
{
    char text[384];
    std::snprintf(text, sizeof text,
                  "busy %u, busyNth %lu, failNth %lu, failCodeOn %u, failCode %08lX, failMask %08lX, loseNth %lu, "
                  "loseCodeOn %u, loseCode %08lX, loseCodeAfter %u, loseUnplugs %u, shortOn %u, shortBytes %lu, "
                  "tunnelFault %u, tunnelArg %08lX",
                  f.busy, static_cast<unsigned long>(f.busyNth), static_cast<unsigned long>(f.failNth), f.failCodeOn,
                  static_cast<unsigned long>(f.failCode), static_cast<unsigned long>(f.failMask),
                  static_cast<unsigned long>(f.loseNth), f.loseCodeOn, static_cast<unsigned long>(f.loseCode),
                  f.loseCodeAfter, f.loseUnplugs, f.shortOn, static_cast<unsigned long>(f.shortBytes), f.tunnelFault,
                  static_cast<unsigned long>(f.tunnelArg));
    return text;
}

// Every fault knob is set from the command line, lands in the state, and "show" prints it for its own
// enclosure only, in the syntax that sets it; the off forms clear them all.
TEST_F(BenchTest, FrontEndSetsAndShowsEveryFaultKnob)
{
    B().AddEnclosure();
    B().AddEnclosure();
    // What "show" prints of each knob while it is off, in its order.
    const std::vector<std::string> kOff = {"busy 0", "fail off", "lose off", "short off", "tunnel off"};
    auto line = [&](const std::string& knob, const std::string& shown) {
        std::string out;
        for (const std::string& off : kOff)
            out += (out.empty() ? "" : ", ") + (off.compare(0, knob.size() + 1, knob + " ") == 0 ? shown : off);
        return out;
    };
    const std::string allOff = line("", "");
    // orvbench's arguments (on enclosure 1), what "show" then prints of that knob, and the settings they change
    // (every other one stays off).
    const struct {
        const char* set;
        const char* shown;
        void (*change)(Faults& f);
    } cases[] = {
        {"busy 1 1", "busy 1", [](Faults& f) { f.busy = 1; }},
        {"busy 1 nth 3", "busy 0, busy nth 3", [](Faults& f) { f.busyNth = 3; }},
        {"fail 1 nth 2", "fail nth 2", [](Faults& f) { f.failNth = 2; }},
        {"fail 1 code 7E060000 FFFF0000", "fail code 7E060000 FFFF0000",
         [](Faults& f) { f.failCodeOn = 1, f.failCode = 0x7E060000, f.failMask = 0xFFFF0000; }},
        {"fail 1 code 7E060000", "fail code 7E060000 FFFFFFFF",
         [](Faults& f) { f.failCodeOn = 1, f.failCode = 0x7E060000, f.failMask = 0xFFFFFFFF; }},
        {"lose 1 nth 3", "lose nth 3", [](Faults& f) { f.loseNth = 3; }},
        {"lose 1 code 7E050000 unplug", "lose code 7E050000 unplug",
         [](Faults& f) { f.loseCodeOn = 1, f.loseCode = 0x7E050000, f.loseUnplugs = 1; }},
        {"lose 1 code 00010040 after 1 unplug", "lose code 00010040 after 1 unplug",
         [](Faults& f) { f.loseCodeOn = 1, f.loseCode = 0x00010040, f.loseCodeAfter = 1, f.loseUnplugs = 1; }},
        {"short 1 64", "short 64", [](Faults& f) { f.shortOn = 1, f.shortBytes = 64; }},
        {"tunnel 1 lose 82 2", "tunnel lose 82 2",
         [](Faults& f) { f.tunnelFault = kTunnelLoseRequest, f.tunnelArg = 0x0282; }},
        {"tunnel 1 fail 0", "tunnel fail 0", [](Faults& f) { f.tunnelFault = kTunnelFailRequest; }},
        {"tunnel 1 csw 3", "tunnel csw 3", [](Faults& f) { f.tunnelFault = kTunnelCswNotPassed, f.tunnelArg = 3; }},
        {"tunnel 1 csw", "tunnel csw", [](Faults& f) { f.tunnelFault = kTunnelCswNotPassed; }},
        {"tunnel 1 short 91 8 1", "tunnel short 91 8 1",
         [](Faults& f) { f.tunnelFault = kTunnelShortAnswer, f.tunnelArg = 0x080191; }},
        {"tunnel 1 short 0 0", "tunnel short 0 0", [](Faults& f) { f.tunnelFault = kTunnelShortAnswer; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        Bench::Lock(B())->enc[1].faults = Faults();
        ASSERT_EQ(RunFrontEnd(c.set), 0u);
        Faults expected = Faults();
        c.change(expected);
        EXPECT_EQ(Settings(Bench::Lock(B())->enc[1].faults), Settings(expected));
        std::string shown;
        ASSERT_EQ(RunFrontEnd("show", &shown), 0u);
        const std::string knob = std::string(c.set).substr(0, std::strcspn(c.set, " "));
        EXPECT_EQ(KnobsShown(shown, 1), line(knob, c.shown));
        EXPECT_EQ(KnobsShown(shown, 0), allOff);
    }

    for (const char* set : {"busy 1 1", "busy 1 nth 2", "fail 1 nth 2", "fail 1 code 7E", "lose 1 nth 4 unplug",
                            "short 1 8", "tunnel 1 csw"})
        ASSERT_EQ(RunFrontEnd(set), 0u) << set;
    for (const char* off : {"busy 1 0", "fail 1 off", "lose 1 off", "short 1 off", "tunnel 1 off"})
        ASSERT_EQ(RunFrontEnd(off), 0u) << off;
    std::string shown;
    ASSERT_EQ(RunFrontEnd("show", &shown), 0u);
    EXPECT_EQ(KnobsShown(shown, 1), allOff);

    // An answer is cut to at most 255 bytes: the knob holds the count in 8 bits.
    EXPECT_NE(RunFrontEnd("tunnel 1 short 91 256"), 0u);
    EXPECT_NE(RunFrontEnd("tunnel 1 short 91"), 0u);
    EXPECT_NE(RunFrontEnd("lose 1 nth 0"), 0u);
    EXPECT_NE(RunFrontEnd("lose 1 nth 2 later"), 0u);
    EXPECT_NE(RunFrontEnd("lose 1 nth 2 after 1"), 0u);
    EXPECT_NE(RunFrontEnd("lose 1 code 7E after"), 0u);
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
