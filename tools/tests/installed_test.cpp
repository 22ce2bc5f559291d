// The installed suite's programs, started from a folder that someone else has filled (their current folder)
// with another such folder first on PATH, load none of the libraries and start none of the programs planted
// there - the bench's library among them - and never reach the bench that ORV_BENCH names, though it holds an
// enclosure for them.
#include "planted.h"
#include "testing.h"
#include "window_driver.h"
#include "wine_version.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using testkit::PlantedFolder;
using testkit::ProgramDriver;

// The installed suite (ORV_SHIPPED_DIR) copied into a folder of the test's own, so that whatever the
// programs write beside themselves stays out of it.
class SuiteCopy {
public:
    SuiteCopy() : folder_("installed")
    {
        char shipped[MAX_PATH] = {};
        ::GetEnvironmentVariableA("ORV_SHIPPED_DIR", shipped, sizeof shipped);
        files_ = testkit::CopyFiles(testkit::Wide(shipped), testkit::Wide(Path()));
    }
    const std::string& Path() const { return folder_.Path(); }
    bool Holds(const char* name) const
    {
        for (const std::wstring& f : files_)
            if (f == testkit::Wide(name))
                return true;
        return false;
    }

private:
    PlantedFolder folder_;  // a folder of the test's own, removed with what is in it
    std::vector<std::wstring> files_;
};

struct ProcessWindows {
    DWORD process;
    bool visible;
};

BOOL CALLBACK FindVisible(HWND window, LPARAM parameter)
{
    auto* p = reinterpret_cast<ProcessWindows*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == p->process && ::IsWindowVisible(window)) {
        p->visible = true;
        return FALSE;
    }
    return TRUE;
}

// Once a window of the program shows (its start-up, where it loads what it needs, has run), or it has ended.
void WaitStartedUp(const ProgramDriver& program)
{
    testkit::WaitFor(
        [&] {
            ProcessWindows p = {program.Id(), false};
            ::EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&p));
            return p.visible || !program.Running();
        },
        15000);
    ::Sleep(500);
}

using InstalledSuite = bench::BenchTest;

TEST_F(InstalledSuite, PlantedLibrariesAndProgramsAreNotUsedAndTheBenchIsNotReached)
{
    SuiteCopy suite;
    ASSERT_TRUE(suite.Holds("OrvPassword.exe") && suite.Holds("OrvCommon.dll"));
    ASSERT_FALSE(suite.Holds("OrvBench.dll"));

    // What a program of the suite could look for by name: its own and the outside libraries, the bench's,
    // the system DLLs the hardware calls use, and the outside programs.
    const char* libraries[] = {"OrvBench.dll", "OrvCommon.dll", "OrvScsiPass.DLL", "OrvPassUsb.dll",
                               "Orvchipapi_XP.DLL", "Orvchipapi_9X.DLL", "OrvASPI32.DLL", "AppFace.dll",
                               "setupapi.dll", "cfgmgr32.dll"};
    const char* programs[] = {"devcon.exe", "Diskpart.exe", "Rar.exe"};
    PlantedFolder current("current"), onPath("path");
    for (PlantedFolder* folder : {&current, &onPath}) {
        for (const char* name : libraries)
            ASSERT_TRUE(folder->Library(name)) << name;
        for (const char* name : programs)
            ASSERT_TRUE(folder->Program(name)) << name;
    }
    testkit::PathFirst path(onPath.Path());

    // A bench enclosure for every program to find if it reached the bench.
    AddEnclosure(bench::kLocked, "pw");
    const uint32_t mark = B().Mark();
    // The set-up program would copy the device console into the system folder.
    const std::string devcon = testkit::SystemFile("devcon.exe");
    ::DeleteFileA(devcon.c_str());

    const struct {
        const char* program;
        const char* windows;
    } runs[] = {
        {"OrvPassword.exe", "winxp"}, {"OrvCryptSetup.exe", "winxp"}, {"OrvBackup.exe", "winxp"},
        {"OrvHid.exe", "winxp"},      {"OrvHid.exe", "win98"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(std::string(run.program) + " as " + run.windows);
        testkit::WineVersion version(run.program, run.windows);
        ASSERT_TRUE(version.Set());
        {
            ProgramDriver program(run.program, 0);
            ASSERT_TRUE(program.Start(current.Path().c_str(), suite.Path().c_str()));
            WaitStartedUp(program);
        }
        EXPECT_EQ(current.Used(), "");
        EXPECT_EQ(onPath.Used(), "");
        EXPECT_EQ(B().Mark(), mark) << "the bench was reached";
    }
    EXPECT_EQ(::GetFileAttributesA(devcon.c_str()), INVALID_FILE_ATTRIBUTES) << "a device console was installed";

    // The planted files do leave their marks when they are used.
    const std::string planted = current.Path() + "\\OrvBench.dll";
    EXPECT_EQ(::LoadLibraryA(planted.c_str()), nullptr);
    EXPECT_NE(current.Used().find("OrvBench.dll by "), std::string::npos);
}

}  // namespace
