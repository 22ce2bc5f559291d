#include "NeverCopied.h"

#include "Archiver.h"
#include "Files.h"
#include "Sync.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <set>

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

// Whether text starts with part, without regard to the case of ASCII letters (the program's names are ASCII).
bool StartsWith(const wchar_t* text, const std::wstring& part)
{
    return _wcsnicmp(text, part.c_str(), part.size()) == 0;
}

// The number of hex digits that end text[0, end); at most limit.
size_t HexDigitsBefore(const wchar_t* text, size_t end, size_t limit)
{
    size_t n = 0;
    while (n < end && n < limit && text[end - 1 - n] < 0x80 && std::iswxdigit(text[end - 1 - n]))
        ++n;
    return n;
}

// Where the work-name shape starts in name ("~orv", 16 hex digits, "-", hex digits, "-", hex digits at its
// end), or npos when name does not end in it.
size_t WorkNameStart(const wchar_t* name)
{
    const size_t length = std::wcslen(name);
    size_t end = length;
    for (int part = 0; part < 2; ++part) {  // the serial, then the process id, each behind a hyphen
        const size_t digits = HexDigitsBefore(name, end, 8);
        if (digits == 0 || digits == end || name[end - digits - 1] != L'-')
            return std::wstring::npos;
        end -= digits + 1;
    }
    if (HexDigitsBefore(name, end, kMarkDigits) != kMarkDigits || end < kMarkDigits + 4)
        return std::wstring::npos;
    const size_t start = end - kMarkDigits - 4;
    return _wcsnicmp(name + start, L"~orv", 4) == 0 ? start : std::wstring::npos;
}

// Folders no job enters, in any letter case: the listing's own entries and the system's.
bool SystemFolder(const wchar_t* name)
{
    return !lstrcmpiW(name, L".") || !lstrcmpiW(name, L"..") || !lstrcmpiW(name, L"Recycled") ||
           !lstrcmpiW(name, L"System Volume Information");
}

}  // namespace

// The folder is taken as the engine joins it with what it copies ("<folder>\<path>"): a bare drive, "E:", is
// the drive's root and not its current folder.
NeverCopied::NeverCopied(const std::wstring& destination, const std::wstring& backupRoot)
    : m_folder(ComparablePath((backupRoot.empty() ? destination : backupRoot) + L"\\")),
      m_archive(backupRoot.empty() ? std::wstring() : ComparablePath(ArchiveOf(backupRoot))),
      m_folderName(LastPart(m_folder)), m_archiveName(LastPart(m_archive))
{
}

bool NeverCopied::IsPlace(const std::wstring& path, const wchar_t* name, const std::wstring& place,
                          const std::wstring& placeName)
{
    return !place.empty() && std::wcslen(name) == placeName.size() && !lstrcmpiW(name, placeName.c_str()) &&
           !lstrcmpiW(ComparablePath(path).c_str(), place.c_str());
}

bool NeverCopied::operator()(const std::wstring& path, const WIN32_FIND_DATAW& entry) const
{
    if (IsWorkName(entry.cFileName))
        return true;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || SystemFolder(entry.cFileName) ||
               IsPlace(path, entry.cFileName, m_folder, m_folderName);
    return IsPlace(path, entry.cFileName, m_archive, m_archiveName);
}

const std::wstring& OwnMark()
{
    static const std::wstring mark = L"~orv" + MarkDigits();
    return mark;
}

bool IsWorkName(const wchar_t* name)
{
    return WorkNameStart(name) != std::wstring::npos;
}

bool IsOwnName(const wchar_t* name)
{
    const size_t start = WorkNameStart(name);
    return start != std::wstring::npos && StartsWith(name + start, OwnMark());
}

bool IsForeignWorkName(const wchar_t* name)
{
    return IsWorkName(name) && !IsOwnName(name);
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

namespace {

// The names of this process's work files and folders that could not be removed when their work was done.
CCriticalSection g_leftLock;
std::set<std::wstring> g_left;

bool Noted(const wchar_t* name)
{
    CSingleLock hold(&g_leftLock, TRUE);
    return g_left.count(name) != 0;
}

}  // namespace

void NoteLeftover(const std::wstring& path)
{
    CSingleLock hold(&g_leftLock, TRUE);
    g_left.insert(LastPart(WithoutTrailingBackslashes(path)));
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
        // This process's own names belong to the run under way (what the unpack of this restore made, say),
        // unless noted as left by a job that is over.
        if (IsOwnName(find.cFileName) &&
            (!StartsWith(find.cFileName + WorkNameStart(find.cFileName), OwnMark() + ProcessPart()) ||
             Noted(find.cFileName)))
            RemoveTree(path);
        else if (subfolders && (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                 !(find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            RemoveLeftovers(path, true);
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
}
