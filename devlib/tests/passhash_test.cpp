/*
 * Checks the SHA-256 routine against standard digests, then checks the password digest built on
 * it. Each password character becomes a two-byte unit with a zero high byte. At most 32 units are
 * kept, and those units are hashed with the same SHA-256. Every comparison is made on hex strings,
 * so a failure prints both digests in readable form.
 */
#include "hex.h"
#include "passhash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Sha(const std::string& message)
{
    // Holds the 32-byte digest of the whole message, which is returned as 64 hex characters.
    uint8_t out[32];
    Sha256(message.data(), message.size(), out);
    return Hex(out, 32);
}

// The padding boundaries: 55 bytes fit one final block, 56 need two; 63, 64, 65 straddle a block.
TEST(Sha256, StandardDigestsAcrossBlockBoundaries)
{
    struct Case {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // The length printed with a failure tells which boundary case broke.
    for (const Case& c : cases)
        EXPECT_EQ(Sha(c.message), c.digest) << "length " << c.message.size();
}

TEST(PasswordDigest, AsciiIsHashedAsBigEndianUnitsOverTwiceTheLength)
{
    uint8_t got[32], want[32];
    PasswordDigest("abcd", 4, got);
    // The expected input for "abcd": a zero byte before each character, so the 4-character
    // password is hashed as 8 bytes.
    const uint8_t units[8] = {0, 'a', 0, 'b', 0, 'c', 0, 'd'};
    Sha256(units, sizeof units, want);
    EXPECT_EQ(Hex(got, 32), Hex(want, 32));

    // An empty password hashes zero bytes, so its digest equals the one for the empty message in
    // the first test.
    PasswordDigest("", 0, got);
    EXPECT_EQ(Hex(got, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The bridge's buffer holds 32 units: anything beyond is not hashed and must not overrun it.
TEST(PasswordDigest, LongPasswordsStopAtThirtyTwoUnits)
{
    std::string longest(32, 'x'), longer(200, 'x');
    uint8_t a[32], b[32], want[32];
    PasswordDigest(longest.c_str(), longest.size(), a);
    // Both strings must give the same digest: only the first 32 characters are hashed, so the
    // 200-character string hashes like the 32-character one.
    PasswordDigest(longer.c_str(), longer.size(), b);
    // The expected input is 32 units of zero then 'x', 64 bytes in all.
    uint8_t units[64];
    for (int i = 0; i < 32; ++i) {
        units[2 * i] = 0;
        units[2 * i + 1] = 'x';
    }
    Sha256(units, sizeof units, want);
    EXPECT_EQ(Hex(a, 32), Hex(want, 32));
    EXPECT_EQ(Hex(b, 32), Hex(want, 32));
}

}  // namespace
