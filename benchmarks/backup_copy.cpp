// The backup program's copy engine, run as a copy job in its progress dialog, against a bare loop of the
// same Win32 calls: a FindFirstFileW walk, CopyFileW, SetFileTime and SetFileAttributesW per file.
//   backup_copy_small  a tree of 2,000 small files (20 folders of 100)
//   backup_copy_large  one file of 512 MB (whose copy, not the dialog around it, should dominate)
#include "figure.h"

#include "DialogCopy.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

void DeleteTree(const std::wstring& path)
{
    std::wstring from = path;
    from.push_back(0);
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    ::SHFileOperationW(&op);
}

void Write(const std::wstring& path, size_t bytes)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string block(64 * 1024, 'b');
    for (size_t done = 0; done < bytes;) {
        DWORD n = DWORD(bytes - done < block.size() ? bytes - done : block.size()), written = 0;
        ::WriteFile(h, block.data(), n, &written, nullptr);
        done += n;
    }
    ::CloseHandle(h);
}

// The reference: what any copy of the tree must do, and nothing else.
void BareCopy(const std::wstring& from, const std::wstring& to)
{
    ::CreateDirectoryW(to.c_str(), nullptr);
    WIN32_FIND_DATAW find;
    HANDLE h = ::FindFirstFileW((from + L"\\*").c_str(), &find);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = find.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring source = from + L"\\" + name, target = to + L"\\" + name;
        if (find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            BareCopy(source, target);
            continue;
        }
        ::CopyFileW(source.c_str(), target.c_str(), FALSE);
        HANDLE t = ::CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        ::SetFileTime(t, &find.ftCreationTime, &find.ftLastAccessTime, &find.ftLastWriteTime);
        ::CloseHandle(t);
        ::SetFileAttributesW(target.c_str(), find.dwFileAttributes);
    } while (::FindNextFileW(h, &find));
    ::FindClose(h);
}

// The subject: a copy job with subfolders, run by its progress dialog and worker thread as the runner does.
void EngineCopy(const std::wstring& from, const std::wstring& to)
{
    std::unique_ptr<CCopyJob> job(new CCopyJob());
    std::memset(job.get(), 0, sizeof(CCopyJob));
    lstrcpynW(job->title, (L"Copy from [" + from + L"] to [" + to + L"]").c_str(), kTitleUnits);
    lstrcpynW(job->source, from.c_str(), kPathUnits);
    lstrcpynW(job->destination, to.c_str(), kPathUnits);
    lstrcpyW(job->attributes, L"CS   E");
    CDialogCopy dialog(job.get());
    dialog.DoModal();
}

void Figure(const char* name, const std::wstring& source, const std::wstring& scratch, double goal)
{
    const std::wstring a = scratch + L"\\engine", b = scratch + L"\\bare";
    DeleteTree(a);
    DeleteTree(b);
    double subject = figure::Time([&] { EngineCopy(source, a); });
    double reference = figure::Time([&] { BareCopy(source, b); });
    figure::Report(name, subject, reference, goal);
    DeleteTree(a);
    DeleteTree(b);
}

}  // namespace

int main()
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring root = std::wstring(temp) + L"orv-bench-copy-" + std::to_wstring(::GetCurrentProcessId());
    DeleteTree(root);
    ::CreateDirectoryW(root.c_str(), nullptr);

    const std::wstring small = root + L"\\small";
    ::CreateDirectoryW(small.c_str(), nullptr);
    for (int d = 0; d < 20; ++d) {
        const std::wstring folder = small + L"\\folder" + std::to_wstring(d);
        ::CreateDirectoryW(folder.c_str(), nullptr);
        for (int f = 0; f < 100; ++f)
            Write(folder + L"\\file" + std::to_wstring(f) + L".txt", 1024 + size_t(f) * 37);
    }
    Figure("backup_copy_small", small, root, 1.35);

    const std::wstring large = root + L"\\large";
    ::CreateDirectoryW(large.c_str(), nullptr);
    Write(large + L"\\big.bin", size_t(512) << 20);
    Figure("backup_copy_large", large, root, 1.25);

    DeleteTree(root);
    return 0;
}
