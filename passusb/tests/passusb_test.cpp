/*
 * Tests OrvPassUsb_API_SA against a simulated bench of hubs and enclosures, reading each outcome
 * from the bench's log of tunnel requests, waits and vendor commands that reached a bridge.
 * UsbTunnel holds the address a search writes, closes its hub in TearDown, changes bench state
 * under Bench::Lock and filters the log since a mark. Search runs one search per port layout.
 * TunnelExecute finds a single unlocked, partitioned enclosure before each test. BothPaths also
 * loads OrvScsiPass.DLL and sends each command to a twin enclosure over that library, so both
 * paths can be compared.
 */
#include "OrvPassUsb.h"

#include "api_sa.h"
#include "hw.h"
#include "model.h"
#include "passhash.h"
#include "testing.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <functional>

namespace bench {
namespace {

using Cdb = std::array<uint8_t, 12>;

// Request types, matched against the code of each logged tunnel request; the READ_DATA request
// type 0x91 appears only as a literal in SingleRequestOperations.
enum : uint8_t { kCbw = 0x80, kCdb0 = 0x82, kCdb4 = 0x83, kCdb8 = 0x84, kId = 0x90, kDataIn = 0xA0,
                 kStatus = 0xB0, kDataOut = 0xC0, kD1 = 0xD1, kVcd = 0xD3, kCsw = 0xE0 };

// Vendor command codes; VendorCdb writes them big-endian into bytes 2-5, so kHiddenSector16
// becomes 7D 01 00 10.
constexpr uint32_t kSetPassword = 0x7E050000, kUnlock = 0x7E060000, kLock = 0x7E080000,
                   kReadPartition = 0x7E020000, kHiddenCapacity = 0x7D000000, kHiddenSector16 = 0x7D010010,
                   kVcdDone = 0x81000000;

// A vendor command block as the device library builds it for this transport.
Cdb VendorCdb(uint32_t code, bool in, uint32_t length)
{
    // Byte 9 stays zero; bytes 0 and 1 differ only by direction.
    Cdb c = {};
    c[0] = in ? 0x3C : 0x3B;
    c[1] = in ? 0x01 : 0x05;
    // The data length fills bytes 6-8 as 24 bits, big-endian: 512 gives 00 02 00.
    for (int i = 0; i < 4; ++i)
        c[2 + i] = static_cast<uint8_t>(code >> (24 - 8 * i));
    for (int i = 0; i < 3; ++i)
        c[6 + i] = static_cast<uint8_t>(length >> (16 - 8 * i));
    // TunnelCarriesTheSameCommandsAsThePlainPath compares command blocks only up to byte 10,
    // leaving out these two bytes.
    c[10] = 'N';
    c[11] = 'E';
    return c;
}

std::vector<uint8_t> PasswordBlock(const char* password)
{
    // 136 bytes: fixed bytes 0, 1 and 4, the digest from byte 6, and a checksum of the first 134
    // bytes stored big-endian in the last two, so two passwords differing only in case give
    // different digests and sums.
    std::vector<uint8_t> b(136, 0);
    b[0] = 0x25;
    b[1] = 0xC9;
    b[4] = 0x20;
    PasswordDigest(password, std::strlen(password), &b[6]);
    uint16_t sum = BlockSum(b.data(), 134);
    b[134] = static_cast<uint8_t>(sum >> 8);
    b[135] = static_cast<uint8_t>(sum);
    return b;
}

int OpenDevices()
{
    typedef int(__cdecl * Count)();
    // Asks the loaded bench DLL how many devices it holds open; -1 when that export cannot be
    // found.
    auto count = reinterpret_cast<Count>(GetProcAddress(GetModuleHandleA("OrvBench.dll"), "OrvBench_OpenDevices"));
    return count ? count() : -1;
}

class UsbTunnel : public BenchTest {
protected:
    void TearDown() override
    {
        // Only a successful Find leaves a handle here; the search test zeroes found_ after a
        // failed one so its sentinel bytes are never closed.
        if (found_.hub)
            hw::CloseHandle(found_.hub);
    }

    void Hubs(uint32_t count, uint32_t ports)
    {
        Bench::Lock s(B());
        s->hubCount = count;
        s->hubPorts = ports;
    }
    void OtherDevice(int hub, int port, uint8_t key0, uint8_t key1)
    {
        Bench::Lock s(B());
        // Takes the first unused slot; when every slot is used, nothing is added.
        for (OtherUsbDevice& o : s->other)
            if (!o.used) {
                o = OtherUsbDevice();
                o.used = 1;
                o.hub = hub;
                o.port = port;
                // The chip-key answer: the bridge's is 0x1E 0x60, so 0x1D 0x60 is a device the
                // search must pass over.
                o.idAnswer[0] = key0;
                o.idAnswer[1] = key1;
                return;
            }
    }
    int AddAt(int hub, int port, const EnclosureSpec& spec = EnclosureSpec())
    {
        // The return value is used as the enclosure's index, both into s->enc and as the enclosure
        // field of log entries.
        return AddEnclosure(bench::NewEnclosure(spec).Port(hub, port));
    }
    void Knob(int enclosure, uint8_t fault, uint32_t arg)
    {
        Bench::Lock s(B());
        // As the tests pack the argument, its low byte names a request type, the next byte which
        // occurrence of it, and bits 16 and up a byte count: 3u << 8 | kStatus targets the third
        // status read.
        s->enc[enclosure].faults.tunnelFault = fault;
        s->enc[enclosure].faults.tunnelArg = arg;
    }

    // SA_USB_FIND writes found_ only on success, which the sentinel check in the search test
    // relies on.
    bool Find() { return OrvPassUsb_API_SA(SA_USB_FIND, &found_) != 0; }

    UsbTransferParam Param(uint32_t direction = 0, uint32_t length = 0, uint8_t* cdb = nullptr, void* data = nullptr)
    {
        return UsbTransferParam{found_.hub, found_.port, found_.unit, direction, length, cdb, data};
    }
    bool Execute(uint32_t code, bool in, std::vector<uint8_t>& data)
    {
        // The same length goes into the command block and the record; a mismatch between them is
        // tested separately in StatusPollsEnd.
        Cdb cdb = VendorCdb(code, in, static_cast<uint32_t>(data.size()));
        // Empty data passes a null pointer with length 0, which the entry accepts; a nonzero
        // length with null data is refused.
        UsbTransferParam p = Param(in ? 0x80 : 0, static_cast<uint32_t>(data.size()), cdb.data(),
                                   data.empty() ? nullptr : data.data());
        return OrvPassUsb_API_SA(SA_USB_EXECUTE, &p) != 0;
    }
    bool Execute(uint32_t code)
    {
        std::vector<uint8_t> none;
        return Execute(code, false, none);
    }
    uint8_t SecurityStatus()
    {
        uint8_t status[6] = {};
        UsbTransferParam p = Param(0x80, 6, nullptr, status);
        // The read is checked here, but the byte is returned either way, so a failed read yields
        // zero.
        EXPECT_TRUE(OrvPassUsb_API_SA(SA_USB_READ_STATUS, &p));
        return status[0];
    }

    // Raw descriptor requests since the mark (of one type, or all).
    std::vector<LogEntry> Requests(uint32_t mark, uint8_t type = 0)
    {
        std::vector<LogEntry> out;
        for (const LogEntry& e : Since(mark))
            if (e.transport == kTunnelRequest && (type == 0 || e.code == type))
                out.push_back(e);
        return out;
    }
    std::vector<LogEntry> Waits(uint32_t mark)
    {
        std::vector<LogEntry> out;
        for (const LogEntry& e : Since(mark))
            if (e.transport == kWait)
                out.push_back(e);
        return out;
    }

    // Zeroed, so TearDown closes nothing in tests that never search.
    UsbDeviceAddress found_ = {};
};

// ---- the search ----

struct SearchCase {
    const char* name;
    std::function<void(UsbTunnel&)> setUp;
    bool found;
    uint32_t port;
    // -1 in the cases that find nothing, where port and enclosure are not checked.
    int enclosure;  // the enclosure that answers behind the address found
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// The setUp lambdas receive a UsbTunnel&; these declarations make its protected helpers public so
// the lambdas can call them after casting to Search, which every fixture of this suite is.
class Search : public UsbTunnel, public ::testing::WithParamInterface<SearchCase> {
public:
    using UsbTunnel::AddAt;
    using UsbTunnel::Hubs;
    using UsbTunnel::Knob;
    using UsbTunnel::OtherDevice;
    using UsbTunnel::B;
};

TEST_P(Search, FindsTheIdleBridgeBehindAHubPort)
{
    const SearchCase& c = GetParam();
    c.setUp(*this);
    const int before = OpenDevices();
    UsbDeviceAddress sentinel;
    // A 0xAB fill shows whether a failed search wrote to the caller's record.
    std::memset(&sentinel, 0xAB, sizeof sentinel);
    found_ = sentinel;
    EXPECT_EQ(Find(), c.found);
    if (!c.found) {
        EXPECT_EQ(std::memcmp(&found_, &sentinel, sizeof sentinel), 0) << "the caller's record is left alone";
        found_ = UsbDeviceAddress();
        // A search that finds nothing must close every hub it opened, leaving the bench's count
        // unchanged.
        EXPECT_EQ(OpenDevices(), before) << "every hub handle is closed";
        return;
    }
    EXPECT_EQ(found_.port, c.port);
    EXPECT_EQ(found_.unit, 0);
    // On success exactly one more device is open: the hub handed out in found_.
    EXPECT_EQ(OpenDevices(), before + 1) << "only the handed-out hub stays open";
    // The address reaches the expected enclosure.
    uint32_t mark = B().Mark();
    uint8_t id[32] = {};
    UsbTransferParam p = Param(0x80, 32, nullptr, id);
    ASSERT_TRUE(OrvPassUsb_API_SA(SA_USB_READ_ID, &p));
    EXPECT_EQ(id[0], 0x1E);
    EXPECT_EQ(id[1], 0x60);
    std::vector<LogEntry> log = Requests(mark);
    // The one request the ID read sent shows which enclosure answered at that address.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].enclosure, c.enclosure);
}

const SearchCase kSearchCases[] = {
    {"BesideAnotherDeviceAndAnEmptyPort",
     [](UsbTunnel& t) {
         // Port 1 holds a device with another chip key and port 2 is empty, so the bridge at port
         // 3 is enclosure 0, found at port 3.
         static_cast<Search&>(t).OtherDevice(0, 1, 0x1D, 0x60);
         static_cast<Search&>(t).AddAt(0, 3);
     },
     true, 3, 0},
    {"OnTheSecondHub",
     [](UsbTunnel& t) {
         auto& s = static_cast<Search&>(t);
         // Two hubs of four ports each; unplugging enclosure 0 leaves hub 0 without a bridge, so
         // the search reaches enclosure 1 at hub 1, port 2.
         s.Hubs(2, 4);
         s.AddAt(0, 2);
         s.B().Unplug(0);
         s.AddAt(1, 2);
     },
     true, 2, 1},
    {"HubWithoutTheExConnectionRequest",
     [](UsbTunnel& t) {
         auto& s = static_cast<Search&>(t);
         // The hub answers only the old connection request, so the search must fall back to it.
         Bench::Lock(s.B())->hubFlags = kHubNoConnectionEx;
         s.AddAt(0, 4);
     },
     true, 4, 0},
    {"BridgeThatGivesNoStatusIsTaken",
     [](UsbTunnel& t) {
         auto& s = static_cast<Search&>(t);
         s.AddAt(0, 1);
         // Every status read fails; a bridge that does not report its status is still taken.
         s.Knob(0, kTunnelFailRequest, kStatus);
     },
     true, 1, 0},
    {"BusyBridgeIsPassedOver",
     [](UsbTunnel& t) {
         auto& s = static_cast<Search&>(t);
         s.AddAt(0, 1);
         // Enclosure 0 reports busy and is passed over for enclosure 1 on port 2.
         Bench::Lock(s.B())->enc[0].faults.busy = 1;
         s.AddAt(0, 2);
     },
     true, 2, 1},
    {"OtherChipKeyIsNotFound", [](UsbTunnel& t) { static_cast<Search&>(t).OtherDevice(0, 2, 0x1D, 0x60); }, false, 0, -1},
    {"UnpluggedEnclosureIsNotFound",
     [](UsbTunnel& t) {
         auto& s = static_cast<Search&>(t);
         s.AddAt(0, 2);
         s.B().Unplug(0);
     },
     false, 0, -1},
    {"NoHubs", [](UsbTunnel& t) { static_cast<Search&>(t).Hubs(0, 4); }, false, 0, -1},
};

// Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Layouts, Search, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

// ---- execute ----

class TunnelExecute : public UsbTunnel {
protected:
    void SetUp() override
    {
        UsbTunnel::SetUp();
        EnclosureSpec spec;
        // An enclosure with no password, partitioned, at hub 0 port 1, found before each test so
        // that found_ addresses it.
        spec.status = kNoPassword;
        spec.partitioned = true;
        AddAt(0, 1, spec);
        ASSERT_TRUE(Find());
    }
    // Vendor commands that reached the bridge.
    size_t BridgeCommands(uint32_t mark) { return Commands(mark).size(); }
};

TEST_F(TunnelExecute, RecordsItCannotCarrySendNothing)
{
    Cdb cdb = VendorCdb(kLock, false, 0);
    std::vector<uint8_t> big(0x10000);
    struct {
        const char* what;
        UsbTransferParam p;
    } cases[] = {
        {"direction 0x40", Param(0x40, 0, cdb.data())},
        {"no command block", Param(0, 0, nullptr)},
        {"data length beyond the wrapper's 16 bits", Param(0, 0x10000, cdb.data(), big.data())},
        {"length without data", Param(0x80, 8, cdb.data(), nullptr)},
    };
    for (auto& c : cases) {
        uint32_t mark = B().Mark();
        EXPECT_FALSE(OrvPassUsb_API_SA(SA_USB_EXECUTE, &c.p)) << c.what;
        EXPECT_EQ(Requests(mark).size(), 0u) << c.what;
    }
    // A null record, and operation codes outside 0-6, fail as well.
    EXPECT_FALSE(OrvPassUsb_API_SA(SA_USB_EXECUTE, nullptr));
    UsbTransferParam p = Param();
    EXPECT_FALSE(OrvPassUsb_API_SA(7, &p));
    EXPECT_FALSE(OrvPassUsb_API_SA(-1, &p));
}

TEST_F(TunnelExecute, StageMismatchStopsButAFailedStatusReadIsPassedOver)
{
    // The bridge misses the first command piece: after it the status shows stage 2.
    Knob(0, kTunnelLoseRequest, kCdb0);
    uint32_t mark = B().Mark();
    EXPECT_FALSE(Execute(kLock));
    std::vector<LogEntry> log = Requests(mark);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().code, kStatus);
    // The mask 0x87 keeps the stage value of status byte 5; the run stops at this read, so the
    // last command piece is never sent.
    EXPECT_EQ(log.back().data[5] & 0x87, 2);
    EXPECT_TRUE(Requests(mark, kCdb4).empty());
    EXPECT_EQ(BridgeCommands(mark), 0u);

    // The status read after the first command piece (the third one) fails at the hub.
    Knob(0, kTunnelFailRequest, 3u << 8 | kStatus);
    mark = B().Mark();
    std::vector<uint8_t> capacity(8);
    EXPECT_TRUE(Execute(kHiddenCapacity, true, capacity));
    EXPECT_EQ(Requests(mark, kCdb8).size(), 1u);
    EXPECT_EQ(capacity[5], 0x01);  // 65,536 hidden sectors, big-endian
    EXPECT_EQ(BridgeCommands(mark), 1u);
}

TEST_F(TunnelExecute, BusyBridgeStopsAfterTheFirstStatus)
{
    Bench::Lock(B())->enc[0].faults.busy = 1;
    uint32_t mark = B().Mark();
    EXPECT_FALSE(Execute(kLock));
    std::vector<LogEntry> log = Requests(mark);
    // A busy bridge gets only the wrapper and one status read.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].code, kCbw);
    EXPECT_EQ(log[1].code, kStatus);
    EXPECT_EQ(BridgeCommands(mark), 0u);
}

TEST_F(TunnelExecute, CommandStatusIsAskedTenTimesOneSecondApart)
{
    std::vector<uint8_t> capacity(8);
    Knob(0, kTunnelCswNotPassed, 0);
    uint32_t mark = B().Mark();
    // The command status never passes: ten asks, and eleven one-second waits, being the pause
    // after the data and one before each ask.
    EXPECT_FALSE(Execute(kHiddenCapacity, true, capacity));
    EXPECT_EQ(Requests(mark, kCsw).size(), 10u);
    std::vector<LogEntry> waits = Waits(mark);
    EXPECT_EQ(waits.size(), 11u);
    for (const LogEntry& w : waits)
        EXPECT_EQ(w.length, 1000u);

    // A status that passes on the fourth ask ends the asking there.
    Knob(0, kTunnelCswNotPassed, 3);
    mark = B().Mark();
    EXPECT_TRUE(Execute(kHiddenCapacity, true, capacity));
    EXPECT_EQ(Requests(mark, kCsw).size(), 4u);
}

TEST_F(TunnelExecute, StatusPollsEnd)
{
    // Never taken: the bridge misses the last command piece.
    std::vector<uint8_t> sector(512, 0x5A);
    Knob(0, kTunnelLoseRequest, kCdb8);
    uint32_t mark = B().Mark();
    EXPECT_FALSE(Execute(kHiddenSector16, false, sector));
    // Mark differences count every entry logged since the mark.
    EXPECT_EQ(B().Mark() - mark, 5u + 4u + 1000u) << "wrapper, four stage reads, the bounded poll";
    EXPECT_EQ(BridgeCommands(mark), 0u);

    // Data never complete: the bridge misses a data piece, so its data phase stays pending.
    Knob(0, kTunnelLoseRequest, 1u << 8 | kDataOut);
    mark = B().Mark();
    EXPECT_FALSE(Execute(kHiddenSector16, false, sector));
    EXPECT_EQ(B().Mark() - mark, 5u + 4u + 1u + 128u + 1000u) << "wrapper, stage reads, taken, data, bounded poll";
    EXPECT_EQ(BridgeCommands(mark), 0u);

    // A command block the bridge refuses (its length disagrees with the wrapper's) shows an error, not
    // the data phase: no data follows.
    Knob(0, kTunnelNoFault, 0);
    // The block states 256 bytes but the record 512, so the bridge refuses it.
    Cdb cdb = VendorCdb(kHiddenSector16, false, 256);
    UsbTransferParam p = Param(0, 512, cdb.data(), sector.data());
    mark = B().Mark();
    EXPECT_FALSE(OrvPassUsb_API_SA(SA_USB_EXECUTE, &p));
    EXPECT_EQ(B().Mark() - mark, 5u + 4u + 1u + 1000u) << "wrapper, stage reads, the refusal, bounded poll";

    // Without data, a status that cannot be read is waited for, ten times at most.
    Knob(0, kTunnelFailRequest, kStatus);
    mark = B().Mark();
    EXPECT_FALSE(Execute(kLock));
    // Four stage reads, then eleven status reads, between which come the ten waits.
    EXPECT_EQ(Requests(mark, kStatus).size(), 4u + 11u);
    EXPECT_EQ(Waits(mark).size(), 10u);
}

TEST_F(TunnelExecute, ShortDataOutIsPaddedToWholePieces)
{
    // Six bytes at four per piece make two pieces, the second holding bytes 5 and 6 and a zero
    // pad.
    std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
    uint32_t mark = B().Mark();
    EXPECT_TRUE(Execute(kVcdDone, false, data));
    std::vector<LogEntry> pieces = Requests(mark, kDataOut);
    ASSERT_EQ(pieces.size(), 2u);
    // wValue low, wIndex, wLength low: bytes 4, 5, 6 and the zero pad (sent as 256).
    const uint8_t last[6] = {5, kDataOut, 6, 0, 0, 1};
    // Logged bytes 6-11 are the setup's wValue low, type, wIndex and wLength; the pad is wLength's
    // low byte, so wLength reads 0x0100.
    EXPECT_EQ(std::memcmp(pieces[1].cdb + 6, last, 6), 0);
    std::vector<LogEntry> commands = Commands(mark);
    ASSERT_EQ(commands.size(), 1u);
    // The bridge receives exactly six bytes, not the padded eight.
    EXPECT_EQ(commands[0].length, 6u);
    EXPECT_EQ(std::memcmp(commands[0].data, data.data(), 6), 0);
}

// An execute that passes asks for the command status only after two seconds of protocol waits,
// which the bench scales down.
TEST_F(TunnelExecute, WaitsAtLeastTwoSecondsAfterTheData)
{
    std::vector<uint8_t> partition(128);
    DWORD t = GetTickCount();
    uint32_t mark = B().Mark();
    ASSERT_TRUE(Execute(kReadPartition, true, partition));
    // Real time stays under 1.5 seconds even though the logged waits add up to two seconds or
    // more.
    EXPECT_LT(GetTickCount() - t, 1500u);
    std::vector<LogEntry> log = Since(mark);
    size_t lastData = 0;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].transport == kTunnelRequest && log[i].code == kDataIn)
            lastData = i;
    ASSERT_GT(lastData, 0u);
    uint32_t waited = 0;
    for (size_t i = lastData; i < log.size(); ++i)
        if (log[i].transport == kWait)
            waited += log[i].length;
    EXPECT_GE(waited, 2000u);
    // The partition block arrives whole, starting with the bytes the bench put in it.
    EXPECT_EQ(partition[0], 0x25);
    EXPECT_EQ(partition[1], 0xC9);
}

// ---- the small operations ----

// The hub reports how many bytes the bridge answered; fewer than asked for is a failed read, never an
// answer filled up with zeros (a locked bridge must not read as one without a password).
TEST_F(TunnelExecute, ShortAnswersAreFailedReads)
{
    Bench::Lock(B())->enc[0].status = kLocked;
    auto cutNext = [&](uint8_t type, uint32_t bytes) { Knob(0, kTunnelShortAnswer, bytes << 16 | 1u << 8 | type); };
    // Answers of 0, 1 and 5 bytes, each shorter than the 6-byte status.
    for (uint32_t bytes : {0u, 1u, 5u}) {
        SCOPED_TRACE(bytes);
        uint8_t status[6];
        std::memset(status, 0xEE, sizeof status);
        UsbTransferParam p = Param(0x80, 6, nullptr, status);
        cutNext(kStatus, bytes);
        EXPECT_FALSE(OrvPassUsb_API_SA(SA_USB_READ_STATUS, &p));
        // The cut applies to one request only, so the next read succeeds and shows the locked
        // state.
        EXPECT_TRUE(OrvPassUsb_API_SA(SA_USB_READ_STATUS, &p));
        EXPECT_EQ(status[0], kLocked);

        uint8_t id[32];
        UsbTransferParam q = Param(0x80, 32, nullptr, id);
        cutNext(kId, bytes);
        EXPECT_FALSE(OrvPassUsb_API_SA(SA_USB_READ_ID, &q));
    }

    // A data piece that comes short fails the command.
    Bench::Lock(B())->enc[0].status = kNoPassword;
    std::vector<uint8_t> block(128);
    // One data-in piece cut to 20 bytes fails the whole command; clearing the fault lets the same
    // command pass.
    cutNext(kDataIn, 20);
    EXPECT_FALSE(Execute(kReadPartition, true, block));
    Knob(0, kTunnelNoFault, 0);
    EXPECT_TRUE(Execute(kReadPartition, true, block));

    // A short command status says nothing yet: it is asked again.
    cutNext(kCsw, 6);
    uint32_t mark = B().Mark();
    EXPECT_TRUE(Execute(kReadPartition, true, block));
    EXPECT_EQ(Requests(mark, kCsw).size(), 2u);
}

TEST_F(TunnelExecute, SingleRequestOperations)
{
    uint8_t buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    uint32_t mark = B().Mark();
    UsbTransferParam id = Param(0x80, 64, nullptr, buffer);
    ASSERT_TRUE(OrvPassUsb_API_SA(SA_USB_READ_ID, &id));
    uint8_t expected[64];
    std::memcpy(expected, Bench::Lock(B())->enc[0].idBlock, 32);
    std::memset(expected + 32, 0xEE, 32);
    // Only the 32-byte identification is copied into a 64-byte buffer; the rest keeps its 0xEE
    // fill.
    EXPECT_EQ(std::memcmp(buffer, expected, 64), 0) << "32 bytes arrive, the rest is untouched";
    std::memset(buffer, 0xEE, sizeof buffer);
    id.length = 8;
    ASSERT_TRUE(OrvPassUsb_API_SA(SA_USB_READ_ID, &id));
    EXPECT_EQ(buffer[7], expected[7]);
    EXPECT_EQ(buffer[8], 0xEE) << "a shorter buffer gets only its length";

    // Direction 5 is nonzero, so the VCD request carries wIndex 1.
    UsbTransferParam vcd = Param(5);
    ASSERT_TRUE(OrvPassUsb_API_SA(SA_USB_VCD_FLAG, &vcd));
    UsbTransferParam d1 = Param();
    ASSERT_TRUE(OrvPassUsb_API_SA(SA_USB_COMMAND_D1, &d1));
    // Even with length 0, READ_DATA sends one request of 256 bytes, as the last entry below shows.
    UsbTransferParam read = Param(0x80, 0, nullptr, nullptr);
    ASSERT_TRUE(OrvPassUsb_API_SA(SA_USB_READ_DATA, &read));

    // Type, wIndex, wLength of each request as the hub passed it on.
    std::vector<LogEntry> log = Requests(mark);
    ASSERT_EQ(log.size(), 5u);
    const struct {
        uint8_t type;
        uint16_t index, length;
    } want[] = {{kId, 0, 32}, {kId, 0, 32}, {kVcd, 1, 1}, {kD1, 0, 1}, {0x91, 0, 256}};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].cdb[7], want[i].type) << i;
        EXPECT_EQ(log[i].cdb[8] | log[i].cdb[9] << 8, want[i].index) << i;
        EXPECT_EQ(log[i].cdb[10] | log[i].cdb[11] << 8, want[i].length) << i;
    }
}

// ---- the same bridge as the plain path ----

class BothPaths : public UsbTunnel {
protected:
    void SetUp() override
    {
        UsbTunnel::SetUp();
        // The plain SCSI pass-through library and its API_SA entry, the second path to the bridge.
        lib_ = LoadLibraryA("OrvScsiPass.DLL");
        ASSERT_NE(lib_, nullptr);
        sa_ = reinterpret_cast<ApiSaEntry>(GetProcAddress(lib_, "API_SA"));
        ASSERT_NE(sa_, nullptr);
    }
    bool Plain(bool in, uint32_t code, std::vector<uint8_t>& data, const char* path)
    {
        // Data and length as in Execute: an empty vector gives a null pointer and length 0.
        ScsiBufferParam p = {const_cast<char*>(path), data.empty() ? nullptr : data.data(),
                             static_cast<uint32_t>(data.size()), code, 600};
        return sa_(in ? SA_READ_BUFFER : SA_WRITE_BUFFER, &p) != 0;
    }
    HMODULE lib_ = nullptr;
    ApiSaEntry sa_ = nullptr;
};

// Twin enclosures: each command goes to one over the plain path and to the other through the tunnel,
// and the bridge sees the same command with the same data, and answers the same.
TEST_F(BothPaths, TunnelCarriesTheSameCommandsAsThePlainPath)
{
    EnclosureSpec spec;
    spec.status = kNoPassword;
    spec.partitioned = true;
    spec.letters = "E";
    const int plain = AddAt(0, 2, spec);
    spec.letters = "H";
    // The tunnel's enclosure is on port 1, ahead of the plain one on port 2, so the search stops
    // there.
    const int tunnel = AddAt(0, 1, spec);
    ASSERT_TRUE(Find());
    ASSERT_EQ(found_.port, 1u);

    std::vector<uint8_t> sector(512);
    for (size_t i = 0; i < sector.size(); ++i)
        sector[i] = static_cast<uint8_t>(i * 7 + 3);
    const struct {
        uint32_t code;
        bool in;
        std::vector<uint8_t> data;
    } commands[] = {
        {kSetPassword, false, PasswordBlock("twin")}, {kHiddenSector16, false, sector},
        {kHiddenSector16, true, std::vector<uint8_t>(512)}, {kReadPartition, true, std::vector<uint8_t>(128)},
        {kLock, false, {}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        // Each path gets its own copy of the data, and both must return the same bytes.
        std::vector<uint8_t> a = c.data, b = c.data;
        uint32_t mark = B().Mark();
        ASSERT_TRUE(Plain(c.in, c.code, a, "\\\\.\\E:"));
        ASSERT_TRUE(Execute(c.code, c.in, b));
        EXPECT_EQ(a, b);
        std::vector<LogEntry> log = Commands(mark);
        ASSERT_EQ(log.size(), 2u);
        // The plain path runs first, so its command is logged first.
        const LogEntry& p = log[0];
        const LogEntry& t = log[1];
        EXPECT_EQ(p.enclosure, plain);
        EXPECT_EQ(t.enclosure, tunnel);
        EXPECT_EQ(t.transport, kTunnel);
        EXPECT_EQ(t.code, p.code);
        EXPECT_EQ(t.length, p.length);
        EXPECT_EQ(t.dataIn, p.dataIn);
        EXPECT_TRUE(t.ok);
        EXPECT_EQ(std::memcmp(t.cdb, p.cdb, 10), 0) << "command block up to the signature bytes";
        EXPECT_EQ(std::memcmp(t.data, p.data, std::min<size_t>(t.length, kLogData)), 0);
    }
    // The password set and then the lock leave the tunnel's enclosure locked.
    EXPECT_EQ(Bench::Lock(B())->enc[tunnel].status, kLocked);
}

TEST_F(BothPaths, PasswordSetOverThePlainPathUnlocksThroughTheTunnel)
{
    EnclosureSpec spec;
    spec.status = kNoPassword;
    spec.partitioned = true;
    spec.letters = "EFG";
    AddAt(0, 3, spec);
    std::vector<uint8_t> block = PasswordBlock("Orvane-42");
    ASSERT_TRUE(Plain(false, kSetPassword, block, "\\\\.\\E:"));
    // The password is set over the plain path to drive E:; the search and unlock that follow go
    // only through the tunnel.
    B().PowerCycle(0);  // the secure area locks

    ASSERT_TRUE(Find());
    EXPECT_EQ(SecurityStatus(), kLocked);
    std::vector<uint8_t> wrong = PasswordBlock("orvane-42");
    // The password differs only in the case of one letter and is refused; the area stays locked
    // and F: does not appear.
    EXPECT_FALSE(Execute(kUnlock, false, wrong));
    EXPECT_EQ(SecurityStatus(), kLocked);
    EXPECT_EQ(B().FindByPath("\\\\.\\F:"), -1);
    std::vector<uint8_t> right = PasswordBlock("Orvane-42");
    EXPECT_TRUE(Execute(kUnlock, false, right));
    EXPECT_EQ(SecurityStatus(), kUnlocked);
    // Unlocking through the tunnel brings the secure disk at F: into view as enclosure 0.
    EXPECT_EQ(B().FindByPath("\\\\.\\F:"), 0) << "the secure disk appears";
}

}  // namespace
}  // namespace bench
