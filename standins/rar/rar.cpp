// Rar.exe stand-in: packs a folder tree into one file and unpacks it again.
//
//   Rar A "<archive>" "<folder>"   packs folder (its files and subfolders) into archive
//   Rar X "<archive>" "<folder>"   unpacks archive below folder
//
// Entries are stored under the folder's path as it is given, less the drive: "C:\bk\Backup_Drive_C\a.txt" is
// kept as "bk\Backup_Drive_C\a.txt", and so is "bk\Backup_Drive_C\a.txt" of a folder given relative to the
// current folder as "bk\Backup_Drive_C". Unpacking into a folder recreates the tree below it; entry names may
// part their folders with '\' or '/'. Folder links and junctions are not entered: neither they nor what they
// lead to are packed. An archive that is damaged, or names a device or a place outside the folder, is
// refused, and a failed unpack leaves the folder as it found it. A pack is written under a passing name, read back whole, and only then takes
// the archive's name, so a failed pack leaves the previous archive as it was. Paths of any length are
// taken. Exit code 0 on success, 1 for a bad command line, 2 when a file cannot be read or written or the
// archive is refused.
//
// Format: "ORVARC1\0", then per entry: kind (1 byte: 0 file, 1 folder), name length in UTF-16 units (2 bytes),
// the name (UTF-16LE), and for files attributes (4), last-write time (8), size (8) and the bytes.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

const char kMagic[8] = {'O', 'R', 'V', 'A', 'R', 'C', '1', 0};

// A path as the wide file functions take it: long absolute paths get the "\\?\" prefix, which lifts the
// MAX_PATH limit (CreateDirectoryW stops 12 units short of it).
std::wstring Api(const std::wstring& path)
{
    if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0)
        return path;
    if (path.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    return path;
}

// A path given with the "\\?\" prefix, without it (entries are named from the plain form).
std::wstring Plain(const std::wstring& path)
{
    if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        return L"\\\\" + path.substr(8);
    if (path.compare(0, 4, L"\\\\?\\") == 0)
        return path.substr(4);
    return path;
}

FILE* OpenFile(const std::wstring& path, const wchar_t* mode)
{
    return _wfopen(Api(path).c_str(), mode);
}

// Creates a new file of a name of its own in folder (a short one, so it fits wherever a file fits) and
// opens it for writing; its path goes to name.
FILE* CreatePassingFile(const std::wstring& folder, std::wstring& name)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        wchar_t part[40];
        std::swprintf(part, 40, L"~orv%lx-%x.tmp", ::GetCurrentProcessId(), ++serial);
        name = (folder.empty() || folder.back() == L'\\' ? folder : folder + L"\\") + part;
        HANDLE h = ::CreateFileW(Api(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return nullptr;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
        FILE* f = fd == -1 ? nullptr : _fdopen(fd, "wb");
        if (!f) {
            if (fd == -1)
                ::CloseHandle(h);
            else
                _close(fd);
            ::DeleteFileW(Api(name).c_str());
            return nullptr;
        }
        return f;
    }
    return nullptr;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// The whole path of a path given relative to the current folder (or whole already).
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(path.size() + MAX_PATH, L'\0');
    DWORD n = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), &full[0], nullptr);
    if (n >= full.size()) {
        full.resize(n + 1);
        n = ::GetFullPathNameW(path.c_str(), DWORD(full.size()), &full[0], nullptr);
    }
    full.resize(n > 0 && n < full.size() ? n : 0);
    return full.empty() ? path : full;
}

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
    if (name.size() > 0xFFFF)
        return false;  // the format holds names of up to 65,535 units
    unsigned short length = static_cast<unsigned short>(name.size());
    return Put(f, &kind, 1) && Put(f, &length, 2) && Put(f, name.data(), name.size() * 2);
}

bool PackFile(FILE* out, const std::wstring& path, const std::wstring& name)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!::GetFileAttributesExW(Api(path).c_str(), GetFileExInfoStandard, &info))
        return false;
    FILE* in = OpenFile(path, L"rb");
    if (!in)
        return false;
    unsigned long long size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    bool ok = PutEntry(out, 0, name) && Put(out, &info.dwFileAttributes, 4) &&
              Put(out, &info.ftLastWriteTime, 8) && Put(out, &size, 8);
    std::vector<char> buffer(1 << 16);
    unsigned long long left = size;
    while (ok && left > 0) {
        size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        if (n > left)
            n = size_t(left);  // grown since it was measured: the entry holds what was measured
        ok = Put(out, buffer.data(), n);
        left -= n;
    }
    std::fclose(in);
    return ok && left == 0;
}

// Packs folder under name. A folder that cannot be listed fails the pack: its files would be missing from the
// archive. A folder link or junction below it is passed over, never entered.
bool PackFolder(FILE* out, const std::wstring& folder, const std::wstring& name)
{
    if (!PutEntry(out, 1, name))
        return false;
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW(Api(folder + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        const std::wstring child = find.cFileName;
        if (child == L"." || child == L"..")
            continue;
        const std::wstring path = folder + L"\\" + child;
        const std::wstring entry = name.empty() ? child : name + L"\\" + child;
        if (!(find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            ok = PackFile(out, path, entry);
        else if (!(find.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            ok = PackFolder(out, path, entry);
    } while (ok && ::FindNextFileW(h, &find));
    if (ok && ::GetLastError() != ERROR_NO_MORE_FILES)
        ok = false;
    ::FindClose(h);
    return ok;
}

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

// One entry's head as the archive holds it: the kind (0 a file, 1 a folder) and the name; for a file its
// attributes, time and size follow, then its bytes.
struct EntryHead {
    unsigned char kind = 0;
    std::wstring name;
    DWORD attributes = 0;
    FILETIME written = {};
    unsigned long long size = 0;
};

// Opens an archive and reads its magic: nullptr when it cannot be opened, ok false when it is not one.
FILE* OpenArchive(const std::wstring& path, bool& ok)
{
    FILE* in = OpenFile(path, L"rb");
    char magic[8] = {};
    ok = in && std::fread(magic, 1, 8, in) == 8 && std::memcmp(magic, kMagic, 8) == 0;
    return in;
}

// Reads the next entry's head. False at the end of the archive, and then ok is false too where a head was
// cut short, of an unknown kind or named an unsafe path.
bool NextHead(FILE* in, EntryHead& e, bool& ok)
{
    if (!ok || std::fread(&e.kind, 1, 1, in) != 1)
        return false;
    unsigned short length = 0;
    ok = std::fread(&length, 2, 1, in) == 1;
    e.name.assign(length, L'\0');
    ok = ok && (length == 0 || std::fread(&e.name[0], 2, length, in) == length) && (e.kind == 0 || e.kind == 1) &&
         SafeName(e.name, e.kind == 1);
    // Either separator parts the name's folders; the file functions, under long names, take '\\' only.
    for (wchar_t& c : e.name)
        if (c == L'/')
            c = L'\\';
    if (ok && e.kind == 0)
        ok = std::fread(&e.attributes, 4, 1, in) == 1 && std::fread(&e.written, 8, 1, in) == 1 &&
             std::fread(&e.size, 8, 1, in) == 1;
    return ok;
}

// Reads an archive through: the magic, then whole entries of known kinds and safe names up to its end.
bool Verify(const std::wstring& archive)
{
    bool ok = false;
    FILE* in = OpenArchive(archive, ok);
    if (!in)
        return false;
    std::vector<char> buffer(1 << 16);
    EntryHead e;
    while (NextHead(in, e, ok)) {
        for (unsigned long long size = e.size; ok && e.kind == 0 && size > 0;) {
            size_t want = size < buffer.size() ? size_t(size) : buffer.size();
            ok = std::fread(buffer.data(), 1, want, in) == want;
            size -= want;
        }
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    return ok;
}

// Packs the folder given (a whole path, or one relative to the current folder) into archive.
int Pack(const std::wstring& archive, const std::wstring& given)
{
    const std::wstring folder = Trimmed(FullPath(Plain(given)));
    std::wstring name = WithoutDrive(Trimmed(Plain(given)));
    if (name == L".")
        name.clear();  // the current folder itself
    DWORD a = ::GetFileAttributesW(Api(folder).c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        return 2;
    // Written beside the archive under a passing name; the archive's name is taken only by a whole archive.
    std::wstring passing;
    FILE* out = CreatePassingFile(FolderOf(FullPath(Plain(archive))), passing);
    if (!out)
        return 2;
    bool ok = Put(out, kMagic, sizeof kMagic) && PackFolder(out, folder, name);
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    ok = ok && Verify(passing) &&
         ::MoveFileExW(Api(passing).c_str(), Api(FullPath(Plain(archive))).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        ::DeleteFileW(Api(passing).c_str());
    return ok ? 0 : 2;
}

// Creates path and the folders above it; the ones this call made are added to made, outer first.
void MakeFolders(const std::wstring& path, std::vector<std::wstring>& made)
{
    for (size_t i = path.find(L'\\', 3);; i = path.find(L'\\', i + 1)) {
        std::wstring folder = path.substr(0, i);
        if (::CreateDirectoryW(Api(folder).c_str(), nullptr))
            made.push_back(folder);
        if (i == std::wstring::npos)
            break;
    }
}

// A file unpacked into a passing file beside its place, moved there once the whole archive is read.
struct Staged {
    std::wstring temp;
    std::wstring path;
    std::wstring aside;  // the file that was there before, moved out of the way until the unpack is whole
    std::wstring before;  // its path under its own name, which may be spelt otherwise than the entry's
    DWORD attributes;
    FILETIME written;
    bool placed;
};

// Writes size bytes of in into a new passing file in folder; its name goes to temp.
bool StageFile(FILE* in, unsigned long long size, const std::wstring& folder, std::wstring& temp,
               std::vector<char>& buffer)
{
    FILE* out = CreatePassingFile(folder, temp);
    if (!out) {
        temp.clear();
        return false;
    }
    bool ok = true;
    while (ok && size > 0) {
        size_t want = size < buffer.size() ? size_t(size) : buffer.size();
        size_t n = std::fread(buffer.data(), 1, want, in);
        ok = n == want && Put(out, buffer.data(), n);
        size -= n;
    }
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

// Moves a file that stands at the entry's place aside under a passing name (a folder there fails), then
// puts the entry in its place.
bool Place(Staged& f)
{
    const std::wstring path = Api(f.path);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        ::FindClose(search);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return false;
        f.before = FolderOf(f.path) + L"\\" + found.cFileName;
        std::wstring aside;
        FILE* hold = CreatePassingFile(FolderOf(f.path), aside);
        if (!hold)
            return false;
        std::fclose(hold);
        if (!::MoveFileExW(path.c_str(), Api(aside).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            ::DeleteFileW(Api(aside).c_str());
            return false;
        }
        f.aside = aside;
    }
    if (!::MoveFileExW(Api(f.temp).c_str(), path.c_str(), 0)) {
        if (!f.aside.empty() && ::MoveFileExW(Api(f.aside).c_str(), Api(f.before).c_str(), 0))
            f.aside.clear();
        return false;
    }
    f.placed = true;
    HANDLE h = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::SetFileTime(h, nullptr, nullptr, &f.written);
        ::CloseHandle(h);
    }
    ::SetFileAttributesW(path.c_str(), f.attributes);
    return true;
}

void RemoveFile(const std::wstring& path)
{
    ::SetFileAttributesW(Api(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(Api(path).c_str());
}

// Reads the whole archive into passing files first and puts them in place only when every entry was read
// and written; files that stood in their way are kept aside until the last one is placed. A bad archive or
// a failed write leaves the folder as it was: what the unpack placed goes, what it moved aside comes back
// (contents and attributes), and the folders it made are removed.
int Unpack(const std::wstring& archive, const std::wstring& folder)
{
    bool ok = false;
    FILE* in = OpenArchive(FullPath(Plain(archive)), ok);
    if (!in)
        return 2;
    std::wstring base = Trimmed(FullPath(Plain(folder)));
    if (!base.empty() && base.back() != L'\\')
        base += L"\\";
    std::vector<char> buffer(1 << 16);
    std::vector<std::wstring> made;
    std::vector<Staged> files;
    EntryHead e;
    while (NextHead(in, e, ok)) {
        std::wstring path = base + e.name;
        if (e.kind == 1) {
            MakeFolders(Trimmed(path), made);
            continue;
        }
        Staged f = {L"", path, L"", L"", e.attributes, e.written, false};
        size_t slash = path.rfind(L'\\');
        if (slash != std::wstring::npos)
            MakeFolders(path.substr(0, slash), made);
        ok = StageFile(in, e.size, FolderOf(path), f.temp, buffer);
        files.push_back(f);
    }
    std::fclose(in);

    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = Place(files[i]);
    if (!ok) {
        for (auto it = files.rbegin(); it != files.rend(); ++it) {
            if (it->placed)
                RemoveFile(it->path);
            else if (!it->temp.empty())
                RemoveFile(it->temp);
            if (!it->aside.empty())
                ::MoveFileExW(Api(it->aside).c_str(), Api(it->before).c_str(), 0);
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::RemoveDirectoryW(Api(*it).c_str());  // only what is empty again
    } else {
        for (const Staged& f : files)
            if (!f.aside.empty())
                RemoveFile(f.aside);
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
