#include "OrvPasswordDlg.h"

#include "ChangePasswordDlg.h"
#include "DataExchange.h"
#include "DialogTexts.h"
#include "ErasureDiskDlg.h"
#include "PasswordDlg.h"
#include "Security.h"
#include "SetPasswordDlg.h"
#include "Verdict.h"
#include "WinApp.h"
#include "load.h"
#include "resource.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr UINT_PTR kStateTimer = 10;
// The icon's callback message. It has the number of WM_ENABLE, so enabling or disabling the window
// arrives here as well (with a mouse message that asks for nothing).
constexpr UINT kTrayMessage = 10;
constexpr int kMissingTries = 10;
// How soon the state machine asks again a bridge that did not tell its status.
constexpr UINT kNotReadyRetry = 1000;
const char kDebugExpanding[] = "CMyDialog1::OnDialogExpanding called.\n";

// State-machine runs in a row that found no device; the program gives up at the tenth.
int g_deviceMissingRetries = 0;

void RelabelMenu(CMenu& menu, UINT command, TextKey key)
{
    menu.ModifyMenuW(command, MF_BYCOMMAND | MF_STRING, command, LookupText(key));
}

// Adds or deletes the notification icon; both carry the same description of it.
void NotifyIcon(DWORD message, HWND window, HICON iconHandle)
{
    NOTIFYICONDATAA icon = {};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = window;
    icon.uID = IDI_ZEB_LOCK;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = kTrayMessage;
    icon.hIcon = iconHandle;
    std::strcpy(icon.szTip, "OrvPassword");
    ::Shell_NotifyIconA(message, &icon);
}

}  // namespace

BEGIN_MESSAGE_MAP(COrvPasswordDlg, CFoldingDialog)
    ON_WM_TIMER()
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_DESTROY()
    ON_WM_DEVICECHANGE()
    ON_MESSAGE(kTrayMessage, OnTrayNotify)
    ON_MESSAGE(TaskbarCreatedMessage(), OnTaskbarCreated)
    ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
    ON_COMMAND(IDC_RESCAN_BUS, OnRescanBus)
    ON_COMMAND(IDC_BUTTON_DESTORT, OnExit)
    ON_COMMAND(IDC_BUTTON_CLOSE, OnHideToTray)
    ON_COMMAND(IDC_BTN_UNLOCK, OnUnlock)
    ON_COMMAND(IDC_BTN_CLEAR_PSW, OnForgotPassword)
    ON_COMMAND(IDC_BUTTON_SETPASSWORD, OnSetPassword)
    ON_COMMAND(IDC_BUTTON_CHANGEPSW, OnChangePassword)
    ON_COMMAND(IDC_BUTTON_DISABLEPSW, OnDisablePassword)
    ON_COMMAND(IDC_ADVANCEDBUTTON, OnShowHint)
    ON_COMMAND(IDC_BUTTON_SHOWMIAN, OnShowMain)
    ON_COMMAND(IDM_LOCKDEVICE, OnLock)
    ON_COMMAND(IDC_BTN_LOCK, OnLock)
END_MESSAGE_MAP()

COrvPasswordDlg::COrvPasswordDlg(CWnd* parent)
    : CFoldingDialog(IDD_PASSWORD_DIALOG, IDC_DEFAULTBOX, IDC_ADVANCEDBUTTON, TRUE, parent),
      m_langId(0),
      m_title("OrvPassword"),
      m_hIcon(::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_ZEB_LOCK))),
      m_device(nullptr),
      m_list(),
      m_adminDevices(),
      m_adminDeviceCount(0),
      m_scanBusy(0),
      m_startPromptDone(0),
      m_keyGenerated(0),
      m_expandingAllowed(1),
      m_unlockFailures(0),
      m_modalBusy(0),
      m_markerAbsent(0),
      m_deviceMayVanish(0),
      m_askedToProtect(0),
      m_scanCount(0),
      m_hideNextLogin(0),
      m_unlockInProgress(0),
      m_rescanPending(0)
{
    m_wipeEditsOnClose = true;
}

COrvPasswordDlg::~COrvPasswordDlg()
{
    ApiNotifyParam notify = {0, nullptr};
    API_ORVCOMMON(API_NOTIFY, &notify);
}

void COrvPasswordDlg::DoDataExchange(CDataExchange* dx)
{
    CFoldingDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RESCAN_BUS, m_scanBusButton);
    DDX_Control(dx, IDC_EDIT_PASSWORD, m_passwordEdit);
    DDX_Control(dx, IDC_BTN_UNLOCK, m_unlockButton);
    DDX_Text(dx, IDC_EDIT_PASSWORD, m_password);
    DDV_MaxChars(dx, m_password, 32);
}

// ---- Start-up ----

BOOL COrvPasswordDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
        CMenu system;
        system.Attach(::GetSystemMenu(m_hWnd, FALSE));
        if (system.GetSafeHmenu()) {
            system.AppendMenu(MF_SEPARATOR);
            system.AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
        system.Detach();
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    ShowWindow(SW_HIDE);
    Expand(FALSE);

    g_administrator = IsAdministrator();
    m_unlockInProgress = 0;

    ApiInitParam init = {this, AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr, BYTE(g_administrator), m_title};
    if (!API_ORVCOMMON(API_LOAD, &init)) {
        // The languages are not chosen yet: the reason is told in English, never a silent end.
        ::MessageBoxW(nullptr, hw::CannotLoadText(L"OrvScsiPass.DLL").c_str(), L"OrvPassword", MB_OK | MB_ICONERROR);
        ::ExitProcess(0);
    }

    m_langId = ::GetSystemDefaultLangID();
    SetEmbeddedResources(kEmbeddedDocuments, IDR_HEADER);
    SetLanguageId(m_langId);
    SetLanguageCode(LanguageOf(m_langId).code);
    m_languages = GetLanguageList();
    LoadLocalization();

    m_menuBar.LoadMenu(IDR_MENU_BAR);
    m_menuSetPsw.LoadMenu(IDR_MENU_SETPSW);
    m_menuUnlock.LoadMenu(IDR_MENU_UNLOCK);
    m_menuUserLock.LoadMenu(IDR_MENU_USER_LOCK);
    LabelControls();
    GetWindowText(m_loginTitle);

    // The device chosen as after every look: as administrator the login is for a locked enclosure, wherever the scan
    // found it.
    m_list.mode = BYTE(g_administrator);
    API_ORVCOMMON(API_SCAN, &m_list);
    m_adminDeviceCount = 0;
    ChooseDevice();

    SetTimer(kStateTimer, 50);
    m_modalBusy = 0;
    return TRUE;
}

void COrvPasswordDlg::LabelControls()
{
    SetWindowText(LookupText(TXT_TITLE_DLG_LOGIN));
    static const ControlText kTexts[] = {
        {IDC_BTN_UNLOCK, TXT_IDC_BTN_UNLOCK},
        {IDC_BUTTON_CLOSE, TXT_IDC_BUTTON_CLOSE},
        {IDC_BTN_CLEAR_PSW, TXT_IDC_BTN_CLEAN_PSW},
        {IDC_BUTTON_DISABLEPSW, TXT_IDC_BUTTON_DISABLEPSW},
        {IDC_BUTTON_CHANGEPSW, TXT_IDC_BUTTON_CHANGEPSW},
        {IDC_BTN_LOCK, TXT_IDC_BTN_LOCK},
        {IDC_TXT_LOGIN, TXT_IDC_TXT_LOGIN},
        {IDC_GBX_ENTER_PSW, TXT_IDC_GBX_ENTER_PSW},
        {IDC_TXT_PSW, TXT_IDC_TXT_PSW},
        {IDC_GBX_HINT, TXT_IDC_GBX_HINT},
    };
    SetControlTexts(*this, kTexts);
    SetToggleTexts(LookupText(TXT_IDC_ADVANCEDBUTTON));
    SetDlgItemText(IDC_ADVANCEDBUTTON, m_collapsedCaption.c_str());

    RelabelMenu(m_menuBar, IDC_BUTTON_SHOWMIAN, TXT_IDM_INPUT_PSW);
    RelabelMenu(m_menuBar, IDC_BUTTON_DESTORT, TXT_IDM_CLOSE);
    RelabelMenu(m_menuSetPsw, IDC_BUTTON_SETPASSWORD, TXT_IDM_SET_PSW);
    RelabelMenu(m_menuSetPsw, IDC_BUTTON_DESTORT, TXT_IDM_CLOSE);
    RelabelMenu(m_menuUnlock, IDC_BUTTON_SHOWMIAN, TXT_IDM_SECUIRTY_MANAGER);
    RelabelMenu(m_menuUnlock, IDM_LOCKDEVICE, TXT_IDM_LOCK_DEVICE);
    RelabelMenu(m_menuUnlock, IDC_BUTTON_DESTORT, TXT_IDM_CLOSE);
    RelabelMenu(m_menuUserLock, IDC_BUTTON_SHOWMIAN, TXT_IDM_UNLOCK);
    RelabelMenu(m_menuUserLock, IDC_BUTTON_DESTORT, TXT_IDM_CLOSE);
}

void COrvPasswordDlg::Rescan()
{
    // The enclosure of the look before (or the one that looks have missed since while it stayed attached).
    const EnclosureIdentity before = m_device ? IdentityOf(m_device) : m_silentEnclosure;
    m_adminDeviceCount = 0;
    m_list = ApiScanList();
    m_list.mode = BYTE(g_administrator);
    API_ORVCOMMON(API_SCAN, &m_list);
    m_scanCount = m_list.count;
    ChooseDevice();
    // What the scan found, for each flow under way: an enclosure seen gone stays gone for it.
    m_loginFlow.Observe(m_list);
    for (EnclosureFlow* flow : m_flows)
        flow->Observe(m_list);
    // A look that finds nothing while that enclosure is still attached was refused by a bridge at work, which answers
    // no command: the enclosure never left, and another look follows shortly.
    m_silentEnclosure = EnclosureIdentity();
    if (!m_device && before.known && AttachedButSilent(m_list, before))
        m_silentEnclosure = before;
    SetTimer(kStateTimer, m_silentEnclosure.known ? kNotReadyRetry : 300);
}

void COrvPasswordDlg::ChooseDevice()
{
    // Every scan deletes the devices of the one before, so the current device is this scan's or none.
    m_device = m_list.count >= 1 ? m_list.device[m_list.count - 1] : nullptr;
    if (!g_administrator)
        return;
    // The VCD's devices first; then the others, since an enclosure without a VCD is found only as a disk.
    for (int vcds = 1; vcds >= 0; --vcds) {
        for (int i = 0; i < m_list.count && i < 16; ++i) {
            COrvaneDevice* device = m_list.device[i];
            if ((std::strstr(device->GetDevName(), "CdRom") != nullptr) != (vcds == 1))
                continue;
            if (vcds)
                m_adminDevices[m_adminDeviceCount++] = device;
            // Into the device itself: the scan stores a status only in the last device, and a locked one chosen
            // here is unlocked by its own status.
            if (StoreStatus(device) && device->m_SecurityStatus[0] == SEC_LOCKED) {
                m_device = device;
                return;
            }
        }
    }
}

COrvPasswordDlg::WatchedFlow::WatchedFlow(COrvPasswordDlg& owner, EnclosureFlow& flow) : owner_(owner), flow_(&flow)
{
    owner_.m_flows.push_back(flow_);
}

COrvPasswordDlg::WatchedFlow::~WatchedFlow()
{
    std::vector<EnclosureFlow*>& flows = owner_.m_flows;
    flows.erase(std::remove(flows.begin(), flows.end(), flow_), flows.end());
}

COrvaneDevice* COrvPasswordDlg::FindDevice(const EnclosureFlow& flow)
{
    return flow.Find(m_list);
}

Reach COrvPasswordDlg::ReachDevice(EnclosureFlow& flow, COrvaneDevice** device)
{
    *device = nullptr;
    if (flow.SeenGone())
        return Reach::kGone;
    // Not in the look's list: attached but silent (a bridge at work), or gone.
    auto missing = [&] {
        if (AttachedButSilent(m_list, flow.Identity()))
            return Reach::kNoAnswer;
        flow.SetSeenGone();
        return Reach::kGone;
    };
    COrvaneDevice* found = flow.Find(m_list);
    if (!found) {
        if (missing() == Reach::kGone)
            return Reach::kGone;
        // The last look missed it while it stayed attached: a look now.
        Rescan();
        if (flow.SeenGone())
            return Reach::kGone;
        found = flow.Find(m_list);
        if (!found)
            return missing();
    }
    // Another enclosure may have taken its place since the last scan: asked again where the command would go.
    switch (flow.Confirm(found, EnclosureStillThere)) {
    case Confirmed::kOther:
        return Reach::kGone;
    case Confirmed::kNoAnswer:
        return Reach::kNoAnswer;
    case Confirmed::kSame:
        break;
    }
    // Its own status for the command's precondition; what the command itself meets then decides.
    StoreStatus(found);
    *device = found;
    return Reach::kReady;
}

void COrvPasswordDlg::OnRescanBus()
{
    if (m_scanBusy)
        return;
    // A bridge at work refuses every command, so a scan now would not find it and the program would take
    // it for unplugged. While the enclosure is still attached but does not answer, the rescan waits for
    // the state machine to hear from it again.
    if (m_device && ReadStatus(m_device) == kStatusUnknown && EnclosureStillThere(m_device)) {
        m_rescanPending = 1;
        SetTimer(kStateTimer, kNotReadyRetry);
        return;
    }
    m_rescanPending = 0;
    m_scanBusy = 1;
    Rescan();
    if (m_device) {
        m_hint.ReadHint(m_device);
        m_markerAbsent = !CHintMSG::HasDisableMarker(m_device);
    } else if (m_silentEnclosure.known) {
        // Still attached, not answering: not gone. The state machine looks again shortly.
    } else if (m_modalBusy) {
        // The user has yet to see how an operation ended: the program ends after it.
        m_exitPending = 1;
    } else if (!m_deviceMayVanish) {
        SendMessage(WM_COMMAND, IDC_BUTTON_DESTORT);
    }
    m_scanBusy = 0;
}

// ---- The state machine: one run per timer tick, re-armed by every rescan ----

void COrvPasswordDlg::OnTimer(UINT_PTR id)
{
    if (id != kStateTimer)
        return;
    KillTimer(kStateTimer);

    // Nothing is shown or asked over a dialog or question of ours: the state is looked at once it is closed.
    if (m_modalBusy) {
        SetTimer(kStateTimer, kNotReadyRetry);
        return;
    }
    // The last look missed the enclosure while it stayed attached: another look, and nothing changes meanwhile.
    if (!m_device && m_silentEnclosure.known) {
        PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
        return;
    }
    int status = kStatusUnknown;
    if (m_device && !ReadStateOrWait(status))
        return;
    ShowWindow(SW_HIDE);

    if (!m_device) {
        RetryMissingDevice();
    } else {
        g_deviceMissingRetries = 0;
        DeleteIcon();
        m_deviceMayVanish = 0;
        ShowState(status);
    }
    // A login that is not shown again keeps nothing of a password typed into it.
    if (::IsWindow(m_hWnd) && !::IsWindowVisible(m_hWnd))
        WipePassword();
}

// False when the state cannot be shown yet: the bridge did not tell, or a device change waits for its rescan.
bool COrvPasswordDlg::ReadStateOrWait(int& status)
{
    status = ReadStatus(m_device);
    if (status == kStatusUnknown) {
        // The bridge did not tell (busy while it works, or going away): nothing is known, so nothing
        // changes. Ask again shortly while the enclosure is attached; rescan when it has gone.
        if (EnclosureStillThere(m_device))
            SetTimer(kStateTimer, kNotReadyRetry);
        else
            PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
        return false;
    }
    if (m_rescanPending) {
        // A device change came while the bridge was busy: its rescan runs now.
        PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
        return false;
    }
    return true;
}

// No enclosure: scan again a few times, then say so and end.
void COrvPasswordDlg::RetryMissingDevice()
{
    if (m_unlockInProgress || g_deviceMissingRetries >= kMissingTries)
        return;
    if (++g_deviceMissingRetries == kMissingTries) {
        ShowMessage(TXT_DEVICE_MISS, MB_ICONERROR);
        EndDialog(IDCANCEL);
        return;
    }
    ::Sleep(600);
    Rescan();
}

void COrvPasswordDlg::ShowState(int status)
{
    switch (status) {
    case SEC_NO_PASSWORD:
        AddIcon();
        AskForPassword();
        break;
    case SEC_UNLOCK_EXPIRED:
        AddIcon();
        ShowMessage(TXT_AES_STATUS_EXPIRE, MB_ICONERROR);
        SendMessage(WM_COMMAND, IDC_BUTTON_DESTORT);
        break;
    case SEC_UNLOCKED:
        AddIcon();
        SetMode(false);
        break;
    case SEC_LOCKED:
        ShowLogin();
        break;
    case SEC_NO_DEK:
        AddIcon();
        OfferKey();
        break;
    default:
        // A status this program does not know: nothing it offers fits it, but the user can still close it from the
        // icon, and learns why nothing else is offered - once, not at every look that finds it again.
        AddIcon();
        if (!m_unknownStatusTold) {
            m_unknownStatusTold = 1;
            BeginOperation();
            ShowMessage(TXT_AES_STATUS_UNKNOWN, MB_ICONWARNING);
            EndOperation();
        }
        return;
    }
    m_unknownStatusTold = 0;
}

// An enclosure without a password: once, offer to set one (or go straight to it when the marker is absent).
void COrvPasswordDlg::AskForPassword()
{
    if (m_startPromptDone)
        return;
    m_startPromptDone = 1;
    if (m_markerAbsent) {
        PostMessage(WM_COMMAND, IDC_BUTTON_SETPASSWORD);
        return;
    }
    if (!m_askedToProtect) {
        m_modalBusy = 1;
        int answer = ShowMessage(TXT_SET_PSW_TIP, MB_ICONQUESTION | MB_YESNO);
        m_modalBusy = 0;
        if (answer == IDNO)
            PostMessage(WM_COMMAND, IDC_BUTTON_DESTORT);
        else
            m_askedToProtect = 1;
    }
    PostMessage(WM_COMMAND, IDC_BUTTON_SETPASSWORD);
}

// A locked enclosure: the login form, shown unless it was to stay hidden this once or was shown at start.
void COrvPasswordDlg::ShowLogin()
{
    BeginLogin();
    SetWindowText(m_loginTitle);
    Show(SW_SHOWNORMAL);
    AddIcon();
    SetMode(true);
    if (m_hideNextLogin) {
        ShowWindow(SW_HIDE);
        m_hideNextLogin = 0;
        return;
    }
    if (m_startPromptDone)
        return;
    Show(SW_SHOW);
}

// An enclosure without a key: make one if the user agrees.
void COrvPasswordDlg::OfferKey()
{
    EnclosureFlow flow(m_device);
    WatchedFlow watch(*this, flow);
    BeginOperation();
    if (ShowMessage(TXT_AES_NO_INIT, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDNO) {
        // The enclosure the question was about, or none: never another that came in the meantime.
        if (COrvaneDevice* device = ReachEnclosure(this, flow)) {
            const int before = device->m_SecurityStatus[0];
            // A refused key is no key. Without an answer the key may have been made all the same: the status
            // tells, where it says (a key made leaves the enclosure without a password); any other leaves it open,
            // which the user learns.
            const Verdict verdict = JudgeSent(Command::kNewKey, device, before, device->SetDEK());
            m_startPromptDone = 1;
            m_keyGenerated = 1;
            switch (verdict) {
            case Verdict::kDone:
                break;
            case Verdict::kFailed:
                ShowMessage(TXT_AES_INIT_FAIL, MB_ICONERROR);
                break;
            case Verdict::kMayHaveTakenEffect:
                ShowMessage(TXT_AES_INIT_NO_ANSWER, MB_ICONWARNING);
                break;
            }
        }
    }
    EndOperation();
}

void COrvPasswordDlg::SetMode(bool login)
{
    if (login)
        BeginLogin();
    Expand(FALSE);
    SetWindowText(LookupText(login ? TXT_TITLE_DLG_LOGIN : TXT_TITLE_DLG_SECUIRYT_MANAGER));
    const int manager = login ? SW_HIDE : SW_SHOW;
    const int loginShow = login ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_BUTTON_CHANGEPSW, IDC_BUTTON_DISABLEPSW, IDC_BTN_LOCK})
        ShowDlgItem(id, manager);
    for (int id : {IDC_BTN_UNLOCK, IDC_EDIT_PASSWORD, IDC_TXT_PSW, IDC_BTN_CLEAR_PSW, IDC_GBX_ENTER_PSW,
                   IDC_ADVANCEDBUTTON, IDC_TXT_LOGIN})
        ShowDlgItem(id, loginShow);
}

void COrvPasswordDlg::BeginLogin()
{
    if (m_device && m_loginFlow.Find(m_list) == m_device)
        return;
    const bool another = m_loginFlow.Identity().known;
    m_loginFlow = EnclosureFlow(m_device);
    if (another)
        WipePassword();
}

BOOL COrvPasswordDlg::OnDeviceChange(UINT event, DWORD_PTR data)
{
    Default();
    ApiDeviceChangeParam change = {WPARAM(event), reinterpret_cast<DEV_BROADCAST_HDR*>(data), 0};
    if (API_ORVCOMMON(API_DEVICE_CHANGE, &change))
        PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
    return TRUE;
}

void COrvPasswordDlg::OnExit()
{
    DeleteIcon();
    API_ORVCOMMON(API_CLOSE, nullptr);
    ::Sleep(300);
    EndDialog(IDCANCEL);
    ::ExitProcess(0);
}

void COrvPasswordDlg::OnDestroy()
{
    DeleteIcon();
    API_ORVCOMMON(API_CLOSE, nullptr);
    Default();
}

// ---- Password operations ----

void COrvPasswordDlg::WipePassword()
{
    m_password.Empty();
    m_passwordEdit.WipeText();
}

void COrvPasswordDlg::ClearPassword()
{
    WipePassword();
    m_passwordEdit.SetFocus();
}

void COrvPasswordDlg::OnUnlock()
{
    UpdateData(TRUE);
    // A bridge at work refuses every command, so the scan below would not find it and call it missing.
    if (m_device && ReadStatus(m_device) == kStatusUnknown && EnclosureStillThere(m_device)) {
        ShowMessage(TXT_DEVICE_BUSY, MB_ICONERROR);
        ClearPassword();
        return;
    }
    // The password is for the enclosure whose login is shown: after the scan, that one or none. A login shown for no
    // enclosure yet is for the one the scan chooses, a locked one where there is one - never a device taken before
    // the look, which may be any of them.
    m_unlockInProgress = 1;
    Rescan();
    if (!m_loginFlow.Identity().known)
        m_loginFlow = EnclosureFlow(m_device);
    COrvaneDevice* device = m_loginFlow.Find(m_list);
    if (device)
        m_device = device;
    if (!device && !m_loginFlow.SeenGone()) {
        // Attached but not found by the scan: it did not answer.
        ClearPassword();
        ShowMessage(TXT_DEVICE_BUSY, MB_ICONERROR);
    } else if (!device) {
        m_unlockFailures = 0;
        ClearPassword();
        ShowMessage(TXT_DEVICE_MISS, MB_ICONERROR);
    } else if (!ValidatePasswordLength(m_password)) {
        ClearPassword();
    } else {
        m_deviceMayVanish = 1;
        m_unlockInProgress = 1;
        // Its own status, stored in it for the unlock: the scan stores one only in the last device. The bridge's
        // tries left before and after tell its refusal of the password from a command that never reached it.
        const bool answered = StoreStatus(m_device);
        const int triesBefore = m_device->m_SecurityStatus[1];
        int triesAfter = 0;
        const bool accepted = answered && UnlockDevice(m_device, m_password);
        const int status = accepted ? SEC_UNLOCKED : ReadStatus(m_device, &triesAfter);
        const UnlockOutcome outcome = JudgeUnlock(accepted, status, answered ? triesBefore : 0, triesAfter);
        bool limit = false;
        if (outcome == UnlockOutcome::kUnlocked) {
            ShowWindow(SW_HIDE);
        } else if (outcome == UnlockOutcome::kNoAnswer) {
            ShowMessage(TXT_DEVICE_BUSY, MB_ICONERROR);
            ClearPassword();
        } else {
            ++m_unlockFailures;
            limit = m_unlockFailures >= 5 || outcome == UnlockOutcome::kLockedOut;
            ShowMessage(limit ? TXT_UNLOCK_LIMIT : TXT_UNLOCK_FAIL, MB_ICONERROR);
            ClearPassword();
        }
        if (!limit)
            OnHideToTray();
        m_scanBusy = 0;
        OnRescanBus();
    }
    m_unlockInProgress = 0;
}

void COrvPasswordDlg::OnLock()
{
    if (!m_device || m_modalBusy)
        return;
    EnclosureFlow flow(m_device);
    WatchedFlow watch(*this, flow);
    BeginOperation();
    if (ShowMessage(TXT_LOCK_OPERATE, MB_ICONQUESTION | MB_YESNO) != IDYES) {
        EndOperation();
        return;
    }
    // The enclosure the question was about, or none: never another that came in the meantime.
    COrvaneDevice* device = ReachEnclosure(this, flow);
    if (!device) {
        EndOperation();
        PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
        return;
    }
    m_deviceMayVanish = 1;
    // The status decides: a lock that took effect is no failure, and a bridge that does not answer now
    // (busy) has not said that the lock failed.
    int status = SEC_LOCKED;
    if (!device->LockDrive() && (status = ReadStatus(device)) != SEC_LOCKED) {
        m_deviceMayVanish = 0;
        ShowMessage(status == kStatusUnknown ? TXT_DEVICE_BUSY : TXT_LOCK_DEVICE_FAIL, MB_ICONERROR);
        PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
    }
    m_hideNextLogin = 1;
    EndOperation();
}

void COrvPasswordDlg::BeginOperation()
{
    m_modalBusy = 1;
}

void COrvPasswordDlg::EndOperation()
{
    m_modalBusy = 0;
    // The enclosure went while the user still had to see how the operation ended: the look that ends the
    // program, or finds the enclosure back, comes now.
    if (m_exitPending) {
        m_exitPending = 0;
        PostMessage(WM_COMMAND, IDC_RESCAN_BUS);
    }
}

template <class Dialog>
INT_PTR COrvPasswordDlg::RunDeviceDialog(Dialog& dialog)
{
    dialog.m_enclosure = EnclosureFlow(m_device);
    dialog.m_source = this;
    WatchedFlow watch(*this, dialog.m_enclosure);
    return dialog.DoModal();
}

void COrvPasswordDlg::OnSetPassword()
{
    if (m_modalBusy)
        return;
    BeginOperation();
    CSetPasswordDlg dialog(this);
    INT_PTR result = RunDeviceDialog(dialog);
    if (result == IDCANCEL)
        m_startPromptDone = 1;
    EndOperation();
    m_scanBusy = 0;
    OnRescanBus();
}

void COrvPasswordDlg::OnChangePassword()
{
    if (m_modalBusy)
        return;
    BeginOperation();
    CChangePasswordDlg dialog(this);
    const INT_PTR result = RunDeviceDialog(dialog);
    EndOperation();
    if (result != IDOK)
        return;
    m_scanBusy = 0;
    OnRescanBus();
}

void COrvPasswordDlg::OnDisablePassword()
{
    if (m_modalBusy)
        return;
    EnclosureFlow flow(m_device);
    WatchedFlow watch(*this, flow);
    BeginOperation();
    CPasswordDlg dialog(this);
    if (dialog.DoModal() != IDOK || ShowMessage(TXT_DISABLE_PSW_WARNNING, MB_ICONWARNING | MB_YESNO) != IDYES) {
        EndOperation();
        return;
    }
    // The enclosure the dialog was opened for, or none: never another that came in the meantime.
    COrvaneDevice* device = ReachEnclosure(this, flow);
    if (!device) {
        EndOperation();
        m_scanBusy = 0;
        OnRescanBus();
        return;
    }

    const int before = device->m_SecurityStatus[0];
    const Ending ending = EndingOf(DisableDevicePassword(device, dialog.m_password));
    CHintMSG::WriteDisableMarker(device);
    // The status after it tells whether the password is off, where it says; where it tells nothing, the bridge's
    // answer to the command decides, and with no answer the command may have taken effect, which the user learns.
    switch (JudgeCommand(Command::kDisablePassword, ending, before, ReadStatus(device))) {
    case Verdict::kDone:
        ShowMessage(TXT_DISABLE_PSW_OK, MB_OK);
        break;
    case Verdict::kFailed:
        ShowMessage(TXT_DISABLE_PSW_FAIL, MB_ICONERROR);
        break;
    case Verdict::kMayHaveTakenEffect:
        ShowMessage(TXT_DISABLE_PSW_NO_ANSWER, MB_ICONWARNING);
        break;
    }
    m_startPromptDone = 1;
    EndOperation();
    m_scanBusy = 0;
    OnRescanBus();
}

void COrvPasswordDlg::OnForgotPassword()
{
    m_startPromptDone = 1;
    if (m_modalBusy)
        return;
    BeginOperation();
    CErasureDiskDlg dialog(this);
    RunDeviceDialog(dialog);
    EndOperation();
}

// ---- Notification icon, window and hint ----

void COrvPasswordDlg::AddIcon()
{
    NotifyIcon(NIM_ADD, m_hWnd, m_hIcon);
    m_iconShown = 1;
}

void COrvPasswordDlg::DeleteIcon()
{
    NotifyIcon(NIM_DELETE, m_hWnd, m_hIcon);
    m_iconShown = 0;
}

// Explorer started again: the icons it showed are gone. Ours comes back if the program had it, or a program
// hidden in the notification area could no longer be reached.
LRESULT COrvPasswordDlg::OnTaskbarCreated(WPARAM, LPARAM)
{
    if (m_iconShown)
        AddIcon();
    return 0;
}

LRESULT COrvPasswordDlg::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    const UINT mouse = UINT(lParam);
    const bool click = mouse == WM_LBUTTONUP || mouse == WM_LBUTTONDBLCLK;
    const bool menuRequest = mouse == WM_RBUTTONUP;
    CMenu* menu = nullptr;

    if (m_device || m_silentEnclosure.known) {
        // A status that cannot be read (the bridge busy) opens nothing on a click: the user clicks again
        // once it answers.
        switch (m_device ? ReadStatus(m_device) : kStatusUnknown) {
        case SEC_NO_PASSWORD:
            if (click)
                OnSetPassword();
            else if (menuRequest)
                menu = &m_menuSetPsw;
            break;
        case SEC_UNLOCKED:
            SetMode(false);
            ::EnableMenuItem(m_menuUnlock.GetSafeHmenu(), IDM_LOCKDEVICE,
                             MF_BYCOMMAND | (m_modalBusy ? MF_GRAYED : MF_ENABLED));
            if (click) {
                Show(SW_SHOW);
                UpdateData(FALSE);
            } else if (menuRequest) {
                menu = &m_menuUnlock;
            }
            break;
        case SEC_UNLOCK_EXPIRED:
        case SEC_LOCKED:
            SetWindowText(m_loginTitle);
            SetMode(true);
            if (click) {
                ::FlashWindow(m_hWnd, TRUE);
                UpdateData(FALSE);
            } else if (menuRequest) {
                menu = &m_menuUserLock;
            }
            break;
        case SEC_NO_DEK:
            break;
        default:
            // The bridge does not tell its state now (busy), or tells one this program does not know: only what is
            // safe whatever it is, Close.
            ::EnableMenuItem(m_menuBar.GetSafeHmenu(), IDC_BUTTON_SHOWMIAN, MF_BYCOMMAND | MF_GRAYED);
            if (menuRequest)
                menu = &m_menuBar;
            break;
        }
    } else {
        ::EnableMenuItem(m_menuBar.GetSafeHmenu(), IDC_BUTTON_SHOWMIAN, MF_BYCOMMAND | MF_GRAYED);
        if (wParam != IDI_ZEB_LOCK)
            return 0;
        if (click)
            ShowMessage(TXT_DEVICE_MISS, MB_ICONQUESTION);
        else if (menuRequest)
            menu = &m_menuBar;
    }

    if (menu) {
        HMENU popup = menu->GetSubMenu(0);
        if (menu != &m_menuBar)
            ::SetMenuDefaultItem(popup, 0, TRUE);
        POINT at;
        ::GetCursorPos(&at);
        ::SetForegroundWindow(m_hWnd);
        TrackPopupMenu(popup, TPM_LEFTBUTTON, at.x, at.y, this);
        // Without a message after it, Windows may close the next menu of the notification icon at once.
        PostMessage(WM_NULL);
    }
    return 0;
}

void COrvPasswordDlg::Show(int how)
{
    m_shownByProgram = 1;
    ShowWindow(how);
}

// The dialog manager shows a dialog once it is up, hidden or not: the main window would show as a login before the
// program has looked at any enclosure, for none, and hide again at the first look with whatever was typed into it.
// It shows only once the program shows it.
LRESULT COrvPasswordDlg::OnWindowPosChanging(WPARAM, LPARAM lParam)
{
    if (!m_shownByProgram)
        reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~UINT(SWP_SHOWWINDOW);
    Default();
    return 0;
}

void COrvPasswordDlg::OnHideToTray()
{
    AddIcon();
    ShowWindow(SW_HIDE);
    ClearPassword();
}

void COrvPasswordDlg::OnShowMain()
{
    if (m_device && ReadStatus(m_device) == SEC_UNLOCKED)
        ShowDlgItem(IDC_ADVANCEDBUTTON, SW_HIDE);
    Show(SW_SHOW);
}

BOOL COrvPasswordDlg::OnDialogExpanding(BOOL)
{
    UpdateData(TRUE);
    ::OutputDebugStringA(kDebugExpanding);
    return m_expandingAllowed;
}

void COrvPasswordDlg::OnShowHint()
{
    UpdateData(TRUE);
    CString text;
    ::OutputDebugStringA(kDebugExpanding);
    if (m_hint.ReadHint(m_device))
        text = m_hint.GetHintText();
    SetDlgItemText(IDC_EDIT_HINT, text);
    UpdateData(FALSE);
}

void COrvPasswordDlg::OnSysCommand(UINT id, LPARAM)
{
    switch (id & 0xFFF0) {
    case IDM_ABOUTBOX:
        API_ORVCOMMON(API_ABOUT, nullptr);
        break;
    case SC_MINIMIZE:
        Show(SW_SHOWMINIMIZED);
        break;
    case SC_CLOSE:
        OnHideToTray();
        break;
    default:
        Show(SW_SHOWNORMAL);
        Default();
        break;
    }
}

void COrvPasswordDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimisedIcon(m_hIcon);
    else
        Default();
}

HCURSOR COrvPasswordDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
