// The bridge chip of the simulated enclosure: how it answers each vendor command.
//
// Where the device's behaviour is not fixed by what the suite sends and expects, the bench follows
// the ATA security feature set, which a real AES bridge of this kind models itself on:
// - A new enclosure has no key (status 4, NO DEK). A key command makes one and leaves the drive
//   without password (status 0); it is refused only while locked out (status 1). A new key, and a
//   key erase (back to status 4), destroy the data: sectors written under an older key read as noise.
// - Set password: only without password (0); the drive is then unlocked (2). Unlock: only when
//   locked (3); a wrong digest is refused and counted; the fifth wrong one in a row locks the
//   bridge out (1) until a power cycle, which locks it again (3).
// - Lock: only when unlocked (2), to 3. Disable: unlocked (2) and the right digest, to 0. Change:
//   unlocked (2), byte 5 = 0x20 and the right current digest in the first field; the second
//   field becomes the password.
// - Password, key and partition blocks must carry the signature 0x25 0xC9, the field length 0x20
//   (password and key blocks) or 1 and "ORVA" (partition block), and a correct checksum; a block
//   that does not is refused and changes nothing.
// - The partition block is read in every state; it is written only without password or unlocked
//   (0, 2), and the areas must fit the disk. The bridge keeps the disk size (bytes 8-15) and the
//   base of the secure area (entry 0 bytes 0-7) itself. A block with no areas removes the layout
//   (that is how the device library cleans the partition table).
// - The VCD is mounted after power on when the layout has one; mount is refused when locked or
//   locked out (1, 3). VCD data is written only without password or unlocked and read always.
// - Hidden sectors (65,536 of 512 bytes, outside the encrypted areas) are read and written in
//   every state: the password hint must be readable at the login.
// - Restart re-enumerates the enclosure; it changes no state here. Every command is refused while
//   the bridge is busy or unplugged, and the fault knobs can make any command fail, or lose the answer
//   of one that took effect (and pull the cable right after it).
// - Identification (64 bytes, the first 32 through the USB tunnel): the block AddEnclosure laid down, with byte 56
//   the security state as it is at the read: bit 0 the security feature (always), bit 1 a password set, bit 2 locked
//   or locked out. So the block of one enclosure changes with set, disable, lock, unlock, key and erase; its serial
//   number (bytes 60-63) does not.
// - Status (4 bytes, 6 through the USB tunnel): byte 0 the status code, byte 1 the unlock tries
//   left, bytes 2-4 zero, byte 5 bit 7 busy (the tunnel adds its own bits to byte 5).
#include "bench.h"
#include "model.h"

#include "passhash.h"

#include <cstring>

namespace bench {
namespace {

enum : uint32_t {
    kReadId = 0x00000000,
    kReadNvram = 0x0000FF00,
    kChangePassword = 0x7E000000,
    kDisablePassword = 0x7E010000,
    kReadPartition = 0x7E020000,
    kSetDek = 0x7E030000,
    kWritePartition = 0x7E040000,
    kSetPassword = 0x7E050000,
    kUnlock = 0x7E060000,
    kReadStatus = 0x7E070000,
    kLock = 0x7E080000,
    kRestart = 0x7E0A0000,
    kMountVcd = 0x7F000000,
    kUnmountVcd = 0x7F010000,
    kHiddenCapacity = 0x7D000000,
    kHiddenSector = 0x7D010000,
    kEraseDek = 0x7C010000,
    kVcdData = 0x80000000,
    kVcdDone = 0x81000000,
};

bool SignedBlock(const uint8_t* b, uint32_t length, uint32_t expected)
{
    return length == expected && b[0] == 0x25 && b[1] == 0xC9 &&
           BlockSum(b, static_cast<int>(length) - 2) == GetBe(b + length - 2, 2);
}

bool PasswordBlockValid(const uint8_t* b, uint32_t length, bool change)
{
    return SignedBlock(b, length, 136) && b[4] == 0x20 && b[5] == (change ? 0x20 : 0x00);
}

bool KeyCharacters(const uint8_t* p)
{
    for (int i = 0; i < 32; ++i)
        if (!((p[i] >= '0' && p[i] <= '9') || (p[i] >= 'A' && p[i] <= 'F')))
            return false;
    return true;
}

void SealPartitionBlock(Enclosure& e)
{
    e.partition[0] = 0x25;
    e.partition[1] = 0xC9;
    e.partition[3] = 1;
    std::memcpy(e.partition + 4, "ORVA", 4);
    PutBe(e.partition + 8, e.diskSectors, 8);
    PutBe(e.partition + 28, AreaSize(e, 0), 8);  // the secure area starts after the public one
    PutBe(e.partition + 126, BlockSum(e.partition, 126), 2);
}

// A new or erased key: the data written under the old one and the password go with it.
void NewKey(Enclosure& e, const uint8_t* characters, uint8_t status)
{
    if (characters)
        std::memcpy(e.keyCharacters, characters, 32);
    else
        std::memset(e.keyCharacters, 0, 32);
    e.keyGeneration++;
    std::memset(e.digest, 0, 32);
    e.hasPassword = 0;
    e.wrongTries = 0;
    e.status = status;
}

}  // namespace

uint16_t BlockSum(const uint8_t* p, int length)
{
    uint32_t sum = 0;
    for (int k = 0; k + 1 < length; k += 2)
        sum += static_cast<uint32_t>(p[k] << 8 | p[k + 1]);
    return static_cast<uint16_t>(sum);
}

uint64_t AreaSize(const Enclosure& e, int entry) { return GetBe(e.partition + 36 + 24 * entry, 8); }

bool Partitioned(const Enclosure& e) { return AreaSize(e, 0) != 0; }

void ResetPartitionBlock(Enclosure& e)
{
    std::memset(e.partition, 0, sizeof e.partition);
    SealPartitionBlock(e);
}

void LayOutAreas(Enclosure& e)
{
    std::memset(e.partition, 0, sizeof e.partition);
    const uint64_t vcd = 204800, mb = 2048;
    uint64_t available = e.diskSectors > vcd ? (e.diskSectors - vcd) / mb : 0;
    uint64_t publicMb = available / 2, secureMb = available - publicMb;
    const uint64_t sizes[3] = {publicMb * mb, secureMb * mb, vcd};
    for (int i = 0; i < 3; ++i) {
        PutBe(e.partition + 36 + 24 * i, sizes[i], 8);
        e.partition[45 + 24 * i] = i == 2 ? 2 : 1;
    }
    SealPartitionBlock(e);
    e.vcdMounted = 1;
}

bool UnitExtent(const Enclosure& e, int unit, uint64_t* base, uint64_t* size)
{
    if (!Partitioned(e)) {
        *base = 0;
        *size = unit == kPublicDisk ? e.diskSectors : 0;
    } else if (unit == kVcd) {
        *base = 0;
        *size = AreaSize(e, 2);
    } else {
        *base = unit == kSecureDisk ? AreaSize(e, 0) : 0;
        *size = AreaSize(e, unit);
    }
    return *size != 0;
}

bool Presents(const Enclosure& e, int unit)
{
    uint64_t base, size;
    if (!e.used || !e.plugged || !UnitExtent(e, unit, &base, &size))
        return false;
    if (unit == kSecureDisk)
        return e.status == kNoPassword || e.status == kUnlocked;
    if (unit == kVcd)
        return e.vcdMounted != 0;
    return true;
}

void Identification(const Enclosure& e, uint8_t out[64])
{
    std::memcpy(out, e.idBlock, 64);
    out[56] = static_cast<uint8_t>(1 | (e.hasPassword ? 2 : 0) |
                                   (e.status == kLocked || e.status == kUnlockExpired ? 4 : 0));
}

void PowerOn(Enclosure& e)
{
    e.powerCycles++;
    e.wrongTries = 0;
    if (e.hasPassword)
        e.status = kLocked;
    e.vcdMounted = AreaSize(e, 2) != 0;
    std::memset(e.tunnel, 0, sizeof e.tunnel);
}

void Cipher(const Enclosure& e, uint64_t lba, uint32_t count, uint8_t* data)
{
    if (e.keyGeneration == 0)
        return;
    for (uint32_t s = 0; s < count; ++s) {
        uint64_t x = (lba + s) * 0x9E3779B97F4A7C15ull ^ (uint64_t(e.keyGeneration) << 32);
        for (int k = 0; k < 512; k += 8) {
            x += 0x9E3779B97F4A7C15ull;  // splitmix64
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            for (int b = 0; b < 8; ++b)
                data[s * 512 + k + b] ^= static_cast<uint8_t>(z >> (8 * b));
        }
    }
}

void PasswordDigestOf(const char* password, uint8_t digest[32])
{
    PasswordDigest(password, std::strlen(password), digest);
}

namespace {

Bench::AnswerHook volatile g_answerHook = nullptr;

// What the fault knobs make of a vendor command: counted once for each command, whichever way it came.
struct Knobs {
    bool refused = false;  // it fails and changes nothing
    bool lost = false;     // it takes effect, but its answer never reaches the host
    bool unplug = false;   // ... and the cable is pulled right after it
};

// The knobs count every vendor command as it arrives, before its answer is worked out: the commands refused then (by
// the knobs themselves, or by a bridge unplugged, busy or in the wrong state) count too, so the Kth command of a
// countdown is the Kth to arrive, whatever became of those before it. The command at which busyNth runs out is
// refused itself. Sector reads and writes, waits and the tunnel's own requests are no vendor commands and never
// count.
Knobs CountKnobs(Enclosure& e, uint32_t code)
{
    Faults& f = e.faults;
    Knobs k;
    if (f.busyNth && --f.busyNth == 0)
        f.busy = 1;
    k.refused = !e.plugged || f.busy || (f.failCodeOn && (code & f.failMask) == f.failCode);
    if (f.failNth && --f.failNth == 0)
        k.refused = true;
    bool lost = f.loseNth && --f.loseNth == 0;
    if (!lost && f.loseCodeOn && code == f.loseCode) {
        if (f.loseCodeAfter)
            --f.loseCodeAfter;
        else
            lost = true;
    }
    if (lost) {
        k.lost = true;
        k.unplug = f.loseUnplugs != 0;
        f.loseNth = 0;
        f.loseCodeOn = 0;
        f.loseCodeAfter = 0;
        f.loseUnplugs = 0;
    }
    return k;
}

// Where the data of a command lies that the bridge keeps beside the state.
enum class Stored { kNone, kHidden, kVcd };

// The bridge's answer to one of its vendor commands, worked out on the enclosure: its verdict, or where the data
// lies that the command reads or writes.
bool Answer(Enclosure& e, uint32_t code, bool dataIn, uint8_t* data, uint32_t length, Stored* stored)
{
    const uint8_t st = e.status;
    const bool in = dataIn, out = !dataIn;
    Faults& f = e.faults;
    bool ok = false;
    if ((code >> 24) == 0x80) {
        uint64_t end = uint64_t(code & 0x00FFFFFF) * 512 + length;
        if (end <= kVcdLimit && (in || st == kNoPassword || st == kUnlocked)) {
            *stored = Stored::kVcd;
            if (out)
                e.vcdDone = 0;
        }
        return false;
    }
    if ((code & 0xFFFF0000) == kHiddenSector) {
        if (length == 512)
            *stored = Stored::kHidden;
        return false;
    }
    switch (code) {
    case kReadId:
        ok = in && length <= 64;
        if (ok) {
            uint8_t block[64];
            Identification(e, block);
            std::memcpy(data, block, length);
        }
        break;
    case kReadNvram:
        ok = in && length <= sizeof e.nvram;
        if (ok)
            std::memcpy(data, e.nvram, length);
        break;
    case kReadStatus:
        ok = in && length <= 6;
        if (ok) {
            uint8_t status[6] = {st, static_cast<uint8_t>(kUnlockTries - e.wrongTries), 0, 0, 0,
                                 static_cast<uint8_t>(f.busy ? 0x80 : 0)};
            std::memcpy(data, status, length);
        }
        break;
    case kReadPartition:
        ok = in && length == 128;
        if (ok)
            std::memcpy(data, e.partition, 128);
        break;
    case kWritePartition: {
        ok = out && (st == kNoPassword || st == kUnlocked) && SignedBlock(data, length, 128) &&
             data[3] == 1 && std::memcmp(data + 4, "ORVA", 4) == 0;
        uint64_t total = 0;
        for (int k = 0; ok && k < 4; ++k)
            total += GetBe(data + 36 + 24 * k, 8);
        ok = ok && total <= e.diskSectors;
        if (ok) {
            std::memcpy(e.partition, data, 128);
            SealPartitionBlock(e);
            e.vcdMounted = AreaSize(e, 2) != 0;
        }
        break;
    }
    case kSetPassword:
        ok = out && st == kNoPassword && PasswordBlockValid(data, length, false);
        if (ok) {
            std::memcpy(e.digest, data + 6, 32);
            e.hasPassword = 1;
            e.status = kUnlocked;
        }
        break;
    case kUnlock:
        ok = out && st == kLocked && PasswordBlockValid(data, length, false);
        if (ok && std::memcmp(e.digest, data + 6, 32) == 0) {
            e.status = kUnlocked;
            e.wrongTries = 0;
        } else if (ok) {
            ok = false;
            if (++e.wrongTries >= kUnlockTries)
                e.status = kUnlockExpired;
        }
        break;
    case kLock:
        ok = out && length == 0 && st == kUnlocked;
        if (ok)
            e.status = kLocked;
        break;
    case kDisablePassword:
        ok = out && st == kUnlocked && PasswordBlockValid(data, length, false) &&
             std::memcmp(e.digest, data + 6, 32) == 0;
        if (ok) {
            std::memset(e.digest, 0, 32);
            e.hasPassword = 0;
            e.status = kNoPassword;
        }
        break;
    case kChangePassword:
        ok = out && st == kUnlocked && PasswordBlockValid(data, length, true) &&
             std::memcmp(e.digest, data + 6, 32) == 0;
        if (ok)
            std::memcpy(e.digest, data + 70, 32);
        break;
    case kSetDek:
        ok = out && st != kUnlockExpired && PasswordBlockValid(data, length, false) && KeyCharacters(data + 6);
        if (ok)
            NewKey(e, data + 6, kNoPassword);
        break;
    case kEraseDek:
        ok = out && length == 0 && st != kNoDek && st != kUnlockExpired;
        if (ok)
            NewKey(e, nullptr, kNoDek);
        break;
    case kRestart:
        ok = out && length == 0;
        if (ok)
            std::memset(e.tunnel, 0, sizeof e.tunnel);
        break;
    case kMountVcd:
        ok = out && length == 0 && st != kLocked && st != kUnlockExpired && AreaSize(e, 2) != 0;
        if (ok)
            e.vcdMounted = 1;
        break;
    case kUnmountVcd:
        ok = out && length == 0;
        if (ok)
            e.vcdMounted = 0;
        break;
    case kHiddenCapacity:
        ok = in && length == 8;
        if (ok)
            PutBe(data, kHiddenSectors, 8);
        break;
    case kVcdDone:
        ok = out;
        if (ok)
            e.vcdDone = 1;
        break;
    default:
        ok = false;
    }
    return ok;
}

}  // namespace

void Bench::SetAnswerHook(AnswerHook hook)
{
    g_answerHook = hook;
}

bool Bench::Execute(int i, uint8_t transport, const uint8_t* cdb, uint32_t code, bool dataIn, uint8_t* data,
                    uint32_t length, bool* answerLost)
{
    return Run(i, transport, cdb, cdb ? 12 : 0, code, dataIn, data, length, nullptr, answerLost);
}

bool Bench::Execute(int i, uint8_t transport, const uint8_t* cdb, size_t cdbLength, uint32_t code, bool dataIn,
                    uint8_t* data, uint32_t length, Effect effect)
{
    return effect && Run(i, transport, cdb, cdbLength, code, dataIn, data, length, effect);
}

// A vendor command: its effect in one lock, then its answer on its way back without the lock.
bool Bench::Run(int i, uint8_t transport, const uint8_t* cdb, size_t cdbLength, uint32_t code, bool dataIn,
                uint8_t* data, uint32_t length, Effect effect, bool* answerLost)
{
    if (answerLost)
        *answerLost = false;
    bool ok = false;
    Stored stored = Stored::kNone;
    Knobs knobs;
    {
        Lock s(*this);
        if (i < 0 || i >= static_cast<int>(s->enclosureCount))
            return false;
        Enclosure& e = s->enc[i];
        knobs = CountKnobs(e, code);
        if (dataIn && data)
            std::memset(data, 0, length);
        if (!knobs.refused)
            ok = effect ? effect(e, code, dataIn, data, length) : Answer(e, code, dataIn, data, length, &stored);
    }
    if (stored == Stored::kHidden)
        ok = (dataIn ? ReadHidden(i, code & 0xFFFF, data) : WriteHidden(i, code & 0xFFFF, data));
    if (stored == Stored::kVcd) {
        // The VCD image lives beside the state, addressed by its 512-byte sectors.
        ok = dataIn ? ReadVcd(i, uint64_t(code & 0x00FFFFFF) * 512, length, data)
                    : WriteVcd(i, uint64_t(code & 0x00FFFFFF) * 512, length, data);
    }
    if (AnswerHook hook = g_answerHook)
        hook(i, code);
    // The log keeps what the bridge did; the host hears of it only when the answer arrives.
    Note(i, transport, code, length, dataIn, ok, cdb, cdbLength, data, data ? length : 0);
    if (knobs.lost && dataIn && data)
        std::memset(data, 0, length);
    if (knobs.unplug)
        Unplug(i);
    if (answerLost)
        *answerLost = knobs.lost;
    return ok && !knobs.lost;
}

void Bench::TunnelStatus(int i, uint8_t out[6])
{
    Lock s(*this);
    std::memset(out, 0, 6);
    if (i < 0 || i >= static_cast<int>(s->enclosureCount))
        return;
    const Enclosure& e = s->enc[i];
    out[0] = e.status;
    out[1] = static_cast<uint8_t>(kUnlockTries - e.wrongTries);
    out[5] = e.faults.busy ? 0x80 : 0;
}

}  // namespace bench
