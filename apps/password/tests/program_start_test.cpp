// OrvPassword.exe starting and ending: one instance at a time, the enclosure it finds (none, one it cannot unlock,
// one without a key, one unplugged), and the copy on the tools CD running on its own.
#include "program_fixture.h"
#include "screenshot.h"

#include <dbt.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST_F(OrvPasswordRun, ExitsSilentlyWhenTheSingleInstanceMutexIsHeld)
{
    // The set-up program holds the name while it prepares a disk; a running OrvPassword holds it too.
    HANDLE held = CreateMutexA(nullptr, TRUE, "Orvane_AES_Password_Single");
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.WaitExit(10000), 0);
    CloseHandle(held);
}

TEST_F(OrvPasswordRun, ASecondStartWhileTheFirstRunsExitsSilently)
{
    AddEnclosure(bench::kUnlocked, "pw-first");
    ASSERT_TRUE(app.Start());
    ASSERT_NE(SettledInTray(), nullptr);
    PasswordProgram second;
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(second.WaitExit(10000), 0);
    EXPECT_TRUE(app.Running());
}

// The window shows only as the program's look at the enclosure decides: never at start before that look, as a login
// for no enclosure that the look would hide again with whatever was typed into it.
TEST_F(OrvPasswordRun, AnUnlockedEnclosureAtStartShowsNoWindow)
{
    AddEnclosure(bench::kUnlocked, "pw-hidden");
    ASSERT_TRUE(app.Start());
    bool shown = false;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000; Sleep(2)) {
        HWND main = app.MainWindow();
        shown = shown || (main && IsWindowVisible(main));
    }
    EXPECT_FALSE(shown);
    EXPECT_NE(SettledInTray(), nullptr);
}

TEST_F(OrvPasswordRun, NoEnclosureGivesUpAtTheTenthTryWithDeviceMiss)
{
    DWORD start = GetTickCount();
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDOK, 30000), Text(TXT_DEVICE_MISS));
    DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, 9u * 600u);  // nine rescans, each after 600 ms
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, StatusOneAtStartEndsAfterTheMessage)
{
    AddEnclosure(bench::kUnlockExpired, "pw12");
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_AES_STATUS_EXPIRE));
    EXPECT_EQ(app.WaitExit(10000), 0);
}

TEST_F(OrvPasswordRun, StatusFourAsksForAKeyAgainAfterNoAndMakesOneAfterYes)
{
    AddEnclosure(bench::kNoDek);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDNO), Text(TXT_AES_NO_INIT));
    EXPECT_TRUE(app.NoMessageBox(1000));
    EXPECT_EQ(Status(), bench::kNoDek);

    HWND main = app.MainWindow();
    ASSERT_NE(main, nullptr);
    uint32_t mark = B().Mark();
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_AES_NO_INIT));
    EXPECT_TRUE(WaitStatus(bench::kNoPassword));
    auto keys = CommandsWithCode(mark, 0x7E030000);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].transport, bench::kScsi);
    EXPECT_TRUE(app.Running());
}

// Without the system's generator there is no key to send: the user hears that the key was not made.
TEST_F(OrvPasswordRun, StatusFourWithoutTheGeneratorSendsNoKeyAndSaysSo)
{
    AddEnclosure(bench::kNoDek);
    bench::Bench::Lock(B())->generatorFails = 1;
    uint32_t mark = B().Mark();
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_AES_NO_INIT));
    EXPECT_EQ(app.Answer(IDOK), Text(TXT_AES_INIT_FAIL));
    EXPECT_TRUE(CommandsWithCode(mark, 0x7E030000).empty());
    EXPECT_EQ(Status(), bench::kNoDek);
    EXPECT_TRUE(app.Running());
}

TEST_F(OrvPasswordRun, UnpluggingTheEnclosureEndsTheProgram)
{
    HWND main = StartInTray("pw-unplug");
    ASSERT_NE(main, nullptr);
    B().Unplug(0);
    SendVolumeChange(main, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(app.WaitExit(10000), 0);
}

// The programs this test starts find DLLs only beside themselves and in the system: the DLL path keeps
// the bench's library and loses every folder of the suite's.
class DllPathWithoutSuite {
public:
    DllPathWithoutSuite()
    {
        char suite[MAX_PATH] = {}, temp[MAX_PATH] = {};
        GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
        GetTempPathA(sizeof temp, temp);
        bench_ = std::string(temp) + "orvbench-only-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(bench_.c_str(), nullptr);
        CopyFileA((std::string(suite) + "\\OrvBench.dll").c_str(), (bench_ + "\\OrvBench.dll").c_str(), FALSE);

        std::vector<char> old(32768);
        old.resize(GetEnvironmentVariableA("PATH", old.data(), DWORD(old.size())));
        old_.assign(old.begin(), old.end());
        std::string path = bench_;
        for (size_t begin = 0; begin < old_.size();) {
            size_t end = old_.find(';', begin);
            if (end == std::string::npos)
                end = old_.size();
            const std::string entry = old_.substr(begin, end - begin);
            if (!entry.empty() && GetFileAttributesA((entry + "\\OrvCommon.dll").c_str()) == INVALID_FILE_ATTRIBUTES)
                path += ";" + entry;
            begin = end + 1;
        }
        SetEnvironmentVariableA("PATH", path.c_str());
    }
    // Once the programs have started: the test's own path again.
    void Restore() { SetEnvironmentVariableA("PATH", old_.c_str()); }
    // The bench's copy goes once those programs have ended.
    ~DllPathWithoutSuite()
    {
        Restore();
        DeleteFileA((bench_ + "\\OrvBench.dll").c_str());
        RemoveDirectoryA(bench_.c_str());
    }

private:
    std::string bench_, old_;
};

// The folders of the modules named Orv* that a process has loaded, by module name.
std::vector<std::pair<std::string, std::string>> OrvModules(DWORD pid)
{
    std::vector<std::pair<std::string, std::string>> out;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
    if (snapshot == INVALID_HANDLE_VALUE)
        return out;
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module)) {
        std::string name = module.szModule, path = module.szExePath;
        if (_strnicmp(name.c_str(), "Orv", 3) == 0)
            out.emplace_back(name, path.substr(0, path.rfind('\\')));
    }
    CloseHandle(snapshot);
    return out;
}

// A PC without the suite reaches the password program through the tools CD that the set-up program writes
// into the enclosure's virtual CD. Its files, as read from the build's image, run on their own.
TEST_F(OrvPasswordRun, TheProgramOnTheToolsCdShowsItsLoginAndUnlocks)
{
    char cd[MAX_PATH] = {};
    ASSERT_NE(GetFullPathNameA("ZEB_CryptKit", sizeof cd, cd, nullptr), 0u);  // the tests' folder
    ASSERT_NE(GetFileAttributesA((std::string(cd) + "\\OrvPassword.exe").c_str()), INVALID_FILE_ATTRIBUTES) << cd;
    AddEnclosure(bench::kLocked, "cd-pw");
    DllPathWithoutSuite path;
    ASSERT_TRUE(app.Start(cd, cd));
    path.Restore();
    ASSERT_NE(FirstStateShown(), nullptr);
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    ASSERT_NE(login, nullptr);
    Sleep(300);  // painted
    testkit::Screenshot("orvpassword-from-cd");

    // Its libraries are the CD's own.
    int found = 0;
    for (const auto& module : OrvModules(app.Id())) {
        if (_stricmp(module.first.c_str(), "OrvBench.dll") == 0)
            continue;
        EXPECT_EQ(_stricmp(module.second.c_str(), cd), 0) << module.first << " from " << module.second;
        for (const char* library : {"OrvCommon.dll", "OrvScsiPass.DLL"})
            found += _stricmp(module.first.c_str(), library) == 0;
    }
    EXPECT_EQ(found, 2);

    TryUnlock(L"cd-pw");
    EXPECT_TRUE(WaitStatus(bench::kUnlocked));
    SettledInTray();
    PostMessageW(app.MainWindow(), WM_COMMAND, IDC_BUTTON_DESTORT, 0);
    EXPECT_EQ(app.WaitExit(10000), 0);
}

}  // namespace
