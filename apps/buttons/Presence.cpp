/*
 * Keeps a stable number for each key in the chip library's list, and maps capabilities or an
 * identification byte to a lock state. JudgeNoAnswer uses such states to decide whether a command
 * whose answer was lost took effect. Each Saw replaces the whole record with one new look.
 */
#include "Presence.h"

#include "orvchipapi.h"

namespace hid {

void Sightings::Saw(const uint32_t* keys, int count)
{
    // Example: last look {A:1, B:2} with next_ at 3; Saw of B and C keeps B's 2, gives C 3 and
    // drops A.
    std::vector<Seen> now;
    for (int i = 0; i < count; ++i) {
        const uint32_t kept = Current(keys[i]);
        now.push_back({keys[i], kept ? kept : next_++});
    }
    seen_.swap(now);
}

uint32_t Sightings::Current(uint32_t key) const
{
    for (const Seen& s : seen_)
        if (s.key == key)
            return s.sighting;
    // 0 means the key is not in the last look, so Saw numbers it afresh.
    return 0;
}

void Sightings::End(uint32_t key)
{
    for (size_t i = 0; i < seen_.size(); ++i)
        if (seen_[i].key == key) {
            seen_.erase(seen_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

DeviceState StateOfCapabilities(uint32_t capabilities)
{
    if (!(capabilities & CAP_SECURITY))
        return DeviceState::kUnknown;
    // Only exact combinations of the three bits count: CAP_UNLOCK with CAP_SET_PASSWORD, for
    // example, gives kOther.
    switch (capabilities & (CAP_UNLOCK | CAP_SET_PASSWORD | CAP_DISABLE_SECURITY)) {
    case CAP_SET_PASSWORD:
        return DeviceState::kNoPassword;
    case CAP_SET_PASSWORD | CAP_DISABLE_SECURITY:
        return DeviceState::kUnlocked;
    case CAP_UNLOCK:
        return DeviceState::kLocked;
    default:
        return DeviceState::kOther;
    }
}

DeviceState StateOfIdentification(bool read, uint8_t byte56)
{
    // Bit 0 must be set and bits 1 and 2 choose the state: 0x07 gives kLocked, while 0x05 gives
    // kOther.
    if (!read || !(byte56 & 1))
        return DeviceState::kUnknown;
    switch (byte56 & 6) {
    case 0:
        return DeviceState::kNoPassword;
    case 2:
        return DeviceState::kUnlocked;
    case 6:
        return DeviceState::kLocked;
    default:
        return DeviceState::kOther;
    }
}

Outcome JudgeNoAnswer(Operation op, DeviceState before, DeviceState after)
{
    // A state that cannot be read after the command neither confirms nor denies it.
    if (after == DeviceState::kUnknown)
        return Outcome::kUnknown;
    switch (op) {
    case Operation::kUnlock:
        return after == DeviceState::kUnlocked ? Outcome::kDone : Outcome::kFailed;
    case Operation::kDisable:
        return after == DeviceState::kNoPassword ? Outcome::kDone : Outcome::kFailed;
    case Operation::kSetPassword:
        // A password set over one that was there already leaves the state as it was.
        if (after != DeviceState::kUnlocked)
            return Outcome::kFailed;
        return before == DeviceState::kNoPassword ? Outcome::kDone : Outcome::kUnknown;
    case Operation::kErase:
        // A new key leaves the drive without password: that tells only where it had one.
        if (after != DeviceState::kNoPassword)
            return Outcome::kFailed;
        return before == DeviceState::kLocked || before == DeviceState::kUnlocked ? Outcome::kDone
                                                                                   : Outcome::kUnknown;
    }
    return Outcome::kUnknown;
}

}  // namespace hid
