// Which enclosure a device object stands for (EnclosureIdentity.h), as the programs keep it from one look to the
// next, against identification blocks that the bench's bridge answers.
#include "EnclosureIdentity.h"
#include "bench_device.h"

#include <cstdio>

namespace orvtest {
namespace {

using bench::Bench;

class IdentityOnBench : public LibraryOnBench {
protected:
    // What answers at a physical drive now, probed as a scan probes it.
    EnclosureIdentity Probe(int drive)
    {
        char path[32];
        std::snprintf(path, sizeof path, "\\\\.\\PhysicalDrive%d", drive);
        COrvaneDevice device;
        EXPECT_TRUE(device.CheckOrvaneDevice(path)) << path;
        return IdentityOf(&device);
    }
    void Become(int enclosure, uint8_t status, bool password)
    {
        Bench::Lock s(B());
        s->enc[enclosure].status = status;
        s->enc[enclosure].hasPassword = password;
    }
};

// The identification block carries the security state (byte 56), which every set, disable, lock, unlock and erase
// changes: the enclosure stays itself through each. Another of the same model, told apart only by its serial number,
// is another in the same state.
TEST_F(IdentityOnBench, AnEnclosureStaysItselfThroughItsStateAndALookAlikeIsAnother)
{
    ASSERT_EQ(AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Drive(1)), 0);
    ASSERT_EQ(AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Drive(3)), 1);  // of one spec
    const struct {
        const char* name;
        uint8_t from;
        bool passwordBefore;
        uint8_t to;
        bool passwordAfter;
    } changes[] = {
        {"set", bench::kNoPassword, false, bench::kUnlocked, true},
        {"disable", bench::kUnlocked, true, bench::kNoPassword, false},
        {"lock", bench::kUnlocked, true, bench::kLocked, true},
        {"unlock", bench::kLocked, true, bench::kUnlocked, true},
        {"erase", bench::kLocked, true, bench::kNoDek, false},
        {"key", bench::kNoDek, false, bench::kNoPassword, false},
        {"locked out", bench::kLocked, true, bench::kUnlockExpired, true},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        Become(0, c.from, c.passwordBefore);
        const EnclosureIdentity before = Probe(1);
        Become(0, c.to, c.passwordAfter);
        EXPECT_TRUE(SameEnclosure(before, Probe(1)));
        Become(1, c.to, c.passwordAfter);
        EXPECT_FALSE(SameEnclosure(Probe(1), Probe(3)));
    }
}

}  // namespace
}  // namespace orvtest
