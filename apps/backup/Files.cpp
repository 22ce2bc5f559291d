#include "Files.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace {

const wchar_t kMarkKey[] = L"Software\\Orvane\\BackupAP";
const wchar_t kMarkValue[] = L"WorkMark";
const size_t kMarkDigits = 16;
// The longest file name the file systems take.
const size_t kNameUnits = 255;

// Numbers that make the program's names unique within the process; the process id makes them unique among
// processes.
volatile LONG g_serial = 0;

bool IsMarkDigits(const wchar_t* text)
{
    for (size_t i = 0; i < kMarkDigits; ++i)
        if (!std::iswxdigit(text[i]))
            return false;
    return text[kMarkDigits] == 0;
}

// 16 hex digits from a new random GUID.
std::wstring RandomDigits()
{
    GUID guid = {};
    if (FAILED(::CoCreateGuid(&guid))) {
        // Without a GUID the mark holds this process and this moment: still a name nobody else makes.
        LARGE_INTEGER now = {};
        ::QueryPerformanceCounter(&now);
        guid.Data1 = ::GetCurrentProcessId() ^ now.LowPart;
        guid.Data4[2] = BYTE(now.HighPart);
        guid.Data4[3] = BYTE(::GetTickCount());
    }
    wchar_t digits[kMarkDigits + 1];
    std::swprintf(digits, kMarkDigits + 1, L"%08lX%02X%02X%02X%02X", static_cast<unsigned long>(guid.Data1),
                  guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5]);
    return digits;
}

// The user's mark digits as the registry keeps them, made and stored the first time.
std::wstring MarkDigits()
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kMarkKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return RandomDigits();  // this process's own, for want of a place to keep one
    wchar_t stored[kMarkDigits + 2] = {};
    DWORD bytes = sizeof stored - sizeof(wchar_t);
    DWORD type = 0;
    std::wstring digits;
    if (::RegQueryValueExW(key, kMarkValue, nullptr, &type, reinterpret_cast<BYTE*>(stored), &bytes) ==
            ERROR_SUCCESS &&
        type == REG_SZ && IsMarkDigits(stored)) {
        digits = stored;
    } else {
        digits = RandomDigits();
        ::RegSetValueExW(key, kMarkValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(digits.c_str()),
                         DWORD(digits.size() + 1) * sizeof(wchar_t));
    }
    ::RegCloseKey(key);
    return digits;
}

// What follows the mark in the names this process makes: its id in hex between hyphens.
std::wstring ProcessPart()
{
    wchar_t part[16];
    std::swprintf(part, 16, L"-%lx-", ::GetCurrentProcessId());
    return part;
}

// A number for a new name: the process's part and a serial, in hex.
std::wstring UniqueNumber()
{
    wchar_t serial[12];
    std::swprintf(serial, 12, L"%lx", static_cast<unsigned long>(::InterlockedIncrement(&g_serial)));
    return ProcessPart() + serial;
}

// Whether name holds part, without regard to case.
bool Holds(const wchar_t* name, const std::wstring& part)
{
    const size_t n = std::wcslen(name);
    for (size_t i = 0; i + part.size() <= n; ++i)
        if (_wcsnicmp(name + i, part.c_str(), part.size()) == 0)
            return true;
    return false;
}

std::wstring WithoutTrailingBackslashes(std::wstring path)
{
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

// A name that gone counts as removed.
bool Gone(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool DeleteEntry(const std::wstring& longPath, bool folder)
{
    if (folder ? ::RemoveDirectoryW(longPath.c_str()) : ::DeleteFileW(longPath.c_str()))
        return true;
    return Gone(::GetLastError());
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

bool RemoveTree(const std::wstring& path)
{
    // The link at path itself, not what it leads to: GetFileAttributesW reports a link's own attributes.
    const DWORD attributes = ::GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Gone(::GetLastError());
    return RemoveEntry(WithoutTrailingBackslashes(path), attributes);
}

const std::wstring& OwnMark()
{
    static const std::wstring mark = L"~orv" + MarkDigits();
    return mark;
}

bool IsOwnName(const wchar_t* name)
{
    return Holds(name, OwnMark());
}

std::wstring PartialName(const std::wstring& destination)
{
    const std::wstring suffix = L"." + OwnMark() + UniqueNumber();
    const size_t slash = destination.find_last_of(L"\\/");
    const size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    std::wstring out = destination;
    if (out.size() - start + suffix.size() > kNameUnits) {
        out.resize(start + kNameUnits - suffix.size());
        if (!out.empty() && out.back() >= 0xD800 && out.back() <= 0xDBFF)
            out.pop_back();  // never half a surrogate pair
    }
    return out + suffix;
}

std::wstring NewWorkFolder(const std::wstring& parent)
{
    const std::wstring base = WithoutTrailingBackslashes(parent);
    if (base.empty())
        return std::wstring();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = base + L"\\" + OwnMark() + UniqueNumber();
        if (::CreateDirectoryW(LongPath(folder).c_str(), nullptr))
            return folder;
        if (::GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::wstring();
}

std::wstring TempFolder()
{
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    return WithoutTrailingBackslashes(n > 0 && n <= MAX_PATH ? temp : L"");
}

void RemoveLeftovers(const std::wstring& folder, bool subfolders)
{
    const std::wstring base = WithoutTrailingBackslashes(folder);
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(LongPath(base + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!std::wcscmp(find.cFileName, L".") || !std::wcscmp(find.cFileName, L".."))
            continue;
        const std::wstring path = base + L"\\" + find.cFileName;
        // This process's own names belong to the run under way (what the unpack of this restore made, say).
        if (IsOwnName(find.cFileName) && !Holds(find.cFileName, OwnMark() + ProcessPart()))
            RemoveTree(path);
        else if (subfolders && (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 !(find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            RemoveLeftovers(path, true);
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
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
