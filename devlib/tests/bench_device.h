// Shared by the tests that drive OrvCommon against the bench: a loaded library and one enclosure.
#pragma once
#include "OrvCommon.h"
#include "passhash.h"
#include "testing.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace orvtest {

// The library loaded over a fresh bench, and closed after the test.
class LibraryOnBench : public bench::BenchTest {
protected:
    void SetUp() override
    {
        bench::BenchTest::SetUp();
        ApiInitParam init = {};
        ASSERT_EQ(API_ORVCOMMON(API_LOAD, &init), 1);
    }
    void TearDown() override { API_ORVCOMMON(API_CLOSE, nullptr); }
};

class DeviceOnBench : public LibraryOnBench {
protected:
    // Adds an enclosure and probes it through the library as physical drive 1.
    void Attach(bench::EnclosureSpec spec = bench::EnclosureSpec())
    {
        ASSERT_EQ(AddEnclosure(bench::NewEnclosure(spec).Drive(1)), 0);
        ASSERT_TRUE(device.CheckOrvaneDevice(path));
    }

    std::vector<bench::LogEntry> Waits(uint32_t mark)
    {
        std::vector<bench::LogEntry> out;
        for (const bench::LogEntry& e : Since(mark))
            if (e.transport == bench::kWait)
                out.push_back(e);
        return out;
    }

    COrvaneDevice device;
    char path[32] = "\\\\.\\PhysicalDrive1";
};

using bench::PasswordBlock;
using bench::PutBe;

// One vendor command a call should send.
struct Sent {
    uint32_t code;
    bool in;
    uint32_t length;
    std::vector<uint8_t> data;  // checked when not empty
};

// A call of the device object, the security status the object holds before it, what it should send and
// the waits that should follow (a count, or the times asked for).
template <typename Waits>
struct CommandCase {
    const char* name;
    uint8_t stored;
    std::function<bool()> call;
    std::vector<Sent> sent;
    Waits waits;
};

inline uint16_t Sum(const uint8_t* p, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; i += 2)
        sum += p[i] * 256u + p[i + 1];
    return uint16_t(sum);
}

}  // namespace orvtest
