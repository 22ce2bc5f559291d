// The password digest method and the key material of the key command.
#include "internal.h"

#include "passhash.h"

#include <cstdlib>
#include <ctime>

bool COrvaneDevice::AESHashMAP(uint8_t* data, int length, uint8_t* out)
{
    Sha256(data, length > 0 ? size_t(length) : 0, out);
    return true;
}

void MakeKeyCharacters(char out[32], uint32_t firstSeed, uint32_t secondSeed)
{
    // The whitening mask, built on the stack for each call.
    const uint8_t mask[33] = {0x5A, 0xC3, 0x17, 0x9E, 0x24, 0xB8, 0x6D, 0xF1, 0x0B, 0x72, 0xE6,
                              0x39, 0x8F, 0xD4, 0x41, 0xA7, 0x1C, 0x63, 0xFA, 0x2E, 0x95, 0x50,
                              0xCB, 0x07, 0x7D, 0xE2, 0x3B, 0x86, 0x14, 0xAF, 0x58, 0xD0, 0x69};
    uint8_t bytes[60];
    std::srand(firstSeed & 0xFFFF);
    for (uint8_t& b : bytes)
        do
            b = uint8_t(std::rand());
        while (b == 0);
    std::srand(secondSeed & 0xFFFF);
    for (uint8_t& b : bytes)
        b ^= mask[uint8_t(std::rand()) % 33];

    static const char digits[] = "0123456789ABCDEF";
    for (int k = 0; k < 16; ++k) {
        out[2 * k] = digits[bytes[k] & 0x0F];
        out[2 * k + 1] = digits[bytes[k] >> 4];
    }
    SecureZero(bytes, sizeof bytes);
}

void COrvaneDevice::RandomN_Time(char* out)
{
    uint32_t first = uint32_t(std::time(nullptr));
    uint32_t second = uint32_t(std::time(nullptr));
    MakeKeyCharacters(out, first, second);
}
