// Test fixture for code that runs against the bench: one fresh state file per test, named by
// ORV_BENCH for the whole test process (the seam chooses its back end once per process); and the
// blocks the tests send or expect, built by hand.
#pragma once
#include "bench.h"
#include "model.h"

#include "passhash.h"
#include "process_memory.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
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

// An enclosure for a test to add (BenchTest::AddEnclosure), described by what the test cares about:
//   AddEnclosure(NewEnclosure(kNoPassword).Sectors(976773168).Drive(3))
// From a state, its areas are laid out as the set-up program lays them out once it has its key (any state but
// kNoDek) unless Partitioned says otherwise; from a spec the test has built, everything is as the spec says.
// What is not named is as EnclosureSpec has it.
struct NewEnclosure {
    explicit NewEnclosure(uint8_t status = kNoDek, const char* password = nullptr)
    {
        spec.status = status;
        spec.password = password;
        spec.partitioned = status != kNoDek;
    }
    explicit NewEnclosure(const EnclosureSpec& whole) : spec(whole) {}

    NewEnclosure& Sectors(uint64_t count)
    {
        spec.diskSectors = count;
        return *this;
    }
    NewEnclosure& Partitioned(bool laidOut)
    {
        spec.partitioned = laidOut;
        return *this;
    }
    // Its disks from \\.\PhysicalDrive<number> on (-1: the next free number).
    NewEnclosure& Drive(int number)
    {
        spec.physicalDrive = number;
        return *this;
    }
    // The letters of its public, secure and VCD volumes.
    NewEnclosure& Letters(const char* letters)
    {
        spec.letters = letters;
        return *this;
    }
    // Behind this port of this hub.
    NewEnclosure& Port(int hub, int port)
    {
        spec.hub = hub;
        spec.port = port;
        return *this;
    }

    EnclosureSpec spec;
};

class BenchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Bench::Create(TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(TestStatePath().c_str());
        ASSERT_TRUE(bench_->Ok());
    }

    Bench& B() { return *bench_; }

    // Adds an enclosure to the bench; returns its index (-1: the bench has no room for it).
    int AddEnclosure(const NewEnclosure& e) { return bench_->AddEnclosure(e.spec); }
    // ... in a state (with a password when one is given) on a 1 GiB disk.
    int AddEnclosure(uint8_t status = kNoDek, const char* password = nullptr)
    {
        return AddEnclosure(NewEnclosure(status, password));
    }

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

    // An enclosure as the commands of a program could leave it, as bytes to compare before and after: its state
    // (without the tunnel's exchange and the fault knobs, which change by themselves) and its hidden sectors from
    // 0 to hiddenSectors - 1.
    std::string Fingerprint(int enclosure, uint32_t hiddenSectors = 100)
    {
        Enclosure e;
        {
            Bench::Lock s(*bench_);
            e = s->enc[enclosure];
        }
        std::memset(e.tunnel, 0, sizeof e.tunnel);
        e.faults = Faults();
        std::string out(reinterpret_cast<const char*>(&e), sizeof e);
        char sector[512];
        for (uint32_t n = 0; n < hiddenSectors; ++n) {
            std::memset(sector, 0, sizeof sector);
            bench_->ReadHidden(enclosure, n, sector);
            out.append(sector, sizeof sector);
        }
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

// Every place of a process's memory that still holds one of these typed passwords, in any form it takes there,
// or its digest, which unlocks the drive by itself (testkit::PasswordPieces).
inline std::vector<std::string> PlacesHoldingPasswords(DWORD pid, std::initializer_list<const char*> passwords)
{
    std::vector<testkit::MemoryNeedle> needles;
    for (const char* p : passwords) {
        uint8_t digest[32];
        PasswordDigest(p, std::strlen(p), digest);
        for (testkit::MemoryNeedle& n : testkit::PasswordPieces(p, digest))
            needles.push_back(n);
    }
    return testkit::PlacesHolding(pid, needles);
}

}  // namespace bench
