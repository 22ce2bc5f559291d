// The trace file as the bridge's commands leave it. The trace switches on only when the process
// command line ends in "Debug", so each test runs its body in a child copy of this program started
// with "Debug" at the end of its command line.
#include "bench_device.h"
#include "internal.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace orvtest {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool InChild()
{
    return CommandLineWantsTrace(GetCommandLineA());
}

// Runs the current test again in a child whose command line ends in "Debug"; true when it passed.
bool RunInChild()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string line = std::string("\"") + exe + "\" --gtest_filter=" + info->test_suite_name() + "." + info->name() +
                       " Debug";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(exe, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code == 0;
}

// Every "YYYY-MM-DD   HH:MM:SS    " stamp becomes "<time>".
std::string WithoutStamps(const std::string& text)
{
    static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2}   [0-9]{2}:[0-9]{2}:[0-9]{2}    ");
    return std::regex_replace(text, stamp, "<time>");
}

class TraceFile : public DeviceOnBench {
protected:
    void SetUp() override
    {
        if (!InChild())
            return;
        DeviceOnBench::SetUp();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        tracePath = std::string(dir) + "orvcommon-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(tracePath.c_str());
        SetTracePathForTest(tracePath.c_str());
    }
    void TearDown() override
    {
        if (!InChild())
            return;
        DeleteFileA(tracePath.c_str());
        DeviceOnBench::TearDown();
    }
    std::string Trace() { return ReadFile(tracePath); }

    std::string tracePath;
};

// The text-mode stream writes every LF as CR LF.
std::string OnDisk(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A password or key block is traced by its header, length and checksum: a digest in the trace would unlock
// the drive by itself, and a key would read its data.
TEST_F(TraceFile, SecretBlocksShowOnlyHeaderLengthAndChecksum)
{
    if (!InChild()) {
        EXPECT_TRUE(RunInChild());
        return;
    }
    bench::EnclosureSpec spec;
    spec.status = bench::kNoPassword;
    Attach(spec);
    DeleteFileA(tracePath.c_str());  // the probe's own entries are not this test's

    CString pw("abcd"), next("efgh12");
    EXPECT_TRUE(device.SetNewPassword(pw));
    std::vector<uint8_t> block = PasswordBlock("abcd");
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%02X%02X", block[134], block[135]);
    EXPECT_EQ(WithoutStamps(Trace()),
              OnDisk(std::string("Set New Password\r\n<time>Device Name = \\\\.\\PhysicalDrive1\r\n"
                                 "CDB:   3B   05   7E   05   00   00   00   00   88   00   25   C9   \r\n"
                                 "DATA:  25   C9   00   00   20   00   ...   length 136   checksum ") +
                     checksum + "\r\n\r\n"));

    // The other secret commands: lock first, so that the unlock is accepted.
    EXPECT_TRUE(device.LockDrive());
    device.m_SecurityStatus[0] = SEC_LOCKED;
    EXPECT_TRUE(device.UnLockDrive(pw));
    EXPECT_TRUE(device.ChangePassword(next, pw));
    EXPECT_TRUE(device.DisablePassword(next));
    EXPECT_TRUE(device.SetDEK());
    char key[33] = {};
    std::memcpy(key, bench::Bench::Lock(B())->enc[0].keyCharacters, 32);

    const std::string trace = Trace();
    static const std::regex secret("DATA:  25   C9   00   00   20   (00|20)   \\.\\.\\.   length 136   "
                                   "checksum [0-9A-F]{4}\r\r\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(trace.begin(), trace.end(), secret), std::sregex_iterator()), 5);
    EXPECT_EQ(trace.find("0x01"), std::string::npos);  // no second row of any block
    // Neither digest nor the key shows, as bytes of a row or as text.
    for (const char* password : {"abcd", "efgh12"}) {
        uint8_t digest[32];
        PasswordDigest(password, std::strlen(password), digest);
        char piece[32];
        std::snprintf(piece, sizeof piece, "%02X   %02X   %02X", digest[0], digest[1], digest[2]);
        EXPECT_EQ(trace.find(piece), std::string::npos) << password;
    }
    char keyStart[32];
    std::snprintf(keyStart, sizeof keyStart, "%02X   %02X   %02X", key[0], key[1], key[2]);
    EXPECT_EQ(trace.find(keyStart), std::string::npos);
    EXPECT_EQ(trace.find(key), std::string::npos);
}

TEST_F(TraceFile, FailedIdentificationReadShowsFail)
{
    if (!InChild()) {
        EXPECT_TRUE(RunInChild());
        return;
    }
    char nothing[] = "\\\\.\\PhysicalDrive7";
    EXPECT_FALSE(device.CheckOrvaneDevice(nothing));
    EXPECT_EQ(WithoutStamps(Trace()),
              OnDisk("<time>Device Name = \\\\.\\PhysicalDrive7\r\n"
                     "CDB:   3C   01   00   00   00   00   00   00   40   00   25   C9   \r\nRTN:   FAIL\r\n\r\n\r\n"));
}

TEST_F(TraceFile, LockDriveHasOneHeaderAndTwoEntriesAndRefusalsLeaveNoTrace)
{
    if (!InChild()) {
        EXPECT_TRUE(RunInChild());
        return;
    }
    bench::EnclosureSpec spec;
    spec.status = bench::kUnlocked;
    spec.password = "abcd";
    Attach(spec);
    DeleteFileA(tracePath.c_str());

    CString pw("abcd");
    device.m_SecurityStatus[0] = SEC_UNLOCKED;
    EXPECT_FALSE(device.SetNewPassword(pw));  // refused: nothing sent, nothing traced
    EXPECT_EQ(Trace(), "");

    EXPECT_TRUE(device.LockDrive());
    const std::string ok = "\r\nRTN:   OK\r\n\r\n\r\n";
    EXPECT_EQ(WithoutStamps(Trace()),
              OnDisk("Lock Drive\r\n<time>Device Name = \\\\.\\PhysicalDrive1\r\n"
                     "CDB:   3B   05   7E   08   00   00   00   00   00   00   25   C9   " + ok +
                     "<time>Device Name = \\\\.\\PhysicalDrive1\r\n"
                     "CDB:   3B   05   7E   0A   00   00   00   00   00   00   25   C9   " + ok));
}

// Without the tests' redirection the trace goes to the fixed file of the field. The library does not
// make its folder; the test does when the machine lacks it, and leaves the machine as it found it.
TEST_F(TraceFile, WrittenToTheFixedFile)
{
    if (!InChild()) {
        EXPECT_TRUE(RunInChild());
        return;
    }
    SetTracePathForTest(nullptr);
    const std::string fixed = "C:\\Documents and Settings\\User\\Debug.txt";
    std::vector<std::string> made;
    for (const char* dir : {"C:\\Documents and Settings", "C:\\Documents and Settings\\User"})
        if (CreateDirectoryA(dir, nullptr))
            made.push_back(dir);
    const std::string before = ReadFile(fixed);
    const bool existed = GetFileAttributesA(fixed.c_str()) != INVALID_FILE_ATTRIBUTES;

    char nothing[] = "\\\\.\\PhysicalDrive7";
    EXPECT_FALSE(device.CheckOrvaneDevice(nothing));
    const std::string after = ReadFile(fixed);
    ASSERT_GE(after.size(), before.size());
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_EQ(WithoutStamps(after.substr(before.size())),
              OnDisk("<time>Device Name = \\\\.\\PhysicalDrive7\r\n"
                     "CDB:   3C   01   00   00   00   00   00   00   40   00   25   C9   \r\nRTN:   FAIL\r\n\r\n\r\n"));

    if (existed)
        std::ofstream(fixed, std::ios::binary | std::ios::trunc) << before;
    else
        DeleteFileA(fixed.c_str());
    for (auto dir = made.rbegin(); dir != made.rend(); ++dir)
        RemoveDirectoryA(dir->c_str());
}

// The ISO threads' headers and command blocks, in order: one header per chunk, the download's VCD-done.
TEST_F(TraceFile, IsoThreadsTraceEachChunk)
{
    if (!InChild()) {
        EXPECT_TRUE(RunInChild());
        return;
    }
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.status = bench::kNoPassword;
    spec.letters = "EFG";
    Attach(spec);
    {
        // A VCD of one chunk keeps the dump's trace small.
        bench::Bench::Lock s(B());
        PutBe(s->enc[0].partition + 84, 64, 8);
        PutBe(s->enc[0].partition + 126, Sum(s->enc[0].partition, 126), 2);
    }
    for (char letter : {'E', 'F', 'G'})
        device.SetDriveLetter(uint8_t(letter));
    std::string image = tracePath + ".iso";
    std::vector<char> data(40000, 0);
    std::memcpy(&data[32769], "CD001", 5);
    std::ofstream(image, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    DeleteFileA(tracePath.c_str());

    auto wait = [](const uint8_t& done) {
        for (int i = 0; i < 6000 && !__atomic_load_n(&done, __ATOMIC_ACQUIRE); ++i)
            Sleep(5);
    };
    ASSERT_TRUE(device.DownloadISO(&image[0]));
    wait(device.m_DownloadDone);
    std::string dump = tracePath + ".dump";
    device.DumpISOFile(&dump[0]);
    wait(device.m_DumpDone);
    EXPECT_EQ(device.m_DownloadSuccess + device.m_DumpSuccess, 2);
    DeleteFileA(image.c_str());
    DeleteFileA(dump.c_str());

    // Headers and command blocks only.
    std::vector<std::string> lines;
    std::istringstream text(Trace());
    for (std::string line; std::getline(text, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (line.compare(0, 4, "CDB:") == 0 || line.find("VCD") != std::string::npos)
            lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Write VCD", "CDB:   3B   05   80   00   00   00   00   80   00   00   25   C9   ",
                         "Write VCD", "CDB:   3B   05   80   00   00   40   00   1C   40   00   25   C9   ",
                         "Read VCD Done", "CDB:   3B   05   81   00   00   00   00   00   00   00   25   C9   ",
                         "Read VCD", "CDB:   3C   01   80   00   00   00   00   80   00   00   25   C9   ",
                     }));
}

TEST(TraceSwitch, OffWithoutDebugAtTheEnd)
{
    if (InChild())
        return;
    bench::TestStatePath();
    ASSERT_TRUE(bench::Bench::Create(bench::TestStatePath().c_str(), 1000));
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + "orvcommon-notrace-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(path.c_str());
    SetTracePathForTest(path.c_str());
    ApiInitParam init = {};
    ASSERT_EQ(API_ORVCOMMON(API_LOAD, &init), 1);
    COrvaneDevice device;
    char nothing[] = "\\\\.\\PhysicalDrive7";
    EXPECT_FALSE(device.CheckOrvaneDevice(nothing));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    API_ORVCOMMON(API_CLOSE, nullptr);
}

}  // namespace
}  // namespace orvtest
