// API_ORVCOMMON: load and close, device changes, scans, the About box, notifications, file dialogs;
// and the registry helpers.
#include "internal.h"
#include "load.h"

#include "Dialog.h"
#include "FileDialog.h"
#include "ScanBusDlg.h"
#include "WinApp.h"
#include "resource.h"

#include <cstdio>
#include <cstring>

namespace {

// The About box: the owner's title and the library's build stamp.
class CAboutDlg : public CDialog {
public:
    // The title pointer is kept, not copied, so it must outlive the dialog; About passes its own
    // buffer, which lives through DoModal.
    explicit CAboutDlg(const char* title) : CDialog(IDD_ABOUT), m_title(title) {}

protected:
    // The base initialisation runs first so the dialog's controls exist before the text is set;
    // snprintf cuts the line to 199 characters plus the terminator.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        char text[200];
        std::snprintf(text, sizeof text, "%s\r\nBuild Date/Time : %s/%s", m_title, kBuildDate, kBuildTime);
        SetDlgItemText(IDC_ABOUT_TEXT, text);
        return TRUE;
    }

private:
    static constexpr const char* kBuildDate = "Jan 15 2010";
    static constexpr const char* kBuildTime = "07:25:03";
    const char* m_title;
};

// The instance of the application object, or null when there is none; Scan and About give it to
// CResourceScope for as long as their dialogs exist.
HINSTANCE LibraryInstance()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : nullptr;
}

// Records the owner window and binds the second transport before the pass-through library is
// loaded. Returns 0 only when that load fails, and the owner stays recorded then.
int Load(ApiInitParam* p)
{
    g_transport.owner = HandleOf(p->owner);
    // The Request commands' transport; the library works without it.
    BindSecondTransport();
    // The pass-through library lies beside this library, and is loaded from there only.
    HMODULE library = hw::LoadBeside(hw::ThisModule(), "OrvScsiPass.DLL");
    if (!library)
        return 0;
    // Loaded again: the newer handle is kept, the older reference dropped, so that one API_CLOSE frees it.
    if (g_transport.passThrough)
        ::FreeLibrary(g_transport.passThrough);
    g_transport.passThrough = library;
    // API_SA is looked up on each successful load, so a reload replaces the entry point with the
    // one from the newer module.
    g_transport.apiSa = reinterpret_cast<ApiSaEntry>(::GetProcAddress(library, "API_SA"));
    return 1;
}

// Returns 1 only for an arrival or a removal whose header is a volume or a device interface.
// deviceType is written only for those two events, and is 0 when the header is null.
int DeviceChange(ApiDeviceChangeParam* p)
{
    if (p->event != DBT_DEVICEARRIVAL && p->event != DBT_DEVICEREMOVECOMPLETE)
        return 0;
    p->deviceType = p->header ? p->header->dbch_devicetype : 0;
    return p->deviceType == DBT_DEVTYP_VOLUME || p->deviceType == DBT_DEVTYP_DEVICEINTERFACE;
}

// Copies all 16 slots of the device table, empty ones included, and returns the same count that
// goes into the record.
int Scan(ApiScanList* p)
{
    CResourceScope resources(LibraryInstance());
    CScanBusDlg dialog;  // built around the scan, not shown
    if (p->mode)
        ScanDriveLetters();
    else
        ScanUsbDevice();
    for (int i = 0; i < 16; ++i)
        p->device[i] = g_devices.slot[i];
    p->count = g_devices.count;
    return g_devices.count;
}

// The title comes from the owner recorded by API_LOAD, and without an owner the box shows an empty
// title. GetWindowTextA cuts the title to 99 characters.
int About()
{
    char title[100] = "";
    if (g_transport.owner)
        ::GetWindowTextA(g_transport.owner, title, sizeof title);
    CResourceScope resources(LibraryInstance());
    CAboutDlg dialog(title);
    return int(dialog.DoModal());
}

// Asks for arrival and removal messages for one interface class, sent to the window; the handle is
// null when registration fails.
HDEVNOTIFY Register(HWND window, const GUID& interfaceClass)
{
    DEV_BROADCAST_DEVICEINTERFACE_A filter;
    std::memset(&filter, 0, sizeof filter);
    filter.dbcc_size = 32;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = interfaceClass;
    return ::RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

// When on, each registration is dropped before it is made again, so repeated calls keep one handle
// per class. Returns 1 in every case.
int Notify(ApiNotifyParam* p)
{
    static const GUID kDisk = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
    static const GUID kSecond = {0x54FD83EA, 0x6E4E, 0x4893, {0xBE, 0x3B, 0x83, 0x3C, 0x58, 0xB9, 0x5A, 0x68}};
    if (p->on) {
        if (g_transport.diskNotification)
            ::UnregisterDeviceNotification(g_transport.diskNotification);
        g_transport.diskNotification = Register(p->window, kDisk);
        if (g_transport.secondNotification)
            ::UnregisterDeviceNotification(g_transport.secondNotification);
        g_transport.secondNotification = Register(p->window, kSecond);
    } else {
        if (g_transport.diskNotification)
            ::UnregisterDeviceNotification(g_transport.diskNotification);
        if (g_transport.secondNotification)
            ::UnregisterDeviceNotification(g_transport.secondNotification);
    }
    return 1;
}

// The filters use CFileDialog's pipe-separated form, and an unknown kind gives an empty filter.
const char* FileFilter(int kind)
{
    switch (kind) {
    case 0:
        return "NVRAM File (*.NVM)|*.NVM||";
    case 1:
        return "Firmware File (*.UPD)|*.UPD||";
    case 2:
        return "Firmware File (*.BTA)|*.BTA||";
    case 3:
        return "Firmware File (*.UPD; *.BTA)|*.BTA;*.UPD||";
    case 4:
        return "ISO File (*.ISO)|*.ISO||";
    default:
        return "";
    }
}

// Returns 1 and the chosen path only on OK. The path is zero-filled first and copied with room
// kept for the terminator, so a longer path is cut to 259 characters.
int FileDialog(ApiFileDialogParam* p)
{
    CFileDialog dialog(p->open != 0, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FileFilter(p->kind),
                       p->parent);
    if (dialog.DoModal() != IDOK)
        return 0;
    CString path = dialog.GetPathName();
    std::memset(p->path, 0, sizeof p->path);
    std::strncpy(p->path, path, sizeof p->path - 1);
    return 1;
}

}  // namespace

// Every operation except About and Close reads a record; a null record is answered with 1 and
// nothing is done. Unknown operations give 0.
extern "C" int API_ORVCOMMON(int op, void* record)
{
    switch (op) {
    case API_LOAD:
        return record ? Load(static_cast<ApiInitParam*>(record)) : 1;
    case API_DEVICE_CHANGE:
        return record ? DeviceChange(static_cast<ApiDeviceChangeParam*>(record)) : 1;
    case API_SCAN:
        return record ? Scan(static_cast<ApiScanList*>(record)) : 1;
    case API_ABOUT:
        return About();
    case API_NOTIFY:
        return record ? Notify(static_cast<ApiNotifyParam*>(record)) : 1;
    case API_FILE_DIALOG:
        return record ? FileDialog(static_cast<ApiFileDialogParam*>(record)) : 1;
    case API_CLOSE:
        CloseTransport();
        return 1;
    default:
        return 0;
    }
}

// size is a copy, so the length Windows writes back is not returned to the caller. The status is
// that of the open, or else of the query, and is ERROR_SUCCESS only when both worked.
extern "C" LONG gf_ReadFromRegistry(const char* subKey, const char* valueName, BYTE* data, DWORD size)
{
    HKEY key;
    LONG status = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS)
        return status;
    status = ::RegQueryValueExA(key, valueName, nullptr, nullptr, data, &size);
    ::RegCloseKey(key);
    return status;
}

// The key under HKEY_LOCAL_MACHINE is created when it is missing. size is the string length for
// REG_SZ and 4 for REG_DWORD.
extern "C" bool gf_WriteToRegistry(const char* subKey, const char* valueName, DWORD type, const BYTE* data)
{
    if (!data)
        return false;  // neither a string nor a number to write
    DWORD size;
    if (type == REG_SZ)
        size = DWORD(std::strlen(reinterpret_cast<const char*>(data)));
    else if (type == REG_DWORD)
        size = 4;
    else
        return false;  // no size is known for other types
    HKEY key;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = ::RegSetValueExA(key, valueName, 0, type, data, size);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}
