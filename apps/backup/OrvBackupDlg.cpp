/*
 * The main dialog of the backup program: it shows the job table in a three-column list, lets the
 * user add, modify and delete jobs through the edit-task dialog, reads and saves task files, and
 * keeps a default task file in the machine part of the registry. Set-up runs texts first, then the
 * single-instance check, the list's columns and empty rows, and last the default task file. Each
 * edit goes to JobTable first (StoreJob, RemoveJob) and then to the list, one row at a time or by
 * RefreshJobList rebuilding every row. Taking any task file ticks the loaded check box and records
 * that file as the default through ApplyDefaultTaskFile.
 */
#include "OrvBackupDlg.h"

#include "BackupShell.h"
#include "DataExchange.h"
#include "DiskDlg.h"
#include "JobRunner.h"
#include "JobTable.h"
#include "Schedule.h"
#include "TaskDlg.h"
#include "resource.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cwchar>
#include <string>

const wchar_t* COrvBackupDlg::CommandLine = L"";

namespace {

const wchar_t kTitle[] = L"OrvBackup Version v606";
// Registry key names ignore letter case, so this and the spelling below name one key: one is used
// to open it, the other to create it.
const wchar_t kRegistryKeyOpen[] = L"SOFTWARE\\ORVANE\\BACKUPAP";
const wchar_t kRegistryKeyCreate[] = L"SOFTWARE\\Orvane\\BackupAP";
const wchar_t kDefaultTaskFile[] = L"DefaultTaskFile";
const DWORD kTaskFileFlags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;

// Picks the Chinese or the English resource text by ChineseTexts.
const wchar_t* Text(UINT english, UINT chinese)
{
    return LoadText(ChineseTexts() ? chinese : english);
}

}  // namespace

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_ABOUT_VERSION, kTitle);
    return TRUE;
}

// Returns at once once loaded. Else it loads AppFace.dll from the program's folder and looks up
// both entry points; loaded is set only when both are found. The module handle is kept either way,
// and the destructor frees it.
bool SkinLoader::Load()
{
    if (loaded && module)
        return true;
    wchar_t path[MAX_PATH];
    module = PathBesideProgram(L"AppFace.dll", path, MAX_PATH) ? ::LoadLibraryW(path) : nullptr;
    if (!module)
        return false;
    SkinStart = reinterpret_cast<SkinStartFn>(reinterpret_cast<void*>(::GetProcAddress(module, "SkinStart")));
    SkinRemove = reinterpret_cast<SkinRemoveFn>(reinterpret_cast<void*>(::GetProcAddress(module, "SkinRemove")));
    if (!SkinStart || !SkinRemove)
        return false;
    loaded = 1;
    return true;
}

SkinLoader::~SkinLoader()
{
    if (module)
        ::FreeLibrary(module);
}

BEGIN_MESSAGE_MAP(COrvBackupDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_COMMAND(IDC_DISK_PROPERTIES, ShowDiskProperties)
    ON_COMMAND(IDC_ADD, AddJob)
    ON_COMMAND(IDC_DELETE, DeleteJob)
    ON_COMMAND(IDC_OPEN, OpenTaskFile)
    ON_COMMAND(IDC_SAVE, SaveTaskFile)
    ON_COMMAND(IDC_NEW, NewJobList)
    ON_COMMAND(IDC_MODIFY, ModifyJob)
    ON_COMMAND(IDC_EXECUTE, OnExecute)
    ON_COMMAND(IDC_EXIT, ExitBackupProgram)
    ON_COMMAND(IDC_LOADED_TASK_FILE, ApplyDefaultTaskFile)
    ON_COMMAND(IDC_SCHEDULE, StartSchedule)
END_MESSAGE_MAP()

COrvBackupDlg::COrvBackupDlg(CWnd* parent) : CDialog(IDD_ORVBACKUP_DIALOG, parent)
{
    // Loaded here so that ExitBackupProgram can call SkinRemove on this dialog's loader.
    m_skin.Load();
    m_hIcon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                              0, 0, LR_DEFAULTSIZE));
}

void COrvBackupDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_COMPUTER_NAME, m_computerName);
    DDX_Check(dx, IDC_LOADED_TASK_FILE, m_loadedTaskFile);
    DDX_Text(dx, IDC_TASK_FILE_PATH, m_taskFilePath);
    DDX_Control(dx, IDC_DISK_PROPERTIES, m_diskButton);
}

// Each label holds an English and a Chinese resource id. The schedule button gets a text only for
// Chinese and otherwise keeps the text it already has.
void COrvBackupDlg::SetTexts()
{
    struct Label {
        int id;
        UINT english, chinese;
    } labels[] = {
        {IDC_COMPUTER_LABEL, 102, 202}, {IDC_TASK_FILE_GROUP, 103, 203}, {IDC_OPEN, 104, 204},
        {IDC_SAVE, 105, 205},           {IDC_EDIT_TASK_GROUP, 107, 207}, {IDC_ADD, 108, 208},
        {IDC_NEW, 109, 209},            {IDC_DELETE, 110, 210},          {IDC_MODIFY, 111, 211},
        {IDC_LOADED_GROUP, 112, 212},   {IDC_EXECUTE, 113, 213},         {IDC_EXIT, 114, 214},
        {IDC_DISK_PROPERTIES, 106, 206},
    };
    for (const Label& l : labels)
        SetDlgItemText(l.id, Text(l.english, l.chinese));
    if (ChineseTexts())
        SetDlgItemText(IDC_SCHEDULE, LoadText(IDS_CN_SCHEDULE));
}

BOOL COrvBackupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    AddAboutToSystemMenu();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    BackupLanguage = ::GetSystemDefaultLangID();
    SetTexts();

    // The title is set only after this check, so this window never finds itself; a running copy
    // has already set its title and is found. That copy ends the new dialog at once.
    if (::FindWindowW(nullptr, kTitle)) {
        ShowMessage(m_hWnd, L"This application is already executed", kTitle, MB_ICONEXCLAMATION);
        EndDialog(0);
        return TRUE;
    }
    SetWindowText(kTitle);
    MainDialogWindow = m_hWnd;

    HideDiskPropertiesOn9x();
    ShowComputerName();
    SetUpJobList();
    ReadDefaultTaskFile();

    // Posted rather than sent, so the run starts once the modal loop handles messages, after
    // set-up has finished.
    if (std::wcscmp(CommandLine, L"Call From PCB-Button") == 0)
        PostMessage(WM_COMMAND, IDC_EXECUTE, 0);
    return TRUE;
}

void COrvBackupDlg::AddAboutToSystemMenu()
{
    // The item's command id is 0x10; OnSysCommand masks the id's low four bits before it compares.
    const wchar_t* about = LoadText(IDS_ABOUTBOX);
    if (about[0]) {
        HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
        ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(system, MF_STRING, 0x10, about);
    }
}

// Windows 9x has no disk properties to show.
void COrvBackupDlg::HideDiskPropertiesOn9x()
{
    // Platform WIN32_WINDOWS means Windows 9x.
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExW(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        ::ShowWindow(m_diskButton.m_hWnd, SW_HIDE);
}

void COrvBackupDlg::ShowComputerName()
{
    // The buffer starts zeroed, so a failed call leaves an empty name. size is both the buffer
    // length and, after the call, the name's length.
    wchar_t name[261] = {};
    DWORD size = 261;
    ::GetComputerNameW(name, &size);
    m_computerName = name;
    UpdateData(FALSE);
}

// The columns, in widths of the dialog font, and the rows of the empty table.
void COrvBackupDlg::SetUpJobList()
{
    // The table starts with MAX_JOBS empty records: the list shows them until a task file is read.
    const int startRows = JobTable.count;
    // The row count is read before ClearJobTable sets count to 0. The list then gets that many
    // empty rows, at most MAX_JOBS.
    ClearJobTable();
    List().DeleteAllItems();
    TEXTMETRICW metrics = {};
    HDC dc = ::GetDC(m_hWnd);
    // The dialog's font is selected so that tmAveCharWidth measures it. With an average width of 7
    // the columns are 259, 259 and 91 pixels wide.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    const int w = metrics.tmAveCharWidth;
    const wchar_t* headers[3] = {L"Source Directory", L"Destination Directory", L"Attribute"};
    const wchar_t* chinese[3] = {L"源路径", L"目的路径", L"属性"};
    const int widths[3] = {37 * w, 37 * w, 13 * w};
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = widths[c];
        column.pszText = const_cast<wchar_t*>(ChineseTexts() ? chinese[c] : headers[c]);
        column.iSubItem = c;
        List().InsertColumn(c, column);
    }
    for (int i = 0; i < startRows && i < MAX_JOBS; ++i)
        SetRow(i, L"", L"", L"", true);
    // Label editing is switched on through the window style; grid lines and whole-row selection
    // through the extended style.
    CListCtrl list = List();
    ::SetWindowLongW(list.m_hWnd, GWL_STYLE, ::GetWindowLongW(list.m_hWnd, GWL_STYLE) | LVS_EDITLABELS);
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    UpdateData(FALSE);
}

// The task file named in the registry as the default, if any.
void COrvBackupDlg::ReadDefaultTaskFile()
{
    HKEY key = nullptr;
    // Read only: a standard user may read the key, not write it.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRegistryKeyOpen, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // One unit is kept out of bytes and the buffer starts zeroed, so the value read always ends in
    // a terminator.
    wchar_t path[kPathUnits] = {};
    DWORD bytes = sizeof path - sizeof(wchar_t);
    DWORD type = 0;
    // REG_SZ and REG_EXPAND_SZ values are both taken as they are: no variables are expanded.
    if (::RegQueryValueExW(key, kDefaultTaskFile, nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        m_taskFilePath = path;
        m_loadedTaskFile = 1;
        UpdateData(FALSE);
        // A failed read leaves the table as it was, yet the path and the check box still show the
        // file, and the list is rebuilt from the table.
        if (!ReadTaskFile(path)) {
            CStringW text;
            text.Format(L"Cannot open file_OnInitDialog %s", path);
            Warn(m_hWnd, text);
        }
        RefreshJobList();
    }
    ::RegCloseKey(key);
}

void COrvBackupDlg::OnSysCommand(UINT id, LPARAM)
{
    // The system keeps the low four bits of the id for itself. Every command, the About one
    // included, then goes on to default handling.
    if ((id & 0xFFF0) == 0x10) {
        CAboutDlg about;
        about.DoModal();
    }
    Default();
}

void COrvBackupDlg::OnPaint()
{
    if (IsIconic())
        PaintMinimisedIcon(m_hIcon);
    else
        Default();
}

HCURSOR COrvBackupDlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}

void COrvBackupDlg::RunJobs()
{
    // Calls the free RunJobs; its false result is taken as a run already under way.
    if (!::RunJobs())
        ShowMessage(m_hWnd, L"The jobs are running already. Execute them again once that run has finished.",
                    L"OrvBackup", MB_ICONINFORMATION);
}

void COrvBackupDlg::ShowDiskProperties()
{
    disk dialog;
    dialog.DoModal();
}

void COrvBackupDlg::StartSchedule()
{
    AfxBeginThread<CUIThread>();
}

void COrvBackupDlg::ExitBackupProgram()
{
    // The skin is removed before the dialog ends, while its window still exists.
    if (m_skin.SkinRemove)
        m_skin.SkinRemove();
    EndDialog(0);
}

// ---- the list ----

void COrvBackupDlg::SetRow(int row, const wchar_t* source, const wchar_t* destination, const wchar_t* attributes,
                           bool insert)
{
    CListCtrl list = List();
    // insert adds a new row at row; otherwise the texts of the existing row are replaced.
    if (insert)
        list.InsertItem(row, source);
    else
        list.SetItemText(row, 0, source);
    list.SetItemText(row, 1, destination);
    list.SetItemText(row, 2, attributes);
}

void COrvBackupDlg::RefreshJobList()
{
    List().DeleteAllItems();
    // Rows are rebuilt in table order, so list row i shows job i; count is capped at MAX_JOBS.
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i) {
        const JobRecord& job = JobTable.jobs[i];
        SetRow(i, job.source, job.destination, job.attributes, true);
    }
}

int COrvBackupDlg::SelectedRow() const
{
    int found = -1;
    // Walks every selected row and returns the last one found, the highest index, or -1 when none
    // is selected.
    for (int row = -1;;) {
        row = List().GetNextItem(row, LVNI_SELECTED);
        if (row < 0)
            return found;
        found = row;
    }
}

std::wstring COrvBackupDlg::RowText(int row, int column) const
{
    wchar_t text[kPathUnits] = {};
    // Reads at most kPathUnits - 1 units; the zeroed buffer keeps the text terminated.
    List().GetItemText(row, column, text, kPathUnits - 1);
    return text;
}

// ---- the edit commands ----

void COrvBackupDlg::AddJob()
{
    if (JobTable.count >= MAX_JOBS) {
        Warn(m_hWnd, L"The task list is full: it holds 50 jobs.");
        return;
    }
    taskDlg dialog;
    dialog.m_direction = 0;
    dialog.m_allFiles = 1;
    dialog.m_allNoSubfolders = 0;
    dialog.m_active = 1;
    // The dialog edits EditAttributes, which starts as the new-job template.
    std::wcscpy(EditAttributes, kTemplateNewJob);
    dialog.m_attributes = EditAttributes;
    if (dialog.DoModal() != IDOK)
        return;
    // SourceKindMarker is 'D' or 'F' only when the browse box was used; otherwise nothing is
    // appended.
    std::wstring attributes = std::wstring(dialog.m_attributes) + SourceKindMarker;
    // The new job goes at index count, and count grows only after StoreJob accepted it and its row
    // was inserted, so a refused path changes neither table nor list.
    const int i = JobTable.count;
    if (!StoreJob(i, dialog.m_source, dialog.m_destination, attributes.c_str())) {
        Warn(m_hWnd, L"The path is too long for a job.");
        return;
    }
    SetRow(i, dialog.m_source, dialog.m_destination, attributes.c_str(), true);
    ++JobTable.count;
}

void COrvBackupDlg::NewJobList()
{
    List().DeleteAllItems();
    ClearJobTable();
}

void COrvBackupDlg::DeleteJob()
{
    int row = SelectedRow();
    if (row < 0)
        return;
    // The row is matched by its source text alone: the first job whose source or archive path
    // equals it is removed.
    int job = FindJobBySource(RowText(row, 0).c_str());
    if (job < 0)
        return;
    RemoveJob(job);
    RefreshJobList();
}

void COrvBackupDlg::ModifyJob()
{
    int row = SelectedRow();
    if (row < 0)
        return;
    taskDlg dialog;
    std::wstring source = RowText(row, 0);
    int matches = CountJobsBySource(source.c_str());
    // When several jobs share the source text, the destination picks one; with none, nothing is
    // edited.
    int index = matches >= 2 ? FindJobBySourceAndDestination(source.c_str(), RowText(row, 1).c_str())
                             : matches == 1 ? FindJobBySource(source.c_str()) : -1;
    if (index < 0)
        return;
    JobRecord& job = JobTable.jobs[index];
    dialog.m_job = index;
    // A restore job's source field holds its path less ".bac" in front, so the dialog is given the
    // whole archive path kept from unit 512 on.
    dialog.m_source = IsRestoreJob(job) ? ArchivePath(job) : job.source;
    dialog.m_destination = job.destination;
    dialog.m_attributes = job.attributes;
    std::wmemcpy(EditAttributes, job.attributes, kAttributeUnits);
    const wchar_t* a = job.attributes;
    const wchar_t direction = a[kAttrDirection];
    // R gives 1, C gives 2, A or Y gives 3, and any other letter (B) gives 0.
    dialog.m_direction = direction == L'R' ? 1 : direction == L'C' ? 2 : (direction == L'A' || direction == L'Y') ? 3 : 0;
    // The all-files choice holds only when subfolders are set and neither newer-only nor
    // archive-bit copying is.
    dialog.m_allFiles = a[kAttrSubfolders] == L'S' && a[kAttrNewer] != L'N' && a[kAttrArchive] != L'A';
    dialog.m_allNoSubfolders = a[kAttrEveryFile] == L'O';
    dialog.m_newer = a[kAttrNewer] == L'N';
    dialog.m_archive = a[kAttrArchive] == L'A';
    dialog.m_active = a[kAttrActive] == L'E';
    if (dialog.DoModal() != IDOK)
        return;
    if (!StoreJob(index, dialog.m_source, dialog.m_destination, dialog.m_attributes)) {
        Warn(m_hWnd, L"The path is too long for a job.");
        return;
    }
    // The existing row is rewritten in place (insert false), so the selection keeps its row index.
    SetRow(row, dialog.m_source, dialog.m_destination, dialog.m_attributes, false);
}

// ---- task files ----

void COrvBackupDlg::TakeTaskFile(const wchar_t* path)
{
    // Opened in binary, since the task file is UTF-16LE blocks. When it cannot be opened, the
    // path, table and list stay as they were.
    FILE* file = _wfopen(path, L"rb");
    if (!file) {
        CStringW text;
        text.Format(L"Cannot open file %s", path);
        Warn(m_hWnd, text);
        return;
    }
    m_taskFilePath = path;
    UpdateData(FALSE);
    ReadTaskStream(file);
    std::fclose(file);
    RefreshJobList();
    m_loadedTaskFile = 1;
    UpdateData(FALSE);
    // The check box was just set, so this records the file just taken as the default task file.
    ApplyDefaultTaskFile();
}

void COrvBackupDlg::OpenTaskFile()
{
    wchar_t path[kPathUnits] = L"*.orvBackup";
    if (ChooseFile(m_hWnd, false, L"*.orvBackup\0*.orvBackup\0\0", L"orvBackup", kTaskFileFlags, path))
        TakeTaskFile(path);
}

void COrvBackupDlg::SaveTaskFile()
{
    wchar_t path[kPathUnits] = L"orvBackup";
    if (!ChooseFile(m_hWnd, true, L"OrvBackup File (*.OrvBackup)\0*.OrvBackup\0\0", L"orvBackup",
                    kTaskFileFlags, path))
        return;
    // On success the saved file is read back, so the list shows what was written and the file
    // becomes the default.
    if (!WriteTaskFile(path)) {
        // The file and the table stay as they were.
        CStringW text;
        text.Format(L"Cannot save file %s", path);
        Warn(m_hWnd, text);
        return;
    }
    TakeTaskFile(path);
}

void COrvBackupDlg::ApplyDefaultTaskFile()
{
    HKEY key = nullptr;
    const bool opened =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRegistryKeyOpen, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS;
    // Reads the check box and path from the controls first, so the registry follows what the user
    // sees.
    UpdateData(TRUE);
    const wchar_t* problem = nullptr;
    if (m_loadedTaskFile) {
        if (m_taskFilePath.IsEmpty()) {
            problem = L"Please load default task file";
        } else if (!opened && ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRegistryKeyCreate, 0, nullptr, 0,
                                                KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
            // After a failed create the handle is cleared, so the close below is skipped.
            key = nullptr;
            problem = L"Could not create the registry key.";
        } else if (::RegSetValueExW(key, kDefaultTaskFile, 0, REG_EXPAND_SZ,
                                    reinterpret_cast<const BYTE*>(m_taskFilePath.GetString()),
                                    DWORD(m_taskFilePath.GetLength() + 1) * sizeof(wchar_t)) != ERROR_SUCCESS) {
            // The value's size counts the terminator: a 14-unit path is stored as 30 bytes.
            problem = L"Could not set the default task file.";
        }
    } else if (!opened) {
        // Clearing the default needs the opened key; a missing key is reported, not created.
        problem = L"Could not open the registry key.";
    } else if (::RegDeleteValueW(key, kDefaultTaskFile) != ERROR_SUCCESS) {
        problem = L"Could not remove the default task file.";
    }
    if (problem) {
        Warn(m_hWnd, problem);
        // After any problem the check box is cleared, so it never claims a default the registry
        // does not hold.
        m_loadedTaskFile = 0;
        UpdateData(FALSE);
    }
    if (key)
        ::RegCloseKey(key);
}
