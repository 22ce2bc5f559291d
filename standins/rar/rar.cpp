// Rar.exe stand-in: packs a folder tree into one file and unpacks it again.
//
//   Rar A "<archive>" "<folder>"   packs folder (its files and subfolders) into archive
//   Rar X "<archive>" "<folder>"   unpacks archive below folder
//
// Entries are stored under their full path less the drive ("C:\bk\Backup_Drive_C\a.txt" is kept as
// "bk\Backup_Drive_C\a.txt"), so unpacking into a folder recreates the tree below it. An archive that
// is damaged, or names a device or a place outside the folder, is refused, and a failed unpack leaves
// the folder as it found it. Exit code 0 on success, 1 for a bad command line, 2 when a file cannot be
// read or written or the archive is refused.
//
// Format: "ORVARC1\0", then per entry: kind (1 byte: 0 file, 1 folder), name length in UTF-16 units (2 bytes),
// the name (UTF-16LE), and for files attributes (4), last-write time (8), size (8) and the bytes.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const char kMagic[8] = {'O', 'R', 'V', 'A', 'R', 'C', '1', 0};

std::wstring WithoutDrive(const std::wstring& path)
{
    size_t start = path.size() >= 2 && path[1] == L':' ? 2 : 0;
    while (start < path.size() && path[start] == L'\\')
        ++start;
    return path.substr(start);
}

std::wstring Trimmed(std::wstring path)
{
    while (path.size() > 3 && path.back() == L'\\')
        path.pop_back();
    return path;
}

bool Put(FILE* f, const void* data, size_t n)
{
    return std::fwrite(data, 1, n, f) == n;
}

bool PutEntry(FILE* f, unsigned char kind, const std::wstring& name)
{
    unsigned short length = static_cast<unsigned short>(name.size());
    return Put(f, &kind, 1) && Put(f, &length, 2) && Put(f, name.data(), name.size() * 2);
}

bool PackFile(FILE* out, const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info))
        return false;
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (!in)
        return false;
    unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    bool ok = PutEntry(out, 0, WithoutDrive(path)) && Put(out, &info.dwFileAttributes, 4) &&
              Put(out, &info.ftLastWriteTime, 8) && Put(out, &size, 8);
    std::vector<char> buffer(1 << 16);
    unsigned long long left = size;
    while (ok && left > 0) {
        size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        ok = Put(out, buffer.data(), n);
        left -= n < left ? n : left;
    }
    std::fclose(in);
    return ok && left == 0;
}

bool PackFolder(FILE* out, const std::wstring& folder)
{
    if (!PutEntry(out, 1, WithoutDrive(folder)))
        return false;
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    bool ok = true;
    do {
        std::wstring name = find.cFileName;
        if (name == L"." || name == L"..")
            continue;
        std::wstring path = folder + L"\\" + name;
        ok = (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PackFolder(out, path) : PackFile(out, path);
    } while (ok && ::FindNextFileW(h, &find));
    ::FindClose(h);
    return ok;
}

int Pack(const std::wstring& archive, const std::wstring& folder)
{
    DWORD a = ::GetFileAttributesW(folder.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return 2;
    FILE* out = _wfopen(archive.c_str(), L"wb");
    if (!out)
        return 2;
    bool ok = Put(out, kMagic, sizeof kMagic) && PackFolder(out, Trimmed(folder));
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        ::DeleteFileW(archive.c_str());
    return ok ? 0 : 2;
}

// Creates path and the folders above it; the ones this call made are added to made, outer first.
void MakeFolders(const std::wstring& path, std::vector<std::wstring>& made)
{
    for (size_t i = path.find(L'\\', 3);; i = path.find(L'\\', i + 1)) {
        std::wstring folder = path.substr(0, i);
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            made.push_back(folder);
        if (i == std::wstring::npos)
            break;
    }
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name devices in every folder, with any extension and
// trailing blanks: a file of such a name is never a file.
bool IsDeviceName(const std::wstring& part)
{
    std::wstring base = part.substr(0, part.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        c = static_cast<wchar_t>(::towupper(c));
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL")
        return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

// An entry name stays inside the folder it is unpacked into: a relative path whose every part is a
// plain name - not empty, not "." or "..", no device name, no character that Windows refuses or that
// names a drive or a stream (":"), and no trailing dot or blank, which Windows would drop. Only the
// entry of the folder itself has an empty name.
bool SafeName(const std::wstring& name, bool folder)
{
    if (name.empty())
        return folder;
    for (size_t start = 0;;) {
        size_t end = name.find_first_of(L"\\/", start);
        std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part.empty() || part.back() == L'.' || part.back() == L' ' || IsDeviceName(part))
            return false;
        for (wchar_t c : part)
            if (c < 32 || std::wcschr(L"<>:\"|?*", c))
                return false;
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

// A file unpacked into a temporary file beside its place, moved there once the whole archive is read.
struct Staged {
    std::wstring temp;
    std::wstring path;
    DWORD attributes;
    FILETIME written;
    bool placed;
    bool replaced;  // a file of that name was there before
};

// Writes size bytes of in into a new temporary file in folder; its name goes to temp.
bool StageFile(FILE* in, unsigned long long size, const std::wstring& folder, std::wstring& temp,
               std::vector<char>& buffer)
{
    wchar_t name[MAX_PATH];
    if (!::GetTempFileNameW(folder.c_str(), L"orv", 0, name))
        return false;
    temp = name;
    FILE* out = _wfopen(name, L"wb");
    bool ok = out != nullptr;
    while (ok && size > 0) {
        size_t want = size < buffer.size() ? size_t(size) : buffer.size();
        size_t n = std::fread(buffer.data(), 1, want, in);
        ok = n == want && Put(out, buffer.data(), n);
        size -= n;
    }
    if (out)
        ok = std::fclose(out) == 0 && ok;
    return ok;
}

bool Place(Staged& f)
{
    f.replaced = ::GetFileAttributesW(f.path.c_str()) != INVALID_FILE_ATTRIBUTES;
    ::SetFileAttributesW(f.path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExW(f.temp.c_str(), f.path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    f.placed = true;
    HANDLE h = ::CreateFileW(f.path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::SetFileTime(h, nullptr, nullptr, &f.written);
        ::CloseHandle(h);
    }
    ::SetFileAttributesW(f.path.c_str(), f.attributes);
    return true;
}

// Reads the whole archive into temporary files first and puts them in place only when every entry
// was read and written: a bad archive or a failed write leaves the folder as it was, removing the
// files and folders the unpack made. (A file replaced before a later one could not be placed keeps
// the archive's copy.)
int Unpack(const std::wstring& archive, const std::wstring& folder)
{
    FILE* in = _wfopen(archive.c_str(), L"rb");
    if (!in)
        return 2;
    char magic[8] = {};
    bool ok = std::fread(magic, 1, 8, in) == 8 && std::memcmp(magic, kMagic, 8) == 0;
    std::wstring base = Trimmed(folder);
    if (!base.empty() && base.back() != L'\\')
        base += L"\\";
    std::vector<char> buffer(1 << 16);
    std::vector<std::wstring> made;
    std::vector<Staged> files;
    unsigned char kind;
    while (ok && std::fread(&kind, 1, 1, in) == 1) {
        unsigned short length = 0;
        std::wstring name;
        ok = std::fread(&length, 2, 1, in) == 1;
        name.resize(length);
        ok = ok && (length == 0 || std::fread(&name[0], 2, length, in) == length);
        ok = ok && (kind == 0 || kind == 1) && SafeName(name, kind == 1);
        if (!ok)
            break;
        std::wstring path = base + name;
        if (kind == 1) {
            MakeFolders(Trimmed(path), made);
            continue;
        }
        Staged f = {L"", path, 0, {}, false, false};
        unsigned long long size = 0;
        ok = std::fread(&f.attributes, 4, 1, in) == 1 && std::fread(&f.written, 8, 1, in) == 1 &&
             std::fread(&size, 8, 1, in) == 1;
        if (!ok)
            break;
        size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos)
            MakeFolders(path.substr(0, slash), made);
        ok = StageFile(in, size, slash != std::wstring::npos ? path.substr(0, slash) : L".", f.temp, buffer);
        files.push_back(f);
    }
    std::fclose(in);

    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = Place(files[i]);
    if (!ok) {
        for (const Staged& f : files) {
            if (!f.placed && !f.temp.empty())
                ::DeleteFileW(f.temp.c_str());
            else if (f.placed && !f.replaced)
                ::DeleteFileW(f.path.c_str());
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::RemoveDirectoryW(it->c_str());  // only what is empty again
    }
    return ok ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: Rar A|X archive folder\n");
        return 1;
    }
    std::wstring command = argv[1];
    if (command == L"A" || command == L"a")
        return Pack(argv[2], argv[3]);
    if (command == L"X" || command == L"x")
        return Unpack(argv[2], argv[3]);
    std::fprintf(stderr, "unknown command\n");
    return 1;
}
