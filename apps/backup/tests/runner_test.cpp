// The job runner on real folders with the real copy dialogs and the suite's archiver.
#include "Archiver.h"
#include "CopyEngine.h"
#include "Files.h"
#include "JobRunner.h"
#include "NeverCopied.h"
#include "Schedule.h"
#include "resource.h"
#include "testing.h"
#include "thread.h"
#include "unix_link.h"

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
        return ArchiveOfJob(src_, destination);
    }

    // Where a job of source into destination writes: its archive (Advance) and the copy of a file (Backup).
    static std::wstring ArchiveOfJob(const std::wstring& source, const std::wstring& destination)
    {
        return destination + L"\\Backup_Drive_" + source.substr(0, 1) + L".bac";
    }
    static std::wstring BackedUp(const std::wstring& source, const std::wstring& destination, const std::wstring& file)
    {
        return destination + L"\\Backup_Drive_" + source.substr(0, 1) + WithoutDrive(source) + L"\\" + file;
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

// An archiver that cannot be started: the user is told which one, not to try again; the copy made for the
// archive goes with the job, the earlier archive stays as it was, and the run is not finished.
TEST_F(Runner, AdvanceWhoseArchiverCannotStartIsNotFinished)
{
    WriteFile(src_ + L"\\keep.txt", "original");
    WriteFile(ArchiveOfJob(src_, dst_), "an earlier archive");
    const std::wstring missing = dir_ / L"no-such-folder\\Rar.exe";
    ShellSeam.archiver = missing.c_str();
    Add(src_, dst_, L"AS   E");
    RunJobs();
    EXPECT_EQ(TreeOf(dst_), std::vector<std::wstring>{LastPart(ArchiveOfJob(src_, dst_))});
    EXPECT_EQ(ReadFile(ArchiveOfJob(src_, dst_)), "an earlier archive");
    EXPECT_EQ(shell_.TextsOfBoxes(), L"Error Message: zipping Files Fail: the archiver could not be started:\n" + missing + L"|");
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
}

// A restore takes the backup folder its archive was made from wherever the archive lies now: moved to another
// folder or renamed, it restores. One that is missing cannot be unpacked; one that holds no backup folder of the
// letter its name tells, or several, is told with what it holds and what was looked for (trying again cannot
// help); one named through "." or ".." is refused before anything is unpacked.
TEST_F(Runner, RestoreOfAMovedArchiveOrOfOneWithoutItsBackupFolder)
{
    WriteSource();
    const std::wstring made = AdvanceInto(dst_), letter = src_.substr(0, 1);
    ASSERT_TRUE(Exists(made)) << shell_.TextsOfBoxes().c_str();
    const std::wstring moved = dir_ / (L"elsewhere\\Backup_Drive_" + letter + L".bac");
    const std::wstring renamed = dir_ / L"elsewhere\\monday.bac";
    ::CreateDirectoryW((dir_ / L"elsewhere").c_str(), nullptr);
    ASSERT_TRUE(::CopyFileW(made.c_str(), moved.c_str(), FALSE));
    ASSERT_TRUE(::MoveFileW(made.c_str(), renamed.c_str()));

    const std::wstring plain = dir_ / L"plain.bac", other = dir_ / L"q\\Backup_Drive_P.bac";
    const std::wstring several = dir_ / L"sev\\Backup_Drive_P.bac";
    ASSERT_TRUE(PackWhole(plain, src_));
    WriteFile(dir_ / L"q\\Backup_Drive_Q\\x.txt", "x");
    ASSERT_TRUE(PackWhole(other, dir_ / L"q\\Backup_Drive_Q"));
    WriteFile(dir_ / L"two\\Backup_Drive_P\\x\\Backup_Drive_P\\y.txt", "y");
    ::CreateDirectoryW((dir_ / L"sev").c_str(), nullptr);
    ASSERT_TRUE(PackWhole(several, dir_ / L"two"));
    const std::wstring in = WithoutDrive(dir_.Path());
    const std::wstring dotted = dir_ / L"sev\\..\\q\\Backup_Drive_P.bac";
    const std::wstring cannotFind = L"Can not find the Backup File in the archive\n";
    const struct {
        std::wstring archive;
        std::wstring box;  // empty: it restores
    } cases[] = {
        {moved, L""},
        {renamed, L""},
        {dir_ / L"none\\Backup_Drive_C.bac", L"Unzip Failed! Please Try again! "},
        {plain, cannotFind + plain + L"\nLooked for one folder Backup_Drive_ and a drive letter anywhere in it. It "
                                     L"holds no such folder."},
        {other, cannotFind + other + L"\nLooked for " + in + L"\\q\\Backup_Drive_P and for one folder "
                L"Backup_Drive_P anywhere in it. It holds only:\n" + in + L"\\q\\Backup_Drive_Q"},
        {several, cannotFind + several + L"\nLooked for " + in + L"\\sev\\Backup_Drive_P and for one folder "
                  L"Backup_Drive_P anywhere in it. It holds several, and which one to restore cannot be told:\n" +
                  in + L"\\two\\Backup_Drive_P\n" + in + L"\\two\\Backup_Drive_P\\x\\Backup_Drive_P\nTo restore "
                  L"one of them, place the archive as that folder and \".bac\" (on any drive) and restore it from "
                  L"there."},
        {dotted, L"Restore needs the archive's own path, without \".\" or \"..\" in it:\n" + dotted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive.begin(), c.archive.end()));
        shell_.boxes.clear();
        if (c.box.empty()) {
            ChangeSourceAndRestore(c.archive);
            EXPECT_EQ(std::wstring(JobTable.jobs[0].destination), src_.substr(0, 2));
            EXPECT_EQ(shell_.finished, std::vector<int>{1});
            continue;
        }
        RunRestoreOf(c.archive);
        EXPECT_EQ(shell_.TextsOfBoxes(), L"OrvBackup: " + c.box + L"|");
        EXPECT_EQ(CopyErrorFlag, 1);
        EXPECT_TRUE(shell_.finished.empty());
    }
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
    const std::wstring damaged = dir_ / L"bk\\Backup_Drive_C.bac", plain = dir_ / L"bk\\other\\Backup_Drive_C.bac";
    WriteFile(dir_ / L"bk\\Backup_Drive_C\\x.txt", "x");
    ASSERT_TRUE(PackWhole(damaged, dir_ / L"bk\\Backup_Drive_C"));
    DeleteTree(dir_ / L"bk\\Backup_Drive_C");
    const std::string whole = ReadFile(damaged);
    ASSERT_GT(whole.size(), 20u);
    WriteFile(damaged, whole.substr(0, whole.size() - 1));
    ::CreateDirectoryW((dir_ / L"bk\\other").c_str(), nullptr);
    ASSERT_TRUE(PackWhole(plain, src_));
    const std::vector<std::wstring> before = TreeOf(dir_ / L"bk");

    const struct {
        const std::wstring* archive;
        const wchar_t* box;
    } cases[] = {
        {&damaged, L"Unzip Failed! Please Try again! "},
        {&plain, L"Can not find the Backup File in the archive\n"},
    };
    for (const auto& c : cases) {
        ClearJobTable();
        shell_.boxes.clear();
        shell_.finished.clear();
        Add(*c.archive, L"", L"RS   E");
        Add(src_, dst_, L"CS   E");
        RunJobs();
        ASSERT_EQ(shell_.boxes.size(), 1u) << shell_.TextsOfBoxes().c_str();
        EXPECT_EQ(shell_.boxes[0].text.rfind(c.box, 0), 0u) << shell_.TextsOfBoxes().c_str();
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

// Jobs that share a destination keep to their own files. A Backup job's folder beside an Advance job is
// neither packed nor deleted by it (a file of it held open does not matter); an Advance job's archive holds
// its own source alone, and its restore brings back that and nothing of another job's; two Backup jobs lie
// side by side; two Advance jobs of different drives write an archive each; and an Advance job that would
// write the archive an earlier job writes (from a task file made elsewhere) is not run: the other jobs run, the
// refused one is written into its report and told after the run, and the run is not complete.
TEST_F(Runner, JobsSharingADestinationKeepToTheirOwnFiles)
{
    // A second drive for sources: Wine's Z:, the Unix root.
    const std::wstring onZ = L"Z:\\tmp\\orvbk-z-" + std::to_wstring(::GetCurrentProcessId());
    DeleteTree(onZ);
    const std::wstring docs = dir_ / L"docs", photos = dir_ / L"photos", zdocs = onZ + L"\\docs";
    const std::wstring bk = dir_ / L"bk";
    struct Job {
        std::wstring source;
        const wchar_t* attr;
    };
    const struct {
        const char* what;
        std::vector<Job> jobs;
        bool secondRefused;
    } rows[] = {
        {"Backup and Advance", {{docs, L"BS   E"}, {photos, L"AS   E"}}, false},
        {"Advance and Backup", {{photos, L"AS   E"}, {docs, L"BS   E"}}, false},
        {"two Backups", {{docs, L"BS   E"}, {photos, L"BS   E"}}, false},
        {"two Advance jobs of two drives", {{photos, L"AS   E"}, {zdocs, L"AS   E"}}, false},
        {"two Advance jobs of one drive", {{photos, L"AS   E"}, {docs, L"AS   E"}, {zdocs, L"BS   E"}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const std::wstring& folder : {bk, docs, photos, onZ})
            DeleteTree(folder);
        ClearJobTable();
        shell_.boxes.clear();
        shell_.finished.clear();
        for (const Job& job : row.jobs) {
            WriteFile(job.source + L"\\" + LastPart(job.source) + L".txt", "original");
            Add(job.source, bk, job.attr);
        }
        // What a Backup job of the drive left from its last run, held open while the jobs run.
        const std::wstring held = BackedUp(dir_ / L"earlier", bk, L"held.txt");
        WriteFile(held, "held open");
        HANDLE hold = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // What the other jobs had done when the box came.
        std::vector<std::wstring> doneAtBox;
        shell_.onBox = [&](const Box&) {
            for (const std::wstring& done : {ArchiveOfJob(photos, bk), BackedUp(zdocs, bk, L"docs.txt")})
                if (Exists(done))
                    doneAtBox.push_back(done);
        };
        const std::wstring report = dir_ / L"Error Report of Task 1.TXT";
        DeleteTree(report);
        RunJobs();
        shell_.onBox = nullptr;
        ::CloseHandle(hold);
        if (row.secondRefused) {
            const std::wstring refusal = L"Job 2 is not run: it would write the archive\n" + ArchiveOfJob(docs, bk) +
                                         L"\nas job 1 does. Two jobs cannot share one archive: give one of them "
                                         L"another destination.";
            EXPECT_EQ(shell_.TextsOfBoxes(), L"OrvBackup: " + refusal + L"|");
            EXPECT_EQ(doneAtBox, (std::vector<std::wstring>{ArchiveOfJob(photos, bk), BackedUp(zdocs, bk, L"docs.txt")}));
            const std::wstring text = ReadReport(report);
            EXPECT_NE(text.find(L"\r\n\r\n" + ArchiveOfJob(docs, bk) + L"\r\nJob 2 is not run: job 1 writes this "
                                L"archive too. Two jobs cannot share one archive: give one of them another "
                                L"destination.\r\n"),
                      std::wstring::npos)
                << text.c_str();
            EXPECT_TRUE(shell_.finished.empty());
        } else {
            EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
            EXPECT_EQ(shell_.finished, std::vector<int>{2});
        }
        EXPECT_EQ(ReadFile(held), "held open");

        // Every source changes; each archive brings back its own job's files, and only those.
        for (const Job& job : row.jobs)
            WriteFile(job.source + L"\\" + LastPart(job.source) + L".txt", "changed");
        for (size_t i = 0; i < row.jobs.size(); ++i) {
            const Job& job = row.jobs[i];
            const std::wstring file = LastPart(job.source) + L".txt";
            const bool ran = !(row.secondRefused && i == 1);
            if (job.attr[0] == L'B') {
                EXPECT_EQ(ReadFile(BackedUp(job.source, bk, file)), "original");
                continue;
            }
            if (!ran)
                continue;
            shell_.boxes.clear();
            RunRestoreOf(ArchiveOfJob(job.source, bk));
            EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
            EXPECT_EQ(ReadFile(job.source + L"\\" + file), "original");
            for (const Job& another : row.jobs) {
                if (another.source != job.source) {
                    EXPECT_EQ(ReadFile(another.source + L"\\" + LastPart(another.source) + L".txt"), "changed");
                }
            }
            WriteFile(job.source + L"\\" + file, "changed");
        }
        // Nothing of an Advance job stays in the destination but its archive: no copy, no work folder.
        for (const std::wstring& name : TreeOf(bk)) {
            EXPECT_FALSE(IsWorkName(LastPart(name).c_str())) << std::string(name.begin(), name.end());
            for (const Job& job : row.jobs) {
                if (job.attr[0] == L'A') {
                    EXPECT_EQ(name.find(L"Backup_Drive_" + job.source.substr(0, 1) + WithoutDrive(job.source)),
                              std::wstring::npos)
                        << std::string(name.begin(), name.end());
                }
            }
        }
    }
    DeleteTree(onZ);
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

// An Advance job into the folder a Backup job makes (C:\rl\du\Backup_Drive_C): its restore takes the backup
// folder its archive was made from, not the first folder of that name on the way down, and the files go
// home - not into a Backup_Drive_C folder at the top of the drive.
TEST_F(Runner, RestoreOfADestinationBelowABackupFolderGoesHome)
{
    WriteSource();
    const std::wstring letter = src_.substr(0, 1);
    const std::wstring archive = AdvanceInto(dir_ / (L"rl\\du\\Backup_Drive_" + letter));
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    const std::wstring wrong = src_.substr(0, 2) + L"\\Backup_Drive_" + letter;
    const bool wrongWasThere = Exists(wrong);
    ChangeSourceAndRestore(archive);
    EXPECT_EQ(shell_.finished, std::vector<int>{1});
    if (!wrongWasThere) {
        EXPECT_FALSE(Exists(wrong));
        DeleteTree(wrong);
    }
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

// Advance destinations pack up to the archiver's limit, however deep they lie: the command line names the
// archive and the folder relative to the job's work folder, which lies where the archiver can be started in it.
// Past the limit the job is refused before it copies anything, and the limit is named; so is a restore whose
// archive's path passes it.
TEST_F(Runner, AdvanceDestinationsPackUpToTheArchiversLimit)
{
    // ' A "Backup_Drive_C.bac" "<destination less C:\>\Backup_Drive_C" ' holds 399 characters at 360.
    const size_t longest = kArchiverLineUnits - 39;
    const std::wstring top = dir_ / L"d";
    auto destination = [&](size_t length) {
        std::wstring d = top;
        while (d.size() < length) {
            const size_t room = length - d.size();
            d += room >= 2 ? L"\\" + std::wstring(std::min<size_t>(60, room - 1), L'd') : L"d";
        }
        return d;
    };
    for (size_t length : {159u, 169u, 250u, unsigned(longest)}) {
        SCOPED_TRACE(testing::Message() << "destination of " << length);
        DeleteTree(top);
        WriteSource();
        shell_.finished.clear();
        const std::wstring archive = AdvanceInto(destination(length));
        ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
        EXPECT_EQ(shell_.finished, std::vector<int>{1});
        ChangeSourceAndRestore(archive);
        for (const std::wstring& name : TreeOf(top))
            EXPECT_FALSE(IsWorkName(LastPart(name).c_str())) << std::string(name.begin(), name.end());
    }

    DeleteTree(top);
    WriteSource();
    shell_.finished.clear();
    const std::wstring tooLong = destination(longest + 1);
    AdvanceInto(tooLong);
    EXPECT_EQ(shell_.TextsOfBoxes(),
              L"Error Message: This Advance job cannot be packed: the archiver's command line holds at most 399 "
              L"characters, which leaves at most " + std::to_wstring(longest) + L" characters for its destination "
              L"here. The destination has " + std::to_wstring(longest + 1) + L":\n" + tooLong + L"|");
    EXPECT_FALSE(Exists(top));
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());

    shell_.boxes.clear();
    const std::wstring archive = destination(kArchiverLineUnits - 18) + L"\\Backup_Drive_C.bac";
    RunRestoreOf(archive);
    EXPECT_EQ(shell_.TextsOfBoxes(), L"OrvBackup: Unzip Failed: the archiver's command line holds at most 399 "
                                     L"characters, which leaves 389 characters for the path of the archive:\n" +
                                         archive + L"|");
    EXPECT_EQ(CopyErrorFlag, 1);
}

// A folder link in a source is never entered: a link to the source itself is not listed again and again, and
// one that leads out of the source brings nothing of what lies there into the backup or the archive, nor is
// anything written through it at a restore. (Wine shows a Unix link to a folder as a folder with the
// reparse-point attribute.)
TEST_F(Runner, FolderLinksInASourceAreNeverEntered)
{
    WriteSource();
    const std::wstring outside = dir_ / L"outside";
    WriteFile(outside + L"\\secret.txt", "not of the source");
    if (!testkit::MakeUnixLink(src_ + L"\\loop", ".") ||
        !testkit::MakeUnixLink(src_ + L"\\out", testkit::UnixPath(outside)))
        GTEST_SKIP() << "needs Wine to make a Unix link";
    const std::wstring adv = dir_ / L"adv";
    Add(src_, dst_, L"BS   E");
    Add(src_, adv, L"AS   E");
    RunJobs();
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.finished, std::vector<int>{2});
    const std::wstring backup = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1) + WithoutDrive(src_);
    EXPECT_EQ(TreeOf(backup), (std::vector<std::wstring>{L"deep", L"deep\\more.txt", L"keep.txt"}));
    const std::string packed = ReadFile(ArchiveOfJob(src_, adv));
    for (const std::wstring name : {L"secret.txt", L"loop", L"out"})
        EXPECT_EQ(packed.find(std::string(reinterpret_cast<const char*>(name.c_str()), name.size() * 2)),
                  std::string::npos);

    WriteFile(outside + L"\\secret.txt", "changed outside");
    ChangeSourceAndRestore(ArchiveOfJob(src_, adv));
    EXPECT_EQ(ReadFile(outside + L"\\secret.txt"), "changed outside");
    testkit::RemoveUnixLink(src_ + L"\\loop");
    testkit::RemoveUnixLink(src_ + L"\\out");
}

// Names of the program's work-name shape under another mark than the user's current one (the user's own files
// and folders of that shape, or what runs left under a mark that was lost or damaged and made anew) are never
// data: not copied, packed or restored - not even from an archive an older version packed them into - and never
// removed either. Each one passed over is told in its job's report, and the run is not complete.
TEST_F(Runner, WorkNamesOfAnotherMarkAreNeverDataNorRemoved)
{
    WriteSource();
    const std::wstring partial = ForeignLeftoverName(src_ + L"\\keep.txt");
    const std::wstring album = ForeignLeftoverName(src_ + L"\\album");
    const std::wstring packing = ForeignLeftoverName(dst_ + L"\\work") + L"\\~orv1a-2.tmp";
    const std::wstring unpacked = ForeignLeftoverName(TempFolder() + L"\\unpack");
    WriteFile(partial, "a partial copy");
    WriteFile(album + L"\\photo.jpg", "the user's");
    WriteFile(packing, "half an archive");
    WriteFile(unpacked + L"\\Backup_Drive_C\\keep.txt", "unpacked");
    const std::wstring archive = AdvanceInto(dst_);
    ASSERT_TRUE(Exists(archive)) << shell_.TextsOfBoxes().c_str();
    const std::wstring mark = LastPart(partial).substr(LastPart(partial).find(L"~orv"), 20);
    EXPECT_EQ(ReadFile(archive).find(std::string(reinterpret_cast<const char*>(mark.c_str()), mark.size() * 2)),
              std::string::npos);
    const std::wstring passedOver = L"\r\nNot copied: OrvBackup gives names of this shape to its work files and "
                                    L"never copies them. Rename it to have it copied.\r\n";
    ASSERT_EQ(shell_.reportsOpened.size(), 1u);
    const std::wstring told = ReadReport(shell_.reportsOpened[0]);
    EXPECT_NE(told.find(L"\r\n" + partial + passedOver), std::wstring::npos) << told.c_str();
    EXPECT_NE(told.find(L"\r\n" + album + passedOver), std::wstring::npos) << told.c_str();
    EXPECT_EQ(told.find(L"photo.jpg"), std::wstring::npos) << told.c_str();
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_TRUE(shell_.finished.empty());
    ChangeSourceAndRestore(archive);
    EXPECT_EQ(shell_.reportsOpened.size(), 1u);

    // An archive of an older version's with such a name in it.
    const std::wstring old = dir_ / (L"old\\Backup_Drive_" + src_.substr(0, 1));
    const std::wstring stray = ForeignLeftoverName(old + WithoutDrive(src_) + L"\\stray.txt");
    WriteFile(old + WithoutDrive(src_) + L"\\keep.txt", "from the older archive");
    WriteFile(stray, "a partial copy an older version packed");
    ASSERT_TRUE(PackWhole(old + L".bac", old));
    RunRestoreOf(old + L".bac");
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(ReadFile(src_ + L"\\keep.txt"), "from the older archive");
    EXPECT_FALSE(Exists(src_ + L"\\" + LastPart(stray)));
    ASSERT_EQ(shell_.reportsOpened.size(), 2u);
    EXPECT_NE(ReadReport(shell_.reportsOpened[1]).find(WithoutDrive(stray) + passedOver), std::wstring::npos);
    EXPECT_TRUE(shell_.finished.empty());

    EXPECT_EQ(ReadFile(partial), "a partial copy");
    EXPECT_EQ(ReadFile(album + L"\\photo.jpg"), "the user's");
    EXPECT_EQ(ReadFile(packing), "half an archive");
    EXPECT_EQ(ReadFile(unpacked + L"\\Backup_Drive_C\\keep.txt"), "unpacked");
    DeleteTree(unpacked);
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
    ASSERT_TRUE(disk.MakeReadOnly());
    // Taken once read-only: making it so may leave the probe that found it read-only.
    const std::vector<std::wstring> medium = TreeOf(dir_ / L"cd");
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

// One run at a time, and a due run is never skipped. A due tick while Execute's run shows a box starts nothing
// (nor does a second Execute): the scheduled run waits, and starts by itself once that run is over, although
// its minute has passed by then; later ticks of that minute start no other. A run is over before its finished
// dialog: a due minute that comes while the dialog is open starts the scheduled run at once.
TEST_F(Runner, ADueRunWaitsForTheRunBeforeItAndIsNeverSkipped)
{
    WriteFile(src_ + L"\\a.txt", "A");
    Add(src_, dst_, L"CS N E");
    static SYSTEMTIME now;
    now = {};
    now.wYear = 2027;
    now.wMonth = 3;
    now.wDay = 8;
    now.wDayOfWeek = 1;
    now.wHour = 6;
    now.wMinute = 45;
    Schedule = {};
    Schedule.weekdays[1] = true;
    lstrcpyW(Schedule.hour, L"6");
    lstrcpyW(Schedule.minute, L"45");
    auto savedClock = ScheduleClock;
    ScheduleClock = [](SYSTEMTIME* clock) { *clock = now; };

    TimedRestoreDlg schedule;
    testkit::Thread host([&] { schedule.DoModal(); });
    for (DWORD start = ::GetTickCount(); !schedule.m_hWnd && ::GetTickCount() - start < 10000;)
        ::Sleep(10);
    ASSERT_TRUE(schedule.m_hWnd);
    auto tick = [&] { ::SendMessageW(schedule.m_hWnd, WM_TIMER, TimedRestoreDlg::kTimer, 0); };
    // Counts each finished run, on whichever thread it ran.
    HANDLE finished = ::CreateSemaphoreW(nullptr, 0, 100, nullptr);
    shell_.onFinished = [&](int) { ::ReleaseSemaphore(finished, 1, nullptr); };
    // The first box of the run (its copy worker shows it) ticks and executes once.
    volatile LONG armed = 1;
    bool refused = false;
    shell_.onBox = [&](const Box&) {
        if (!::InterlockedExchange(&armed, 0))
            return;
        tick();
        refused = !RunJobs();
    };
    EXPECT_TRUE(RunJobs());
    EXPECT_TRUE(refused);
    // (Expectations only from here on: the schedule's dialog must end whatever happens.)
    EXPECT_EQ(::WaitForSingleObject(finished, 0), WAIT_OBJECT_0);
    now.wMinute = 47;
    EXPECT_EQ(::WaitForSingleObject(finished, 10000), WAIT_OBJECT_0) << "the scheduled run never started";
    EXPECT_EQ(shell_.TextsOfBoxes(), L"Copy Report: Total 1 Newer File Copied |Copy Report: No Newer File Copied |");
    now.wMinute = 45;
    tick();
    EXPECT_EQ(shell_.finished, (std::vector<int>{1, 1}));

    // The next due minute, while Execute's finished dialog is open.
    now.wDay = 15;
    bool ranMeanwhile = false;
    const DWORD self = ::GetCurrentThreadId();
    shell_.onFinished = [&](int) {
        if (::GetCurrentThreadId() != self)
            return;
        tick();
        ranMeanwhile = shell_.finished.size() == 4;
    };
    EXPECT_TRUE(RunJobs());
    EXPECT_TRUE(ranMeanwhile);
    EXPECT_EQ(shell_.finished, (std::vector<int>{1, 1, 1, 1}));

    // A table of an older task file, with two Advance jobs that write one archive and a copy: the scheduled run
    // waits at no box before its jobs. The others run, the refused one is told after the run - while the
    // schedule's ticks start runs again (the next due minute does) - and the run is not complete.
    ClearJobTable();
    const std::wstring bk = dir_ / L"bk", copies = dir_ / L"copies";
    Add(src_, bk, L"AS   E");
    Add(src_, bk, L"AS   E");
    Add(src_, copies, L"CS   E");
    shell_.boxes.clear();
    shell_.finished.clear();
    std::vector<bool> doneAtBox;
    shell_.onFinished = nullptr;
    shell_.onBox = [&](const Box&) {
        doneAtBox.push_back(Exists(ArchiveOfJob(src_, bk)) && Exists(copies + L"\\a.txt"));
        if (doneAtBox.size() == 1) {
            now.wDay = 29;
            tick();
        }
    };
    now.wDay = 22;
    tick();
    EXPECT_EQ(doneAtBox, (std::vector<bool>{true, true}));
    EXPECT_EQ(shell_.boxes.size(), 2u) << shell_.TextsOfBoxes().c_str();
    EXPECT_TRUE(shell_.finished.empty());

    ::PostMessageW(schedule.m_hWnd, WM_COMMAND, IDC_DISABLE, 0);
    host.Join();
    shell_.onBox = nullptr;
    shell_.onFinished = nullptr;
    ::CloseHandle(finished);
    ScheduleClock = savedClock;
}

// The backup folder of an unpacked archive is the one the archive was made from: the archive's own folder and
// name less ".bac", less the drive, below the unpack folder - not the outermost folder of that name, nor one of
// a name that only holds the mark. Where that is not there (the archive was moved or renamed since), the one
// backup folder the archive holds of the letter its name tells (of any letter when its name tells none); none
// when it holds none or several. Never one outside the unpack folder, whatever the archive's path says.
TEST(RunnerHelpers, FindBackupFolderTakesTheOneTheArchiveWasMadeFrom)
{
    ScratchFolder dir(L"find");
    const std::wstring many = dir / L"many", one = dir / L"one";
    for (const wchar_t* folder : {L"Backup_Drive_C\\x", L"rl\\du\\Backup_Drive_C\\Backup_Drive_C\\x",
                                  L"rl\\Backup_Drive_Cfiles\\x", L"Backup_Drive_D\\x"})
        WriteFile(many + L"\\" + folder, "x");
    WriteFile(one + L"\\r5\\mv\\bk\\Backup_Drive_C\\x", "x");
    WriteFile(one + L"\\r5\\mv\\bk\\Backup_Drive_Cfiles\\x", "x");
    WriteFile(dir / L"Backup_Drive_d\\x", "beside the unpack folder");
    // One backup folder, too deep below the unpack folder for a restore's paths.
    std::wstring deepest = L"d";
    while (deepest.size() < kPathUnits)
        deepest += L"\\" + std::wstring(60, L'd');
    const std::wstring deep = dir / L"deep";
    WriteFile(deep + L"\\" + deepest + L"\\Backup_Drive_C\\x", "x");
    const struct {
        const std::wstring& unpacked;
        const wchar_t* archive;
        const wchar_t* found;  // below the unpack folder, or null
        const wchar_t* why;    // what the user is told then begins with, when given
    } cases[] = {
        {many, L"C:\\rl\\du\\Backup_Drive_C\\Backup_Drive_C.bac", L"rl\\du\\Backup_Drive_C\\Backup_Drive_C", nullptr},
        {many, L"E:\\rl\\du\\Backup_Drive_C\\Backup_Drive_C.BAC", L"rl\\du\\Backup_Drive_C\\Backup_Drive_C", nullptr},
        {many, L"E:\\Backup_Drive_C.bac", L"Backup_Drive_C", nullptr},
        {many, L"E:\\Backup_Drive_D.bac", L"Backup_Drive_D", nullptr},
        {many, L"C:\\rl\\du\\Backup_Drive_C.bac", L"rl\\du\\Backup_Drive_C", nullptr},
        {many, L"C:\\elsewhere\\Backup_Drive_d.bac", L"Backup_Drive_D", nullptr},  // moved: the one of its letter
        {many, L"C:\\rl\\Backup_Drive_C.bac", nullptr, nullptr},                  // moved: three of its letter
        {many, L"C:\\rl\\Backup_Drive_Cfiles.bac", nullptr, nullptr},             // renamed: four of any letter
        {many, L"C:\\rl\\du\\Backup_Drive_C\\Backup_Drive_C\\x.bac", nullptr, nullptr},
        {many, L"C:\\Backup_Drive_C", nullptr, nullptr},
        {one, L"C:\\r5\\mv\\elsewhere\\Backup_Drive_C.bac", L"r5\\mv\\bk\\Backup_Drive_C", nullptr},  // moved
        {one, L"E:\\monday.bac", L"r5\\mv\\bk\\Backup_Drive_C", nullptr},                            // renamed
        {one, L"E:\\Backup_Drive_E.bac", nullptr, nullptr},  // none of its letter
        {one, L"U:\\..\\Backup_Drive_d.bac", nullptr, nullptr},  // beside the unpack folder
        {one, L"U:\\r5\\..\\..\\Backup_Drive_d.bac", nullptr, nullptr},
        {deep, L"E:\\Backup_Drive_C.bac", nullptr, L"It holds one, too deep below the folder it is unpacked into"},
    };
    for (const auto& c : cases) {
        wchar_t found[kPathUnits] = {};
        std::wstring why;
        EXPECT_EQ(FindBackupFolder(c.unpacked.c_str(), c.archive, found, &why), c.found != nullptr)
            << std::wstring(c.archive).c_str() << " -> " << found;
        if (c.found) {
            EXPECT_EQ(std::wstring(found), c.unpacked + L"\\" + c.found);
        }
        if (c.why) {
            EXPECT_NE(why.find(c.why), std::wstring::npos) << why.c_str();
        }
    }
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
