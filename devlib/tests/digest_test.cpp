// The password digests in the blocks that OrvCommon.dll sends over both transports, against values computed outside this
// code (SHA-256 of the password's UTF-16 units, big-endian, as many units as the password has bytes).
// The conversion follows the system's ANSI code page, so the table holds passwords of two code pages
// and the test runs twice: under the default locale (code page 1252) and under a Chinese one (936).
#include "bench_device.h"
#include "hex.h"

#include <string>

namespace orvtest {
namespace {

struct KnownDigest {
    const char* what;
    unsigned codePage;     // 0: the same in every code page (ASCII)
    const char* password;  // bytes in that code page
    const char* sha256;
};

// Computed with Python's hashlib:
//   units = the password decoded from its code page (for 1252 in decomposed form, as the conversion
//           with MB_COMPOSITE gives it), cut or padded with zero units to the password's byte count;
//   hashlib.sha256(b"".join(u.to_bytes(2, "big") for u in units)).hexdigest()
const KnownDigest kDigests[] = {
    // 00 50 00 61 00 73 00 73 00 31 00 32 00 33 00 34
    {"ASCII", 0, "Pass1234", "2c414f55ff16673034e63a04ff159126f537c1d8ce261b527361c7cc51f77474"},
    // "Crème1ü", 7 bytes; decomposed into 9 units (e U+0300, u U+0308), of which the first 7 count:
    // 00 43 00 72 00 65 03 00 00 6d 00 65 00 31
    {"code page 1252, decomposed", 1252, "Cr\xE8me1\xFC",
     "e5341dc2f980814512d606b53f2a8e2ae0fbec2ec21abd77cd158452c5ad6159"},
    // "密码ab12", 8 bytes, 6 units; the two units the bytes leave over are zero:
    // 5b c6 78 01 00 61 00 62 00 31 00 32 00 00 00 00
    {"code page 936, double-byte", 936, "\xC3\xDC\xC2\xEB" "ab12",
     "23e9db69d1aca9a7c91b2a21da2c06315d7cef3a436dbe00f34a003fd0947696"},
};

// The passwords of this process's code page, the ASCII one first; the code-page specific one must
// be there, or the test is not running under the locale it is registered for.
std::vector<const KnownDigest*> ForThisCodePage()
{
    std::vector<const KnownDigest*> out;
    for (const KnownDigest& d : kDigests)
        if (d.codePage == 0 || d.codePage == GetACP())
            out.push_back(&d);
    return out;
}

class KnownDigests : public DeviceOnBench {
protected:
    void SetUp() override
    {
        DeviceOnBench::SetUp();
        // The second run sets LC_ALL to a Chinese locale, which gives the process code page 936.
        char locale[32] = {};
        GetEnvironmentVariableA("LC_ALL", locale, sizeof locale);
        ASSERT_EQ(GetACP(), std::strncmp(locale, "zh_CN", 5) == 0 ? 936u : 1252u) << "LC_ALL " << locale;
        ASSERT_EQ(ForThisCodePage().size(), 2u);
        bench::EnclosureSpec spec;
        spec.status = bench::kNoPassword;
        Attach(spec);
        ASSERT_TRUE(device.GetDeviceHandle());  // the same enclosure behind its hub port, for the Request twins
    }

    // The 136-byte block of the one command the call sends (either transport).
    std::vector<uint8_t> SentBlock(const std::function<bool()>& call)
    {
        uint32_t mark = B().Mark();
        call();
        auto log = Commands(mark);
        if (log.empty() || log[0].length != 136)
            return {};
        return std::vector<uint8_t>(log[0].data, log[0].data + 136);
    }
};

TEST_F(KnownDigests, PasswordCommandsCarryTheDigest)
{
    for (const KnownDigest* d : ForThisCodePage()) {
        SCOPED_TRACE(d->what);
        CString password(d->password);
        struct Command {
            const char* name;
            uint8_t stored;
            std::function<bool()> call;
        } commands[] = {
            {"SetNewPassword", SEC_NO_PASSWORD, [&] { return device.SetNewPassword(password); }},
            {"UnLockDrive", SEC_LOCKED, [&] { return device.UnLockDrive(password); }},
            {"DisablePassword", SEC_UNLOCKED, [&] { return device.DisablePassword(password); }},
            {"SetNewPasswordRequest", SEC_NO_PASSWORD, [&] { return device.SetNewPasswordRequest(password); }},
            {"UnLockDriveRequest", SEC_LOCKED, [&] { return device.UnLockDriveRequest(password); }},
            {"DisablePasswordRequest", SEC_UNLOCKED, [&] { return device.DisablePasswordRequest(password); }},
        };
        for (const Command& c : commands) {
            device.m_SecurityStatus[0] = c.stored;
            auto block = SentBlock(c.call);
            ASSERT_EQ(block.size(), 136u) << c.name;
            EXPECT_EQ(Hex(&block[6], 32), d->sha256) << c.name;
            EXPECT_EQ(std::vector<uint8_t>(block.begin() + 70, block.begin() + 102), std::vector<uint8_t>(32, 0))
                << c.name;
        }
    }
}

// A change hashes the current password first and the new one after it in the same buffer: the new
// one's digest must not depend on what the current one left there (here the ASCII password's units
// 6 and 7 lie where the double-byte password has zero units).
TEST_F(KnownDigests, ChangeCarriesCurrentThenNewDigest)
{
    const auto digests = ForThisCodePage();
    const KnownDigest* ascii = digests[0];
    const KnownDigest* other = digests[1];
    CString current(ascii->password), replacement(other->password);
    device.m_SecurityStatus[0] = SEC_UNLOCKED;
    auto block = SentBlock([&] { return device.ChangePassword(replacement, current); });
    ASSERT_EQ(block.size(), 136u);
    EXPECT_EQ(Hex(&block[6], 32), ascii->sha256);
    EXPECT_EQ(Hex(&block[70], 32), other->sha256);

    block = SentBlock([&] { return device.ChangePassword(current, replacement); });
    ASSERT_EQ(block.size(), 136u);
    EXPECT_EQ(Hex(&block[6], 32), other->sha256);
    EXPECT_EQ(Hex(&block[70], 32), ascii->sha256);

    device.m_SecurityStatus[0] = SEC_UNLOCKED;
    block = SentBlock([&] { return device.ChangePasswordRequest(replacement, current); });
    ASSERT_EQ(block.size(), 136u);
    EXPECT_EQ(Hex(&block[6], 32), ascii->sha256);
    EXPECT_EQ(Hex(&block[70], 32), other->sha256);
}

}  // namespace
}  // namespace orvtest
