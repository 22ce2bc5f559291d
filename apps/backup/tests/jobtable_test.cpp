// The job table and its task files: the byte layout, round trips and files that do not match their count.
#include "JobTable.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring TempFile(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    ::GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name + std::to_wstring(::GetCurrentProcessId()) + L".orvBackup";
}

std::vector<unsigned char> Bytes(const std::wstring& path)
{
    std::vector<unsigned char> out;
    if (FILE* f = _wfopen(path.c_str(), L"rb")) {
        unsigned char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = _wfopen(path.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<unsigned char> Utf16(const std::wstring& text)
{
    std::vector<unsigned char> out;
    for (wchar_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

class TaskFile : public ::testing::Test {
protected:
    void SetUp() override { ClearJobTable(); }
    void TearDown() override { ::DeleteFileW(path_.c_str()); }
    std::wstring path_ = TempFile(L"orvtask");
};

TEST_F(TaskFile, EmptyTableIsTheCountLineAlone)
{
    ASSERT_TRUE(WriteTaskFile(path_.c_str()));
    EXPECT_EQ(Bytes(path_), (std::vector<unsigned char>{0x30, 0x00, 0x0A, 0x00}));
}

TEST_F(TaskFile, JobsRoundTripWithFixedBlocksAndZeroTails)
{
    ASSERT_TRUE(StoreJob(0, L"C:\\Data\\", L"E:\\", L"BS   ED"));
    ASSERT_TRUE(StoreJob(1, L"E:\\bk\\Backup_Drive_C.bac", L"", L"RS   ED"));
    ASSERT_TRUE(StoreJob(2, L"C:\\a.txt", L"F:\\x", L"C  N EF"));
    JobTable.count = 3;
    ASSERT_TRUE(WriteTaskFile(path_.c_str()));

    std::vector<unsigned char> bytes = Bytes(path_);
    ASSERT_EQ(bytes.size(), 4u + 3u * 4136u);
    EXPECT_EQ(bytes[0], 0x33);
    EXPECT_EQ(bytes[2], 0x0A);
    for (int j = 0; j < 3; ++j) {
        const unsigned char* block = bytes.data() + 4 + j * 4136;
        for (int b = 2048 + 1024; b < 4096; ++b)
            ASSERT_EQ(block[b], 0) << "destination tail, job " << j;
        for (int b = 4096 + 20; b < 4136; ++b)
            ASSERT_EQ(block[b], 0) << "attribute tail, job " << j;
    }

    ClearJobTable();
    ASSERT_TRUE(ReadTaskFile(path_.c_str()));
    ASSERT_EQ(JobTable.count, 3);
    EXPECT_STREQ(JobTable.jobs[0].source, L"C:\\Data\\");
    EXPECT_STREQ(JobTable.jobs[0].destination, L"E:\\");
    EXPECT_STREQ(JobTable.jobs[0].attributes, L"BS   ED");
    // The restore job keeps both halves of its source.
    EXPECT_STREQ(JobTable.jobs[1].source, L"E:\\bk\\Backup_Drive_C");
    EXPECT_STREQ(ArchivePath(JobTable.jobs[1]), L"E:\\bk\\Backup_Drive_C.bac");
    EXPECT_STREQ(JobTable.jobs[2].attributes, L"C  N EF");
    EXPECT_TRUE(IsFileJob(JobTable.jobs[2].attributes));
    EXPECT_FALSE(IsFileJob(JobTable.jobs[0].attributes));
}

TEST_F(TaskFile, MissingFileLeavesTheTableAlone)
{
    StoreJob(0, L"C:\\keep", L"E:\\", kTemplateNewJob);
    JobTable.count = 1;
    EXPECT_FALSE(ReadTaskFile(L"C:\\no such folder\\none.orvBackup"));
    EXPECT_EQ(JobTable.count, 1);
    EXPECT_STREQ(JobTable.jobs[0].source, L"C:\\keep");
}

// Files whose count line does not match what follows, or whose fields lack terminators.
TEST_F(TaskFile, MalformedFilesStayInsideTheTable)
{
    struct Case {
        const wchar_t* countLine;
        int blocks;
        int expectedCount;
    } cases[] = {
        {L"3\n", 1, 3},       // short file: the missing jobs read as empty
        {L"99\n", 2, 50},     // more than the table holds
        {L"-7\n", 1, 0},      // negative
        {L"x3\n", 1, 0},      // not a number
        {L"  2\n", 2, 2},     // leading blanks
        {L"", 0, 0},          // empty file
    };
    for (const Case& c : cases) {
        ClearJobTable();
        std::vector<unsigned char> bytes = Utf16(c.countLine);
        for (int j = 0; j < c.blocks; ++j) {
            // Every unit of the block is 'X': no terminator anywhere.
            std::vector<unsigned char> block = Utf16(std::wstring(2068, L'X'));
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        WriteBytes(path_, bytes);
        ASSERT_TRUE(ReadTaskFile(path_.c_str()));
        EXPECT_EQ(JobTable.count, c.expectedCount) << "count line " << (c.countLine[0] ? c.countLine[0] : L'-');
        for (int j = 0; j < JobTable.count; ++j) {
            const JobRecord& job = JobTable.jobs[j];
            size_t expected = j < c.blocks ? 511u : 0u;
            EXPECT_EQ(wcsnlen(job.source, kSourceUnits), expected);
            EXPECT_EQ(wcsnlen(ArchivePath(job), kPathUnits), expected);
            EXPECT_EQ(wcsnlen(job.destination, kDestinationUnits), expected);
            EXPECT_EQ(wcsnlen(job.attributes, kAttributeUnits), j < c.blocks ? 9u : 0u);
        }
    }
}

// A save onto a disk without room for the whole table leaves the file as it was, and no passing file.
TEST_F(TaskFile, SaveOntoAFullDiskKeepsTheFileAsItWas)
{
    backup_test::ScratchFolder dir(L"fulltask");
    backup_test::SmallDisk disk(dir / L"small");
    if (!disk.Mounted())
        GTEST_SKIP() << "needs to mount a 2 MB tmpfs into the Wine prefix (run the tests as root): " << disk.Why();
    const std::wstring path = dir / L"small\\jobs.orvBackup";
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(StoreJob(i, (L"C:\\source" + std::to_wstring(i)).c_str(), L"E:\\", L"BS   ED"));
    JobTable.count = 3;
    ASSERT_TRUE(WriteTaskFile(path.c_str()));
    const std::vector<unsigned char> before = Bytes(path);
    ASSERT_EQ(before.size(), 4u + 3u * 4136u);
    // Room for less than the table, even with the old file's room added to it.
    ASSERT_TRUE(disk.FillUpTo(4 * 1024));

    JobTable.count = 5;
    EXPECT_FALSE(WriteTaskFile(path.c_str()));
    EXPECT_TRUE(Bytes(path) == before) << Bytes(path).size() << " bytes";
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW((dir / L"small\\*").c_str(), &find);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do {
        if (find.cFileName[0] != L'.')
            names.push_back(find.cFileName);
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"filler.bin", L"jobs.orvBackup"}));
}

TEST(JobTableEdit, StoreFindAndRemove)
{
    ClearJobTable();
    ASSERT_TRUE(StoreJob(0, L"C:\\a", L"E:\\one", kTemplateNewJob));
    ASSERT_TRUE(StoreJob(1, L"E:\\Backup_Drive_C.bac", L"", L"RS   E"));
    ASSERT_TRUE(StoreJob(2, L"C:\\a", L"E:\\two", kTemplateNewJob));
    JobTable.count = 3;
    EXPECT_EQ(FindJobBySource(L"E:\\Backup_Drive_C.bac"), 1);
    EXPECT_EQ(CountJobsBySource(L"C:\\a"), 2);
    EXPECT_EQ(FindJobBySourceAndDestination(L"C:\\a", L"E:\\two"), 2);
    EXPECT_EQ(FindJobBySource(L"C:\\none"), -1);

    // Deleting a job in front of the restore job keeps its archive path with it.
    RemoveJob(0);
    EXPECT_EQ(JobTable.count, 2);
    EXPECT_STREQ(ArchivePath(JobTable.jobs[0]), L"E:\\Backup_Drive_C.bac");
    EXPECT_STREQ(JobTable.jobs[1].destination, L"E:\\two");
    EXPECT_STREQ(JobTable.jobs[2].source, L"");

    // Texts that do not fit their fields are refused, the job stays as it was.
    std::wstring longPath(600, L'p');
    EXPECT_FALSE(StoreJob(0, longPath.c_str(), L"E:\\", kTemplateNewJob));
    EXPECT_FALSE(StoreJob(0, L"C:\\a", L"E:\\", L"BS   EDDDDD"));
    EXPECT_STREQ(JobTable.jobs[0].source, L"E:\\Backup_Drive_C");
}

}  // namespace
