/*
 * Builds the disk properties tree from two tables. ReadDiskTable turns the disk driver's Enum
 * registry values into named rows. ScanVolumes fills a row for each fixed or removable drive
 * letter with its sizes, label, file system and the disk number of its last extent. FillTree hangs
 * each volume under the disk row whose index equals that number. BuildTree runs the two scans and
 * the fill at opening and after Refresh clears the tree; if the volume scan fails, nothing is
 * filled.
 */
#include "DiskDlg.h"

#include "BackupShell.h"
#include "hw.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>
#include <winioctl.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

void DiskNameOf(const wchar_t* instance, wchar_t* name, size_t units, int* usb)
{
    std::wstring text(instance), shown;
    *usb = 0;
    // Case-sensitive prefix test; an instance of any other bus leaves shown empty and usb at 0.
    if (text.compare(0, 3, L"IDE") == 0) {
        std::wstring rest = text.size() > 8 ? text.substr(8) : std::wstring();
        // A find that fails gives npos, so substr keeps the whole rest: the name ends at the first
        // "__" or backslash, whichever comes first.
        rest = rest.substr(0, rest.find(L"__"));
        rest = rest.substr(0, rest.find(L'\\'));
        shown = L"[IDE] " + rest;
    } else if (text.compare(0, 3, L"USB") == 0) {
        std::wstring rest = text.size() > 17 ? text.substr(17) : std::wstring();
        // After the first 17 units, a leading '&' drops 6 more units; the name then runs to the
        // next '&'.
        if (!rest.empty() && rest[0] == L'&')
            rest = rest.size() > 6 ? rest.substr(6) : std::wstring();
        rest = rest.substr(0, rest.find(L'&'));
        shown = L"[USB] " + rest;
        *usb = 1;
    }
    // Truncates to units-1 characters and always terminates name.
    lstrcpynW(name, shown.c_str(), int(units));
}

void ReadDiskTable(DiskTable* table)
{
    std::memset(table, 0, sizeof *table);
    HKEY key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\Disk\\Enum", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    DWORD count = 0, size = sizeof count;
    ::RegQueryValueExW(key, L"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size);
    for (DWORD i = 0; i < count && table->count < kMaxDisks; ++i) {
        wchar_t valueName[16], instance[257] = {};
        std::swprintf(valueName, 16, L"%d", int(i));
        // 512 bytes is 256 units, one less than instance holds, so the write at index 256
        // terminates a value that fills the buffer.
        DWORD bytes = 512;
        DWORD type = 0;
        if (::RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(instance), &bytes) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            instance[0] = 0;
        instance[256] = 0;
        // A row is taken even for a failed or non-string value (its name then empty), so row i
        // stays value i, the index FillTree matches disk numbers against.
        auto& d = table->disks[table->count++];
        DiskNameOf(instance, d.name, kDiskNameUnits, &d.usb);
    }
    ::RegCloseKey(key);
}

// The drives, their types, sizes and labels are the file system's as the shell shows them, and stay outside
// the hardware seam: the bench simulates the enclosure's devices, not file systems, so no bench letter could
// be listed here or copied to. Only the volume's disk extents, a device request, go through the seam.
int ScanVolumes(VolumeTable* table)
{
    std::memset(table, 0, sizeof *table);
    DWORD needed = ::GetLogicalDriveStringsW(0, nullptr);
    std::vector<wchar_t> roots(needed + 2, 0);
    // The first call counts the terminating null and the second does not; any other difference
    // means drives came or went between the calls.
    if (::GetLogicalDriveStringsW(needed, roots.data()) + 1 != needed)
        return -2;
    for (const wchar_t* root = roots.data(); *root && table->count < kMaxVolumes; root += std::wcslen(root) + 1) {
        auto& v = table->volumes[table->count];
        SHFILEINFOW info = {};
        if (!::SHGetFileInfoW(root, 0, &info, sizeof info,
                              SHGFI_DISPLAYNAME | SHGFI_TYPENAME | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
            continue;
        UINT type = ::GetDriveTypeW(root);
        // Fixed drives, and removable ones other than A:; all other types are skipped.
        if (!(type == DRIVE_FIXED || (type == DRIVE_REMOVABLE && towupper(root[0]) != L'A')))
            continue;
        ULARGE_INTEGER available, total, free;
        if (!::GetDiskFreeSpaceExW(root, &available, &total, &free))
            continue;
        // A drive skipped after this point leaves the slot filled but uncounted, and the next
        // drive overwrites it.
        std::memset(&v, 0, sizeof v);
        lstrcpynW(v.displayName, info.szDisplayName, kDiskNameUnits);
        ::GetVolumeInformationW(root, v.label, 128, nullptr, nullptr, nullptr, v.fileSystem, 16);
        // Bytes shifted right by 20 are whole mebibytes: 5,368,709,120 >> 20 = 5120.
        v.totalMB = total.QuadPart >> 20;
        v.freeMB = free.QuadPart >> 20;

        char device[8];
        std::snprintf(device, sizeof device, "\\\\.\\%c:", char(root[0]));
        HANDLE h = hw::CreateFileA(device, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        union {
            VOLUME_DISK_EXTENTS extents;
            BYTE bytes[1024];
        } buffer = {};
        DWORD returned = 0;
        BOOL ok = hw::DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &buffer, sizeof buffer,
                                      &returned, nullptr);
        hw::CloseHandle(h);
        // A volume without extents lies on no disk the tree can show.
        const DWORD fit = (sizeof buffer - offsetof(VOLUME_DISK_EXTENTS, Extents)) / sizeof(DISK_EXTENT);
        DWORD n = buffer.extents.NumberOfDiskExtents;
        // An n above fit would index past the 1024-byte buffer.
        if (!ok || n == 0 || n > fit)
            continue;
        // A volume spanning several disks is listed under the disk of its last extent.
        v.disk = int(buffer.extents.Extents[n - 1].DiskNumber);
        ++table->count;
    }
    return 0;
}

BEGIN_MESSAGE_MAP(disk, CDialog)
    ON_COMMAND(IDC_REFRESH, OnRefresh)
END_MESSAGE_MAP()

disk::disk(CWnd* parent) : CDialog(IDD_DISK, parent)
{
    std::memset(&m_disks, 0, sizeof m_disks);
    std::memset(&m_volumes, 0, sizeof m_volumes);
}

BOOL disk::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (ChineseTexts()) {
        SetDlgItemText(IDOK, LoadText(227));
        SetDlgItemText(IDC_REFRESH, LoadText(IDS_CN_REFRESH));
    } else {
        SetDlgItemText(IDOK, LoadText(IDS_OK));
    }
    BuildTree();
    return TRUE;
}

void disk::OnRefresh()
{
    ::SendDlgItemMessageW(m_hWnd, IDC_DISK_TREE, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    BuildTree();
}

void disk::BuildTree()
{
    ReadDiskTable(&m_disks);
    if (ScanVolumes(&m_volumes) != 0)
        return;
    FillTree();
}

namespace {
HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::wstring& text)
{
    TVINSERTSTRUCTW item = {};
    item.hParent = parent;
    item.hInsertAfter = TVI_LAST;
    item.item.mask = TVIF_TEXT;
    item.item.pszText = const_cast<wchar_t*>(text.c_str());
    return reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}
}  // namespace

void disk::FillTree()
{
    HWND tree = GetDlgItem(IDC_DISK_TREE);
    for (int g = 0; g < m_disks.count; ++g) {
        wchar_t head[32];
        // Row index g, padded with one zero: row 3 gives "Disk03 - " before the disk's name.
        std::swprintf(head, 32, L"Disk0%d - ", g);
        HTREEITEM diskItem = Insert(tree, TVI_ROOT, std::wstring(head) + m_disks.disks[g].name);
        for (int v = 0; v < m_volumes.count; ++v) {
            const auto& volume = m_volumes.volumes[v];
            // Volumes whose disk number has no row are never shown.
            if (volume.disk != g)
                continue;
            HTREEITEM volumeItem = Insert(tree, diskItem, volume.displayName);
            wchar_t size[48];
            Insert(tree, volumeItem, std::wstring(L"File System Type: ") + volume.fileSystem);
            Insert(tree, volumeItem, std::wstring(L"Label: ") + volume.label);
            std::swprintf(size, 48, L"%llu MB", volume.totalMB);
            Insert(tree, volumeItem, std::wstring(L"Total Size: ") + size);
            std::swprintf(size, 48, L"%llu MB", volume.freeMB);
            Insert(tree, volumeItem, std::wstring(L"Free Size: ") + size);
        }
    }
}
