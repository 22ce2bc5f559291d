/*
 * Edits one job of the table: its source, destination, direction and copy options. These are kept
 * in the members through DoDataExchange and, as letters, in the shared EditAttributes string. Each
 * option handler reads the controls with UpdateData(TRUE), changes letters at the kAttr positions,
 * keeps the all-files, newer and archive choices exclusive and calls Attributes(). The browse
 * commands fill the source or destination through the file and folder pickers and mark the source
 * kind in SourceKindMarker as "D" or "F". OnOK checks the fields in a fixed order and refuses a
 * path too long or an archive another job writes; only then does it close.
 */
#include "TaskDlg.h"

#include "BackupShell.h"
#include "DataExchange.h"
#include "JobTable.h"
#include "resource.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cwchar>

namespace {

// The folders last chosen with the browse buttons.
wchar_t g_sourceBrowse[kPathUnits];
wchar_t g_destinationBrowse[kPathUnits];

// Index i of the direction value maps to these radios: 0 backup, 1 restore, 2 copy, 3 advance.
const int kDirectionRadios[4] = {IDC_TASK_BACKUP, IDC_TASK_RESTORE, IDC_TASK_COPY, IDC_TASK_ADVANCE};

// Saving gives the index of the last checked radio, or -1 when none is checked. Loading checks
// only the radio at value, so a value outside 0..3 leaves all four unchecked.
void DDX_Direction(CDataExchange* dx, int& value)
{
    HWND dialog = dx->m_dialog->m_hWnd;
    if (dx->m_save) {
        value = -1;
        for (int i = 0; i < 4; ++i)
            if (::IsDlgButtonChecked(dialog, kDirectionRadios[i]) == BST_CHECKED)
                value = i;
    } else {
        for (int i = 0; i < 4; ++i)
            ::CheckDlgButton(dialog, kDirectionRadios[i], i == value ? BST_CHECKED : BST_UNCHECKED);
    }
}

// The source file of a job: the Open dialog, starting with no name.
bool PickFile(HWND owner, const wchar_t* filter, DWORD flags, wchar_t* path)
{
    path[0] = 0;
    // path must hold kPathUnits units, the size ChooseFile gives the picker.
    return ChooseFile(owner, false, filter, nullptr, flags, path);
}

}  // namespace

// The drive type is the file system's, outside the hardware seam: a job's folders are copied with file
// calls, which the bench does not simulate, so the question is whether Windows can write there.
namespace {
UINT SystemDriveType(const wchar_t* root)
{
    return ::GetDriveTypeW(root);
}
}  // namespace

UINT (*JobDriveType)(const wchar_t* root) = SystemDriveType;

bool ValidJobDrive(const wchar_t* folder)
{
    // The root is the folder's first two units plus a backslash, so "D:\work" gives "D:\". An
    // empty folder gives an empty root.
    wchar_t root[4] = {folder[0], folder[0] ? folder[1] : L'\0', L'\\', 0};
    UINT type = JobDriveType(root);
    // Removable drives count except A, in either case, and fixed drives count; network, CD-ROM and
    // every other type are refused. So a removable "a:\" gives false and a fixed "C:\" gives true.
    if (type == DRIVE_REMOVABLE)
        return towupper(folder[0]) != L'A';
    return type == DRIVE_FIXED;
}

// path both seeds the picker and receives the chosen file, so it must hold kPathUnits units. A
// false result covers both a cancel and a failure of the common dialog.
bool ChooseFile(HWND owner, bool save, const wchar_t* filter, const wchar_t* extension, DWORD flags, wchar_t* path)
{
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = kPathUnits;
    ofn.lpstrDefExt = extension;
    ofn.Flags = flags;
    return (save ? ::GetSaveFileNameW(&ofn) : ::GetOpenFileNameW(&ofn)) != FALSE;
}

bool ChooseFolder(HWND owner, const wchar_t* title, wchar_t* path)
{
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    // The picker writes the folder's display name here; it is then overwritten with the full
    // file-system path, so path needs room for MAX_PATH units.
    info.pszDisplayName = path;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = ::SHBrowseForFolderW(&info);
    // Null means the picker was cancelled. Otherwise the item list is freed with CoTaskMemFree
    // once the path has been taken from it.
    if (!chosen)
        return false;
    bool ok = ::SHGetPathFromIDListW(chosen, path) != FALSE;
    ::CoTaskMemFree(chosen);
    return ok;
}

// Selection changes of the three combo boxes are not listed here; OnCommand dispatches them.
BEGIN_MESSAGE_MAP(taskDlg, CDialog)
    ON_COMMAND(IDC_TASK_DEST_BROWSE, OnDestinationBrowse)
    ON_COMMAND(IDC_TASK_ALL_FILES, OnAllFiles)
    ON_COMMAND(IDC_TASK_ALL_NOSUB, OnNothing)
    ON_COMMAND(IDC_TASK_NEWER, OnNewer)
    ON_COMMAND(IDC_TASK_BACKUP, OnBackup)
    ON_COMMAND(IDC_TASK_ADVANCE, OnAdvance)
    ON_COMMAND(IDC_TASK_RESTORE, OnRestore)
    ON_COMMAND(IDC_TASK_ARCHIVE, OnArchive)
    ON_COMMAND(IDC_TASK_COPY, OnCopy)
    ON_COMMAND(IDC_TASK_ACTIVE, OnActive)
END_MESSAGE_MAP()

taskDlg::taskDlg(CWnd* parent) : CDialog(IDD_TASK, parent) {}

const wchar_t* taskDlg::EditAttributesText()
{
    // Returns the shared attribute string the handlers edit, not a copy.
    return EditAttributes;
}

void taskDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_TASK_SOURCE, m_source);
    DDX_Text(dx, IDC_TASK_DEST, m_destination);
    DDX_Check(dx, IDC_TASK_ALL_FILES, m_allFiles);
    DDX_Check(dx, IDC_TASK_ALL_NOSUB, m_allNoSubfolders);
    DDX_Check(dx, IDC_TASK_NEWER, m_newer);
    // The four direction radios are exchanged as one index in m_direction; the last three lines
    // attach controls rather than exchange values.
    DDX_Direction(dx, m_direction);
    DDX_Check(dx, IDC_TASK_ARCHIVE, m_archive);
    DDX_Check(dx, IDC_TASK_ACTIVE, m_active);
    DDX_Control(dx, IDC_TASK_DEST_BROWSE, m_destinationBrowse);
    DDX_Control(dx, IDC_TASK_DEST, m_destinationBox);
    DDX_Control(dx, IDC_TASK_BROWSE_KIND, m_browseKind);
}

BOOL taskDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The source kind belongs to the source chosen in this dialog, not to one browsed in an earlier one.
    SourceKindMarker[0] = 0;
    ::EnableWindow(GetDlgItem(IDC_TASK_NEWER), TRUE);
    ::EnableWindow(GetDlgItem(IDC_TASK_ARCHIVE), TRUE);
    const bool chinese = ChineseTexts();
    // Each control takes one string resource, chosen by the language ChineseTexts() reports.
    struct Label {
        int id;
        UINT english, chinese;
    } labels[] = {
        {IDC_TASK_SOURCE_LABEL, 115, 215}, {IDC_TASK_SOURCE_BROWSE, 117, 217}, {IDC_TASK_DEST_LABEL, 116, 216},
        {IDC_TASK_DEST_BROWSE, 117, 217},  {IDC_TASK_ATTR_GROUP, 118, 218},    {IDC_TASK_ACTIVE, 119, 219},
        {IDC_TASK_ALL_FILES, 120, 220},    {IDC_TASK_NEWER, 121, 221},         {IDC_TASK_ARCHIVE, 122, 222},
        {IDC_TASK_DIR_GROUP, 123, 223},    {IDC_TASK_BACKUP, 124, 224},        {IDC_TASK_ADVANCE, 130, 229},
        {IDC_TASK_RESTORE, 125, 225},      {IDC_TASK_COPY, 126, 226},          {IDOK, 127, 227},
        {IDCANCEL, 128, 228},
    };
    for (const Label& l : labels)
        SetDlgItemText(l.id, LoadText(chinese ? l.chinese : l.english));
    m_browseKind.AddString(chinese ? L"浏览文件夹" : L"Browse Direction");
    m_browseKind.AddString(chinese ? L"浏览文件" : L"Browse File");
    // The file entry: sorted, it is the second in English and the first in Chinese.
    m_browseKind.SetCurSel(chinese ? 0 : 1);
    return TRUE;
}

BOOL taskDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The three combo boxes are told apart by control id: source and destination selections are
    // only recorded, and a browse-kind selection opens a picker at once. Every other command goes
    // on to the message map.
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        switch (LOWORD(wParam)) {
        case IDC_TASK_SOURCE:
            OnSourceChosen();
            return TRUE;
        case IDC_TASK_DEST:
            OnDestinationChosen();
            return TRUE;
        case IDC_TASK_BROWSE_KIND:
            OnBrowseSource();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void taskDlg::Message(const wchar_t* english, const wchar_t* chinese)
{
    // The Chinese text is used only when ChineseTexts() holds and a Chinese text is given; a null
    // chinese falls back to English.
    Warn(m_hWnd, ChineseTexts() && chinese ? chinese : english);
}

bool taskDlg::CheckDrive(const wchar_t* folder)
{
    if (ValidJobDrive(folder))
        return true;
    Warn(m_hWnd, L"Invalid driver");
    return false;
}

void taskDlg::OnSourceChosen()
{
    UpdateData(TRUE);
    // The chosen source is kept in g_sourceBrowse, the same buffer the source folder browse fills.
    lstrcpynW(g_sourceBrowse, m_source, kPathUnits);
}

void taskDlg::OnDestinationChosen()
{
    UpdateData(TRUE);
    // g_destinationBrowse is also what OnRestore cuts from the destination.
    lstrcpynW(g_destinationBrowse, m_destination, kPathUnits);
}

void taskDlg::OnAllFiles()
{
    UpdateData(TRUE);
    // Ticking All Files clears Newer and Archive and leaves only 'S' among the option letters;
    // UpdateData(FALSE) then shows the cleared boxes. Unticking removes just 'S'.
    if (m_allFiles) {
        m_newer = m_archive = 0;
        EditAttributes[kAttrSubfolders] = L'S';
        EditAttributes[kAttrEveryFile] = EditAttributes[kAttrNewer] = EditAttributes[kAttrArchive] = L' ';
        Attributes();
        UpdateData(FALSE);
    } else {
        EditAttributes[kAttrSubfolders] = L' ';
        Attributes();
    }
}

void taskDlg::OnNewer()
{
    UpdateData(TRUE);
    // This follows the same pattern with 'N'. For example, ticking Newer after Archive puts 'S', '
    // ', 'N', ' ' in the subfolder, every-file, newer and archive slots and unticks Archive.
    if (m_newer) {
        m_allFiles = m_archive = 0;
        EditAttributes[kAttrSubfolders] = L'S';
        EditAttributes[kAttrEveryFile] = L' ';
        EditAttributes[kAttrNewer] = L'N';
        EditAttributes[kAttrArchive] = L' ';
        Attributes();
        UpdateData(FALSE);
    } else {
        EditAttributes[kAttrNewer] = L' ';
        Attributes();
    }
}

void taskDlg::OnArchive()
{
    UpdateData(TRUE);
    // 'A' goes in the archive slot and the other two choices are cleared; unticking blanks only
    // that slot.
    if (m_archive) {
        m_allFiles = m_newer = 0;
        EditAttributes[kAttrSubfolders] = L'S';
        EditAttributes[kAttrEveryFile] = EditAttributes[kAttrNewer] = L' ';
        EditAttributes[kAttrArchive] = L'A';
        Attributes();
        UpdateData(FALSE);
    } else {
        EditAttributes[kAttrArchive] = L' ';
        Attributes();
    }
}

void taskDlg::OnActive()
{
    UpdateData(TRUE);
    // 'E' marks the job active and a blank marks it inactive.
    EditAttributes[kAttrActive] = m_active ? L'E' : L' ';
    Attributes();
}

void taskDlg::OnDirection(wchar_t letter)
{
    UpdateData(TRUE);
    // Leaving Restore empties the source box, since a restore source is a .bac file; the
    // destination controls that Restore disabled are enabled again.
    if (EditAttributes[kAttrDirection] == L'R')
        SetDlgItemText(IDC_TASK_SOURCE, L"");
    EditAttributes[kAttrDirection] = letter;
    ::EnableWindow(m_destinationBox.m_hWnd, TRUE);
    ::EnableWindow(m_destinationBrowse.m_hWnd, TRUE);
    Attributes();
}

void taskDlg::OnRestore()
{
    UpdateData(TRUE);
    // A restore always copies every file with subfolders, so the letters and check members are
    // reset to that. The destination is unused: the last browsed one is cut from m_destination and
    // forgotten, and its controls are disabled.
    EditAttributes[kAttrDirection] = L'R';
    EditAttributes[kAttrSubfolders] = L'S';
    EditAttributes[kAttrEveryFile] = EditAttributes[kAttrNewer] = EditAttributes[kAttrArchive] = L' ';
    m_allFiles = 1;
    m_allNoSubfolders = m_newer = m_archive = 0;
    if (g_destinationBrowse[0])
        m_destination.Replace(g_destinationBrowse, L"");
    g_destinationBrowse[0] = 0;
    ::EnableWindow(m_destinationBox.m_hWnd, FALSE);
    ::EnableWindow(m_destinationBrowse.m_hWnd, FALSE);
    // A source that names no .bac file is cleared after the prompt, together with its kind.
    if (m_source.Find(L".bac") < 0) {
        ShowMessage(m_hWnd, L"Please Select the *.bac file to Restore", L"OrvBackup", MB_ICONQUESTION);
        SetDlgItemText(IDC_TASK_SOURCE, L"");
        SourceKindMarker[0] = 0;  // the source it described is gone
    }
    // The boxes are set directly, so m_source and m_destination keep their old texts until the
    // next UpdateData(TRUE), which OnOK does first.
    SetDlgItemText(IDC_TASK_DEST, L"");
    Attributes();
}

void taskDlg::OnBrowseSource()
{
    wchar_t entry[64] = {};
    int selected = m_browseKind.GetCurSel();
    if (selected >= 0 && m_browseKind.GetLBTextLen(selected) < 64)
        m_browseKind.GetLBText(selected, entry);
    // The entry is told by its text, not its index, because the sorted order of the two entries
    // differs by language. A text of 64 units or more leaves entry empty and counts as the file
    // entry.
    const bool folderEntry = !std::wcscmp(entry, L"Browse Direction") || !std::wcscmp(entry, L"浏览文件夹");
    if (folderEntry) {
        // A folder source is marked "D" even when the Restore refusal below follows.
        std::wcscpy(SourceKindMarker, L"D");
        if (EditAttributes[kAttrDirection] == L'R') {
            ShowMessage(m_hWnd, L"Pls.Select the Restore File!", L"OrvBackup", MB_ICONSTOP);
            return;
        }
        // m_source changes only when a folder was chosen on an accepted drive; UpdateData(FALSE)
        // then writes all members back to the controls.
        if (ChooseFolder(m_hWnd, L"Select Source Folder", g_sourceBrowse) && CheckDrive(g_sourceBrowse))
            m_source = g_sourceBrowse;
        UpdateData(FALSE);
        return;
    }
    wchar_t path[kPathUnits];
    // Under Restore the file entry offers only .bac files and marks the source "D".
    if (EditAttributes[kAttrDirection] == L'R') {
        std::wcscpy(SourceKindMarker, L"D");
        if (PickFile(m_hWnd, L"All File (*.bac)\0*.bac\0\0", OFN_HIDEREADONLY, path)) {
            SetDlgItemText(IDC_TASK_SOURCE, path);
            m_source = path;
        }
        return;
    }
    // Any other file is marked "F" unless its path contains ".bac"; for example "x.bac" is marked
    // "D".
    std::wcscpy(SourceKindMarker, L"F");
    if (PickFile(m_hWnd, L"All File (*.*)\0*.*\0\0", 0, path)) {
        SetDlgItemText(IDC_TASK_SOURCE, path);
        m_source = path;
        if (std::wcsstr(path, L".bac"))
            std::wcscpy(SourceKindMarker, L"D");
    }
}

void taskDlg::OnDestinationBrowse()
{
    // g_destinationBrowse keeps the chosen folder even when it is refused. Under Restore the
    // folder is only warned about; otherwise it is taken once the drive check passes.
    // UpdateData(FALSE) rewrites the controls from the members whatever the outcome.
    if (ChooseFolder(m_hWnd, L"Select Destination Folder", g_destinationBrowse)) {
        if (EditAttributes[kAttrDirection] == L'R')
            Warn(m_hWnd, L"Restore job dosen't need to set Destination!");
        else if (CheckDrive(g_destinationBrowse))
            m_destination = g_destinationBrowse;
    }
    UpdateData(FALSE);
}

void taskDlg::OnOK()
{
    // What the user typed counts as much as what the browse controls put there.
    UpdateData(TRUE);
    const wchar_t* a = EditAttributes;
    const bool restore = a[kAttrDirection] == L'R';
    if (m_source.IsEmpty()) {
        Message(L"The source directory is empty.", L"源路径名不能为空！.");
        return;
    }
    // A restore source must name a file whose path contains "Backup_Drive_".
    if (restore && m_source.Find(L"Backup_Drive_") < 0) {
        Message(L"Invalid restore source file, please to select ..Backup_Drive_..and *.bac file.",
                L"无效的还原文件.请选择Backup_Drive_*.bac文件");
        return;
    }
    if (m_destination.IsEmpty() && !restore) {
        Message(L"The destination directory is empty.", L"目的路径名不能为空.");
        return;
    }
    // A restore with a destination is refused once: the destination is emptied and shown, and OK
    // must be pressed again.
    if (!m_destination.IsEmpty() && restore) {
        Warn(m_hWnd, L"Restore job dosen't need to set Destination!");
        m_destination.Empty();
        UpdateData(FALSE);
        return;
    }
    // noOption holds when all four option letters are blank. The check members for All Files,
    // Newer and Archive are tested as well, and the box for all files without subfolders does not
    // count.
    const bool noOption = a[kAttrSubfolders] == L' ' && a[kAttrEveryFile] == L' ' && a[kAttrNewer] == L' ' &&
                          a[kAttrArchive] == L' ';
    if ((a[kAttrActive] == L'E' && noOption) || (!m_allFiles && !m_newer && !m_archive)) {
        Message(L"Please select job attribute (All Files+Subdirectory, All Files, Newer, or Archive)!",
                L"请选择任务属性(执行，全部文件，新增或存档)!");
        return;
    }
    // A path that does not fit a job is refused here, while what the user typed is still in the dialog.
    if (m_source.GetLength() >= kPathUnits || m_destination.GetLength() >= kDestinationUnits) {
        Warn(m_hWnd, L"The path is too long for a job.");
        return;
    }
    // A clash with another job's archive is reported inside SharesAnArchive.
    if (SharesAnArchive())
        return;
    // The attribute string is brought up to date once more before the dialog closes.
    Attributes();
    CDialog::OnOK();
}

bool taskDlg::SharesAnArchive()
{
    // Add appends the source kind; Modify keeps the kind the job's string has.
    const std::wstring attributes = std::wstring(EditAttributes) + (m_job < 0 ? SourceKindMarker : L"");
    // It builds the job these fields would make and asks which archive it writes and whether
    // another job writes the same one; m_job itself is excluded. A job FillJob cannot build is let
    // through. It returns true, after a warning, only on a clash.
    JobRecord job;
    if (!FillJob(job, m_source, m_destination, attributes.c_str()))
        return false;
    const std::wstring archive = WrittenArchive(job);
    const int other = JobWritingArchive(archive, m_job);
    if (other < 0)
        return false;
    wchar_t text[kPathUnits + 256];
    // Jobs are numbered from 1 in the warning, so index 2 is shown as "Job 3".
    Format(text,
           L"Job %d writes the archive\n%s\nalready. Two jobs cannot share one archive: choose another destination.",
           other + 1, archive.c_str());
    Warn(m_hWnd, text);
    return true;
}
