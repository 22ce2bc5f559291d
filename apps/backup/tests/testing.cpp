#include "testing.h"

#include "DialogCopy.h"

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace backup_test {

namespace {
RecordingShell* g_current = nullptr;

int RecordBox(HWND, const wchar_t* text, const wchar_t* caption, UINT)
{
    if (g_current)
        g_current->boxes.push_back({text, caption});
    return IDOK;
}
void RecordReport(const wchar_t* path)
{
    if (g_current)
        g_current->reportsOpened.push_back(path);
}
void RecordFinished(int count)
{
    if (g_current)
        g_current->finished.push_back(count);
}
}  // namespace

RecordingShell::RecordingShell(const std::wstring& reportFolder) : saved_(ShellSeam), reportFolder_(reportFolder)
{
    wchar_t suite[MAX_PATH] = {};
    ::GetEnvironmentVariableW(L"ORV_SUITE_DIR", suite, MAX_PATH);
    archiver_ = std::wstring(suite) + L"\\Rar.exe";
    g_current = this;
    ShellSeam.messageBox = RecordBox;
    ShellSeam.openReport = RecordReport;
    ShellSeam.showFinished = RecordFinished;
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
    for (const Box& b : boxes)
        all += b.caption + L": " + b.text + L"|";
    return all;
}

ScratchFolder::ScratchFolder(const wchar_t* name)
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"orvbk-" + name + L"-" + std::to_wstring(::GetCurrentProcessId());
    while (!path_.empty() && path_.back() == L'\\')
        path_.pop_back();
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
    for (size_t i = path.find(L'\\', 3); i != std::wstring::npos && i <= slash; i = path.find(L'\\', i + 1))
        ::CreateDirectoryW(LongPath(path.substr(0, i)).c_str(), nullptr);
    ::SetFileAttributesW(LongPath(path).c_str(), FILE_ATTRIBUTE_NORMAL);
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
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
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
    t.QuadPart += static_cast<long long>(secondsFromNow) * 10000000LL;
    FILETIME when = {t.LowPart, t.HighPart};
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ::SetFileTime(h, nullptr, nullptr, &when);
    ::CloseHandle(h);
}

void DeleteTree(const std::wstring& path)
{
    // Folder by folder with the wide functions, so that trees deeper than MAX_PATH go too.
    const std::wstring longPath = LongPath(path);
    DWORD attributes = ::GetFileAttributesW(longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    ::SetFileAttributesW(longPath.c_str(), attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(longPath.c_str());
        return;
    }
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(path + L"\\*").c_str(), &find);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (std::wcscmp(find.cFileName, L".") && std::wcscmp(find.cFileName, L".."))
                DeleteTree(path + L"\\" + find.cFileName);
        } while (::FindNextFileW(h, &find));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(longPath.c_str());
}

std::wstring WithoutDrive(const std::wstring& path)
{
    return path.size() >= 2 && path[1] == L':' ? path.substr(2) : path;
}

}  // namespace backup_test
