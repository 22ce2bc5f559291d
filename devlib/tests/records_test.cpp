// The library's records, blocks, key characters and trace text, without a device.
#include "internal.h"

#include "passhash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Opens the protected members to the tests.
class Device : public COrvaneDevice {
public:
    using COrvaneDevice::CalculateChecksum;
    using COrvaneDevice::GetBaseHDDLBA;
    using COrvaneDevice::SetDeviceInfo;
};

// Builds a zeroed identification block that holds only a two-byte chip key and the three revision
// characters; the id bytes and everything else stay zero unless a test writes them.
OrvaneInfoData Block(uint8_t b0, uint8_t b1, char high = '0', char middle = '0', char low = '0')
{
    OrvaneInfoData block;
    std::memset(&block, 0, sizeof block);
    block.chipKey[0] = b0;
    block.chipKey[1] = b1;
    block.revisionHigh = uint8_t(high);
    block.revisionMiddle = uint8_t(middle);
    block.revisionLow = uint8_t(low);
    return block;
}

TEST(ChipTable, ChipKeyIsReadLittleEndian)
{
    // The key bytes are read low byte first: 1D 60 matches row 0 and 1E 60 matches row 2, while
    // the swapped 60 1D matches no row and FindChip returns nullptr.
    OrvaneInfoData row0 = Block(0x1D, 0x60), none = Block(0x60, 0x1D), row2 = Block(0x1E, 0x60);
    EXPECT_EQ(FindChip(row0), &ChipTable[0]);
    EXPECT_EQ(FindChip(none), nullptr);
    EXPECT_EQ(FindChip(row2), &ChipTable[2]);
    EXPECT_EQ(FindChip(Block(0x1D, 0x40)), &ChipTable[1]);
}

TEST(DeviceObject, IdentificationFieldsAndFirmwareDigits)
{
    // The revision packs the characters as hex digits into the nibbles high, middle, zero, low:
    // '1','2','7' gives 0x1207, and 'a','F','0' gives 0xAF00, so letters of either case count.
    struct Case {
        char high, middle, low;
        uint16_t revision;
    } cases[] = {
        {'1', '2', '7', 0x1207},
        {'a', 'F', '0', 0xAF00},
        {'x', '3', '4', 0x0304},  // no digit: the scratch digit stays 0
        {'5', '?', '?', 0x5505},  // no digit: the previous digit repeats
    };
    for (const Case& c : cases) {
        Device d;
        OrvaneInfoData block = Block(0x1E, 0x60, c.high, c.middle, c.low);
        // Bytes 01 02 03 04 are read little-endian, giving 0x04030201.
        std::memcpy(block.id56, "\x01\x02\x03\x04", 4);
        // Set beforehand so the test can see SetDeviceInfo clear it.
        d.SetFlag(0x04);
        // The name is cut to 19 characters rather than run past its field.
        char path[] = "\\\\.\\PhysicalDrive12345678901234567890";  // longer than the field
        EXPECT_TRUE(d.SetDeviceInfo(path, &block));
        EXPECT_EQ(d.m_FirmwareRevision, c.revision) << c.high << c.middle << c.low;
        EXPECT_EQ(d.m_IdDword56, 0x04030201u);
        EXPECT_EQ(d.IsFlagSet(0x04), 0);  // taking the identification clears the NVRAM bit
        EXPECT_EQ(d.IsFlagSet(0x05), 1);
        EXPECT_EQ(std::strlen(d.GetDevName()), 19u);
    }
}

TEST(DeviceObject, NewObjectIsZeroAndCopiesKeepTheChipRow)
{
    Device d;
    // Every byte of a fresh object, pointers included, must be zero.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d);
    for (size_t i = 0; i < sizeof d; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    // With no chip row the NVRAM size is 0, and row 1 gives 0x80 below, so the size comes from the
    // row.
    EXPECT_EQ(d.GetDeviceNvramSize(), 0u);

    d.m_ChipEntry = &ChipTable[1];
    d.SetDriveLetter('E');
    d.SetDriveLetter('F');
    COrvaneDevice copy;
    // Assignment must carry the row pointer and the letters; a copy without the row would report a
    // size of 0.
    copy = d;
    EXPECT_EQ(copy.m_ChipEntry, &ChipTable[1]);
    EXPECT_EQ(copy.GetDeviceNvramSize(), 0x80u);
    EXPECT_STREQ(copy.GetDriveLetter(), "EF");
    EXPECT_EQ(copy.GetDrive(1), 'F');
    EXPECT_EQ(copy.GetDriveLetter1st(), 'E');
}

TEST(DeviceObject, DriveLettersStopAtTwentySevenLetters)
{
    COrvaneDevice d;
    // Forty letters are offered but only 27 are kept, and the fields checked below keep their zero
    // values.
    for (int i = 0; i < 40; ++i)
        d.SetDriveLetter(uint8_t('A' + i % 26));
    EXPECT_EQ(std::strlen(d.GetDriveLetter()), 27u);
    EXPECT_EQ(d.m_FirmwareRevision, 0);  // nothing after the field was touched
    EXPECT_EQ(d.m_ChipEntry, nullptr);
}

TEST(BaseNvram, DecodesIdsAndComparesOnlyVendorAndChip)
{
    // The vendor id is bytes 6-8, high byte first (00 13 FD gives 0x0013FD), and the high chip id
    // is byte 9. The low chip id is bytes 11-13 (00 06 01 gives 0x000601), and the model id is
    // bytes 21-23.
    uint8_t image[128] = {0x25, 0xC9};
    const uint8_t ids[] = {0x00, 0x13, 0xFD, 0x16, 0xEE, 0x00, 0x06, 0x01};  // bytes 6-13
    std::memcpy(image + 6, ids, sizeof ids);
    image[21] = 0x00, image[22] = 0x00, image[23] = 0x07;
    CBaseNvram a, b;
    a.SetBuffer(image, sizeof image);
    EXPECT_EQ(a.GetNvramSize(), 128u);
    EXPECT_EQ(a.GetVendorID(), 0x0013FDu);
    EXPECT_EQ(a.GetChipIDHi(), 0x16);
    EXPECT_EQ(a.GetChipIDLo(), 0x000601u);
    EXPECT_EQ(a.GetModelID(), 7u);

    image[23] = 9;     // model id
    image[10] = 0x55;  // byte between the chip id parts
    image[100] = 1;    // beyond byte 13
    // The model id, byte 10, byte 100 and a size of 64 all differ, yet the objects compare equal;
    // only the change to byte 13 makes them differ.
    b.SetBuffer(image, 64);
    EXPECT_TRUE(a.EqualTo(&b));
    image[13] = 2;
    b.SetBuffer(image, 128);
    EXPECT_FALSE(a.EqualTo(&b));

    // A null buffer changes only the size; the bytes kept from the last image remain, as byte 13
    // shows.
    b.SetBuffer(nullptr, 5);  // size alone
    EXPECT_EQ(b.GetNvramSize(), 5u);
    EXPECT_EQ(b.GetBuffer()[13], 2);
    b.SetBuffer(image, 4096);  // never past the image
    // A larger size is capped at 512.
    EXPECT_EQ(b.GetNvramSize(), 512u);
}

TEST(Blocks, ChecksumsAndBigEndianFields)
{
    uint8_t block[136] = {0x25, 0xC9, 0, 0, 0x20};
    // The checksum adds big-endian 16-bit words: 0x25C9 + 0x0000 + 0x2000 = 0x45C9, and the
    // remaining bytes are zero.
    EXPECT_EQ(BlockChecksum(block, 134), 0x45C9);

    uint8_t wrap[4] = {0xFF, 0xFF, 0x00, 0x02};
    // 0xFFFF + 0x0002 = 0x10001, which wraps to 0x0001.
    EXPECT_EQ(BlockChecksum(wrap, 4), 0x0001);  // modulo 65536

    Device d;
    char chars[6] = {0x12, 0x34, 0x00, 0x01, char(0xFF), 0x00};
    // The char version adds words the same way, and 0xFF is not sign-extended, so the third word
    // is 0xFF00.
    EXPECT_EQ(d.CalculateChecksum(chars, 6), uint16_t(0x1234 + 0x0001 + 0xFF00));

    // Bytes 00 0C 35 00 form 0x0C3500, which is 800000.
    const uint8_t size1[8] = {0, 0, 0, 0, 0, 0x0C, 0x35, 0x00};
    std::memcpy(d.m_PartitionBlock + 60, size1, 8);
    // Each size is an 8-byte big-endian field at its own offset in the partition block (8, 28, 60,
    // 108); size 0 reads bytes left zero.
    PutBigEndian(d.m_PartitionBlock + 8, 0x0102030405060708ull, 8);
    PutBigEndian(d.m_PartitionBlock + 28, 77, 8);
    PutBigEndian(d.m_PartitionBlock + 108, 3, 8);
    EXPECT_EQ(d.GetPartitionSize1(), 800000u);
    EXPECT_EQ(d.GetPhysicalHDDsize(), 0x0102030405060708ull);
    EXPECT_EQ(d.GetBaseHDDLBA(), 77u);
    EXPECT_EQ(d.GetPartitionSize3(), 3u);
    EXPECT_EQ(d.GetPartitionSize0(), 0u);
}

TEST(Keys, CharacterTwoKIsTheLowDigitOfByteK)
{
    const uint8_t bytes[16] = {0x00, 0xFF, 0x1A, 0xB2, 0x3C, 0xD4, 0x5E, 0xF6,
                               0x70, 0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7};
    char out[33] = {};
    MakeKeyCharacters(out, bytes);
    // Each byte is written low hex digit first: 0x1A becomes "A1" and 0xB2 becomes "2B", while 00
    // and FF read the same either way.
    EXPECT_STREQ(out, "00FFA12BC34DE56F0718293A4B5C6D7E");
}

TEST(Keys, HashMapIsSha256)
{
    Device d;
    uint8_t out[32], want[32];
    uint8_t abc[] = {'a', 'b', 'c'};
    // The map's output must equal SHA-256 of the same three bytes.
    EXPECT_TRUE(d.AESHashMAP(abc, 3, out));
    Sha256("abc", 3, want);
    EXPECT_EQ(std::memcmp(out, want, 32), 0);
}

TEST(Trace, SwitchWantsDebugAtTheVeryEnd)
{
    struct Case {
        const char* line;
        bool on;
    } cases[] = {
        {"\"C:\\OrvPassword.exe\" Debug", true},  {"C:\\OrvPassword.exe -xDebug", true},
        {"C:\\OrvPassword.exe debug", false},     {"C:\\OrvPassword.exe Debug ", false},
        {"Debug", true},                          {"ebug", false},
        {"", false},                              {"C:\\OrvPassword.exe", false},
    };
    // Tracing is on only when the line ends in "Debug" exactly. Case matters, a trailing space
    // turns it off, and any text before it, quoted or run together with other characters, is
    // ignored.
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineWantsTrace(c.line), c.on) << c.line;
}

TEST(Trace, EntriesShowTheBlockAndDataRows)
{
    uint8_t data[20];
    for (int i = 0; i < 20; ++i)
        data[i] = uint8_t(i);
    // With the sixth argument true, the CDB starts 3C 01 and returned data is listed as RTN rows
    // of 16 bytes, each led by its row number. The code fills CDB bytes 2-5, and the length 20
    // shows as 14 in byte 8.
    EXPECT_EQ(TraceEntry("T ", "\\\\.\\E:", data, 20, 0x7D010010, true, true),
              "T Device Name = \\\\.\\E:\r\nCDB:   3C   01   7D   01   00   10   00   00   14   00   25   C9   "
              "\r\nRTN:   0x00   00   01   02   03   04   05   06   07   08   09   0A   0B   0C   0D   0E   0F   "
              "\r\n       0x01   10   11   12   13   \r\n\r\n");
    // Outbound bytes are listed under DATA instead of RTN.
    EXPECT_EQ(TraceEntry("", "P", data, 3, 0x81000000, false, true),
              "Device Name = P\r\nCDB:   3B   05   81   00   00   00   00   00   03   00   25   C9   "
              "\r\nDATA:  0x00   00   01   02   \r\n\r\n");
    // With no data, a success shows only RTN: OK.
    EXPECT_EQ(TraceEntry("", "P", nullptr, 0, 0x7E0A0000, false, true),
              "Device Name = P\r\nCDB:   3B   05   7E   0A   00   00   00   00   00   00   25   C9   \r\nRTN:   OK\r\n\r\n\r\n");
    // A failure shows RTN: FAIL and no data rows, even though 20 bytes were passed.
    EXPECT_EQ(TraceEntry("", "P", data, 20, 0x7E050000, false, false),
              "Device Name = P\r\nCDB:   3B   05   7E   05   00   00   00   00   14   00   25   C9   \r\nRTN:   FAIL\r\n\r\n\r\n");
}

// The password, change and key blocks show their header, length and checksum, never their digests or key.
TEST(Trace, SecretBlocksShowHeaderLengthAndChecksumOnly)
{
    uint8_t block[136];
    for (int i = 0; i < 136; ++i)
        block[i] = uint8_t(0xA0 + i);
    // For these five codes only the first six bytes are printed, followed by the length and a
    // checksum.
    for (uint32_t code : {0x7E000000u, 0x7E010000u, 0x7E030000u, 0x7E050000u, 0x7E060000u}) {
        char cdb[80];
        std::snprintf(cdb, sizeof cdb, "CDB:   3B   05   7E   %02X   00   00   00   00   88   00   25   C9   ",
                      unsigned(code >> 16 & 0xFF));
        EXPECT_EQ(TraceEntry("", "P", block, 136, code, false, true),
                  std::string("Device Name = P\r\n") + cdb +
                      "\r\nDATA:  A0   A1   A2   A3   A4   A5   ...   length 136   checksum 2627\r\n\r\n")
            << std::hex << code;
    }
    // Every other block shows its bytes.
    EXPECT_NE(TraceEntry("", "P", block, 136, 0x7E040000, false, true).find("0x08   20   21"), std::string::npos);
}

}  // namespace
