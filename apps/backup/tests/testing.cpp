/*
 * Supports the backup program's tests by replacing the program's shell seam with recording
 * functions. It also makes and removes scratch trees, reads and writes files by long paths, and
 * mounts a small tmpfs through the Unix side. RecordingShell copies the global ShellSeam when it
 * is built, points the seam at the free functions below through the single g_current pointer, and
 * puts the copy back when it is destroyed. The file helpers go through LongPath so that deep trees
 * work. SmallDisk confirms each mount change by polling the total size Windows reports until it
 * matches.
 */
#include "testing.h"

#include "Archiver.h"
#include "Files.h"
#include "NeverCopied.h"
#include "unix_link.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace backup_test {

namespace {
// The shell that the seam's functions record into; while it is null they only answer.
RecordingShell* g_current = nullptr;

// The box is stored before onBox is called, so the callback sees it as boxes.back(). Every box is
// answered with IDOK, whatever buttons it has.
int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, UINT)
{
    if (g_current) {
        g_current->boxes.push_back({text, caption});
        if (g_current->onBox)
            g_current->onBox(g_current->boxes.back());
    }
    return IDOK;
}
void RecordReport(const wchar_t* path)
{
    if (g_current)
        g_current->reportsOpened.push_back(path);
}
// The count is stored before onFinished is called, the same order as in RecordBox.
void RecordFinished(int count)
{
    if (g_current) {
        g_current->finished.push_back(count);
        if (g_current->onFinished)
            g_current->onFinished(count);
    }
}
}  // namespace

// saved_ copies the seam before any of its functions are replaced, so the destructor can restore
// it whole.
RecordingShell::RecordingShell(const std::wstring& reportFolder) : saved_(ShellSeam), reportFolder_(reportFolder)
{
    // Zero-filled, so the buffer holds a terminated string even when the variable is not set.
    wchar_t suite[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"ORV_SUITE_DIR", suite, MAX_PATH);
    archiver_ = std::wstring(suite) + L"\\Rar.exe";
    g_current = this;
    ShellSeam.messageBox = RecordBox;
    ShellSeam.openReport = RecordReport;
    ShellSeam.showFinished = RecordFinished;
    // The seam keeps raw pointers into archiver_ and reportFolder_. They stay valid because the
    // destructor restores the seam before these members are destroyed.
    ShellSeam.archiver = archiver_.c_str();
    ShellSeam.reportFolder = reportFolder_.c_str();
}

RecordingShell::~RecordingShell()
{
    ShellSeam = saved_;
    g_current = nullptr;
}

std::wstring RecordingShell::TextsOfBoxes() const
{
    std::wstring all;
    // Each box becomes "caption: text|". For example, caption Backup with text Done gives "Backup:
    // Done|".
    for (const Box& b : boxes)
        all += b.caption + L": " + b.text + L"|";
    return all;
}

ScratchFolder::ScratchFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps test processes apart: name "copy" in process 412 gives
    // ...orvbk-copy-412.
    path_ = std::wstring(temp) + L"orvbk-" + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    while (!path_.empty() && path_.back() == L'\\')
        path_.pop_back();
    // Clears whatever an earlier run with the same name and process id left, then creates the
    // folder afresh.
    DeleteTree(path_);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder()
{
    DeleteTree(path_);
}

void WriteFile(const std::wstring& path, const std::string& content)
{
    size_t slash = path.rfind(L'\\');
    // Starts at index 3 to pass the root "C:\" and creates each parent in turn. For C:\a\b\f.txt,
    // slash is 6, so C:\a (i=4) and then C:\a\b (i=6) are made.
    for (size_t i = path.find(L'\\', 3); i != std::wstring::npos && i <= slash; i = path.find(L'\\', i + 1))
        ::CreateDirectoryW(LongPath(path.substr(0, i)).c_str(), nullptr);
    ::SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    // Opened in binary, so the content is written byte for byte. The attributes were reset to
    // normal just before, so a read-only file can be overwritten.
    FILE* f = _wfopen(LongPath(path).c_str(), L"wb");
    if (!f)
        return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

std::string ReadFile(const std::wstring& path)
{
    FILE* f = _wfopen(LongPath(path).c_str(), L"rb");
    if (!f)
        return "<missing>";
    std::string out;
    char buf[4096];
    size_t n;
    // Reads in 4096-byte chunks until fread returns 0, which happens at end of file or on error.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

std::wstring ReadReport(const std::wstring& path)
{
    const std::string bytes = ReadFile(path);
    // Only text behind the FF FE byte-order mark counts. A missing file also yields "<missing>"
    // here, because ReadFile's marker has no such mark.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xFF\xFE") != 0)
        return L"<missing>";
    // The byte count is halved and an odd trailing byte is dropped: 2 + 7 bytes give 3 characters.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
}

bool Exists(const std::wstring& path)
{
    return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetWriteTime(const std::wstring& path, int secondsFromNow)
{
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // FILETIME counts 100-ns ticks, 10,000,000 per second, so -60 moves the time back by
    // 600,000,000 ticks. A negative product wraps through the unsigned QuadPart to the same
    // result.
    t.QuadPart += static_cast<long long>(secondsFromNow) * 10000000LL;
    FILETIME when = {t.LowPart, t.HighPart};
    // Only the last-write time changes; creation and access times are passed as null and stay as
    // they are.
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetFileTime(h, nullptr, nullptr, &when);
    ::CloseHandle(h);
}

void DeleteTree(const std::wstring& path)
{
    // Folder by folder with the wide functions, so that trees deeper than MAX_PATH go too.
    const std::wstring longPath = LongPath(path);
    // A path that does not exist is not an error: there is nothing to delete.
    DWORD attributes = ::GetFileAttributesW(longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link a test left (one that failed half way): the link goes, never what it leads to.
        testkit::RemoveUnixLink(path);
        return;
    }
    ::SetFileAttributesW(longPath.c_str(), attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(longPath.c_str());
        return;
    }
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(path + L"\\*").c_str(), &find);
    // Children are deleted first, since RemoveDirectoryW removes only an empty folder.
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Skipping . and .. keeps the recursion out of the folder itself and its parent.
            if (std::wcscmp(find.cFileName, L".") && std::wcscmp(find.cFileName, L".."))
                DeleteTree(path + L"\\" + find.cFileName);
        } while (::FindNextFileW(h, &find));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(longPath.c_str());
}

std::wstring WithoutDrive(const std::wstring& path)
{
    // Only the drive-letter form is stripped. A path like \\server\share or a relative path comes
    // back unchanged.
    return path.size() >= 2 && path[1] == L':' ? path.substr(2) : path;
}

std::wstring LeftoverName(const std::wstring& path)
{
    // The counter runs across calls, so names within a run differ: first -0-1, then -0-2.
    static int serial = 0;
    return path + L"." + OwnMark() + L"-0-" + std::to_wstring(++serial);  // no process of the program has id 0
}

std::wstring ForeignLeftoverName(const std::wstring& path)
{
    static int serial = 0;
    // Picks whichever of the two marks differs from OwnMark() in characters 4 to 7, so the mark
    // used always differs from the user's.
    const std::wstring other = OwnMark().compare(4, 4, L"0123") ? L"~orv0123456789ABCDEF" : L"~orvFEDCBA9876543210";
    return path + L"." + other + L"-99-" + std::to_wstring(++serial);
}

bool PackWhole(const std::wstring& archive, const std::wstring& folder)
{
    // Splits at the last backslash into folder and file name: C:\t\b.rar gives C:\t and b.rar.
    const size_t slash = archive.rfind(L'\\');
    return PackFolder(archive.substr(0, slash), archive.substr(slash + 1), folder) == ArchiverResult::Done;
}

std::vector<std::wstring> TreeOf(const std::wstring& folder, const std::wstring& prefix)
{
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW find;
    // A folder that cannot be listed gives an empty list.
    HANDLE h = ::FindFirstFileW(LongPath(folder + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::wstring name = find.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out.push_back(prefix + name);
        if ((find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            for (const std::wstring& below : TreeOf(folder + L"\\" + name, prefix + name + L"\\"))
                out.push_back(below);
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
    // Each level is sorted, and the top call's sort fixes the final order of the whole list.
    std::sort(out.begin(), out.end());
    return out;
}

SmallDisk::SmallDisk(const std::wstring& folder) : folder_(folder)
{
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // An empty Unix path leaves started_ and mounted_ false, so Mounted() reports false.
    unix_ = testkit::UnixPath(folder);
    if (unix_.empty())
        return;
    started_ = testkit::RunUnixProgram("/bin/mount", "-t tmpfs -o size=2m orvbackup-test " + unix_);
    // A 2 MB tmpfs shows a total of at most 4 MiB (4u << 20 = 4,194,304). A larger total means
    // Windows still sees the folder's own disk.
    mounted_ = started_ && WaitTotal([](unsigned long long total) { return total <= 4u << 20; });
}

SmallDisk::~SmallDisk()
{
    // Only a disk that this object mounted is cleared and unmounted.
    if (mounted_) {
        DeleteTree(folder_ + L"\\dst");
        testkit::RunUnixProgram("/bin/umount", "-l " + unix_);  // detached even while something still looks into it
        WaitTotal([](unsigned long long total) { return total > 16u << 20; });
    }
}

bool SmallDisk::Grow()
{
    return testkit::RunUnixProgram("/bin/mount", "-o remount,size=16m " + unix_) &&
           WaitTotal([](unsigned long long total) { return total >= 8u << 20 && total != ~0ull; });
}

bool SmallDisk::MakeReadOnly()
{
    if (!testkit::RunUnixProgram("/bin/mount", "-o remount,ro " + unix_))
        return false;
    // Read-only once a new file cannot be made.
    const std::wstring probe = folder_ + L"\\probe.tmp";
    // Tries every 50 ms for up to 5 s. DWORD subtraction keeps the elapsed time right across a
    // GetTickCount wrap.
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000; ::Sleep(50)) {
        HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return true;
        ::CloseHandle(h);
        ::DeleteFileW(probe.c_str());
    }
    return false;
}

bool SmallDisk::FillUpTo(unsigned long long bytes)
{
    ULARGE_INTEGER free, total;
    if (!::GetDiskFreeSpaceExW(folder_.c_str(), &free, &total, nullptr) || free.QuadPart < bytes)
        return false;
    // Writes free minus bytes of filler: with 1,500,000 free and bytes 100,000, the filler is
    // 1,400,000 bytes. Success then needs free space at or below bytes.
    WriteFile(folder_ + L"\\filler.bin", std::string(size_t(free.QuadPart - bytes), 'f'));
    return ::GetDiskFreeSpaceExW(folder_.c_str(), &free, &total, nullptr) && free.QuadPart <= bytes;
}

std::string SmallDisk::Why() const
{
    // The Unix path, plus the size seen now once the mount command ran.
    return unix_ + (started_ ? " mounted, size " + std::to_string(TotalBytes()) : " not mounted");
}

unsigned long long SmallDisk::TotalBytes() const
{
    ULARGE_INTEGER free, total;
    // ~0ull marks a failed query.
    return ::GetDiskFreeSpaceExW(folder_.c_str(), &free, &total, nullptr) ? total.QuadPart : ~0ull;
}

bool SmallDisk::WaitTotal(bool (*good)(unsigned long long)) const
{
    // Polls every 50 ms for up to 5 s and returns false if good never held.
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000; ::Sleep(50))
        if (good(TotalBytes()))
            return true;
    return false;
}

}  // namespace backup_test
