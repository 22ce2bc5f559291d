// Rar.exe's unpack, run as the backup program runs it: archives written by hand, entry by entry.
#include <gtest/gtest.h>
#include <windows.h>

#include "unix_link.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One entry of the archive format: kind, name length in UTF-16 units, the name, and for a file its
// attributes, last-write time, size and bytes.
std::string Entry(bool folder, const std::wstring& name, const std::string& data = "")
{
    std::string e(1, folder ? '\1' : '\0');
    const uint16_t length = static_cast<uint16_t>(name.size());
    e.append(reinterpret_cast<const char*>(&length), 2);
    e.append(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    if (folder)
        return e;
    const uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
    const uint64_t written = 0x01D0000000000000ull, size = data.size();
    e.append(reinterpret_cast<const char*>(&attributes), 4);
    e.append(reinterpret_cast<const char*>(&written), 8);
    e.append(reinterpret_cast<const char*>(&size), 8);
    return e + data;
}

std::string Archive(const std::vector<std::string>& entries)
{
    std::string a("ORVARC1\0", 8);
    for (const std::string& e : entries)
        a += e;
    return a;
}

// Long paths as the wide file functions take them.
std::wstring Long(const std::wstring& path)
{
    return path.size() < MAX_PATH - 12 ? path : L"\\\\?\\" + path;
}

std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(Long(path).c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file and folder below folder, as paths relative to it, sorted.
void List(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW f;
    HANDLE h = FindFirstFileW(Long(folder + L"\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = f.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out.push_back(prefix + name);
        if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(f.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            List(folder + L"\\" + name, prefix + name + L"\\", out);
    } while (FindNextFileW(h, &f));
    FindClose(h);
}

void RemoveTree(const std::wstring& folder)
{
    std::vector<std::wstring> all;
    List(folder, L"", all);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        std::wstring path = folder + L"\\" + *it;
        SetFileAttributesW(Long(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(Long(path).c_str()))
            RemoveDirectoryW(Long(path).c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

class RarUnpack : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH], suite[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        GetEnvironmentVariableW(L"ORV_SUITE_DIR", suite, MAX_PATH);
        rar_ = std::wstring(suite) + L"\\Rar.exe";
        root_ = std::wstring(temp) + L"orvrar-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(root_);
        CreateDirectoryW(root_.c_str(), nullptr);
        target_ = root_ + L"\\restore";
        CreateDirectoryW(target_.c_str(), nullptr);
        archive_ = root_ + L"\\job.bac";
    }
    void TearDown() override { RemoveTree(root_); }

    // Writes the archive and unpacks it into the target folder; the exit code.
    DWORD Unpack(const std::string& archive)
    {
        std::ofstream(archive_.c_str(), std::ios::binary | std::ios::trunc) << archive;
        return Rar(L"X", archive_, target_);
    }

    // Runs the archiver as the backup program does; the exit code.
    DWORD Rar(const wchar_t* command, const std::wstring& archive, const std::wstring& folder)
    {
        std::wstring line = L"\"" + rar_ + L"\" " + command + L" \"" + archive + L"\" \"" + folder + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        if (!CreateProcessW(rar_.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return 1000;
        WaitForSingleObject(pi.hProcess, 60000);
        DWORD code = 1001;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        return code;
    }

    // What lies below the root besides the archive, relative to the root.
    std::vector<std::wstring> Tree()
    {
        std::vector<std::wstring> all, out;
        List(root_, L"", all);
        for (const std::wstring& p : all)
            if (p != L"job.bac")
                out.push_back(p);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::wstring rar_, root_, target_, archive_;
};

TEST_F(RarUnpack, WritesTheTreeBelowTheFolder)
{
    ASSERT_EQ(Unpack(Archive({Entry(true, L""), Entry(true, L"bk"), Entry(false, L"bk\\a.txt", "alpha"),
                              Entry(false, L"bk\\sub\\b.txt", "beta"), Entry(false, L"con1.txt", "not a device"),
                              Entry(false, L"a..b.txt", "dots inside a name")})),
              0u);
    EXPECT_EQ(Tree(), (std::vector<std::wstring>{L"restore", L"restore\\a..b.txt", L"restore\\bk",
                                                  L"restore\\bk\\a.txt", L"restore\\bk\\sub", L"restore\\bk\\sub\\b.txt",
                                                  L"restore\\con1.txt"}));
    EXPECT_EQ(ReadAll(target_ + L"\\bk\\sub\\b.txt"), "beta");
}

// A device name or a name that leaves the folder refuses the archive, whatever came before it: the
// folder is left as it was.
TEST_F(RarUnpack, RefusesDeviceNamesAndNamesOutsideTheFolder)
{
    const struct {
        bool folder;
        const wchar_t* name;
    } bad[] = {
        {false, L"CON"},          {false, L"nul.txt"},       {false, L"bk\\Aux"},     {false, L"bk\\prn.log"},
        {false, L"COM1"},         {false, L"bk\\com9.dat"},  {false, L"LPT1.txt"},    {false, L"lpt9"},
        {false, L"NUL .txt"},     {true, L"bk\\CON"},        {true, L"con\\x"},       {false, L"..\\outside.txt"},
        {false, L"bk\\..\\..\\outside.txt"}, {false, L"bk/../../outside.txt"}, {false, L"\\outside.txt"},
        {false, L"C:outside.txt"}, {false, L"C:\\outside.txt"}, {false, L"a.txt:stream"}, {false, L"bk\\.\\a.txt"},
        {false, L"bk\\\\a.txt"},  {false, L"trailing."},     {false, L""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(testing::Message() << "entry " << std::string(b.name, b.name + std::wcslen(b.name)));
        const std::string archive =
            Archive({Entry(true, L"bk"), Entry(false, L"bk\\first.txt", "written first"),
                     b.folder ? Entry(true, b.name) : Entry(false, b.name, "payload")});
        EXPECT_EQ(Unpack(archive), 2u);
        EXPECT_EQ(Tree(), std::vector<std::wstring>{L"restore"});
    }
}

// A damaged archive fails after some entries were read: what the unpack made goes, what was there
// before stays as it was.
TEST_F(RarUnpack, FailedUnpackRemovesWhatItWrote)
{
    std::ofstream((target_ + L"\\keep.txt").c_str(), std::ios::binary) << "old";
    const std::string good = Archive({Entry(true, L"bk"), Entry(false, L"bk\\new.txt", "new"),
                                      Entry(false, L"keep.txt", "replacement")});
    const std::string cases[] = {
        good + Entry(false, L"bk\\last.txt", "cut short").substr(0, 30),  // the last entry's data ends early
        good + std::string("\3", 1),                                      // an entry of no known kind
        good.substr(0, good.size() - 4),                                  // keep.txt's data ends early
    };
    for (const std::string& archive : cases) {
        EXPECT_EQ(Unpack(archive), 2u);
        EXPECT_EQ(Tree(), (std::vector<std::wstring>{L"restore", L"restore\\keep.txt"}));
        EXPECT_EQ(ReadAll(target_ + L"\\keep.txt"), "old");
    }
    EXPECT_EQ(Unpack(good), 0u);
    EXPECT_EQ(ReadAll(target_ + L"\\keep.txt"), "replacement");
}


// A file that stood where the archive puts one is put back when a later entry cannot be placed (a folder
// stands where a file should go): its contents, its read-only bit, its own name rather than the archive's
// spelling of it, and its own folder whichever separator the entry's name uses.
TEST_F(RarUnpack, FailedUnpackPutsBackTheFilesItReplaced)
{
    const struct {
        const char* what;
        std::vector<std::wstring> before;  // files below the target, each holding "old"
        std::wstring entry;                // the archive's name for the first of them
        bool readOnly;
    } rows[] = {
        {"read-only", {L"keep.txt"}, L"keep.txt", true},
        {"other case", {L"sub\\b.txt"}, L"SUB\\B.TXT", false},
        {"'/' names", {L"out\\sub\\f.txt"}, L"out/sub/f.txt", false},
        {"'/' names, a file of the name above", {L"out\\sub\\f.txt", L"out\\f.txt"}, L"out/sub/f.txt", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RemoveTree(target_);
        CreateDirectoryW(target_.c_str(), nullptr);
        for (const std::wstring& file : row.before) {
            for (size_t slash = file.find(L'\\'); slash != std::wstring::npos; slash = file.find(L'\\', slash + 1))
                CreateDirectoryW((target_ + L"\\" + file.substr(0, slash)).c_str(), nullptr);
            std::ofstream((target_ + L"\\" + file).c_str(), std::ios::binary) << "old";
        }
        const std::wstring first = target_ + L"\\" + row.before[0];
        if (row.readOnly)
            SetFileAttributesW(first.c_str(), FILE_ATTRIBUTE_READONLY);
        CreateDirectoryW((target_ + L"\\blocker").c_str(), nullptr);
        const std::vector<std::wstring> tree = Tree();
        EXPECT_EQ(Unpack(Archive({Entry(false, row.entry, "replacement"), Entry(false, L"new.txt", "new"),
                                  Entry(false, L"blocker", "a file where a folder is")})),
                  2u);
        EXPECT_EQ(Tree(), tree);
        for (const std::wstring& file : row.before)
            EXPECT_EQ(ReadAll(target_ + L"\\" + file), "old");
        EXPECT_EQ((GetFileAttributesW(first.c_str()) & FILE_ATTRIBUTE_READONLY) != 0, row.readOnly);
        SetFileAttributesW(first.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

class RarPack : public RarUnpack {
protected:
    // Creates path's folders and writes content there, whatever the path's length.
    static void Write(const std::wstring& path, const std::string& content)
    {
        for (size_t i = path.find(L'\\', 3); i != std::wstring::npos; i = path.find(L'\\', i + 1))
            CreateDirectoryW(Long(path.substr(0, i)).c_str(), nullptr);
        HANDLE h = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, content.data(), DWORD(content.size()), &written, nullptr);
        CloseHandle(h);
    }
    // The files the archiver left beside the archive while it worked.
    std::vector<std::wstring> Passing()
    {
        std::vector<std::wstring> all, out;
        List(root_, L"", all);
        for (const std::wstring& p : all)
            if (p.find(L"~orv") != std::wstring::npos)
                out.push_back(p);
        return out;
    }
};

// Entries deeper than MAX_PATH, and a file name of 251 characters, pack and unpack like short ones.
TEST_F(RarPack, LongPathsRoundTrip)
{
    const std::wstring src = root_ + L"\\src";
    std::wstring deep = src;
    for (wchar_t c : {L'a', L'b', L'c'})
        deep += L"\\" + std::wstring(100, c);
    const std::wstring name = std::wstring(247, L'n') + L".txt";
    Write(deep + L"\\far.txt", "far");
    Write(src + L"\\" + name, "long name");
    Write(src + L"\\near.txt", "near");
    ASSERT_EQ(ReadAll(deep + L"\\far.txt"), "far");

    ASSERT_EQ(Rar(L"A", archive_, src), 0u);
    ASSERT_EQ(Rar(L"X", archive_, target_), 0u);
    const std::wstring home = target_ + src.substr(2);
    EXPECT_EQ(ReadAll(home + deep.substr(src.size()) + L"\\far.txt"), "far");
    EXPECT_EQ(ReadAll(home + L"\\" + name), "long name");
    EXPECT_EQ(ReadAll(home + L"\\near.txt"), "near");
    EXPECT_TRUE(Passing().empty());
}

// A pack that fails (a file of the folder cannot be read) leaves the previous archive as it was, and no
// passing file beside it.
TEST_F(RarPack, FailedPackKeepsThePreviousArchive)
{
    const std::wstring src = root_ + L"\\src";
    Write(src + L"\\a.txt", "first");
    ASSERT_EQ(Rar(L"A", archive_, src), 0u);
    const std::string before = ReadAll(archive_);
    ASSERT_GT(before.size(), 8u);

    Write(src + L"\\a.txt", "second");
    HANDLE lock = CreateFileW((src + L"\\a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Rar(L"A", archive_, src), 2u);
    CloseHandle(lock);
    EXPECT_EQ(ReadAll(archive_), before);
    EXPECT_TRUE(Passing().empty());
}

// A folder given relative to the current folder keeps that name inside the archive; a folder link below it,
// to itself or out of it, is never entered: neither it nor what it leads to is packed.
TEST_F(RarPack, RelativeNamesAndFolderLinks)
{
    const std::wstring src = root_ + L"\\work\\bk\\Backup_Drive_C";
    Write(src + L"\\a.txt", "a");
    Write(root_ + L"\\outside\\secret.txt", "not of the folder");
    if (!testkit::MakeUnixLink(src + L"\\loop", ".") || !testkit::MakeUnixLink(src + L"\\out", "../../../outside"))
        GTEST_SKIP() << "needs Wine to make a Unix link";

    // As the backup program packs: the archive and the folder named relative to its work folder.
    wchar_t before[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, before);
    SetCurrentDirectoryW((root_ + L"\\work").c_str());
    const DWORD packed = Rar(L"A", L"Backup_Drive_C.bac", L"bk\\Backup_Drive_C");
    SetCurrentDirectoryW(before);
    testkit::RemoveUnixLink(src + L"\\loop");
    testkit::RemoveUnixLink(src + L"\\out");
    ASSERT_EQ(packed, 0u);
    ASSERT_EQ(Rar(L"X", root_ + L"\\work\\Backup_Drive_C.bac", target_), 0u);
    std::vector<std::wstring> unpacked;
    List(target_, L"", unpacked);
    std::sort(unpacked.begin(), unpacked.end());
    EXPECT_EQ(unpacked, (std::vector<std::wstring>{L"bk", L"bk\\Backup_Drive_C", L"bk\\Backup_Drive_C\\a.txt"}));
    EXPECT_TRUE(Passing().empty());
}

}  // namespace
