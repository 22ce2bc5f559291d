// The job runner on real folders with the real copy dialogs and the suite's archiver.
#include "Archiver.h"
#include "CopyEngine.h"
#include "JobRunner.h"
#include "Schedule.h"
#include "resource.h"
#include "testing.h"
#include "thread.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace backup_test;

class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        ClearJobTable();
    }
    void Add(const std::wstring& source, const std::wstring& destination, const wchar_t* attr)
    {
        ASSERT_TRUE(StoreJob(JobTable.count, source.c_str(), destination.c_str(), attr));
        ++JobTable.count;
    }

    // The source a round trip backs up: a read-only file at its top, last written at an odd second, and one a
    // folder down.
    void WriteSource()
    {
        WriteFile(src_ + L"\\keep.txt", "original");
        WriteFile(src_ + L"\\deep\\more.txt", "deep");
        SetWriteTime(src_ + L"\\keep.txt", -3601);
        ::SetFileAttributesW((src_ + L"\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        written_ = Stamp(src_ + L"\\keep.txt");
    }

    // A file's attributes and last-write time.
    static std::pair<DWORD, ULONGLONG> Stamp(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
        return {data.dwFileAttributes,
                (ULONGLONG(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime};
    }

    // The source changes after its backup; the restore of archive brings it back as it was - contents,
    // attributes and times - saying nothing.
    void ChangeSourceAndRestore(const std::wstring& archive)
    {
        WriteFile(src_ + L"\\keep.txt", "changed");
        DeleteTree(src_ + L"\\deep");
        RunRestoreOf(archive);
        EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
        EXPECT_EQ(ReadFile(src_ + L"\\keep.txt"), "original");
        EXPECT_EQ(Stamp(src_ + L"\\keep.txt"), written_);
        EXPECT_EQ(ReadFile(src_ + L"\\deep\\more.txt"), "deep");
    }

    // The next run: a table of one restore of archive, its finished runs counted afresh.
    void RunRestoreOf(const std::wstring& archive)
    {
        ClearJobTable();
        shell_.finished.clear();
        Add(archive, L"", L"RS   E");
        RunJobs();
    }

    // An advance backup of the source into destination; its archive.
    std::wstring AdvanceInto(const std::wstring& destination)
    {
        ClearJobTable();
        Add(src_, destination, L"AS   E");
        RunJobs();
        return destination + L"\\Backup_Drive_" + src_.substr(0, 1) + L".bac";
    }

    ScratchFolder dir_{L"runner"};
    RecordingShell shell_{dir_.Path()};
    std::wstring src_ = dir_ / L"src";
    std::wstring dst_ = dir_ / L"dst";
    std::pair<DWORD, ULONGLONG> written_;
};

TEST_F(Runner, EmptyTableDoesNothing)
{
    RunJobs();
    EXPECT_TRUE(shell_.boxes.empty());
    EXPECT_TRUE(shell_.finished.empty());
}

// A backup lands in Backup_Drive_<letter> below the destination with the source's path; the table loses
// its trailing backslashes; the finished dialog counts every job, the inactive one too.
TEST_F(Runner, BackupIntoTheDriveFolderThenFinished)
{
    WriteFile(src_ + L"\\a.txt", "A");
    WriteFile(src_ + L"\\sub\\b.txt", "B");
    Add(dir_ / L"elsewhere", dst_, L"BS    ");  // inactive folder job: skipped silently
    Add(src_ + L"\\", dst_ + L"\\", L"BS   ED");
    RunJobs();
    const std::wstring home = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1) + WithoutDrive(src_);
    EXPECT_EQ(ReadFile(home + L"\\a.txt"), "A");
    EXPECT_EQ(ReadFile(home + L"\\sub\\b.txt"), "B");
    EXPECT_EQ(std::wstring(JobTable.jobs[1].source), src_);
    EXPECT_EQ(std::wstring(JobTable.jobs[1].destination), dst_);
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.finished, std::vector<int>{2});

    // A table whose last job is inactive never finishes; nor does one whose run failed.
    shell_.finished.clear();
    Add(src_, dst_, L"BS    ");
    RunJobs();
    EXPECT_TRUE(shell_.finished.empty());
}

TEST_F(Runner, SynchronizeRunsBothWaysAndFileJobsNeedAKnownDirection)
{
    WriteFile(src_ + L"\\left.txt", "L");
    WriteFile(dst_ + L"\\right.txt", "R");
    Add(src_, dst_, L"YS   E");
    Add(src_ + L"\\left.txt", dst_, L"R    EF");
    RunJobs();
    EXPECT_EQ(ReadFile(dst_ + L"\\left.txt"), "L");
    EXPECT_EQ(ReadFile(src_ + L"\\right.txt"), "R");
    ASSERT_EQ(shell_.boxes.size(), 1u);
    EXPECT_EQ(shell_.boxes[0].text, L"Invalid Job");
    EXPECT_EQ(shell_.boxes[0].caption, L"OrvBackup");
    EXPECT_TRUE(shell_.finished.empty());
}

// Advance packs the backup folder and removes it; restore unpacks the archive, copies the backup home
// and removes what it unpacked, the archive staying.
TEST_F(Runner, AdvanceThenRestoreRoundTrip)
{
    WriteSource();
    Add(src_, dst_, L"AS   E");
    RunJobs();
    const std::wstring root = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1);
    const std::wstring archive = root + L".bac";
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    EXPECT_FALSE(Exists(root));

    EXPECT_EQ(shell_.finished, std::vector<int>{1});
    ChangeSourceAndRestore(archive);
    EXPECT_TRUE(Exists(archive));
    // What the unpack created is gone, however deep it went: only the archive is left in the destination.
    EXPECT_EQ(TreeOf(dst_), std::vector<std::wstring>{L"Backup_Drive_" + src_.substr(0, 1) + L".bac"});
    EXPECT_EQ(std::wstring(JobTable.jobs[0].destination), src_.substr(0, 2));
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
}

// An archiver that cannot pack: the copy stays where it is, the user is told, and the run is not finished.
TEST_F(Runner, AdvanceWhoseArchiverFailsIsNotFinished)
{
    WriteFile(src_ + L"\\keep.txt", "original");
    const std::wstring missing = dir_ / L"no-such-folder\\Rar.exe";
    ShellSeam.archiver = missing.c_str();
    Add(src_, dst_, L"AS   E");
    RunJobs();
    const std::wstring root = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1);
    EXPECT_EQ(ReadFile(root + WithoutDrive(src_) + L"\\keep.txt"), "original");
    EXPECT_FALSE(Exists(root + L".bac"));
    EXPECT_EQ(shell_.TextsOfBoxes(), L"Error Message: zipping Files Fail, Please Try again.|");
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
}

TEST_F(Runner, RestoreWithoutArchiveOrBackupFolderIsReported)
{
    Add(dir_ / L"none.bac", L"", L"RS   E");
    RunJobs();
    ASSERT_EQ(shell_.boxes.size(), 1u);
    EXPECT_EQ(shell_.boxes[0].text, L"Unzip Failed! Please Try again! ");

    // An archive without a Backup_Drive_ folder.
    shell_.boxes.clear();
    WriteFile(src_ + L"\\x.txt", "x");
    ASSERT_TRUE(PackFolder(dir_ / L"plain.bac", src_));
    ClearJobTable();
    Add(dir_ / L"plain.bac", L"", L"RS   E");
    RunJobs();
    ASSERT_EQ(shell_.boxes.size(), 1u);
    EXPECT_EQ(shell_.boxes[0].text, L"Can not find the Backup File! Please Try again!");
}

// A restore works on what its own unpack made: an older backup folder beside the archive, and a folder
// standing where an unpack into the archive's folder would lay its tree (as E:\Backup_Drive_C stands beside
// E:\Backup_Drive_C.bac when a backup job and an advance job share a drive root), are neither restored,
// merged into nor deleted.
TEST_F(Runner, RestoreTakesOnlyWhatItsOwnUnpackMade)
{
    WriteFile(src_ + L"\\keep.txt", "original");
    Add(src_, dst_, L"AS   E");
    RunJobs();
    const std::wstring letter = src_.substr(0, 1);
    const std::wstring archive = dst_ + L"\\Backup_Drive_" + letter + L".bac";
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();

    // An older backup job's folder beside the archive, and a folder where the archive's tree would land.
    const std::wstring older = L"Backup_Drive_" + letter + WithoutDrive(src_);
    WriteFile(dst_ + L"\\" + older + L"\\keep.txt", "older backup");
    const std::wstring first = WithoutDrive(dst_).substr(1, WithoutDrive(dst_).find(L'\\', 1) - 1);
    const std::wstring landing = first + WithoutDrive(dst_).substr(first.size() + 1) + L"\\Backup_Drive_" + letter +
                                 WithoutDrive(src_);
    WriteFile(dst_ + L"\\" + landing + L"\\keep.txt", "another job's");
    WriteFile(dst_ + L"\\" + landing + L"\\stray.txt", "not in the archive");
    const std::vector<std::wstring> before = TreeOf(dst_);

    WriteFile(src_ + L"\\keep.txt", "changed");
    RunRestoreOf(archive);
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(ReadFile(src_ + L"\\keep.txt"), "original");
    EXPECT_FALSE(Exists(src_ + L"\\stray.txt"));
    EXPECT_EQ(TreeOf(dst_), before);
    EXPECT_EQ(ReadFile(dst_ + L"\\" + older + L"\\keep.txt"), "older backup");
    EXPECT_EQ(ReadFile(dst_ + L"\\" + landing + L"\\keep.txt"), "another job's");
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
}

// A restore that fails (an archive that cannot be unpacked, or one without a backup folder) leaves
// nothing of its unpack behind and makes the run incomplete, whatever the jobs after it do.
TEST_F(Runner, FailedRestoreLeavesNothingAndIsNotComplete)
{
    WriteFile(src_ + L"\\x.txt", "x");
    const std::wstring damaged = dir_ / L"bk\\damaged.bac", plain = dir_ / L"bk\\plain.bac";
    ::CreateDirectoryW((dir_ / L"bk").c_str(), nullptr);
    ASSERT_TRUE(PackFolder(damaged, src_));
    const std::string whole = ReadFile(damaged);
    ASSERT_GT(whole.size(), 20u);
    WriteFile(damaged, whole.substr(0, whole.size() - 1));
    ASSERT_TRUE(PackFolder(plain, src_));
    const std::vector<std::wstring> before = TreeOf(dir_ / L"bk");

    const struct {
        const std::wstring* archive;
        const wchar_t* box;
    } cases[] = {
        {&damaged, L"Unzip Failed! Please Try again! "},
        {&plain, L"Can not find the Backup File! Please Try again!"},
    };
    for (const auto& c : cases) {
        ClearJobTable();
        shell_.boxes.clear();
        shell_.finished.clear();
        Add(*c.archive, L"", L"RS   E");
        Add(src_, dst_, L"CS   E");
        RunJobs();
        ASSERT_EQ(shell_.boxes.size(), 1u) << shell_.TextsOfBoxes().c_str();
        EXPECT_EQ(shell_.boxes[0].text, c.box);
        EXPECT_EQ(ReadFile(dst_ + L"\\x.txt"), "x");
        EXPECT_TRUE(shell_.finished.empty());
        EXPECT_EQ(TreeOf(dir_ / L"bk"), before);
    }
}

// An advance backup to a destination of 130 characters restores: the archive of its long paths unpacks.
TEST_F(Runner, AdvanceToALongDestinationRestores)
{
    WriteSource();
    const std::wstring dst = dir_ / std::wstring(130 - dir_.Path().size() - 1, L'd');
    Add(src_, dst, L"AS   E");
    RunJobs();
    const std::wstring archive = dst + L"\\Backup_Drive_" + src_.substr(0, 1) + L".bac";
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.finished, std::vector<int>{1});

    ChangeSourceAndRestore(archive);
    EXPECT_EQ(TreeOf(dst), std::vector<std::wstring>{L"Backup_Drive_" + src_.substr(0, 1) + L".bac"});
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
}

// The archive is made but the backup folder cannot be deleted (a file of it is held open): the user is
// told, and the run is not complete.
TEST_F(Runner, BackupFolderLeftAfterPackingIsReported)
{
    WriteFile(src_ + L"\\keep.txt", "original");
    const std::wstring root = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1);
    WriteFile(root + L"\\held.txt", "held open");
    HANDLE held = ::CreateFileW((root + L"\\held.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Add(src_, dst_, L"AS   E");
    RunJobs();
    ::CloseHandle(held);
    EXPECT_TRUE(Exists(root + L".bac"));
    ASSERT_EQ(shell_.boxes.size(), 1u) << shell_.TextsOfBoxes().c_str();
    EXPECT_NE(shell_.boxes[0].text.find(root), std::wstring::npos) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
}

// File jobs: a backup goes below Backup_Drive_<letter> with the file's folder, a copy straight into the
// destination. A job whose paths do not fit the copy record is refused, and the run is not complete.
TEST_F(Runner, FileJobsAndJobsWhosePathsDoNotFit)
{
    WriteFile(src_ + L"\\a.txt", "A");
    Add(src_ + L"\\a.txt", dst_ + L"\\", L"B    EF");
    Add(src_ + L"\\a.txt", dst_, L"C    EF");
    RunJobs();
    EXPECT_EQ(ReadFile(dst_ + L"\\Backup_Drive_" + src_.substr(0, 1) + WithoutDrive(src_) + L"\\a.txt"), "A");
    EXPECT_EQ(ReadFile(dst_ + L"\\a.txt"), "A");
    EXPECT_EQ(std::wstring(JobTable.jobs[0].destination), dst_);
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.finished, std::vector<int>{2});

    ClearJobTable();
    shell_.finished.clear();
    const std::wstring tooLong = dst_ + L"\\" + std::wstring(kDestinationUnits - 2 - dst_.size(), L'd');
    Add(src_, tooLong, L"BS   E");
    RunJobs();
    EXPECT_EQ(shell_.TextsOfBoxes(), L"OrvBackup: Invalid Job|");
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
}

// A destination whose name holds the backup folder's mark (C:\...\Backup_Drive_Cfiles) restores to where the
// backup came from, not to a path relative to the current folder.
TEST_F(Runner, RestoreOfADestinationNamedLikeTheMark)
{
    WriteSource();
    const std::wstring archive = AdvanceInto(dir_ / (L"dm\\Backup_Drive_" + src_.substr(0, 1) + L"files"));
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    ChangeSourceAndRestore(archive);
    EXPECT_EQ(std::wstring(JobTable.jobs[0].destination), src_.substr(0, 2));
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
}

// An archive named without its drive and folder is refused: it is not looked for, or unpacked, wherever the
// program happens to be.
TEST_F(Runner, RestoreOfAnArchiveWithoutItsFolderIsRefused)
{
    WriteSource();
    const std::wstring archive = AdvanceInto(dst_);
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    wchar_t before[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(dst_.c_str()));
    const std::vector<std::wstring> here = TreeOf(dst_);
    WriteFile(src_ + L"\\keep.txt", "changed");
    RunRestoreOf(archive.substr(archive.rfind(L'\\') + 1));
    ::SetCurrentDirectoryW(before);
    EXPECT_EQ(shell_.TextsOfBoxes(), L"OrvBackup: Restore needs the whole path of the archive, with its drive:\n" +
                                         archive.substr(archive.rfind(L'\\') + 1) + L"|");
    EXPECT_EQ(ReadFile(src_ + L"\\keep.txt"), "changed");
    EXPECT_EQ(TreeOf(dst_), here);
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
}

// A destination inside the source is never part of what its job copies or packs: run after run the archive
// holds the source's files once, and a copy does not copy itself into itself.
TEST_F(Runner, DestinationInsideTheSourceIsNotCopied)
{
    WriteFile(src_ + L"\\data.bin", std::string(20000, 'd'));
    std::vector<size_t> sizes;
    for (int run = 0; run < 3; ++run) {
        const std::wstring archive = AdvanceInto(src_ + L"\\bk");
        sizes.push_back(ReadFile(archive).size());
    }
    EXPECT_EQ(sizes, std::vector<size_t>(3, sizes[0]));
    EXPECT_LT(sizes[0], 40000u);  // not the data twice
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();

    for (int run = 0; run < 2; ++run) {
        ClearJobTable();
        Add(src_, src_ + L"\\mirror", L"CS   E");
        RunJobs();
    }
    EXPECT_EQ(TreeOf(src_ + L"\\mirror"), (std::vector<std::wstring>{
                                              L"bk", L"bk\\Backup_Drive_" + src_.substr(0, 1) + L".bac", L"data.bin"}));
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
}

// An archive on a read-only medium (a CD, a write-protected stick) restores: what it unpacks goes where the
// program can write.
TEST_F(Runner, ArchiveOnReadOnlyMediaRestores)
{
    SmallDisk disk(dir_ / L"cd");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs to mount a 2 MB tmpfs into the Wine prefix (run the tests as root): " << disk.Why();
    WriteSource();
    const std::wstring archive = AdvanceInto(dir_ / L"cd\\bk");
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    const std::vector<std::wstring> medium = TreeOf(dir_ / L"cd");
    ASSERT_TRUE(disk.MakeReadOnly());
    ChangeSourceAndRestore(archive);
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
    EXPECT_EQ(TreeOf(dir_ / L"cd"), medium);
}

// An empty source gives an empty backup, which restores without a word.
TEST_F(Runner, EmptySourceGivesAnEmptyBackup)
{
    ::CreateDirectoryW(src_.c_str(), nullptr);
    const std::wstring archive = AdvanceInto(dst_);
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    ASSERT_TRUE(Exists(archive));
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
    RunRestoreOf(archive);
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
    EXPECT_EQ(TreeOf(dst_), std::vector<std::wstring>{L"Backup_Drive_" + src_.substr(0, 1) + L".bac"});
}

// A source that cannot be listed is not an empty one: an Advance whose file job now names a folder packs
// nothing, its earlier archive stays as it was, and the run is not complete.
TEST_F(Runner, AdvanceOfASourceThatCannotBeListedKeepsItsArchive)
{
    WriteFile(src_ + L"\\a.txt", "A");
    Add(src_ + L"\\a.txt", dst_, L"A    EF");
    RunJobs();
    const std::wstring archive = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1) + L".bac";
    const std::string before = ReadFile(archive);
    ASSERT_NE(before, "<missing>") << shell_.TextsOfBoxes().c_str();
    ASSERT_EQ(shell_.finished, std::vector<int>{1});

    shell_.finished.clear();
    ::DeleteFileW((src_ + L"\\a.txt").c_str());
    WriteFile(src_ + L"\\a.txt\\inner.txt", "a folder where the file was");
    RunJobs();
    EXPECT_EQ(ReadFile(archive), before);
    EXPECT_EQ(shell_.TextsOfBoxes(), L"Error Message: file name is Error|");
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
    EXPECT_EQ(TreeOf(dst_), std::vector<std::wstring>{L"Backup_Drive_" + src_.substr(0, 1) + L".bac"});
}

// One run at a time: while Execute runs the table, a due schedule tick starts nothing and keeps its minute,
// and neither does a second Execute; the tick after the run starts the scheduled run.
TEST_F(Runner, ScheduleTickDuringARunWaitsForIt)
{
    WriteFile(src_ + L"\\a.txt", "A");
    Add(src_, dst_, L"CS N E");
    static SYSTEMTIME due;
    due = {};
    due.wYear = 2027;
    due.wMonth = 3;
    due.wDay = 8;
    due.wDayOfWeek = 1;
    due.wHour = 6;
    due.wMinute = 45;
    Schedule = {};
    Schedule.weekdays[1] = true;
    lstrcpyW(Schedule.hour, L"6");
    lstrcpyW(Schedule.minute, L"45");
    auto savedClock = ScheduleClock;
    ScheduleClock = [](SYSTEMTIME* now) { *now = due; };

    TimedRestoreDlg schedule;
    testkit::Thread host([&] { schedule.DoModal(); });
    for (DWORD start = ::GetTickCount(); !schedule.m_hWnd && ::GetTickCount() - start < 10000;)
        ::Sleep(10);
    ASSERT_TRUE(schedule.m_hWnd);
    auto tick = [&] { ::SendMessageW(schedule.m_hWnd, WM_TIMER, TimedRestoreDlg::kTimer, 0); };
    bool refused = false;
    // The run's summary box comes while it runs: the tick, and Execute, come then.
    shell_.onBox = [&](const Box&) {
        if (shell_.boxes.size() != 1)
            return;
        tick();
        refused = !RunJobs();
    };
    EXPECT_TRUE(RunJobs());
    shell_.onBox = nullptr;
    EXPECT_TRUE(refused);
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
    tick();
    EXPECT_EQ(shell_.finished, (std::vector<int>{1, 1}));
    tick();  // the minute's run is done
    EXPECT_EQ(shell_.finished, (std::vector<int>{1, 1}));
    EXPECT_EQ(shell_.TextsOfBoxes(), L"Copy Report: Total 1 Newer File Copied |Copy Report: No Newer File Copied |");
    ::PostMessageW(schedule.m_hWnd, WM_COMMAND, IDC_DISABLE, 0);
    host.Join();
    ScheduleClock = savedClock;
}

// The backup folder is the one named exactly Backup_Drive_ and a drive letter; names that only hold the mark
// are the user's folders.
TEST(RunnerHelpers, FindBackupFolderTakesOnlyItsExactName)
{
    ScratchFolder dir(L"find");
    for (const wchar_t* folder : {L"a\\Backup_Drive_\\x", L"a\\Backup_Drive_1\\x", L"a\\Backup_Drive_Cfiles\\x",
                                  L"a\\my Backup_Drive_C\\x", L"a\\Backup_Drive_Cfiles\\b\\Backup_Drive_D\\x"})
        WriteFile(dir / folder, "x");
    wchar_t found[kPathUnits] = {};
    ASSERT_TRUE(FindBackupFolder(dir.Path().c_str(), found));
    EXPECT_EQ(std::wstring(found), dir / L"a\\Backup_Drive_Cfiles\\b\\Backup_Drive_D");
    EXPECT_FALSE(FindBackupFolder((dir / L"a\\Backup_Drive_Cfiles\\b\\Backup_Drive_D").c_str(), found));
}

// The table's paths lose every trailing backslash, and nothing more.
TEST(RunnerHelpers, StripTrailingBackslashes)
{
    const struct {
        const wchar_t* path;
        const wchar_t* stripped;
    } cases[] = {
        {L"E:\\\\", L"E:"},
        {L"C:\\Data\\", L"C:\\Data"},
        {L"C:\\Data", L"C:\\Data"},
        {L"\\\\server\\share\\", L"\\\\server\\share"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        wchar_t path[32];
        lstrcpyW(path, c.path);
        StripTrailingBackslashes(path);
        EXPECT_STREQ(path, c.stripped) << c.path;
    }
}

}  // namespace
