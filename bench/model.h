// The enclosure model shared by the bench's parts (state file, bridge, Windows presentation).
#pragma once
#include "bench.h"

namespace bench {

// Partition block fields the bridge owns.
ORVBENCH_API uint64_t AreaSize(const Enclosure& e, int entry);
bool Partitioned(const Enclosure& e);
void ResetPartitionBlock(Enclosure& e);
// The layout the set-up program makes: public and secure halves of what the 100 MB VCD leaves.
void LayOutAreas(Enclosure& e);
// Where a unit lies: disk sectors for the two disks, VCD image sectors for the VCD.
bool UnitExtent(const Enclosure& e, int unit, uint64_t* base, uint64_t* size);
bool Presents(const Enclosure& e, int unit);
// The identification block as the bridge answers it on every transport: the enclosure's idBlock with byte 56 the
// security state now (bit 0 the security feature, always there; bit 1 a password set; bit 2 locked or locked out).
void Identification(const Enclosure& e, uint8_t out[64]);
// Power on (plug in, power cycle): a password locks the secure area again and the lock-out ends.
void PowerOn(Enclosure& e);
// The disk encryption: sectors are stored scrambled with the current key (symmetric).
void Cipher(const Enclosure& e, uint64_t lba, uint32_t count, uint8_t* data);
// The digest of a password as the device library sends it (UTF-16 big-endian, SHA-256).
void PasswordDigestOf(const char* password, uint8_t digest[32]);
// 16-bit big-endian word sum of the bridge's blocks.
ORVBENCH_API uint16_t BlockSum(const uint8_t* p, int length);

// Big-endian fields of 1 to 8 bytes, as the blocks and command blocks carry them.
inline uint64_t GetBe(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline void PutBe(uint8_t* p, uint64_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

}  // namespace bench
