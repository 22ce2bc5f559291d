// What the monitor knows of its enclosures between two looks at them: whether one is still the one a flow began
// with, and what a read of its state tells after a command whose answer did not come.
#pragma once
#include <cstdint>
#include <vector>

namespace hid {

// The enclosures the monitor has seen, each under a key (the chip library's handle, or an ASPI address). From the
// look in which a key appears to the first look without it is one sighting, with a number of its own: an enclosure
// that goes and comes back, or another put in its place under the same key, is a new sighting. A flow keeps the
// sighting it began with and refuses once that one has ended, however alike what came after it looks.
class Sightings {
public:
    // A fresh look: the keys present now.
    void Saw(const uint32_t* keys, int count);
    // The sighting of key in the last look, 0 when it was not there.
    uint32_t Current(uint32_t key) const;
    // The sighting of key ends now (what answers under it is not the enclosure it was): the next look that finds
    // the key makes a new one.
    void End(uint32_t key);

private:
    struct Seen {
        uint32_t key;
        uint32_t sighting;
    };
    std::vector<Seen> seen_;
    uint32_t next_ = 1;
};

// An enclosure's state as a read tells it: kUnknown when nothing could be read; kUnlocked is a password set and the
// drive open, kOther a state that none of the others names (locked out, no key).
enum class DeviceState { kUnknown, kNoPassword, kUnlocked, kLocked, kOther };
// The state of the chip library's capability bits (RUN_DEVICE_INFO; 0 when the bridge did not answer).
DeviceState StateOfCapabilities(uint32_t capabilities);
// The state of byte 56 of the identification block read through ASPI (bit 0 security, 1 password, 2 locked).
DeviceState StateOfIdentification(bool read, uint8_t byte56);

// What became of a command: done, failed (not done), unknown (it may have taken effect: the enclosure did not tell),
// or gone (it may have taken effect, and its enclosure is not the flow's any more).
enum class Outcome { kDone, kFailed, kUnknown, kGone };
enum class Operation { kUnlock, kSetPassword, kDisable, kErase };
// A command whose answer did not come, judged by the state read after it, and before it where the state after alone
// cannot tell: only a state that means the command's effect is done, only a state it cannot have left is failed.
Outcome JudgeNoAnswer(Operation op, DeviceState before, DeviceState after);

}  // namespace hid
