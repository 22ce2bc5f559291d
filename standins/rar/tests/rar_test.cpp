// Rar.exe's unpack, run as the backup program runs it: archives written by hand, entry by entry.
#include <gtest/gtest.h>
#include <windows.h>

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

std::string ReadAll(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file and folder below folder, as paths relative to it, sorted.
void List(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW f;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &f);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = f.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out.push_back(prefix + name);
        if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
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
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str()))
            RemoveDirectoryW(path.c_str());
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
        std::wstring line = L"\"" + rar_ + L"\" X \"" + archive_ + L"\" \"" + target_ + L"\"";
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

}  // namespace
