#include "Files.h"

#include <winternl.h>

#include <cwchar>
#include <cwctype>

namespace {

// A name that gone counts as removed.
bool Gone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool DeleteEntry(const std::wstring& longPath, bool folder)
{
    for (int attempt = 0;; ++attempt) {
        if (folder ? ::RemoveDirectoryW(longPath.c_str()) : ::DeleteFileW(longPath.c_str()))
            return true;
        const DWORD error = ::GetLastError();
        // A folder a program was started in (the archiver's working folder) is let go a moment after that
        // program has ended on some systems (Wine): it is tried again for a while.
        if (!folder || error != ERROR_SHARING_VIOLATION || attempt == 40)
            return Gone(error);
        ::Sleep(25);
    }
}

// Removes one entry as its listing found it (attributes). A link is removed as a link. A folder is opened
// first - as itself, not as what a link would lead to - and held without leave to delete or rename it while it
// is emptied, so that it cannot be swapped for a link after it was found to be none.
bool RemoveEntry(const std::wstring& path, DWORD attributes)
{
    const std::wstring longPath = LongPath(path);
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !folder) {
        if (DeleteEntry(longPath, folder))
            return true;
        // A read-only file gives way only once its bit is cleared (links are left as they are).
        if (folder || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || ::GetLastError() != ERROR_ACCESS_DENIED)
            return false;
        ::SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteEntry(longPath, false);
    }
    HANDLE held = ::CreateFileW(longPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return Gone(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(held, &info)) {
        ::CloseHandle(held);
        return false;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // No longer the folder that was listed (a link took its place): it goes as what it is now.
        ::CloseHandle(held);
        return RemoveEntry(path, info.dwFileAttributes);
    }
    bool ok = true;
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(path + L"\\*").c_str(), &find);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (std::wcscmp(find.cFileName, L".") && std::wcscmp(find.cFileName, L".."))
                ok = RemoveEntry(path + L"\\" + find.cFileName, find.dwFileAttributes) && ok;
        } while (::FindNextFileW(h, &find));
        ::FindClose(h);
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        ::SetFileAttributesW(longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::CloseHandle(held);
    // Emptied, it is removed by name: should a link have taken its place since, the link goes, not its target.
    return DeleteEntry(longPath, true) && ok;
}

}  // namespace

std::wstring LongPath(const std::wstring& path)
{
    // CreateDirectoryW stops 12 units short of MAX_PATH; the others at MAX_PATH.
    if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0)
        return path;
    if (path.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    return L"\\\\?\\" + path;
}

bool IsWholePath(const wchar_t* path)
{
    if (std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\')
        return true;
    return path[0] == L'\\' && path[1] == L'\\' && path[2] && path[2] != L'\\';
}

bool HasDotParts(const wchar_t* path)
{
    for (const wchar_t* part = path;;) {
        const size_t length = std::wcscspn(part, L"\\/");
        if (length > 0 && std::wcsspn(part, L".") == length)
            return true;
        if (!part[length])
            return false;
        part += length + 1;
    }
}

bool IsInside(const std::wstring& path, const std::wstring& folder)
{
    const std::wstring inner = ComparablePath(path), outer = ComparablePath(folder);
    // A drive root keeps its backslash: what follows it is inside.
    const bool root = !outer.empty() && outer.back() == L'\\';
    return inner.size() > outer.size() + (root ? 0 : 1) && !_wcsnicmp(inner.c_str(), outer.c_str(), outer.size()) &&
           (root || inner[outer.size()] == L'\\');
}

std::wstring WithoutTrailingBackslashes(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring LastPart(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ComparablePath(const std::wstring& path)
{
    std::wstring full(path.size() + MAX_PATH, L'\0');
    DWORD n = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), &full[0], nullptr);
    full.resize(n > 0 && n < full.size() ? n : 0);
    if (full.empty())
        full = path;
    std::wstring out = WithoutTrailingBackslashes(full);
    if (out.size() == 2 && out[1] == L':')
        out += L'\\';
    return out;
}

bool IsFolder(const std::wstring& path)
{
    DWORD a = ::GetFileAttributesW(LongPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void CreateFoldersOf(const std::wstring& path, const std::function<void(DWORD error)>& failed)
{
    for (size_t i = path.find(L'\\'); i != std::wstring::npos; i = path.find(L'\\', i + 1)) {
        std::wstring prefix = path.substr(0, i);
        if (prefix.empty() || (prefix.size() == 2 && prefix[1] == L':') || IsFolder(prefix))
            continue;
        if (!::CreateDirectoryW(LongPath(prefix).c_str(), nullptr))
            failed(::GetLastError());
    }
}

bool RemoveTree(const std::wstring& path)
{
    // The link at path itself, not what it leads to: GetFileAttributesW reports a link's own attributes.
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Gone(::GetLastError());
    return RemoveEntry(WithoutTrailingBackslashes(path), attributes);
}

namespace {

// The basic information of a file as NtSetInformationFile takes it: times (0: left as they are) and attributes.
struct BasicInformation {
    LARGE_INTEGER creation, lastAccess, lastWrite, change;
    ULONG attributes;
};
const int kFileBasicInformation = 4;
typedef LONG(NTAPI* SetInformationFile)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);

// The system's call that sets a file's times and attributes on one handle (every system of the NT family has
// it), or null.
SetInformationFile SetBasicInformation()
{
    static const SetInformationFile call = reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile")));
    return call;
}

LARGE_INTEGER Time(const FILETIME& time)
{
    LARGE_INTEGER out;
    out.LowPart = time.dwLowDateTime;
    out.HighPart = LONG(time.dwHighDateTime);
    return out;
}

}  // namespace

bool StampLike(const std::wstring& path, const WIN32_FIND_DATAW& found)
{
    // What SetFileAttributesW would set; none of them is "normal".
    const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = (found.dwFileAttributes & settable) ? found.dwFileAttributes & settable
                                                                  : FILE_ATTRIBUTE_NORMAL;
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BasicInformation basic = {Time(found.ftCreationTime), Time(found.ftLastAccessTime),
                                  Time(found.ftLastWriteTime), {}, attributes};
    IO_STATUS_BLOCK status = {};
    const SetInformationFile set = SetBasicInformation();
    const bool together = set && set(h, &status, &basic, sizeof basic, kFileBasicInformation) >= 0;
    const bool timed = together || ::SetFileTime(h, &found.ftCreationTime, &found.ftLastAccessTime,
                                                 &found.ftLastWriteTime);
    ::CloseHandle(h);
    return timed && (together || ::SetFileAttributesW(path.c_str(), attributes));
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    return WithoutTrailingBackslashes(n > 0 && n <= MAX_PATH ? temp : L"");
}

bool FatVolume(const wchar_t* path)
{
    wchar_t root[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path, root, MAX_PATH + 1)) {
        if (!IsWholePath(path) || path[1] != L':')
            return false;
        const wchar_t drive[4] = {path[0], L':', L'\\', 0};
        std::wcscpy(root, drive);
    }
    wchar_t system[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        return false;
    // FAT, FAT12, FAT16 and FAT32 (exFAT keeps times to 10 ms).
    return _wcsnicmp(system, L"FAT", 3) == 0;
}
