// Rar.exe stand-in: packs a folder tree into one file and unpacks it again.
//
//   Rar A "<archive>" "<folder>"   packs folder (its files and subfolders) into archive
//   Rar X "<archive>" "<folder>"   unpacks archive below folder
//
// Entries are stored under their full path less the drive ("C:\bk\Backup_Drive_C\a.txt" is kept as
// "bk\Backup_Drive_C\a.txt"), so unpacking into a folder recreates the tree below it. Exit code 0 on
// success, 1 for a bad command line, 2 when a file cannot be read or written.
//
// Format: "ORVARC1\0", then per entry: kind (1 byte: 0 file, 1 folder), name length in UTF-16 units (2 bytes),
// the name (UTF-16LE), and for files attributes (4), last-write time (8), size (8) and the bytes.
#include <windows.h>

#include <cstdio>
#include <cstring>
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

void MakeFolders(const std::wstring& path)
{
    for (size_t i = path.find(L'\\', 3); i != std::wstring::npos; i = path.find(L'\\', i + 1))
        ::CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    ::CreateDirectoryW(path.c_str(), nullptr);
}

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
    unsigned char kind;
    while (ok && std::fread(&kind, 1, 1, in) == 1) {
        unsigned short length = 0;
        std::wstring name;
        ok = std::fread(&length, 2, 1, in) == 1;
        name.resize(length);
        ok = ok && (length == 0 || std::fread(&name[0], 2, length, in) == length);
        // Names never climb out of the folder they are unpacked into.
        ok = ok && name.find(L"..") == std::wstring::npos && (name.empty() || name[0] != L'\\') &&
             name.find(L':') == std::wstring::npos;
        if (!ok)
            break;
        std::wstring path = base + name;
        if (kind == 1) {
            MakeFolders(Trimmed(path));
            continue;
        }
        DWORD attributes = 0;
        FILETIME written = {};
        unsigned long long size = 0;
        ok = kind == 0 && std::fread(&attributes, 4, 1, in) == 1 && std::fread(&written, 8, 1, in) == 1 &&
             std::fread(&size, 8, 1, in) == 1;
        if (!ok)
            break;
        size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos)
            MakeFolders(path.substr(0, slash));
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        FILE* out = _wfopen(path.c_str(), L"wb");
        ok = out != nullptr;
        while (ok && size > 0) {
            size_t want = size < buffer.size() ? size_t(size) : buffer.size();
            size_t n = std::fread(buffer.data(), 1, want, in);
            ok = n == want && Put(out, buffer.data(), n);
            size -= n;
        }
        if (out)
            ok = std::fclose(out) == 0 && ok;
        if (ok) {
            HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                ::SetFileTime(h, nullptr, nullptr, &written);
                ::CloseHandle(h);
            }
            ::SetFileAttributesW(path.c_str(), attributes);
        }
    }
    std::fclose(in);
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
