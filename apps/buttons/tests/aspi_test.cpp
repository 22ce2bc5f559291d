// The Windows 9x path: request blocks, addresses, plain password blocks, and the ASPI context against a
// scripted ASPI layer.
#include "Aspi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace hid;

// Only the first SRB_CDBLen bytes of the command block, so bytes past the length, such as the 0xCC
// fill, never enter a comparison.
std::vector<uint8_t> Cdb(const SRB_ExecSCSICmd& srb)
{
    return std::vector<uint8_t>(srb.CDBByte, srb.CDBByte + srb.SRB_CDBLen);
}

TEST(AspiBlocks, InquiryRequest)
{
    SRB_ExecSCSICmd srb;
    // 0xCC in every byte makes any field BuildInquiry leaves unwritten show up in the checks
    // below.
    std::memset(&srb, 0xCC, sizeof srb);
    uint8_t buffer[36];
    HANDLE event = reinterpret_cast<HANDLE>(0x1234);
    BuildInquiry(&srb, 2, 15, 7, buffer, event);
    EXPECT_EQ(srb.SRB_Cmd, 2);
    EXPECT_EQ(srb.SRB_Status, 0);
    EXPECT_EQ(srb.SRB_HaId, 2);
    EXPECT_EQ(srb.SRB_Target, 15);
    EXPECT_EQ(srb.SRB_Lun, 7);
    // 0x48 is the ASPI data-in flag (0x08) with event notification (0x40): the layer signals the
    // event in SRB_PostProc when the request completes.
    EXPECT_EQ(srb.SRB_Flags, 0x48);
    EXPECT_EQ(srb.SRB_BufLen, 36u);
    EXPECT_EQ(srb.SRB_BufPointer, buffer);
    EXPECT_EQ(srb.SRB_SenseLen, 14);
    EXPECT_EQ(srb.SRB_PostProc, event);
    // Opcode 0x12 is INQUIRY; byte 4, 0x24, asks for 36 bytes, the size of the buffer and of
    // SRB_BufLen.
    EXPECT_EQ(Cdb(srb), (std::vector<uint8_t>{0x12, 0, 0, 0, 0x24, 0}));
    EXPECT_EQ(srb.SRB_Hdr_Rsvd, 0u);  // the rest of the block is zeroed
    EXPECT_EQ(srb.SenseArea[0], 0);
}

TEST(AspiBlocks, BufferCommandsCarryOffsetAndLengthBigEndian)
{
    // Byte 0 is READ BUFFER (0x3C) or WRITE BUFFER (0x3B), byte 1 the mode, bytes 3 to 5 the
    // offset and 6 to 8 the length, each most significant first: 512 becomes 00 02 00. Writes flag
    // 0x50, data out (0x10) with the event (0x40), even VC_BUS_RESET with length 0.
    const struct {
        bool write;
        uint32_t offset, length;
        std::vector<uint8_t> cdb;
        uint8_t flags;
    } cases[] = {
        {false, VC_READ_NVRAM, 512, {0x3C, 0x01, 0, 0x00, 0xFF, 0x00, 0x00, 0x02, 0x00, 0}, 0x48},
        {false, VC_READ_ID_BLOCK, 64, {0x3C, 0x01, 0, 0, 0, 0, 0, 0, 0x40, 0}, 0x48},
        {false, VC_READ_BUTTON_EVENT, 4, {0x3C, 0x01, 0, 0x02, 0x00, 0x0C, 0, 0, 4, 0}, 0x48},
        {true, VC_ACK_BUTTON_EVENT, 4, {0x3B, 0x05, 0, 0x02, 0x00, 0x24, 0, 0, 4, 0}, 0x50},
        {true, VC_SET_PLAIN_PASSWORD, 64, {0x3B, 0x05, 0, 0x01, 0x00, 0x40, 0, 0, 0x40, 0}, 0x50},
        {true, VC_UNLOCK_PLAIN, 64, {0x3B, 0x05, 0, 0x01, 0x00, 0xC0, 0, 0, 0x40, 0}, 0x50},
        {true, VC_BUS_RESET, 0, {0x3B, 0x05, 0, 0, 0, 0x04, 0, 0, 0, 0}, 0x50},
    };
    for (const auto& c : cases) {
        SRB_ExecSCSICmd srb;
        uint8_t buffer[512];
        BuildBufferCommand(&srb, c.write, 1, 3, 0, c.offset, buffer, c.length, nullptr);
        EXPECT_EQ(Cdb(srb), c.cdb) << std::hex << c.offset;
        EXPECT_EQ(srb.SRB_CDBLen, 10);
        EXPECT_EQ(srb.SRB_Flags, c.flags);
        EXPECT_EQ(srb.SRB_BufLen, c.length);
        EXPECT_EQ(srb.SRB_HaId, 1);
        EXPECT_EQ(srb.SRB_Target, 3);
    }
}

TEST(AspiBlocks, AddressTextRoundTripAndRejects)
{
    char text[16];
    FormatAddress(text, 1, 15, 7);
    EXPECT_STREQ(text, "H01-T15-L07");
    int h = -1, t = -1, l = -1;
    ASSERT_TRUE(ParseAddress(text, &h, &t, &l));
    EXPECT_EQ(std::make_tuple(h, t, l), std::make_tuple(1, 15, 7));
    // A missing part, a wrong letter, a letter among the digits or a one-digit field each refuse
    // the parse.
    for (const char* bad : {"", "H01-T15", "X01-T15-L07", "H01-X15-L07", "H01-T15-X07", "H0A-T15-L07", "H01-T15-L7"})
        EXPECT_FALSE(ParseAddress(bad, &h, &t, &l)) << bad;
    EXPECT_FALSE(ParseAddress(nullptr, &h, &t, &l));
}

TEST(AspiBlocks, PlainPasswordBlocks)
{
    uint8_t block[64];
    // Byte 0 takes the second argument, byte 1 is 0, the password starts at byte 2, and the rest
    // stays zero.
    ASSERT_TRUE(PlainPasswordBlock(block, 0, "secret"));
    uint8_t expected[64] = {0, 0, 's', 'e', 'c', 'r', 'e', 't'};
    EXPECT_EQ(std::memcmp(block, expected, 64), 0);

    ASSERT_TRUE(PlainPasswordBlock(block, 1, kMasterPassword));
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(block + 2), "quillfernstone");
    EXPECT_EQ(block[34], 1);

    // The block is reused without clearing, so this memcmp also shows that the call writes all 64
    // bytes, leaving nothing of the master password.
    ASSERT_TRUE(PlainUnlockBlock(block, "pw"));
    uint8_t unlock[64] = {0, 0, 'p', 'w'};
    EXPECT_EQ(std::memcmp(block, unlock, 64), 0);

    // 61 characters and their terminator fill the block; one more does not fit and is refused.
    const std::string fits(61, 'a'), tooLong(62, 'a');
    ASSERT_TRUE(PlainUnlockBlock(block, fits.c_str()));
    EXPECT_EQ(block[63], 0);
    EXPECT_FALSE(PlainUnlockBlock(block, tooLong.c_str()));
    EXPECT_FALSE(PlainPasswordBlock(block, 0, tooLong.c_str()));
}

// A scripted ASPI layer: devices by address, each with its NVRAM start and registers.
struct FakeDevice {
    bool signature = true;
    // The word a button-event read answers, sent most significant byte first.
    uint32_t button = 0;
    std::vector<std::vector<uint8_t>> writes;  // offset (3 bytes) + data of each WRITE BUFFER
};

struct FakeLayer {
    DWORD support = 0x0102;  // SS_COMP, two host adapters
    std::map<std::tuple<int, int, int>, FakeDevice> devices;
    bool hang = false;                  // leave requests pending
    // Blocks left pending by hang, kept so that a test can complete them late as the layer would.
    std::vector<SRB_ExecSCSICmd*> pending;
    int requests = 0;
};
// The fake entry points are plain functions without context, so they reach the layer through this
// pointer, set for one test at a time.
FakeLayer* g_layer = nullptr;

DWORD __cdecl FakeSupport()
{
    return g_layer->support;
}

// Completes each request before returning, setting the status and signalling the event, unless
// hang leaves it pending with neither done.
DWORD __cdecl FakeSend(void* request)
{
    SRB_ExecSCSICmd* srb = static_cast<SRB_ExecSCSICmd*>(request);
    ++g_layer->requests;
    if (g_layer->hang) {
        srb->SRB_Status = SS_PENDING;
        g_layer->pending.push_back(srb);
        return SS_PENDING;
    }
    auto it = g_layer->devices.find(std::make_tuple(srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun));
    srb->SRB_Status = SS_NO_DEVICE;
    if (it != g_layer->devices.end()) {
        FakeDevice& d = it->second;
        const uint8_t* cdb = srb->CDBByte;
        // Bytes 3 to 5 of the command block, most significant first, as BuildBufferCommand lays
        // them out.
        const uint32_t offset = uint32_t(cdb[3]) << 16 | cdb[4] << 8 | cdb[5];
        srb->SRB_Status = SS_COMP;
        if (cdb[0] == 0x3C && offset == VC_READ_NVRAM) {
            if (srb->SRB_BufLen != 128)  // only the 128-byte read answers
                srb->SRB_Status = SS_ERR;
            else if (d.signature) {
                // These bytes make the device count as an enclosure; with signature false the read
                // still succeeds but leaves them unset.
                srb->SRB_BufPointer[0] = 0x25;
                srb->SRB_BufPointer[1] = 0xC9;
                srb->SRB_BufPointer[11] = 0x16;
                srb->SRB_BufPointer[13] = 0x01;
            }
        } else if (cdb[0] == 0x3C && offset == VC_READ_BUTTON_EVENT) {
            for (int k = 0; k < 4; ++k)
                srb->SRB_BufPointer[k] = uint8_t(d.button >> (24 - 8 * k));
        } else if (cdb[0] == 0x3B) {
            // The three offset bytes then the data: the poll test compares these whole records.
            std::vector<uint8_t> w(cdb + 3, cdb + 6);
            w.insert(w.end(), srb->SRB_BufPointer, srb->SRB_BufPointer + srb->SRB_BufLen);
            d.writes.push_back(w);
        }
    }
    SetEvent(static_cast<HANDLE>(srb->SRB_PostProc));
    return srb->SRB_Status;
}

class AspiContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_layer = &layer;
        aspi.Use(FakeSupport, FakeSend);
    }
    void TearDown() override { g_layer = nullptr; }

    FakeLayer layer;
    AspiContext aspi;
};

// Adapters go 0 then 1 and targets upward, so (0,9,0) is found before (1,2,0), and the later one
// stays current; the device without signature is not counted.
TEST_F(AspiContextTest, ScanUsesTheLastEnclosureWithSignatureInHostThenTargetOrder)
{
    layer.devices[std::make_tuple(0, 9, 0)] = FakeDevice();
    layer.devices[std::make_tuple(1, 2, 0)] = FakeDevice();
    layer.devices[std::make_tuple(1, 4, 3)].signature = false;  // answers INQUIRY, but is no enclosure
    ASSERT_TRUE(aspi.OpenAndScan());
    EXPECT_EQ(aspi.Found(), 2);
    EXPECT_STREQ(aspi.CurrentAddress(), "H01-T02-L00");
    EXPECT_EQ(aspi.Current().ordinal, 2u);
    EXPECT_EQ(aspi.Current().chipId, 0x160001u);
    EXPECT_EQ(aspi.Current().signature, 1);
    // A new scan starts from nothing.
    layer.devices.erase(std::make_tuple(1, 2, 0));
    ASSERT_TRUE(aspi.OpenAndScan());
    EXPECT_EQ(aspi.Found(), 1);
    EXPECT_STREQ(aspi.CurrentAddress(), "H00-T09-L00");
}

TEST_F(AspiContextTest, NoHostAdapterOrNoLibraryFailsTheOpen)
{
    // The status sits in bits 8 to 15; SS_FAILED_INIT there fails the open before any request is
    // sent.
    layer.support = DWORD(SS_FAILED_INIT) << 8;
    EXPECT_FALSE(aspi.OpenAndScan());
    EXPECT_EQ(layer.requests, 0);
    AspiContext unbound;
    EXPECT_FALSE(unbound.OpenAndScan());
}

TEST_F(AspiContextTest, MoreThanSixteenAdaptersScanOnlyTheTable)
{
    layer.support = 0x0114;  // 20 adapters reported
    ASSERT_TRUE(aspi.OpenAndScan());
    // 16 adapters, 16 targets and 8 LUNs: 2048 INQUIRY requests, with no device found to add any
    // other.
    EXPECT_EQ(layer.requests, 16 * 16 * 8);
}

TEST_F(AspiContextTest, ButtonPollAcknowledgesWhatItRead)
{
    FakeDevice& d = layer.devices[std::make_tuple(0, 1, 0)];
    ASSERT_TRUE(aspi.OpenAndScan());
    d.button = 0x10;
    EXPECT_EQ(aspi.PollButton(), 0x10u);
    d.button = 0;  // nothing pressed: nothing posted, still acknowledged
    EXPECT_EQ(aspi.PollButton(), 0u);
    ASSERT_EQ(d.writes.size(), 2u);
    // Each poll writes what it read back to offset 02 00 24, VC_ACK_BUTTON_EVENT, as one 4-byte
    // word.
    EXPECT_EQ(d.writes[0], (std::vector<uint8_t>{0x02, 0x00, 0x24, 0, 0, 0, 0x10}));
    EXPECT_EQ(d.writes[1], (std::vector<uint8_t>{0x02, 0x00, 0x24, 0, 0, 0, 0}));
}

TEST_F(AspiContextTest, ReadsNeedAPresentDeviceAndZeroTheBuffer)
{
    uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_FALSE(aspi.Read(VC_READ_BUTTON_EVENT, buffer, 4));  // nothing scanned: no request at all
    EXPECT_EQ(layer.requests, 0);
    EXPECT_EQ(buffer[0] | buffer[1] | buffer[2] | buffer[3], 0);
}

TEST_F(AspiContextTest, ARequestWhoseWaitRunsOutStaysValidForTheLayer)
{
    layer.devices[std::make_tuple(0, 1, 0)] = FakeDevice();
    ASSERT_TRUE(aspi.OpenAndScan());
    layer.hang = true;
    uint8_t buffer[64];
    // A 50 ms wait against a layer that never answers: the read fails and the block counts as
    // abandoned.
    EXPECT_FALSE(aspi.Read(VC_READ_ID_BLOCK, buffer, sizeof buffer, 50));
    EXPECT_EQ(aspi.LastWait(), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(aspi.Abandoned(), 1u);
    ASSERT_EQ(layer.pending.size(), 1u);
    // The layer completes it late: block and data room are still the program's to write into.
    SRB_ExecSCSICmd* late = layer.pending[0];
    std::memset(late->SRB_BufPointer, 0xAB, late->SRB_BufLen);
    late->SRB_Status = SS_COMP;
    SetEvent(static_cast<HANDLE>(late->SRB_PostProc));
    // The caller's buffer was not handed to the layer.
    EXPECT_NE(late->SRB_BufPointer, buffer);
    // buffer stays 0 although the late answer wrote 0xAB into its own room: nothing is copied out
    // after the wait gives up.
    EXPECT_EQ(buffer[0], 0);
}

}  // namespace
