// The copy engine on real folders: listing, the Newer and Archive rules, failures and their report.
#include "CopyEngine.h"
#include "CopyProgress.h"
#include "Files.h"
#include "NeverCopied.h"
#include "testing.h"
#include "thread.h"
#include "unix_link.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>

namespace {

using namespace backup_test;

class CopyEngine : public ::testing::Test {
protected:
    // A job as the runner hands it over, run on this thread without a dialog.
    std::unique_ptr<CCopyJob> Job(const std::wstring& source, const std::wstring& destination, const wchar_t* attr)
    {
        std::unique_ptr<CCopyJob> job(new CCopyJob());
        std::memset(job.get(), 0, sizeof(CCopyJob));
        job->jobIndex = 7;
        lstrcpyW(job->title, L"Copy from [src] to [dst]");
        lstrcpyW(job->source, source.c_str());
        lstrcpyW(job->destination, destination.c_str());
        lstrcpyW(job->attributes, attr);
        return job;
    }
    void Run(CCopyJob* job)
    {
        CopyErrorFlag = 0;
        job->f_xcopy();
        EXPECT_EQ(job->flags, CCopyJob::kDone);
    }

    ScratchFolder dir_{L"engine"};
    RecordingShell shell_{dir_.Path()};
    std::wstring src_ = dir_ / L"src";
    std::wstring dst_ = dir_ / L"dst";
};

TEST_F(CopyEngine, NewerCopiesMissingAndOlderDestinationsOnly)
{
    WriteFile(src_ + L"\\missing.txt", "new");
    WriteFile(src_ + L"\\older.txt", "new");
    WriteFile(src_ + L"\\newer.txt", "new");
    WriteFile(src_ + L"\\same.txt", "new");
    WriteFile(dst_ + L"\\older.txt", "old");
    WriteFile(dst_ + L"\\newer.txt", "old");
    WriteFile(dst_ + L"\\same.txt", "old");
    SetWriteTime(src_ + L"\\older.txt", -100);
    SetWriteTime(dst_ + L"\\older.txt", -200);
    SetWriteTime(src_ + L"\\newer.txt", -200);
    SetWriteTime(dst_ + L"\\newer.txt", -100);
    SetWriteTime(src_ + L"\\same.txt", -100);
    SetWriteTime(dst_ + L"\\same.txt", -100);

    auto job = Job(src_, dst_, L"BS N E");
    Run(job.get());
    EXPECT_EQ(ReadFile(dst_ + L"\\missing.txt"), "new");
    EXPECT_EQ(ReadFile(dst_ + L"\\older.txt"), "new");
    EXPECT_EQ(ReadFile(dst_ + L"\\newer.txt"), "old");
    EXPECT_EQ(ReadFile(dst_ + L"\\same.txt"), "old");
    ASSERT_EQ(shell_.boxes.size(), 1u) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.boxes[0].text, L"Total 2 Newer Files Copied ");
    EXPECT_EQ(shell_.boxes[0].caption, L"Copy Report");
    EXPECT_EQ(CopyErrorFlag, 0);
    // The listing made the source a folder path.
    EXPECT_EQ(std::wstring(job->source), src_ + L"\\");
}

// The Archive rule reads the attributes the listing found (Wine keeps no archive bit on every file system,
// so the nodes are made by hand here).
TEST_F(CopyEngine, ArchiveTakesOnlyArchiveFiles)
{
    WriteFile(src_ + L"\\flagged.txt", "a");
    WriteFile(src_ + L"\\plain.txt", "b");
    auto job = Job(src_, dst_, L"BS  AE");
    ::CreateDirectoryW(dst_.c_str(), nullptr);
    for (const wchar_t* name : {L"flagged.txt", L"plain.txt"}) {
        CFileNode node = {};
        node.path = src_ + L"\\" + name;
        node.find.dwFileAttributes = name[0] == L'f' ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL;
        ::GetSystemTimeAsFileTime(&node.find.ftLastWriteTime);
        int expected = name[0] == L'f' ? COPY_DONE : COPY_SKIPPED;
        EXPECT_EQ(node.f_copy((dst_ + L"\\" + name).c_str(), job.get(), job->attributes), expected);
    }
    EXPECT_TRUE(Exists(dst_ + L"\\flagged.txt"));
    EXPECT_FALSE(Exists(dst_ + L"\\plain.txt"));
    // 'O' copies every file whatever the rules say.
    CFileNode node = {};
    node.path = src_ + L"\\plain.txt";
    EXPECT_EQ(node.f_copy((dst_ + L"\\plain.txt").c_str(), job.get(), L"BSOAAE"), COPY_DONE);
}

TEST_F(CopyEngine, SubfoldersAreCreatedAndSystemFoldersSkipped)
{
    WriteFile(src_ + L"\\top.txt", "t");
    WriteFile(src_ + L"\\a\\b\\deep.txt", "d");
    WriteFile(src_ + L"\\RECYCLED\\gone.txt", "x");
    WriteFile(src_ + L"\\system volume information\\gone.txt", "x");
    ::SetFileAttributesW((src_ + L"\\a").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);

    auto job = Job(src_, dst_ + L"\\x\\y", L"BS   E");
    Run(job.get());
    EXPECT_EQ(ReadFile(dst_ + L"\\x\\y\\top.txt"), "t");
    EXPECT_EQ(ReadFile(dst_ + L"\\x\\y\\a\\b\\deep.txt"), "d");
    EXPECT_FALSE(Exists(dst_ + L"\\x\\y\\RECYCLED"));
    EXPECT_FALSE(Exists(dst_ + L"\\x\\y\\system volume information"));
    // Listed folders take their source attributes (where the file system keeps them).
    if (::GetFileAttributesW((src_ + L"\\a").c_str()) & FILE_ATTRIBUTE_READONLY) {
        EXPECT_TRUE(::GetFileAttributesW((dst_ + L"\\x\\y\\a").c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    ::SetFileAttributesW((src_ + L"\\a").c_str(), FILE_ATTRIBUTE_DIRECTORY);
    ::SetFileAttributesW((dst_ + L"\\x\\y\\a").c_str(), FILE_ATTRIBUTE_DIRECTORY);

    // Without 'S' only the files at the top are taken.
    DeleteTree(dst_);
    auto flat = Job(src_, dst_, L"B    E");
    Run(flat.get());
    EXPECT_TRUE(Exists(dst_ + L"\\top.txt"));
    EXPECT_FALSE(Exists(dst_ + L"\\a"));
}

// What the copy dialog shows comes from the job's progress: the files listed, the files reached and the
// last status line.
TEST_F(CopyEngine, ProgressCountsTheFilesAndKeepsTheLastStatus)
{
    WriteFile(src_ + L"\\one.txt", "1");
    WriteFile(src_ + L"\\two.txt", "2");
    CCopyProgress progress;
    auto job = Job(src_, dst_, L"BS   E");
    job->progress = &progress;
    Run(job.get());
    const CCopyProgress::View view = progress.Read();
    EXPECT_TRUE(view.counted);
    EXPECT_EQ(view.files, 2);
    EXPECT_EQ(view.reached, 2);
    EXPECT_EQ(view.status.rfind(L"2 Files Copied / Total 2 Files\r\nFile[#1] on Copying : ", 0), 0u)
        << std::string(view.status.begin(), view.status.end());
    EXPECT_NE(view.status.find(L"\r\nError Files : 0"), std::wstring::npos);
}

// Paths far beyond MAX_PATH: four nested folders of 100 characters, beside a short one; every file arrives.
TEST_F(CopyEngine, LongPathsAreCopiedLikeShortOnes)
{
    std::wstring deep = src_;
    for (wchar_t c : {L'a', L'b', L'c', L'd'})
        deep += L"\\" + std::wstring(100, c);
    WriteFile(deep + L"\\far.txt", "far");
    WriteFile(src_ + L"\\near.txt", "near");
    ASSERT_EQ(ReadFile(deep + L"\\far.txt"), "far");
    ASSERT_GE(deep.size(), 400u);

    auto job = Job(src_, dst_, L"BS   E");
    Run(job.get());
    const std::wstring copy = dst_ + deep.substr(src_.size()) + L"\\far.txt";
    EXPECT_EQ(ReadFile(copy), "far");
    EXPECT_EQ(ReadFile(dst_ + L"\\near.txt"), "near");
    EXPECT_EQ(CopyErrorFlag, 0);
    EXPECT_TRUE(shell_.reportsOpened.empty());
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
}

// A tree whose deepest paths pass MAX_PATH goes whole, and nothing outside it goes with it: a shell that
// loses such a path must not be handed one (Wine's then deletes the current folder's files).
TEST_F(CopyEngine, RemoveTreeTakesDeepTreesAndNothingBeside)
{
    const std::wstring here = dir_ / L"here";
    WriteFile(here + L"\\bystander.txt", "stay");
    wchar_t before[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(here.c_str()));

    struct Case {
        const char* what;
        size_t depth;  // the length of the deepest folder's path
    } cases[] = {{"short", 100}, {"just below MAX_PATH", MAX_PATH - 20}, {"past MAX_PATH", MAX_PATH + 40},
                 {"far past it", 3 * MAX_PATH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring root = dir_ / L"tree";
        std::wstring deep = root;
        while (deep.size() + 1 < c.depth)
            deep += L"\\" + std::wstring(std::min<size_t>(60, c.depth - deep.size() - 1), L'x');
        WriteFile(root + L"\\top.txt", "top");
        WriteFile(deep + L"\\far.txt", "far");
        ASSERT_EQ(ReadFile(deep + L"\\far.txt"), "far");
        EXPECT_TRUE(RemoveTree(root));
        EXPECT_FALSE(Exists(root));
        EXPECT_EQ(ReadFile(here + L"\\bystander.txt"), "stay");
    }
    ::SetCurrentDirectoryW(before);
}

// The destination fills up in the middle of a file: no part of it stays under its name, the failure is
// reported, and a Newer run once there is room leaves every file as the source has it.
TEST_F(CopyEngine, FullDiskLeavesNoPartialCopyForNewerToKeep)
{
    SmallDisk disk(dir_ / L"small");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs to mount a 2 MB tmpfs into the Wine prefix (run the tests as root): " << disk.Why();
    const std::wstring dst = dir_ / L"small\\dst";
    std::string small(600 * 1024, 's'), large(3 * 1024 * 1024, 0), tail(100 * 1024, 't');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 4096);
    WriteFile(src_ + L"\\1-small.bin", small);
    WriteFile(src_ + L"\\2-large.bin", large);
    WriteFile(src_ + L"\\3-tail.bin", tail);

    auto full = Job(src_, dst, L"BS N E");
    Run(full.get());
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_EQ(ReadFile(dst + L"\\1-small.bin"), small);
    EXPECT_FALSE(Exists(dst + L"\\2-large.bin")) << ReadFile(dst + L"\\2-large.bin").size() << " bytes left";
    ASSERT_EQ(shell_.reportsOpened.size(), 1u);
    const std::string report = ReadFile(shell_.reportsOpened[0]);
    EXPECT_NE(std::wstring(reinterpret_cast<const wchar_t*>(report.data()), report.size() / 2).find(L"2-large.bin"),
              std::wstring::npos);

    ASSERT_TRUE(disk.Grow());
    shell_.reportsOpened.clear();
    auto again = Job(src_, dst, L"BS N E");
    Run(again.get());
    EXPECT_EQ(CopyErrorFlag, 0);
    EXPECT_TRUE(shell_.reportsOpened.empty());
    EXPECT_EQ(ReadFile(dst + L"\\1-small.bin"), small);
    EXPECT_EQ(ReadFile(dst + L"\\2-large.bin"), large);
    EXPECT_EQ(ReadFile(dst + L"\\3-tail.bin"), tail);
}

// Jobs the check refuses show their error, then the summary of their rule with nothing copied.
TEST_F(CopyEngine, RefusedJobsShowTheirError)
{
    WriteFile(src_ + L"\\f.txt", "f");
    std::wstring upper = src_;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(c));
    struct Case {
        std::wstring source, destination;
        const wchar_t* attr;
        const wchar_t* error;
    } cases[] = {
        {src_, upper, L"BS N E",
         L"\nSource-Folder & Destination-Folder can't be same\n"},
        {L"", dst_, L"BS N E", L"\nSource-Folder can't be empty\n"},
        {dir_ / L"none", dst_, L"BS N E", L"\nSource-Folder not exist\n"},
        {src_, L"Q:\\somewhere", L"BS N E", L"\nDestination Drive not exist\n"},
    };
    for (const Case& c : cases) {
        shell_.boxes.clear();
        auto job = Job(c.source, c.destination, c.attr);
        Run(job.get());
        ASSERT_EQ(shell_.boxes.size(), 2u) << shell_.TextsOfBoxes().c_str();
        EXPECT_EQ(shell_.boxes[0].text, c.error);
        EXPECT_EQ(shell_.boxes[0].caption, L"Error Message");
        EXPECT_EQ(shell_.boxes[1].text, L"No Newer File Copied ");
        EXPECT_EQ(CopyErrorFlag, 1);  // the run is not complete
    }
}

// A Newer job that cannot read what stands at a file's destination ends in that error's box, and the run
// is not complete: nothing after that file was copied.
TEST_F(CopyEngine, JobEndedByAnErrorBoxLeavesTheRunIncomplete)
{
    WriteFile(src_ + L"\\a.txt", "a");
    WriteFile(src_ + L"\\b.txt", "b");
    auto job = Job(src_, dst_ + L"?", L"BS N E");
    Run(job.get());
    ASSERT_EQ(shell_.boxes.size(), 1u) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(shell_.boxes[0].caption, L"Error Message");
    EXPECT_EQ(CopyErrorFlag, 1);
}

TEST_F(CopyEngine, FileJobsCopyOneFileAndRefuseOtherDirections)
{
    WriteFile(src_ + L"\\one.txt", "1");
    WriteFile(src_ + L"\\two.txt", "2");
    auto job = Job(src_ + L"\\one.txt", dst_, L"C    EF");
    ::CreateDirectoryW(dst_.c_str(), nullptr);
    Run(job.get());
    EXPECT_EQ(ReadFile(dst_ + L"\\one.txt"), "1");
    EXPECT_FALSE(Exists(dst_ + L"\\two.txt"));

    DeleteTree(dst_);
    auto restore = Job(src_ + L"\\one.txt", dst_, L"R    EF");
    Run(restore.get());
    EXPECT_FALSE(Exists(dst_));
}

// The first file that cannot be copied ends the job, sets the run's error flag and is reported.
TEST_F(CopyEngine, FirstFailureEndsTheJobWithAReport)
{
    WriteFile(src_ + L"\\a.txt", "a");
    WriteFile(src_ + L"\\b.txt", "b");
    WriteFile(src_ + L"\\c.txt", "c");
    // A folder where the file must go: the copy fails.
    ::CreateDirectoryW(dst_.c_str(), nullptr);
    ::CreateDirectoryW((dst_ + L"\\a.txt").c_str(), nullptr);

    auto job = Job(src_, dst_, L"BS   E");
    Run(job.get());
    EXPECT_EQ(CopyErrorFlag, 1);
    EXPECT_FALSE(Exists(dst_ + L"\\b.txt"));
    EXPECT_FALSE(Exists(dst_ + L"\\c.txt"));

    const std::wstring report = dir_ / L"Error Report of Task 7.TXT";
    ASSERT_EQ(shell_.reportsOpened, std::vector<std::wstring>{report});
    const std::wstring text = ReadReport(report);
    EXPECT_EQ(text.rfind(L"Create date/time : ", 0), 0u);
    EXPECT_NE(text.find(L"\r\nError Report of Copy from [src] to [dst]\r\n\r\n" + src_ + L"\\a.txt\r\n"),
              std::wstring::npos)
        << text.c_str();
    EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
}

// A read-only destination keeps its bit (and its content) unless a whole copy takes its place; the copy
// then carries the source's attributes.
TEST_F(CopyEngine, ReadOnlyDestinationKeepsItsBitUnlessReplaced)
{
    const struct Case {
        const wchar_t* name;
        const wchar_t* attr;
        int sourceAge;  // seconds before now; the destination is 100 s old
        bool lockSource;
        const char* content;  // what the destination holds afterwards
        bool readOnly;
    } cases[] = {
        {L"copied.txt", L"BS   E", 10, false, "new", false},
        {L"locked.txt", L"BS   E", 10, true, "old", true},      // the copy fails
        {L"skipped.txt", L"BS N E", 200, false, "old", true},   // Newer passes over it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::wcslen(c.name)));
        DeleteTree(src_);
        const std::wstring from = src_ + L"\\" + c.name, to = dst_ + L"\\" + c.name;
        WriteFile(from, "new");
        WriteFile(to, "old");
        SetWriteTime(from, -c.sourceAge);
        SetWriteTime(to, -100);
        ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_READONLY);
        HANDLE lock = c.lockSource ? ::CreateFileW(from.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE;
        auto job = Job(src_, dst_, c.attr);
        Run(job.get());
        if (lock != INVALID_HANDLE_VALUE)
            ::CloseHandle(lock);
        EXPECT_EQ(ReadFile(to), c.content);
        EXPECT_EQ((::GetFileAttributesW(to.c_str()) & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly);
        EXPECT_EQ(CopyErrorFlag, c.lockSource ? 1 : 0);
        ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A name up to the longest the file system takes is copied: the passing copy's name fits too.
TEST_F(CopyEngine, NamesUpToTheLongestAreCopied)
{
    for (size_t length : {246u, 247u, 250u, 255u}) {
        SCOPED_TRACE(testing::Message() << "name of " << length);
        DeleteTree(src_);
        DeleteTree(dst_);
        const std::wstring name = std::wstring(length - 4, L'n') + L".txt";
        WriteFile(src_ + L"\\" + name, "long");
        ASSERT_EQ(ReadFile(src_ + L"\\" + name), "long");
        auto job = Job(src_, dst_, L"BS   E");
        Run(job.get());
        EXPECT_EQ(ReadFile(dst_ + L"\\" + name), "long");
        EXPECT_EQ(CopyErrorFlag, 0);
        EXPECT_TRUE(shell_.reportsOpened.empty());
        shell_.reportsOpened.clear();
    }
    // Passing names fit, carry the user's mark, and no two copies share one, not even of one file.
    const std::wstring name = L"C:\\d\\" + std::wstring(251, L'a');
    const std::wstring passing = PartialName(name);
    EXPECT_EQ(passing.size(), 5u + 255u);
    EXPECT_TRUE(IsOwnName(passing.c_str() + 5));
    EXPECT_NE(passing, PartialName(name));
    EXPECT_NE(passing, PartialName(L"C:\\d\\" + std::wstring(250, L'a') + L"b"));
}

// What a killed run left carries the user's mark: the listing passes over it, and a run removes it where it
// writes or packs - a Backup job its passing copies in its folders, an Advance job the work folder a killed
// pack left beside the backup folder (with its archive cut short) - and only there: an Advance job does not
// go into the Backup job's folder of the drive. Files whose names only look like the program's are data.
TEST_F(CopyEngine, LeftoversOfAKilledRunAreNeitherCopiedNorPacked)
{
    WriteFile(src_ + L"\\kept.txt", "data");
    WriteFile(src_ + L"\\sub\\more.txt", "more");
    WriteFile(LeftoverName(src_ + L"\\half.bin"), "a partial copy from a run the other way");
    const wchar_t* lookalikes[] = {L"notes.orvcopy~", L"~orvrestore-1f-2\\x.txt", L"~orv12-3.tmp"};
    for (const wchar_t* name : lookalikes)
        WriteFile(src_ + L"\\" + name, "the user's");
    const std::wstring root = dir_ / L"bk\\Backup_Drive_X";
    const std::wstring dst = root + L"\\data";
    const std::wstring gone = LeftoverName(dst + L"\\gone.bin"), deep = LeftoverName(dst + L"\\sub\\deep.bin");
    const std::wstring killedPack = LeftoverName(dir_ / L"bk\\work") + L"\\~orv1a-2.tmp";
    WriteFile(killedPack, "an archive a killed pack left");

    for (const wchar_t* attr : {L"AS   E", L"BS   E"}) {
        SCOPED_TRACE(testing::Message() << (attr[0] == L'A' ? "Advance" : "Backup"));
        WriteFile(gone, "a partial copy whose file is no more");
        WriteFile(deep, "another");
        auto job = Job(src_, dst, attr);
        lstrcpyW(job->backupRoot, root.c_str());
        Run(job.get());
        EXPECT_EQ(CopyErrorFlag, 0) << shell_.TextsOfBoxes().c_str();
        EXPECT_FALSE(Exists(killedPack));
        EXPECT_EQ(Exists(gone), attr[0] == L'A');
        EXPECT_EQ(Exists(deep), attr[0] == L'A');
    }
    EXPECT_EQ(TreeOf(dst), (std::vector<std::wstring>{L"kept.txt", L"notes.orvcopy~", L"sub", L"sub\\more.txt",
                                                      L"~orv12-3.tmp", L"~orvrestore-1f-2", L"~orvrestore-1f-2\\x.txt"}));
    const std::string archive = ReadFile(root + L".bac");
    // Names are kept as UTF-16LE at any byte offset.
    auto holds = [&](const std::wstring& name) {
        return archive.find(std::string(reinterpret_cast<const char*>(name.data()), name.size() * 2)) !=
               std::string::npos;
    };
    EXPECT_TRUE(holds(L"kept.txt"));
    EXPECT_TRUE(holds(L"more.txt"));
    EXPECT_TRUE(holds(L"notes.orvcopy~"));
    EXPECT_TRUE(holds(L"~orvrestore-1f-2"));
    EXPECT_TRUE(holds(L"~orv12-3.tmp"));
    EXPECT_FALSE(holds(OwnMark()));
    EXPECT_FALSE(holds(L"gone.bin"));
}

// A work folder that cannot be deleted after packing (a file in it held open by another program) is told: the
// archive is made, and the next run deletes the folder.
TEST_F(CopyEngine, WorkFolderHeldAfterPackingIsToldAndRemovedByTheNextRun)
{
    WriteFile(src_ + L"\\a.txt", "a");
    const std::wstring bk = dir_ / L"bk", root = bk + L"\\Backup_Drive_X";
    auto advance = [&] {
        auto job = Job(src_, root + L"\\data", L"AS   E");
        lstrcpyW(job->backupRoot, root.c_str());
        return job;
    };
    // Held before its first file, once its work folder is made.
    auto job = advance();
    job->flags = CCopyJob::kPause;
    CopyErrorFlag = 0;
    testkit::Thread worker([&] { job->f_xcopy(); });
    std::wstring work;
    for (DWORD start = ::GetTickCount(); work.empty() && ::GetTickCount() - start < 10000; ::Sleep(10))
        for (const std::wstring& name : TreeOf(bk))
            if (IsOwnName(name.c_str()))
                work = bk + L"\\" + name;
    HANDLE held = ::CreateFileW((work + L"\\held.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ::InterlockedAnd(&job->flags, ~LONG(CCopyJob::kPause));
    worker.Join();
    ::CloseHandle(held);
    ASSERT_FALSE(work.empty());
    EXPECT_EQ(shell_.TextsOfBoxes(), L"Error Message: The archive is made, but its work folder could not be deleted "
                                     L"after zipping. The next run deletes it:\n" + work + L"|");
    EXPECT_TRUE(Exists(root + L".bac"));
    EXPECT_TRUE(Exists(work));
    EXPECT_EQ(CopyErrorFlag, 1);

    shell_.boxes.clear();
    Run(advance().get());
    EXPECT_TRUE(shell_.boxes.empty()) << shell_.TextsOfBoxes().c_str();
    EXPECT_EQ(TreeOf(bk), std::vector<std::wstring>{L"Backup_Drive_X.bac"});
    EXPECT_EQ(CopyErrorFlag, 0);
}

// The one rule of what no job copies, as a listing asks it of the entries it finds below the source C:\data:
// the system's folders, folder links, the program's work names whatever their mark, and the job's own places
// however they are spelt - each of its kind only (a file named Recycled is data, and a file link is copied as
// the file it leads to).
TEST(NeverCopied, SystemFoldersLinksWorkNamesAndTheJobsOwnPlaces)
{
    const std::wstring root = L"C:\\data\\bk\\Backup_Drive_C";
    const NeverCopied copy(L"C:\\DATA\\x\\..\\mirror\\", L""), backup(root + L"\\data", root);
    enum Kind { File, Folder, FolderLink, FileLink };
    const struct {
        const NeverCopied& rule;
        std::wstring path;  // below C:\data
        Kind kind;
        bool never;
    } cases[] = {
        {copy, L"Recycled", Folder, true},
        {copy, L"sub\\system volume INFORMATION", Folder, true},
        {copy, L"..", Folder, true},
        {copy, L"Recycled", File, false},
        {copy, L"linked", FolderLink, true},
        {copy, L"linked.txt", FileLink, false},
        {copy, L"half.txt." + OwnMark() + L"-1f-2", File, true},
        {copy, L"sub\\" + OwnMark() + L"-1f-3", Folder, true},
        {copy, L"half.txt.~orv0123456789abcdef-FFFFFFFF-1", File, true},  // whoever's mark
        {copy, L"sub\\~ORVFEDCBA9876543210-1-a", Folder, true},
        {copy, L"notes.orvcopy~", File, false},
        {copy, L"~orv12-3.tmp", File, false},
        {copy, L"~orv0123456789abcdef-1-2.tmp", File, false},  // the shape ends the name
        {copy, L"~orv0123456789abcde-1-2", File, false},       // 15 digits
        {copy, L"~orv0123456789abcdef0-1-2", File, false},     // 17
        {copy, L"~orv0123456789abcdeg-1-2", File, false},
        {copy, L"~orv0123456789abcdef--2", File, false},
        {copy, L"~orv0123456789abcdef-123456789-2", File, false},  // no process id has 9 digits
        {copy, L"Mirror", Folder, true},
        {copy, L"mirror2", Folder, false},
        {copy, L"sub\\mirror", Folder, false},
        {backup, L"bk\\BACKUP_DRIVE_C", Folder, true},
        {backup, L"bk\\Backup_Drive_C.bac", File, true},
        {backup, L"bk\\Backup_Drive_C.bac", Folder, false},
        {backup, L"bk\\Backup_Drive_D.bac", File, false},
        {backup, L"bk", Folder, false},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAW entry = {};
        entry.dwFileAttributes = c.kind == Folder || c.kind == FolderLink ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (c.kind == FolderLink || c.kind == FileLink)
            entry.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        lstrcpyW(entry.cFileName, c.path.substr(c.path.rfind(L'\\') + 1).c_str());
        EXPECT_EQ(c.rule(L"C:\\data\\" + c.path, entry), c.never)
            << std::string(c.path.begin(), c.path.end()) << " (kind " << c.kind << ")";
    }
}

// A destination given as a bare drive ("E:", as a restore's home is) is the drive's root, where its copies go:
// never the drive's current folder, which may lie inside the source (a folder there would be left out).
TEST(NeverCopied, ABareDriveIsItsRoot)
{
    ScratchFolder dir(L"bare");
    const std::wstring inside = dir / L"src\\sub";
    WriteFile(inside + L"\\x.txt", "x");
    wchar_t before[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(inside.c_str()));
    const NeverCopied rule(inside.substr(0, 2), L"");
    ::SetCurrentDirectoryW(before);
    WIN32_FIND_DATAW entry = {};
    entry.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    lstrcpyW(entry.cFileName, L"sub");
    EXPECT_FALSE(rule(inside, entry));
}

// Against a FAT volume, whose times go in 2-second steps, a Newer job takes times no more than 2 seconds apart
// as the same; elsewhere a second counts. (Wine shows no FAT volume: the test stands in for one.)
TEST_F(CopyEngine, NewerOnFatTakesTimesTwoSecondsApartAsTheSame)
{
    static bool fat;
    ShellSeam.fatVolume = [](const wchar_t*) { return fat; };
    const struct {
        bool fat;
        int destinationSeconds;  // the destination's last write, from the source's
        bool copied;
    } cases[] = {
        {true, -1, false}, {true, -2, false}, {true, -3, true}, {true, 1, false},
        {false, -1, true}, {false, 0, false},
    };
    FILETIME base;
    ::GetSystemTimeAsFileTime(&base);
    auto setTime = [&](const std::wstring& path, int seconds) {
        ULARGE_INTEGER t = {{base.dwLowDateTime, base.dwHighDateTime}};
        t.QuadPart += seconds * 10000000LL - 3600 * 10000000LL;
        const FILETIME when = {t.LowPart, t.HighPart};
        HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ::SetFileTime(h, nullptr, nullptr, &when);
        ::CloseHandle(h);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fat ? "FAT, " : "not FAT, ") << c.destinationSeconds << " s");
        fat = c.fat;
        WriteFile(src_ + L"\\a.txt", "new");
        WriteFile(dst_ + L"\\a.txt", "old");
        setTime(src_ + L"\\a.txt", 0);
        setTime(dst_ + L"\\a.txt", c.destinationSeconds);
        auto job = Job(src_, dst_, L"BS N E");
        Run(job.get());
        EXPECT_EQ(ReadFile(dst_ + L"\\a.txt"), c.copied ? "new" : "old");
    }
}

// A link in a tree the program removes (a backup folder once packed, what a restore unpacked, what a killed
// run left) is removed as a link and never entered: what it points at stays. (Wine shows a Unix link to a
// folder as a folder with the reparse-point attribute, and cannot remove the link itself while what it
// points at holds anything.)
TEST_F(CopyEngine, RemovalsNeverEnterALink)
{
    const std::wstring outside = dir_ / L"outside";
    const std::wstring ownLooking = LeftoverName(outside + L"\\named.bin");
    WriteFile(outside + L"\\precious.txt", "precious");
    WriteFile(ownLooking, "named as the program names its files, behind a link");
    const std::string target = testkit::UnixPath(outside);
    const std::wstring tree = dir_ / L"tree", work = LeftoverName(dst_ + L"\\work");
    WriteFile(tree + L"\\sub\\a.txt", "a");
    WriteFile(work + L"\\sub\\b.txt", "b");
    const std::wstring links[] = {tree + L"\\sub\\link", dir_ / L"link", work + L"\\sub\\link", dst_ + L"\\link"};
    for (const std::wstring& link : links)
        if (!testkit::MakeUnixLink(link, target))
            GTEST_SKIP() << "needs Wine to make a Unix link";

    RemoveTree(tree);
    RemoveTree(dir_ / L"link");
    RemoveLeftovers(dst_, true);
    EXPECT_FALSE(Exists(tree + L"\\sub\\a.txt"));
    EXPECT_FALSE(Exists(work + L"\\sub\\b.txt"));
    EXPECT_EQ(ReadFile(outside + L"\\precious.txt"), "precious");
    EXPECT_TRUE(Exists(ownLooking));
    for (const std::wstring& link : links)
        testkit::RemoveUnixLink(link);
}

// When nothing opens the report (no program for its type), a box names where it is.
TEST_F(CopyEngine, ReportThatCannotBeOpenedIsNamed)
{
    const std::wstring report = dir_ / L"Error Report of Task 3.orvnoassoc";
    WriteFile(report, "report");
    OpenReportWithShell(report.c_str());
    ASSERT_EQ(shell_.boxes.size(), 1u);
    EXPECT_NE(shell_.boxes[0].text.find(report), std::wstring::npos) << shell_.TextsOfBoxes().c_str();
}

}  // namespace
