// The password digest method and the key material of the key command.
#include "internal.h"

#include "hw.h"
#include "passhash.h"

bool COrvaneDevice::AESHashMAP(uint8_t* data, int length, uint8_t* out)
{
    Sha256(data, length > 0 ? size_t(length) : 0, out);
    return true;
}

void MakeKeyCharacters(char out[32], const uint8_t bytes[16])
{
    static const char digits[] = "0123456789ABCDEF";
    for (int k = 0; k < 16; ++k) {
        out[2 * k] = digits[bytes[k] & 0x0F];
        out[2 * k + 1] = digits[bytes[k] >> 4];
    }
}

// The data key decides who can read the disk: its bytes come from the system's cryptographic generator
// alone. Without them there is no key, and the key command is not sent.
bool COrvaneDevice::RandomN_Time(char* out)
{
    uint8_t bytes[16];
    bool made = hw::RtlGenRandom(bytes, sizeof bytes) != FALSE;
    if (made)
        MakeKeyCharacters(out, bytes);
    SecureZero(bytes, sizeof bytes);
    return made;
}
