/*
 * Runs the button monitor's main dialog. It binds the chip library, claims the window title so
 * only one monitor runs, keeps the listed devices with their sightings, and shows a notification
 * icon whose menu offers each device's actions. A button press or a menu choice arrives as
 * WM_DEVICE_EVENT. Events that act on an enclosure become flows whose FlowTarget is fixed when the
 * flow begins, either queued by PostFlow or read at that moment, and the dialog, acting as the
 * DeviceWatch, is asked again before each step. On Windows 9x with no listed device, events go to
 * the ASPI handling; without DEBUG.TXT the window stays hidden.
 */
#include "OrvHidDlg.h"

#include "AboutDlg.h"
#include "Aspi.h"
#include "ChangePassword.h"
#include "DataExchange.h"
#include "Monitor.h"
#include "Password.h"
#include "ProgressDLG.h"
#include "WinApp.h"
#include "load.h"
#include "resource.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

using namespace hid;

namespace {

constexpr UINT_PTR kIdleTimer = 1;
// Only this timer does work in OnTimer: once a second it polls the ASPI enclosure's button.
constexpr UINT_PTR kButtonPollTimer = 99;
const char kBackupTitle[] = "OrvBackup Version v606";
const wchar_t kBackupCommandLine[] = L"Call From PCB-Button";

}  // namespace

BEGIN_MESSAGE_MAP(COrvHidDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_MESSAGE(WM_SIZE, OnSize)
    ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
    ON_WM_DEVICECHANGE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_DEVICE_EVENT, OnDeviceEvent)
    ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
    ON_MESSAGE(TaskbarCreatedMessage(), OnTaskbarCreated)
    ON_MESSAGE(WM_MENUCOMMAND, OnMenuCommand)
    ON_COMMAND(IDC_LED_ON, OnLedOn)
    ON_COMMAND(IDC_LED_OFF, OnLedOff)
    ON_COMMAND(IDC_RESCAN_BUS, OnRescanBus)
END_MESSAGE_MAP()

COrvHidDlg::COrvHidDlg(CWnd* parent) : CDialog(IDD_ORVHID_DIALOG, parent)
{
    m_hIcon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    // Zeroing leaves a count of 0 and empty lists until the first refresh.
    std::memset(&m_devices, 0, sizeof m_devices);
}

void COrvHidDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_DEBUG_TEXT, m_debugText);
}

BOOL COrvHidDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AddAboutToSystemMenu();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    LoadMenuLabels();
    g_win9x = IsWindows9x();
    g_win6 = IsWindows6();

    // A step that fails has told the user why, and the program ends.
    const char* library = g_win9x ? "Orvchipapi_9X.DLL" : "Orvchipapi_XP.DLL";
    // The library comes first because the title is made from its version; the title is claimed
    // before StartChip, so a second instance ends before it starts the library.
    if (!LoadChipLibrary(library)) {
        EndDialog(0);
        return TRUE;
    }
    MakeWindowTitle(library);
    if (!TakeWindowTitle() || !StartChip()) {
        EndDialog(0);
        return TRUE;
    }

    RefreshDeviceList();
    ReadBackupPath();
    ChooseDebugOrHidden();
    AddIcon();
    SetTimer(kIdleTimer, 3000);
    SetTimer(kButtonPollTimer, 1000);
    return TRUE;
}

void COrvHidDlg::AddAboutToSystemMenu()
{
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
        HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
        if (system) {
            ::AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(system, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
}

void COrvHidDlg::LoadMenuLabels()
{
    g_labels.about.LoadString(IDS_ABOUTBOX);
    g_labels.exit.LoadString(IDS_EXIT);
    g_labels.safelyRemove.LoadString(IDS_SAFELY_REMOVE);
    g_labels.autoBackup.LoadString(IDS_AUTO_BACKUP);
    g_labels.unlock.LoadString(IDS_UNLOCK_DEVICE);
    g_labels.setPassword.LoadString(IDS_SET_PASSWORD);
    g_labels.disable.LoadString(IDS_DISABLE_SECURITY);
    g_labels.erase.LoadString(IDS_ERASE_DRIVE);
    g_labels.removeDone.LoadString(IDS_REMOVE_DONE);
}

bool COrvHidDlg::LoadChipLibrary(const char* library)
{
    // From the program's own folder only.
    g_chipModule = hw::LoadBeside(nullptr, library);
    // Both failures end the program through OnInitDialog; the null caption gives the system's
    // default one.
    if (!g_chipModule) {
        char text[128];
        std::snprintf(text, sizeof text, "%s not found\nThis program may not work properly", library);
        ::MessageBoxA(m_hWnd, text, nullptr, MB_OK | MB_ICONERROR);
        return false;
    }
    g_chipRun = reinterpret_cast<OrvchipApiRun>(
        reinterpret_cast<void*>(::GetProcAddress(g_chipModule, "OrvchipAPI_Run")));
    if (!g_chipRun) {
        // Without its entry the library can do nothing for us.
        char text[160];
        std::snprintf(text, sizeof text, "OrvchipAPI_Run not found in %s\nThis program may not work properly", library);
        ::MessageBoxA(m_hWnd, text, nullptr, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

// The title: the program's product name and the chip library's version.
void COrvHidDlg::MakeWindowTitle(const char* library)
{
    ChipVersionInfo version = {};
    version.file = const_cast<char*>(library);
    Chip(0, RUN_VERSION_INFO, &version);
    ChipVersionInfo product = {};
    product.module = ::GetModuleHandleA(nullptr);
    product.languageCodepage = const_cast<char*>("04090000");
    product.valueName = const_cast<char*>("ProductName");
    Chip(0, RUN_VERSION_INFO, &product);
    // The library may fill these buffers to the end, so the last byte is zeroed before MakeTitle
    // reads them.
    version.version[sizeof version.version - 1] = 0;
    product.value[sizeof product.value - 1] = 0;
    MakeTitle(g_title, product.value, version.version);
}

// One monitor at a time: false when a window already has the title.
bool COrvHidDlg::TakeWindowTitle()
{
    // The search must run before SetWindowText, or it would find this window itself.
    if (::FindWindowA(nullptr, g_title)) {
        ::MessageBoxA(m_hWnd, "This application is already executed", g_title, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    SetWindowText(g_title);
    return true;
}

// The chip library's start-up: its events come to this window.
bool COrvHidDlg::StartChip()
{
    ChipStartup startup = {m_hWnd, IDC_RESCAN_BUS, 132, 1};
    // A 0 answer, which is also what Chip gives without a bound entry, counts as a failed start
    // and ends the program.
    if (!Chip(0, RUN_STARTUP, &startup)) {
        ChipBox(m_hWnd, "Initialize failed, This application will terminate", kBoxWarning);
        return false;
    }
    return true;
}

// The backup program the buttons start, as its installer registered it: by its UTF-16 path on the NT family,
// where it may lie in a folder named outside the code page.
void COrvHidDlg::ReadBackupPath()
{
    m_backupPath = hw::RegistryText(HKEY_LOCAL_MACHINE, L"Software\\Orvane\\ORV_BTM", L"BackUp");
}

// DEBUG.TXT in the current folder shows the window with its device list; without it the window stays hidden.
void COrvHidDlg::ChooseDebugOrHidden()
{
    if (FILE* debug = std::fopen("DEBUG.TXT", "r")) {
        std::fclose(debug);
        m_debug = true;
    } else {
        // The posted minimise reaches OnSize, which hides the window; m_keepHidden also blocks the
        // dialog manager's own shows.
        m_debug = false;
        m_keepHidden = true;
        PostMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    }
}

void COrvHidDlg::OnSysCommand(UINT id, LPARAM)
{
    // Windows keeps the low four bits of system command ids for itself, so they are masked off
    // before comparing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else {
        Default();
    }
}

void COrvHidDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimisedIcon(m_hIcon);
    else
        Default();
}

HCURSOR COrvHidDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

LRESULT COrvHidDlg::OnSize(WPARAM type, LPARAM)
{
    Default();
    // Minimising hides the window completely, leaving only the notification icon.
    if (type == SIZE_MINIMIZED)
        ShowWindow(SW_HIDE);
    return 0;
}

// The dialog manager shows a modal dialog once after WM_INITDIALOG (the template is visible) and again when its
// queue first runs empty, after the posted minimise has hidden it: without DEBUG.TXT neither show may happen.
LRESULT COrvHidDlg::OnWindowPosChanging(WPARAM, LPARAM position)
{
    if (m_keepHidden)
        reinterpret_cast<WINDOWPOS*>(position)->flags &= ~SWP_SHOWWINDOW;
    return DefWindowProc(WM_WINDOWPOSCHANGING, 0, position);
}

BOOL COrvHidDlg::OnDeviceChange(UINT event, DWORD_PTR data)
{
    ChipDeviceChange change = {WPARAM(event), LPARAM(data)};
    // A nonzero answer from the library is the cue to read the device list again.
    if (Chip(0, RUN_DEVICE_CHANGE, &change))
        RefreshDeviceList();
    return TRUE;
}

void COrvHidDlg::OnTimer(UINT_PTR id)
{
    // Acts only on Windows 9x once ASPI has found an enclosure; a nonzero button code is posted
    // with device 0, the handle of the ASPI path.
    if (id != kButtonPollTimer || !g_win9x || !Aspi().Found())
        return;
    if (uint32_t code = Aspi().PollButton())
        PostMessage(WM_DEVICE_EVENT, 0, code);
}

void COrvHidDlg::OnDestroy()
{
    KillTimer(kIdleTimer);
    DeleteIcon();
    DestroyTrayMenu();
    // The globals are cleared after the library is freed, so any later Chip call answers 0 and
    // calls nothing.
    if (g_chipModule)
        ::FreeLibrary(g_chipModule);
    g_chipModule = nullptr;
    g_chipRun = nullptr;
}

void COrvHidDlg::RefreshDeviceList()
{
    const int answered = Chip(0, RUN_LIST_DEVICES, &m_devices);
    // The record holds 12 devices; a larger count keeps the first 12.
    const int count = KeptDeviceCount(answered);
    // An error keeps an empty list but leaves the sightings as they were, since nothing was read;
    // only a real count of 0 on Windows 9x starts an ASPI scan.
    m_devices.count = count < 0 ? 0 : count;
    if (count >= 0)
        m_sightings.Saw(m_devices.handle, m_devices.count);
    if (count == 0 && g_win9x)
        Aspi().OpenAndScan();
    m_debugText = DeviceListText(count, m_devices);
    SetDlgItemText(IDC_DEBUG_TEXT, m_debugText);
}

bool COrvHidDlg::StillThere(const FlowTarget& target)
{
    // Only chip library targets are refreshed first; ASPI targets are asked of the ASPI layer
    // directly.
    if (target.device)
        RefreshDeviceList();
    return Current(target);
}

bool COrvHidDlg::Current(const FlowTarget& target) const
{
    if (!target.device)
        return Aspi().StillThere(target.aspi);
    // Sighting 0 means the device was not listed when the flow began, so it never counts as
    // current; the same handle under a newer sighting does not match either.
    return target.sighting && Listed(target.device) && m_sightings.Current(target.device) == target.sighting;
}

FlowTarget COrvHidDlg::TargetNow(uint32_t device)
{
    FlowTarget target;
    target.device = device;
    // Handle 0 takes the ASPI enclosure found now; an unlisted handle keeps sighting 0, which
    // Current later refuses.
    if (!device)
        target.aspi = Aspi().CurrentTarget();
    else if (Listed(device))
        target.sighting = m_sightings.Current(device);
    return target;
}

FlowTarget COrvHidDlg::BeginFlow(uint32_t device, uint32_t code)
{
    // A target queued by PostFlow for the same code and handle wins over a fresh look, so a flow
    // continued from a menu or a dialog stays on its first enclosure; each queued entry is
    // consumed once, the oldest first.
    for (size_t i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].code == code && m_pending[i].target.device == device) {
            const FlowTarget target = m_pending[i].target;
            m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(i));
            return target;
        }
    RefreshDeviceList();
    return TargetNow(device);
}

void COrvHidDlg::PostFlow(const FlowTarget& target, uint32_t code)
{
    // Only flow events queue a target; BeginFlow takes it back when the posted event arrives.
    if (IsFlowEvent(code))
        m_pending.push_back({code, target});
    PostMessage(WM_DEVICE_EVENT, WPARAM(target.device), LPARAM(code));
}

bool COrvHidDlg::Listed(uint32_t device) const
{
    for (int i = 0; i < m_devices.count; ++i)
        if (m_devices.handle[i] == device)
            return device != 0;
    return false;
}

void COrvHidDlg::SetLeds(uint8_t on)
{
    for (int i = 0; i < m_devices.count; ++i) {
        ChipLed led = {4, on};
        Chip(m_devices.handle[i], RUN_SET_LED, &led);
        led.selector = 128;
        Chip(m_devices.handle[i], RUN_SET_LED, &led);
    }
}

void COrvHidDlg::OnLedOn()
{
    SetLeds(1);
}

void COrvHidDlg::OnLedOff()
{
    SetLeds(0);
}

void COrvHidDlg::OnRescanBus()
{
    RefreshDeviceList();
}

void COrvHidDlg::AddIcon()
{
    NOTIFYICONDATAA icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = m_hWnd;
    icon.uID = kTrayIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = WM_TRAY_NOTIFY;
    icon.hIcon = m_hIcon;
    // snprintf cuts the title to the tip's size and keeps it terminated.
    std::snprintf(icon.szTip, sizeof icon.szTip, "%s", g_title);
    ::Shell_NotifyIconA(NIM_ADD, &icon);
    // m_iconShown lets OnTaskbarCreated restore the icon only while it is meant to be shown.
    m_iconShown = true;
}

void COrvHidDlg::DeleteIcon()
{
    NOTIFYICONDATAA icon = {};
    icon.cbSize = sizeof icon;
    icon.hWnd = m_hWnd;
    icon.uID = kTrayIconId;
    ::Shell_NotifyIconA(NIM_DELETE, &icon);
    m_iconShown = false;
}

// Explorer started again and the icons it showed are gone: ours comes back unless an erase has it away, or
// the monitor, hidden without DEBUG.TXT, could no longer be reached.
LRESULT COrvHidDlg::OnTaskbarCreated(WPARAM, LPARAM)
{
    if (m_iconShown)
        AddIcon();
    return 0;
}

// ---- notification icon and menus ---------------------------------------------------------------------

LRESULT COrvHidDlg::OnTrayNotify(WPARAM icon, LPARAM mouse)
{
    if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN) {
        ::SetForegroundWindow(m_hWnd);
        POINT at;
        if (!::GetCursorPos(&at))
            return 0;
        // The list is read again so that the menu shows the devices present now.
        RefreshDeviceList();
        if (BuildTrayMenu()) {
            // On Windows 9x the menu returns the chosen item's id. Windows 98 reports a choice in WM_MENUCOMMAND
            // by id and position, the NT family (and a 9x version shown by a compatibility layer) by position
            // alone: the id is what every one of them gives back the same.
            const UINT flags = TPM_BOTTOMALIGN | TPM_RIGHTALIGN | TPM_RIGHTBUTTON | (g_win9x ? TPM_RETURNCMD : 0);
            const UINT chosen = UINT(::TrackPopupMenu(m_trayMenu, flags, at.x, at.y, 0, m_hWnd, nullptr));
            // Together with SetForegroundWindow before the menu, this posted WM_NULL lets the menu
            // close when the user clicks away from it.
            PostMessage(WM_NULL);
            // On the NT family the choice arrives later as WM_MENUCOMMAND, and OnMenuCommand
            // destroys the menu; here it is handled and destroyed at once.
            if (g_win9x && chosen) {
                MenuChoiceWin9x(chosen);
                DestroyTrayMenu();
            }
        }
    } else if (mouse == WM_LBUTTONDBLCLK && icon == kTrayIconId && m_debug) {
        // A double-click restores the window only in debug mode; otherwise it stays hidden.
        ShowWindow(SW_SHOWNORMAL);
        ::SetForegroundWindow(m_hWnd);
        SetFocus();
    }
    return 0;
}

void COrvHidDlg::DestroyTrayMenu()
{
    if (m_trayMenu)
        ::DestroyMenu(m_trayMenu);  // the device submenus go with it
    m_trayMenu = nullptr;
    m_trayCount = 0;
    // Clearing the stored submenu handles keeps a later WM_MENUCOMMAND from matching a destroyed
    // menu to a stored target.
    std::memset(m_submenus, 0, sizeof m_submenus);
}

bool COrvHidDlg::AppendTray(UINT flags, UINT_PTR id, const char* text, HMENU submenu, bool defaultState)
{
    BOOL ok;
    // The default state needs InsertMenuItemA, which inserts at m_trayCount, after the items
    // already added. m_trayCount counts only successful additions, and OnMenuCommand relies on it
    // to find Exit as the last position.
    if (submenu && defaultState) {
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_STATE;
        item.hSubMenu = submenu;
        item.dwTypeData = const_cast<char*>(text);
        item.fState = MFS_DEFAULT;
        ok = ::InsertMenuItemA(m_trayMenu, UINT(m_trayCount), TRUE, &item);
    } else {
        ok = ::AppendMenuA(m_trayMenu, flags, submenu ? UINT_PTR(submenu) : id, text);
    }
    if (ok)
        ++m_trayCount;
    return ok != FALSE;
}

HMENU COrvHidDlg::BuildDeviceMenu(int index)
{
    const uint32_t flags = m_devices.entry[index].flags;
    // The submenu's data is the device handle, so a choice can be traced back to it; the target is
    // taken now, so a choice acts on the enclosure the menu showed.
    HMENU menu = NewNotifyingPopup(m_devices.handle[index]);
    if (!menu)
        return nullptr;
    m_submenus[index] = menu;
    m_menuTargets[index] = TargetNow(m_devices.handle[index]);
    DeviceMenuItem items[5];
    const int n = PlanDeviceMenu(flags, items);
    bool anyEnabled = false;
    for (int i = 0; i < n; ++i) {
        ::AppendMenuA(menu, MF_STRING | (items[i].enabled ? MF_ENABLED : MF_DISABLED | MF_GRAYED),
                      UINT_PTR(index) + items[i].code, LabelText(items[i].label));
        anyEnabled = anyEnabled || items[i].enabled;
    }
    // A device with nothing enabled gets no submenu and is left out of the tray menu.
    if (!anyEnabled) {
        ::DestroyMenu(menu);
        m_submenus[index] = nullptr;
        return nullptr;
    }
    return menu;
}

bool COrvHidDlg::BuildTrayMenu()
{
    DestroyTrayMenu();
    m_trayMenu = NewNotifyingPopup(0);
    if (!m_trayMenu)
        return false;
    // About must stay at position 0 and Exit last, since OnMenuCommand tells them apart only by
    // position.
    bool ok = AppendTray(MF_STRING, kTrayAboutId, g_labels.about) && AppendTray(MF_SEPARATOR, 0, nullptr);
    int added = 0;
    for (int i = 0; ok && i < m_devices.count; ++i) {
        if (m_devices.entry[i].flags & DEV_FLAG_SKIP)
            continue;
        HMENU submenu = BuildDeviceMenu(i);
        if (!submenu)
            continue;
        const char* caption = m_devices.entry[i].caption ? m_devices.entry[i].caption : "";
        ok = AppendTray(MF_POPUP, 0, caption, submenu, !g_win6);
        ++added;
    }
    if (ok && added)
        ok = AppendTray(MF_SEPARATOR, 0, nullptr);
    // The ASPI enclosure is offered only on Windows 9x, and only when no chip library device made
    // it into the menu.
    if (ok && g_win9x && Aspi().Found() && !added) {
        if (HMENU submenu = BuildAspiMenu()) {
            // The caption is 16 bytes from offset 8 of the ASPI inquiry data, terminated by the
            // zeroed 17th byte.
            char caption[17] = {};
            std::memcpy(caption, Aspi().Current().inquiry + 8, 16);
            ok = AppendTray(MF_POPUP, 0, caption, submenu) && AppendTray(MF_SEPARATOR, 0, nullptr);
        }
    }
    ok = ok && AppendTray(MF_STRING, kTrayExitId, g_labels.exit);
    // A failed addition discards the whole menu, so a partly built one is never shown.
    if (!ok)
        DestroyTrayMenu();
    return ok;
}

LRESULT COrvHidDlg::OnMenuCommand(WPARAM wParam, LPARAM lParam)
{
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    if (g_win9x)
        return 0;  // the 9x menu returns its choice to OnTrayNotify
    if (menu && menu == m_trayMenu) {
        const int position = int(wParam);
        if (position == 0)
            OnSysCommand(IDM_ABOUTBOX, 0);
        else if (position == m_trayCount - 1)
            ::PostQuitMessage(0);
    } else if (ULONG_PTR device = MenuData(menu)) {
        // The choice goes on with the enclosure its submenu was built for.
        FlowTarget target = TargetNow(uint32_t(device));
        // TargetNow is only the fallback for when no stored submenu matches.
        for (int i = 0; i < kChipMaxDevices; ++i)
            if (m_submenus[i] == menu)
                target = m_menuTargets[i];
        // wParam is the chosen item's position, mapped to its event code: position 2 posts
        // EVT_UNLOCK.
        PostFlow(target, SubmenuEventCode(int(wParam)));
    }
    DestroyTrayMenu();
    return 0;
}

// ---- events ------------------------------------------------------------------------------------------

bool COrvHidDlg::LaunchBackupProgram(const std::wstring& path, uint32_t code)
{
    // A running backup program is not started again. The note shows only while m_noteFlag is set,
    // and stays on for later presses only when the box answers 1.
    if (::FindWindowA(nullptr, kBackupTitle)) {
        if (m_noteFlag) {
            m_noteFlag = false;
            if (ChipBox(m_hWnd, "The OrvBackup is running!", kBoxWarning) == 1)
                m_noteFlag = true;
        }
        return false;
    }
    // The backup event starts the program with no parameters; the panel buttons pass
    // kBackupCommandLine.
    const INT_PTR started =
        hw::ShellOpenAt(path, code == EVT_AUTO_BACKUP ? nullptr : kBackupCommandLine, SW_SHOWNORMAL);
    // Every answer up to 32 is an error, not only "file not found".
    if (started <= 32) {
        ChipBox(m_hWnd,
                "No OrvBackup Application Found.\n\nPlease install backup application to use the button backup.",
                kBoxError);
        return false;
    }
    return true;
}

void COrvHidDlg::DisableSecurity(const FlowTarget& target)
{
    CString question;
    question.Format("%s\r\nSecurity protection will be disabled", g_labels.disable.GetString());
    // Any answer but Yes ends the flow before a password is asked.
    if (ChipBox(m_hWnd, question, kBoxQuestion) != IDYES)
        return;
    CPassword dialog(this);
    dialog.m_target = target;
    dialog.m_watch = this;
    dialog.m_title = g_labels.disable;
    dialog.m_mode = EVT_DISABLE_SECURITY;
    dialog.DoModal();
}

void COrvHidDlg::EraseDrive(const FlowTarget& target, DeviceState before, bool askUnlockOnNo)
{
    // m_busy keeps a second erase or unlock from starting while this flow's boxes and dialogs run
    // their own message loops; an event that arrives meanwhile is dropped.
    if (m_busy)
        return;
    m_busy = true;
    CString warning;
    warning.Format("%s\r\nIf you forget password, you can use this function to clean password.\r\n"
                   "But all data inside the hard drive will lost.\r\nAnd this job takes long time, please wait.",
                   g_labels.erase.GetString());
    if (ChipBox(m_hWnd, warning, kBoxWarningYesNo) == IDYES) {
        // The enclosure the warning was for, as the monitor saw it last (each device change has it look again), or
        // none: nothing is erased on another that came in its place.
        if (!Current(target)) {
            TellNotConnected(m_hWnd, g_labels.erase);
        } else {
            // The icon is removed for the whole erase and restored afterwards, whatever the
            // outcome; meanwhile OnTaskbarCreated does not bring it back.
            DeleteIcon();
            CProgressDLG progress(this);
            progress.m_device = target.device;
            progress.m_title = g_labels.erase;
            progress.m_mode = EVT_ERASE_DRIVE;
            const INT_PTR result = progress.DoModal();
            // Refused, or its answer lost with the key replaced all the same: the state tells.
            const Outcome outcome = result == CHIP_OK       ? Outcome::kDone
                                    : result == CHIP_FAILED ? CheckNoAnswer(this, target, Operation::kErase, before)
                                                            : Outcome::kFailed;
            CString text;
            if (outcome == Outcome::kDone) {
                text.Format("<%s> is ok\r\nPlease power off & power on again to use it", g_labels.erase.GetString());
                ChipBox(m_hWnd, text, kBoxInformation);
            } else if (outcome == Outcome::kFailed) {
                text.Format("<%s> is failed", g_labels.erase.GetString());
                ChipBox(m_hWnd, text, kBoxError);
            } else {
                TellMayHaveTakenEffect(m_hWnd, g_labels.erase, outcome == Outcome::kGone);
            }
            AddIcon();
        }
    } else if (askUnlockOnNo) {
        // When the flow came from unlock, declining the erase queues the unlock flow again for the
        // same enclosure.
        PostFlow(target, EVT_UNLOCK);
    }
    m_busy = false;
}

LRESULT COrvHidDlg::OnDeviceEvent(WPARAM wParam, LPARAM lParam)
{
    const uint32_t device = uint32_t(wParam), code = uint32_t(lParam);
    // Everything that acts on an enclosure is a flow: it acts only on the enclosure it was begun for.
    const bool flow = IsFlowEvent(code);
    const FlowTarget target = flow ? BeginFlow(device, code) : FlowTarget();
    // On Windows 9x with no chip library device listed, every event goes to the ASPI handling.
    if (g_win9x && m_devices.count == 0) {
        DispatchWin9x(code, target);
        return 0;
    }
    uint32_t info[80] = {};
    // Information is read only for a nonzero handle and, in a flow, only while its enclosure is
    // current. Otherwise info stays zero, so the set-password dialog asks for no current password
    // and starts from StateOfCapabilities(0).
    if (device && (!flow || Current(target)))
        Chip(device, RUN_DEVICE_INFO, info);
    switch (code) {
    case EVT_PANEL_BUTTON_1:
    case EVT_PANEL_BUTTON_2:
    case EVT_PANEL_BUTTON_8:
    case EVT_PANEL_BUTTON_16:
    case EVT_AUTO_BACKUP:
        LaunchBackupProgram(m_backupPath, code);
        break;
    case EVT_SAFE_REMOVE: {
        // A device that is no longer listed cannot be removed; the library would say nothing about it.
        if (!StillConnected(this, target, m_hWnd, g_labels.safelyRemove))
            break;
        ChipSafeRemove remove = {0, 0, const_cast<char*>(g_labels.removeDone.GetString())};
        Chip(device, RUN_SAFE_REMOVE, &remove);
        RefreshDeviceList();
        break;
    }
    case EVT_UNLOCK: {
        if (m_busy)
            break;
        m_busy = true;
        CPassword dialog(this);
        dialog.m_target = target;
        dialog.m_watch = this;
        dialog.m_title = g_labels.unlock;
        dialog.m_mode = EVT_UNLOCK;
        // When the password dialog ends with EVT_ERASE_DRIVE, the erase flow is queued for the
        // same target.
        if (dialog.DoModal() == INT_PTR(EVT_ERASE_DRIVE))
            PostFlow(target, EVT_ERASE_DRIVE);
        m_busy = false;
        break;
    }
    case EVT_SET_PASSWORD: {
        CChangePassword dialog(this);
        dialog.m_target = target;
        dialog.m_watch = this;
        dialog.m_title = g_labels.setPassword;
        // A set CAP_DISABLE_SECURITY bit is taken to mean a password is in force, so the current
        // one is asked.
        dialog.m_wantCurrent = (info[0] & CAP_DISABLE_SECURITY) != 0;
        dialog.m_before = StateOfCapabilities(info[0]);
        dialog.DoModal();
        // The list is read again so that the next menu reflects the device after the dialog.
        RefreshDeviceList();
        break;
    }
    case EVT_DISABLE_SECURITY:
        DisableSecurity(target);
        RefreshDeviceList();
        break;
    case EVT_ERASE_DRIVE:
        // The true argument makes declining the erase lead back to the unlock flow.
        EraseDrive(target, StateOfCapabilities(info[0]), true);
        break;
    default:
        // Any other code has no action of its own and is only reported in a box.
        TellEvent(code, device);
    }
    return 0;
}

void COrvHidDlg::TellEvent(uint32_t code, uint32_t device)
{
    ChipBox(m_hWnd, EventText(code, device), kBoxInformation);
}
