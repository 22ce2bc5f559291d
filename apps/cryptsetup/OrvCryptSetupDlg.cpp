// The set-up dialog: start-up, texts, the device check and the window.
#include "OrvCryptSetupDlg.h"

#include "OrvCryptSetup.h"
#include "Processes.h"
#include "hw.h"
#include "load.h"
#include "resource.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <string>

namespace {

const char kPasswordProgram[] = "OrvPassword.exe";
const uint64_t kLargestAvailableMb = 10000000;

// Restarts of a device whose size is unusable before it counts as no device.
const int kUnusableSizeRestarts = 3;
// Key commands sent to a drive that has no data key before it counts as one that cannot make its key.
const int kKeyTries = 3;

// Whether the device holds a partition block from the bridge, which always begins with the block signature: the disk
// size the look read. The look zeroes the block before it reads it, so a read that went unanswered leaves none.
bool DiskSizeRead(const COrvaneDevice& device)
{
    return std::memcmp(device.m_PartitionBlock, BLOCK_SIGNATURE, sizeof BLOCK_SIGNATURE) == 0;
}

std::wstring Wide(const char* text, UINT codePage = CP_ACP)
{
    int n = ::MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(size_t(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text, -1, &out[0], n);
    out.resize(size_t(n - 1));
    return out;
}

}  // namespace

COrvCryptSetupDlg::COrvCryptSetupDlg(CWnd* parent)
    : CBackdropDialog(IDD_ORVCRYPTSETUP_DIALOG, parent), m_progress(this)
{
    std::memset(&m_texts, 0, sizeof m_texts);
    m_hIcon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

COrvCryptSetupDlg::~COrvCryptSetupDlg()
{
    m_closerState = CLOSER_STOP;
    if (m_closer) {
        ::WaitForSingleObject(m_closer, 2000);
        ::CloseHandle(m_closer);
    }
}

BEGIN_MESSAGE_MAP(COrvCryptSetupDlg, CBackdropDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_DEVICECHANGE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColor)
    ON_MESSAGE(WM_SETUP_DOWNLOADING, OnDownloadStarted)
    ON_MESSAGE(WM_SETUP_DOWNLOAD_FAILED, OnDownloadFailed)
    ON_MESSAGE(WM_SETUP_PARTITION_FAILED, OnPartitionFailed)
    ON_MESSAGE(WM_SETUP_END, OnEndSetup)
    ON_COMMAND(IDC_BT_EXIT, OnExit)
    ON_COMMAND(ID_TRAY_EXIT, OnExit)
    ON_COMMAND(IDC_MINBUTTON, OnMinimize)
    ON_COMMAND(IDOK, OnEnter)
    ON_COMMAND(IDC_BTN_SETUP_, RunSetup)
    ON_COMMAND(IDC_BTN_DL_ISO, StartIsoDownload)
    ON_COMMAND(IDC_BTN_FORMAT_DISK, StartWorker)
    ON_COMMAND(IDC_BTN_FIND_LANG, FindLanguage)
END_MESSAGE_MAP()

int COrvCryptSetupDlg::Message(int n, UINT flags)
{
    return ::MessageBoxW(nullptr, Wide(m_texts.text[n]).c_str(), m_caption, flags);
}

// ---- Start-up and texts ----

// The labels in the order of m_labels: logo, product, maker, then the field captions and units.
const int kLabelIds[] = {IDC_LB_LOGO, IDC_LB_PRODUCT, IDC_LB_COMMANY, IDC_TXT_DEVICE, IDC_TXT_HDD,
                         IDC_TXT_SECURITY, IDC_TXT_PUBLIC, IDC_ST1, IDC_ST3, IDC_ST4};

void COrvCryptSetupDlg::SubclassControls()
{
    m_statusEdit.SubclassDlgItem(IDC_EDIT_SCAN_STATUS, this);
    m_availableEdit.SubclassDlgItem(IDC_ET_CP, this);
    m_vcdEdit.SubclassDlgItem(IDC_EDIT_VCD_SIZE, this);
    m_secureEdit.SubclassDlgItem(IDC_EDIT_SECURITY_SIZE, this);
    m_publicEdit.SubclassDlgItem(IDC_EDIT_PUBLIC_SIZE, this);
    m_exitButton.SubclassDlgItem(IDC_BT_EXIT, this);
    m_minButton.SubclassDlgItem(IDC_MINBUTTON, this);
    m_setupButton.SubclassDlgItem(IDC_BTN_SETUP_, this);
    for (int i = 0; i < LABEL_COUNT; ++i)
        m_labels[i].SubclassDlgItem(kLabelIds[i], this);
}

BOOL COrvCryptSetupDlg::OnInitDialog()
{
    ::InterlockedIncrement(&m_exchanging);
    SubclassControls();
    CBackdropDialog::OnInitDialog();
    ::InterlockedDecrement(&m_exchanging);
    if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
        char about[64] = {};
        ::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUTBOX, about, sizeof about);
        if (about[0]) {
            ::AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
            ::AppendMenuA(system, MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    m_editGuard = 0;
    SetEmbeddedResources(kEmbeddedDocuments, IDR_HEADER);
    SetLanguageId(::GetSystemDefaultLangID());

    if (!LoadLanguageStrings()) {
        // Its questions and warnings would be empty boxes: the user could not know what a set-up would do.
        const std::wstring text = L"The texts of OrvCryptSetup are missing (they belong in " +
                                  hw::PathBeside(nullptr, L"Language.ini") +
                                  L").\nNothing can be set up. Install the program again with all its files.";
        ::MessageBoxW(nullptr, text.c_str(), L"OrvCryptSetup", MB_OK | MB_ICONERROR);
        EndDialog(0);
        return TRUE;
    }
    LoadBackground();
    SetLabelFonts();
    SetControlTexts();

    ApiInitParam load = {this, ::GetModuleHandleA(nullptr), 0, m_title};
    if (!API_ORVCOMMON(API_LOAD, &load)) {
        ::MessageBoxW(nullptr, hw::CannotLoadText(L"OrvScsiPass.DLL").c_str(), m_caption, MB_OK | MB_ICONERROR);
        EndDialog(0);
        return TRUE;
    }
    ScanDevice();
    if (m_ending)
        return TRUE;

    if (IsProcessRunning(kPasswordProgram)) {
        if (Message(TXT_SCAN_DETECT_PSW_TOOL, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            API_ORVCOMMON(API_CLOSE, nullptr);
            EndDialog(0);
            return TRUE;
        }
        KillProcessNamed(kPasswordProgram);
    }

    for (CStyleButton* button : {&m_exitButton, &m_minButton}) {
        button->m_faceColorIndex = 1;
        button->m_faceColors[1] = RGB(70, 116, 193);
        button->m_colors[CStyleButton::BTNST_COLOR_BK_IN] = RGB(255, 0, 0);
        ::InvalidateRect(button->m_hWnd, nullptr, TRUE);
        button->SetHoverCursor();
    }

    SetWindowText(m_texts.text[TXT_PRODUCT]);

    m_isoPath = hw::PathBeside(nullptr, L"ZEB_CryptKit.iso");

    // By its UTF-16 name: the user's profile may be named outside the code page.
    wchar_t appData[MAX_PATH] = {};
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData)))
        DeleteFolderTree(std::wstring(appData) + L"\\ZEB_AES");
    return TRUE;
}

bool COrvCryptSetupDlg::LoadLanguageStrings()
{
    const std::wstring inStartFolder = StartFolder().empty() ? std::wstring() : StartFolder() + L"\\Language.ini";
    const std::wstring file = ChooseSetupTextsFile(hw::PathBeside(nullptr, L"Language.ini"), inStartFolder);
    return LoadSetupTexts(m_texts, file, ::GetSystemDefaultLangID());
}

void COrvCryptSetupDlg::SetControlTexts()
{
    static const struct {
        int id;
        int text;
    } labels[] = {
        {IDC_LB_PRODUCT, TXT_PRODUCT}, {IDC_LB_COMMANY, TXT_COMPANY},     {IDC_TXT_DEVICE, TXT_DEVICE},
        {IDC_TXT_HDD, TXT_HDD},        {IDC_TXT_PUBLIC, TXT_PUBLIC},      {IDC_TXT_SECURITY, TXT_SECURITY},
        {IDC_BTN_SETUP_, TXT_BTN_SETUP}, {IDC_LB_LOGO, TXT_LOGO},
    };
    for (const auto& l : labels)
        SetDlgItemText(l.id, m_texts.text[l.text]);
    // The caption buffer holds 49 characters; a longer name is cut there.
    std::wstring caption = Wide(m_texts.text[TXT_APP_NAME]);
    std::memset(m_caption, 0, sizeof m_caption);
    caption.copy(m_caption, sizeof m_caption / sizeof m_caption[0] - 1);
}

void COrvCryptSetupDlg::LoadBackground()
{
    m_mode = MODE_STRETCH;
    CFile file;
    file.m_hFile = hw::CreateFileAt(hw::PathBeside(nullptr, L"BackGround.bmp"), GENERIC_READ, FILE_SHARE_READ,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (file.m_hFile != INVALID_HANDLE_VALUE)
        m_background.Load(file);
}

void COrvCryptSetupDlg::SetLabelFonts()
{
    // White on the background: the labels paint no face of their own.
    for (CTextLabel& label : m_labels) {
        label.m_textColor = RGB(255, 255, 255);
        ::DeleteObject(label.m_backBrush);
        label.m_backBrush = HBRUSH(::GetStockObject(NULL_BRUSH));
    }
    m_labels[LABEL_LOGO].m_logFont.lfHeight = -40;
    m_labels[LABEL_LOGO].m_logFont.lfWeight = FW_BOLD;
    m_labels[LABEL_LOGO].SetFontName("Times New Roman");
    for (int i : {LABEL_PRODUCT, LABEL_COMPANY}) {
        m_labels[i].m_logFont.lfHeight = -20;
        m_labels[i].SetFontName("Arial");
    }
}

void COrvCryptSetupDlg::FindLanguage()
{
    m_languages = GetLanguageList();
    SetLanguageCode(LanguageOf(::GetSystemDefaultLangID()).code);
    LoadLocalization();
    SetControlTexts();
}

// ---- The device check ----

void COrvCryptSetupDlg::Rescan()
{
    m_device = nullptr;
    m_firstDisk = nullptr;
    std::memset(&m_list, 0, sizeof m_list);
    m_list.mode = 1;
    API_ORVCOMMON(API_SCAN, &m_list);
    m_deviceCount = 0;
    m_diskCount = 0;
    m_cdromCount = 0;
}

void COrvCryptSetupDlg::EnableSizeFields(BOOL enable)
{
    m_sizesOffered = enable != FALSE;
    for (int id : {IDC_EDIT_VCD_SIZE, IDC_EDIT_SECURITY_SIZE, IDC_EDIT_PUBLIC_SIZE})
        ::EnableWindow(GetDlgItem(id), enable);
}

void COrvCryptSetupDlg::SetStatusText(const char* text)
{
    m_statusText = text;
    SetDlgItemText(IDC_EDIT_SCAN_STATUS, text);
}

void COrvCryptSetupDlg::Deselect()
{
    m_device = nullptr;
    m_firstDisk = nullptr;
    m_deviceCount = m_diskCount = m_cdromCount = 0;
}

void COrvCryptSetupDlg::ForgetDevices()
{
    Deselect();
    m_target = EnclosureIdentity();
}

bool COrvCryptSetupDlg::NoteDevices(int limit)
{
    COrvaneDevice* device = m_target.known ? FindEnclosure(m_list, m_target) : nullptr;
    // Another enclosure is taken up only between set-ups: one under way writes to its own enclosure or to none.
    if (!device && !m_setupUnderWay) {
        if (m_list.count > 0) {
            device = m_list.device[m_list.count - 1];
            ++m_takenUp;
        } else if (m_target.known && !DoesNotAnswer(m_target)) {
            // Seen gone: whatever comes in its place is another enclosure, however alike it answers.
            m_target = EnclosureIdentity();
        }
    }
    if (!device)
        return false;
    m_device = device;
    m_target = IdentityOf(device);
    m_deviceCount = m_list.count;
    for (int i = 0; i < m_list.count && i < 16; ++i) {
        if (!IsEnclosure(m_list.device[i], m_target))
            continue;  // another enclosure's
        const char* path = m_list.device[i]->GetDevName();
        if (std::strstr(path, "PhysicalDrive") && m_diskCount < limit) {
            m_disks[m_diskCount++] = m_list.device[i];
            if (!m_firstDisk)
                m_firstDisk = m_list.device[i];
        }
        if (std::strstr(path, "CdRom") && m_cdromCount < limit)
            m_cdroms[m_cdromCount++] = m_list.device[i];
    }
    return true;
}

void COrvCryptSetupDlg::LoadState()
{
    // The look stores them in the last device only, as it does for the password program's one device.
    if (!m_device || m_device == m_list.device[m_list.count - 1])
        return;
    std::memset(m_device->m_SecurityStatus, 0, sizeof m_device->m_SecurityStatus);
    m_device->ReadSecurityStatus(reinterpret_cast<char*>(m_device->m_SecurityStatus));
    std::memset(m_device->m_PartitionBlock, 0, sizeof m_device->m_PartitionBlock);
    m_device->GetPartitionInformation(reinterpret_cast<char*>(m_device->m_PartitionBlock));
}

bool COrvCryptSetupDlg::DoesNotAnswer(const EnclosureIdentity& enclosure)
{
    return enclosure.known && AttachedButSilent(m_list, enclosure);
}

bool COrvCryptSetupDlg::TargetStill(const Shown& seen)
{
    if (!seen.id.known) {
        // Nothing was shown: the look shows what it found, for the user to choose its sizes; an enclosure attached
        // that does not answer is told.
        if (m_noAnswer)
            Message(TXT_DEVICE_NO_ANSWER, MB_ICONERROR);
        return false;
    }
    if (m_takenUp == seen.takenUp) {
        if (m_device)
            return true;
        // Still listed, but set aside by the look (no key could be made, no usable size), which told what it tells.
        if (!m_target.known && FindEnclosure(m_list, seen.id))
            return false;
    }
    // Kept by the look while attached but silent, else seen gone; or another taken up since, this one silent or
    // gone. What the dialog shows now (another enclosure, or none) is what another press would set up.
    const bool silent = m_takenUp == seen.takenUp ? m_target.known : DoesNotAnswer(seen.id);
    Message(silent ? TXT_DEVICE_NO_ANSWER : TXT_DEVICE_GONE, MB_ICONERROR);
    return false;
}

void COrvCryptSetupDlg::ScanDevice()
{
    Rescan();
    int restarts = 0;
    int keyTries = 0;
    m_noAnswer = false;
    // The enclosure shown is listed but tells no status the check knows.
    bool silent = false;
    while (NoteDevices(4)) {
        LoadState();
        char status[4] = {};
        if (!m_device->ReadSecurityStatus(status) || uint8_t(status[0]) > SEC_NO_DEK) {
            // A drive whose state is not known is neither keyed nor offered: it stays the one shown, not answering.
            silent = true;
            Deselect();
            break;
        }
        if (uint8_t(status[0]) == SEC_NO_DEK) {
            // The drive makes its key and is looked at anew; one that keeps refusing cannot be set up.
            if (++keyTries > kKeyTries) {
                ForgetDevices();
                if (!m_setupUnderWay)
                    Message(TXT_AES_INIT_FAIL, MB_ICONERROR);
                break;
            }
            m_device->SetDEK();
            hw::Sleep(1000);
            Rescan();
            continue;
        }
        // A password is set, the drive open, locked, or locked out after too many wrong passwords (its areas then
        // cannot be read, and it is no drive to look for again): it is not set up anew.
        if (uint8_t(status[0]) == SEC_UNLOCKED || uint8_t(status[0]) == SEC_LOCKED ||
            uint8_t(status[0]) == SEC_UNLOCK_EXPIRED) {
            Message(TXT_HDD_BEEN_ENCRYPTED, MB_ICONERROR);
            EndAsByOk();
            return;
        }
        if (uint8_t(status[0]) == SEC_NO_PASSWORD && !DiskSizeRead(*m_device)) {
            // The look's read of its size went unanswered: a size never read is neither offered nor judged (the
            // drive is not restarted for it), and the drive stays the one shown, not answering.
            silent = true;
            Deselect();
            break;
        }
        SetStatusText("Scan Device OK!");
        EnableSizeFields(TRUE);
        m_offered = m_takenUp;
        m_totalSize = m_device->GetPhysicalHDDsize() >> 11;
        m_availableSize = m_totalSize - kVcdMb;
        m_vcdSize = kVcdMb;
        if (m_totalSize != kVcdMb && m_availableSize <= kLargestAvailableMb) {
            ShowValues();
            return;
        }
        // No room for the areas, or a size no disk has: the device starts again and is looked at anew,
        // a few times; a device that keeps such a size counts as no device.
        m_secureSize = m_publicSize = m_vcdSize = 0;
        m_device->RestartDev();
        if (++restarts > kUnusableSizeRestarts) {
            ForgetDevices();
            break;
        }
        hw::Sleep(1000);
        Rescan();
    }
    if (!m_setupUnderWay) {
        EnableSizeFields(FALSE);
        m_availableSize = 0;
        m_noAnswer = silent || DoesNotAnswer(m_target);
        SetStatusText(m_noAnswer ? "Device did not answer" : "Please connect device");
    }
    ShowValues();
}

// Ends the dialog as its OK button would (values read, result IDOK), from whichever thread asks.
void COrvCryptSetupDlg::EndAsByOk()
{
    m_ending = 1;
    if (::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId()) {
        PostMessage(WM_SETUP_END);
        return;
    }
    ReadValues();
    EndDialog(IDOK);
}

LRESULT COrvCryptSetupDlg::OnEndSetup(WPARAM, LPARAM)
{
    ReadValues();
    EndDialog(IDOK);
    return 0;
}

BOOL COrvCryptSetupDlg::OnDeviceChange(UINT event, DWORD_PTR data)
{
    if (!m_setupUnderWay && m_downloadFinished) {
        ApiDeviceChangeParam change = {event, reinterpret_cast<DEV_BROADCAST_HDR*>(data), 0};
        if (API_ORVCOMMON(API_DEVICE_CHANGE, &change))
            ScanDevice();
    }
    return TRUE;
}

// ---- Window ----

void COrvCryptSetupDlg::OnSysCommand(UINT id, LPARAM)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CDialog about(IDD_ABOUTBOX, this);
        about.DoModal();
        return;
    }
    Default();
}

void COrvCryptSetupDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimisedIcon(m_hIcon);
    else
        Default();
}

HCURSOR COrvCryptSetupDlg::OnQueryDragIcon()
{
    return HCURSOR(m_hIcon);
}

LRESULT COrvCryptSetupDlg::OnLButtonDown(WPARAM, LPARAM lParam)
{
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam);
    return 0;
}

LRESULT COrvCryptSetupDlg::OnCtlColor(WPARAM wParam, LPARAM lParam)
{
    // Controls that colour themselves do so first.
    LRESULT own = 0;
    if (CWnd::ReflectChildNotify(WM_CTLCOLORSTATIC, wParam, lParam, &own))
        return own;
    char cls[32] = {};
    ::GetClassNameA(HWND(lParam), cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0) {
        Default();
        return 0;
    }
    ::SetBkMode(HDC(wParam), TRANSPARENT);
    return LRESULT(::GetStockObject(NULL_BRUSH));
}

void COrvCryptSetupDlg::OnExit()
{
    SendMessage(WM_CLOSE);
}

void COrvCryptSetupDlg::OnMinimize()
{
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
}

void COrvCryptSetupDlg::OnEnter() {}

void COrvCryptSetupDlg::OnDestroy()
{
    m_closerState = CLOSER_STOP;
    KillTimer(DOWNLOAD_TIMER);
    Default();
}
