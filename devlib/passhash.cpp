/*
 * Computes SHA-256 digests and, from them, the digest of a password, wiping its scratch buffers
 * after use. Sha256 passes each full 64-byte block of input to Compress, then pads the rest into
 * one or two final blocks. Compress expands a block into 64 schedule words and runs 64 rounds over
 * the eight-word state, which it updates in place. PasswordDigest turns an ANSI password into
 * UTF-16 units, stores them high byte first in a 64-byte buffer and hashes 2 × units bytes of it.
 * SecureZero clears through a volatile pointer, so the language keeps each store.
 */
#include "passhash.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// One constant per round, added in round t of Compress.
const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Only called with n from 2 to 25; n = 0 would shift by 32.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void Compress(uint32_t h[8], const uint8_t block[64])
{
    uint32_t w[64];
    // Each word is four block bytes, first byte highest: bytes 01 02 03 04 give 0x01020304.
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16 | uint32_t(block[4 * t + 2]) << 8 |
               block[4 * t + 3];
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The eighth working variable is named k here.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adds the working variables back into the state, wrapping modulo 2^32.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
    SecureZero(w, sizeof w);
}

}  // namespace

void SecureZero(void* data, size_t length)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
    while (length--)
        *p++ = 0;
}

void Sha256(const void* data, size_t length, uint8_t out[32])
{
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t left = length;
    // After this loop, left is 0 to 63 and p points at the bytes not yet hashed.
    for (; left >= 64; left -= 64, p += 64)
        Compress(h, p);

    // Padding: 0x80, zeros, and the bit length big-endian; one or two final blocks.
    uint8_t tail[128] = {};
    if (left)
        std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // The 0x80 byte and the 8 length bytes must fit after the rest: left = 55 needs 64 bytes (one
    // block), and left = 56 needs 65 (two blocks).
    size_t tailSize = left + 1 + 8 <= 64 ? 64 : 128;
    // Hashing 3 bytes gives 24 bits, so tail[63] = 0x18 and the other seven length bytes stay 0.
    uint64_t bits = uint64_t(length) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = uint8_t(bits >> (8 * i));
    Compress(h, tail);
    if (tailSize == 128)
        Compress(h, tail + 64);
    SecureZero(tail, sizeof tail);

    // Each state word is written high byte first.
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = uint8_t(h[i] >> 24);
        out[4 * i + 1] = uint8_t(h[i] >> 16);
        out[4 * i + 2] = uint8_t(h[i] >> 8);
        out[4 * i + 3] = uint8_t(h[i]);
    }
    SecureZero(h, sizeof h);
}

void PasswordDigest(const char* ansi, size_t n, uint8_t out[32])
{
    // Positions past the converted text stay 0 and are hashed as such.
    uint8_t buffer[64] = {};
    // Only 32 UTF-16 units fit the bridge's password buffer.
    size_t units = n > 32 ? 32 : n;

    if (n > 0 && ansi) {
        // The first call only measures the wide length.
        int wide = MultiByteToWideChar(CP_ACP, MB_COMPOSITE, ansi, int(n), nullptr, 0);
        if (wide > 0) {
            std::vector<wchar_t> text(size_t(wide) + 1, L'\0');
            int got = MultiByteToWideChar(CP_ACP, MB_COMPOSITE, ansi, int(n), text.data(), wide);
            // units counts ANSI bytes, not converted characters. If 4 bytes convert to 2 wide
            // characters, 8 bytes are hashed and the last 4 are zero.
            for (size_t i = 0; i < units && int(i) < got; ++i) {
                // 'A' is stored as 0x00 then 0x41.
                buffer[2 * i] = uint8_t(uint16_t(text[i]) >> 8);
                buffer[2 * i + 1] = uint8_t(text[i]);
            }
            SecureZero(text.data(), text.size() * sizeof(wchar_t));
        }
    }
    // With no password, or a failed conversion, this hashes 2 × units zero bytes; with n = 0 it
    // hashes empty input.
    Sha256(buffer, 2 * units, out);
    SecureZero(buffer, sizeof buffer);
}
