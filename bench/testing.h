// Test fixture for code that runs against the bench: one fresh state file per test, named by
// ORV_BENCH for the whole test process (the seam chooses its back end once per process).
#pragma once
#include "bench.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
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

}  // namespace bench
