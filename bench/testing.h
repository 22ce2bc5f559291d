// Test fixture for code that runs against the bench: one fresh state file per test, named by
// ORV_BENCH for the whole test process (the seam chooses its back end once per process); and the
// blocks the tests send or expect, built by hand.
#pragma once
#include "bench.h"
#include "model.h"

#include "passhash.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline const std::string& TestStatePath()
{
    static const std::string path = [] {
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        char name[MAX_PATH + 64];
        std::snprintf(name, sizeof name, "%sorvbench-test-%lu.state", dir, GetCurrentProcessId());
        SetEnvironmentVariableA("ORV_BENCH", name);
        return std::string(name);
    }();
    return path;
}

class BenchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Bench::Create(TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(TestStatePath().c_str());
        ASSERT_TRUE(bench_->Ok());
    }

    Bench& B() { return *bench_; }

    // The events logged since the mark.
    std::vector<LogEntry> Since(uint32_t mark)
    {
        std::vector<LogEntry> out;
        LogEntry e;
        for (uint32_t seq = mark, end = bench_->Mark(); seq < end; ++seq)
            if (bench_->Entry(seq, &e))
                out.push_back(e);
        return out;
    }

    // Only the vendor commands (either transport) since the mark.
    std::vector<LogEntry> Commands(uint32_t mark)
    {
        std::vector<LogEntry> out;
        for (const LogEntry& e : Since(mark))
            if (e.transport == kScsi || e.transport == kTunnel)
                out.push_back(e);
        return out;
    }

    std::unique_ptr<Bench> bench_;
};

// A password block built by hand, as the device library should build it: signature, field length,
// digests, checksum. For a change (second given) byte 5 is 0x20 and second's digest is in the second field.
inline std::vector<uint8_t> PasswordBlock(const char* first, const char* second = nullptr)
{
    std::vector<uint8_t> b(136, 0);
    b[0] = 0x25;
    b[1] = 0xC9;
    b[4] = 0x20;
    PasswordDigest(first, std::strlen(first), &b[6]);
    if (second) {
        b[5] = 0x20;
        PasswordDigest(second, std::strlen(second), &b[70]);
    }
    PutBe(&b[134], BlockSum(b.data(), 134), 2);
    return b;
}

}  // namespace bench
