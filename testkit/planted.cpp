/*
 * Gives tests a temporary folder per test process, copies the planted library or program into it
 * under whatever names a test asks for, and later reads the marker files those copies leave to
 * report what was loaded or started and by which process. The destructor deletes the copies and
 * markers with the folder, so planting and reading Used() must happen while the PlantedFolder
 * lives. PathFirst puts such a folder at the front of PATH for as long as it lives and then
 * restores the old value. The free helpers read whole files, convert ANSI text to UTF-16, copy a
 * folder's files and build system-folder paths.
 */
#include "planted.h"

#include <vector>

namespace testkit {
namespace {

// The test binary's own folder, which is the module path cut at its last backslash; Plant copies
// its sources from there.
std::string TestFolder()
{
    char path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n);
    return p.substr(0, p.find_last_of('\\'));
}

}  // namespace

std::wstring Wide(const std::string& text)
{
    std::wstring out(text.size() + 1, L'\0');
    // Passing -1 makes the count include the terminating null, so the result is cut to n - 1; when
    // the conversion fails (n is 0) the result is empty.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], int(out.size()));
    out.resize(n > 0 ? size_t(n - 1) : 0);
    return out;
}

std::string FileText(const std::string& path)
{
    return FileText(Wide(path));
}

std::string FileText(const std::wstring& path)
{
    std::string text;
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD n = 0;
    // Stops at end of file (a successful read of 0 bytes) or on a read error, keeping whatever was
    // read so far.
    while (::ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n)
        text.append(buffer, n);
    ::CloseHandle(f);
    return text;
}

std::vector<std::wstring> CopyFiles(const std::wstring& from, const std::wstring& to)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((from + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        // Existing files in to are overwritten; only the names whose copy succeeded are returned.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            ::CopyFileW((from + L"\\" + found.cFileName).c_str(), (to + L"\\" + found.cFileName).c_str(), FALSE))
            names.push_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

std::string SystemFile(const char* name)
{
    char system[MAX_PATH];
    ::GetSystemDirectoryA(system, sizeof system);
    return std::string(system) + "\\" + name;
}

PlantedFolder::PlantedFolder(const char* tag)
{
    char temp[MAX_PATH];
    ::GetTempPathA(sizeof temp, temp);
    // The process id keeps folders of concurrent test processes apart, e.g. tag "x" in process
    // 1234 gives "orv-planted-x-1234" under the temp folder. A CreateDirectoryA failure is
    // ignored.
    path_ = std::string(temp) + "orv-planted-" + tag + "-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(path_.c_str(), nullptr);
}

PlantedFolder::~PlantedFolder()
{
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA((path_ + "\\" + found.cFileName).c_str());
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryA(path_.c_str());
}

bool PlantedFolder::Plant(const char* source, const char* name)
{
    return ::CopyFileA((TestFolder() + "\\" + source).c_str(), (path_ + "\\" + name).c_str(), FALSE) != FALSE;
}

bool PlantedFolder::Library(const char* name)
{
    return Plant("orvplanted.dll", name);
}

bool PlantedFolder::Program(const char* name)
{
    return Plant("orvplanted.exe", name);
}

std::string PlantedFolder::Used() const
{
    std::string used;
    // Loaded libraries are listed before started programs.
    for (const char* marker : {".loaded", ".started"}) {
        WIN32_FIND_DATAA found;
        HANDLE search = ::FindFirstFileA((path_ + "\\*" + marker).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            std::string name = found.cFileName;
            // Strips the marker suffix to recover the planted name, e.g. "a.dll.loaded" gives
            // "a.dll".
            name.resize(name.size() - std::string(marker).size());
            std::string by = FileText(path_ + "\\" + found.cFileName);
            // Each process writes its path followed by "\r\n" into the marker, so this line ends
            // there already; two processes give two paths after one "by".
            used += name + " by " + by;
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }
    return used;
}

PathFirst::PathFirst(const std::string& folder)
{
    std::vector<char> path(32768);
    const DWORD n = ::GetEnvironmentVariableA("PATH", path.data(), DWORD(path.size()));
    // When PATH is missing or longer than the buffer, n is 0 or at least the buffer size, so
    // saved_ stays empty and PATH becomes just "folder;".
    saved_.assign(path.data(), n < path.size() ? n : 0);
    ::SetEnvironmentVariableA("PATH", (folder + ";" + saved_).c_str());
}

PathFirst::~PathFirst()
{
    ::SetEnvironmentVariableA("PATH", saved_.c_str());
}

}  // namespace testkit
