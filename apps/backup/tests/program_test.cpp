// OrvBackup.exe started as the button monitor and the user start it, driven through its windows.
#include "Files.h"
#include "JobRunner.h"
#include "JobTable.h"
#include "NeverCopied.h"
#include "resource.h"
#include "screenshot.h"
#include "testing.h"
#include "window_driver.h"

#include <gtest/gtest.h>

#include <sddl.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace {

using namespace backup_test;
using namespace testkit;

// OrvBackup.exe, started from the suite folder; its main dialog is the one with the job list.
const wchar_t kTitle[] = L"OrvBackup Version v606";

class BackupProgram : public ProgramDriver {
public:
    BackupProgram() : ProgramDriver("OrvBackup.exe", IDC_JOB_LIST) {}
    bool Start(const char* arguments = nullptr) { return ProgramDriver::Start(nullptr, nullptr, arguments); }
    // Started without arguments: its main dialog once it shows, or null.
    HWND StartMain() { return Start() ? WaitDialog(kTitle) : nullptr; }
    // The edit-task dialog opened with the main dialog's Add (or Modify) button, or null.
    HWND OpenEditTask(HWND main, int button = IDC_ADD)
    {
        Click(main, button);
        return WaitDialog(L"Edit Task");
    }
};
const wchar_t kKey[] = L"SOFTWARE\\Orvane\\BackupAP";
const wchar_t kValue[] = L"DefaultTaskFile";

// The program's registry value as the test wants it, and as it was afterwards.
class DefaultTaskFileValue {
public:
    DefaultTaskFileValue()
    {
        HKEY key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            wchar_t data[1024] = {};
            DWORD bytes = sizeof data - 2;
            had_ = ::RegQueryValueExW(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes) ==
                   ERROR_SUCCESS;
            saved_ = data;
            ::RegCloseKey(key);
        }
    }
    ~DefaultTaskFileValue()
    {
        if (had_)
            Set(saved_);
        else
            Remove();
    }
    void Set(const std::wstring& path)
    {
        HKEY key;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        ::RegSetValueExW(key, kValue, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                         DWORD(path.size() + 1) * 2);
        ::RegCloseKey(key);
    }
    void Remove()
    {
        HKEY key;
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, kValue);
            ::RegCloseKey(key);
        }
    }
    std::wstring Current() const
    {
        HKEY key;
        wchar_t data[1024] = {};
        if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            DWORD bytes = sizeof data - 2;
            ::RegQueryValueExW(key, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &bytes);
            ::RegCloseKey(key);
        }
        return data;
    }

private:
    bool had_ = false;
    std::wstring saved_;
};

class OrvBackupRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::SetEnvironmentVariableW(L"ORV_APPFACE_LOG", skinLog_.c_str());
        ClearJobTable();
    }
    void TearDown() override { ::SetEnvironmentVariableW(L"ORV_APPFACE_LOG", nullptr); }

    // The table written into the task file name in the scratch folder, made the default task file; its path.
    std::wstring DefaultTask(const wchar_t* name)
    {
        const std::wstring task = dir_ / name;
        EXPECT_TRUE(WriteTaskFile(task.c_str()));
        registry_.Set(task);
        return task;
    }
    // A task file of one backup job from src to dst, made the default task file.
    std::wstring DefaultTaskWithOneBackup()
    {
        WriteFile(src_ + L"\\report.doc", "quarterly");
        StoreJob(0, src_.c_str(), dst_.c_str(), L"BS   ED");
        JobTable.count = 1;
        return DefaultTask(L"button.orvBackup");
    }
    std::wstring BackedUp(const std::wstring& name) const
    {
        return dst_ + L"\\Backup_Drive_" + src_.substr(0, 1) + WithoutDrive(src_) + L"\\" + name;
    }

    ScratchFolder dir_{L"e2e"};
    std::wstring src_ = dir_ / L"src";
    std::wstring dst_ = dir_ / L"dst";
    std::wstring skinLog_ = dir_ / L"skin.log";
    DefaultTaskFileValue registry_;
};

TEST_F(OrvBackupRun, StartsSkinnedWithEmptyRowsAndExitsThroughExit)
{
    registry_.Remove();
    BackupProgram program;
    HWND main = program.StartMain();
    ASSERT_TRUE(main);
    HWND list = ::GetDlgItem(main, IDC_JOB_LIST);
    EXPECT_EQ(ListRows(list), 50);
    EXPECT_EQ(ItemText(main, IDC_EXECUTE), L"Execute");
    EXPECT_EQ(::IsDlgButtonChecked(main, IDC_LOADED_TASK_FILE), BST_UNCHECKED);
    EXPECT_EQ(ReadFile(skinLog_), "SkinStart UiResourceFile1.urf 0 0 0 0\nSkinStart UiResourceFile1.urf 0 0 0 0\n");
    ::DeleteFileW(skinLog_.c_str());

    // A second start finds the first and leaves.
    BackupProgram second;
    ASSERT_TRUE(second.Start());
    std::wstring caption;
    EXPECT_EQ(second.Answer(IDOK, 10000, &caption), L"This application is already executed");
    EXPECT_EQ(caption, kTitle);
    EXPECT_EQ(second.WaitExit(10000), 0);

    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);
    const std::string log = ReadFile(skinLog_);
    EXPECT_EQ(log.substr(log.size() - 11), "SkinRemove\n") << log;
}

// Started by the button monitor, the program runs its default task file at once and reports the count.
TEST_F(OrvBackupRun, ButtonStartRunsTheDefaultTaskFile)
{
    const std::wstring task = DefaultTaskWithOneBackup();
    BackupProgram program;
    ASSERT_TRUE(program.Start("Call From PCB-Button"));
    HWND finished = program.WaitDialog(L"OrvBackup Finished", 20000);
    ASSERT_TRUE(finished);
    EXPECT_EQ(ReadFile(BackedUp(L"report.doc")), "quarterly");
    HWND main = program.WaitDialog(kTitle);
    ASSERT_TRUE(main);
    EXPECT_EQ(ItemText(main, IDC_TASK_FILE_PATH), task);
    EXPECT_EQ(::IsDlgButtonChecked(main, IDC_LOADED_TASK_FILE), BST_CHECKED);
    EXPECT_EQ(ListRows(::GetDlgItem(main, IDC_JOB_LIST)), 1);
    ::Sleep(200);  // painted before the picture is taken
    testkit::Screenshot("orvbackup-finished");

    // Close ends the whole program.
    Click(finished, IDC_CLOSE_MAIN);
    EXPECT_EQ(program.WaitExit(10000), 0);
}

TEST_F(OrvBackupRun, OtherCommandLinesDoNotRun)
{
    DefaultTaskWithOneBackup();
    BackupProgram program;
    ASSERT_TRUE(program.Start("call from pcb-button"));
    HWND main = program.WaitDialog(kTitle);
    ASSERT_TRUE(main);
    EXPECT_FALSE(program.WaitDialog(L"OrvBackup Finished", 1500));
    EXPECT_FALSE(Exists(BackedUp(L"report.doc")));

    // Unchecking "Loaded Task File" when nothing is stored: the box says so and stays clear.
    const std::wstring task = registry_.Current();
    registry_.Remove();
    Click(main, IDC_LOADED_TASK_FILE);
    EXPECT_EQ(program.Answer(IDOK), L"Could not remove the default task file.");
    EXPECT_EQ(::IsDlgButtonChecked(main, IDC_LOADED_TASK_FILE), BST_UNCHECKED);
    // Checking it again stores the task file shown.
    Click(main, IDC_LOADED_TASK_FILE);
    for (DWORD start = ::GetTickCount(); registry_.Current().empty() && ::GetTickCount() - start < 5000;)
        ::Sleep(40);
    EXPECT_EQ(registry_.Current(), task);
    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);
}

// A job added in the edit-task dialog and run with Execute; Back returns to the main dialog.
TEST_F(OrvBackupRun, AddedJobRunsFromTheDialog)
{
    registry_.Remove();
    WriteFile(src_ + L"\\notes.txt", "typed");
    BackupProgram program;
    HWND main = program.StartMain();
    ASSERT_TRUE(main);

    HWND task = program.OpenEditTask(main);
    ASSERT_TRUE(task);
    Click(task, IDOK);
    EXPECT_EQ(program.Answer(IDOK), L"The source directory is empty.");
    Type(task, IDC_TASK_SOURCE, src_.c_str());
    Type(task, IDC_TASK_DEST, dst_.c_str());
    Click(task, IDC_TASK_COPY);
    Click(task, IDOK);
    ASSERT_TRUE(program.WaitGone(L"Edit Task"));
    HWND list = ::GetDlgItem(main, IDC_JOB_LIST);
    EXPECT_EQ(ListText(list, 0, 0), src_);
    EXPECT_EQ(ListText(list, 0, 1), dst_);
    EXPECT_EQ(ListText(list, 0, 2), L"CS   E");

    Click(main, IDC_EXECUTE);
    HWND finished = program.WaitDialog(L"OrvBackup Finished", 20000);
    ASSERT_TRUE(finished);
    EXPECT_EQ(ReadFile(dst_ + L"\\notes.txt"), "typed");
    Click(finished, IDC_BACK_MAIN);
    ASSERT_TRUE(program.WaitGone(L"OrvBackup Finished"));
    EXPECT_TRUE(program.Running());
    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);
}

// The platform's file dialog of the program: the path typed into its name box, then OK.
void ChooseInFileDialog(HWND dialog, const std::wstring& path)
{
    for (int nameBox : {1152, 1148})  // the name edit, or the name combo box of newer dialogs
        if (::GetDlgItem(dialog, nameBox))
            Type(dialog, nameBox, path.c_str());
    Click(dialog, IDOK);
}

// Browsing a file in one Add leaves nothing behind for the next: a restore job typed there is stored as
// a restore job, not as a file job the runner would refuse.
TEST_F(OrvBackupRun, RestoreTypedAfterABrowsedFileIsStoredAsARestore)
{
    registry_.Remove();
    BackupProgram program;
    HWND main = program.StartMain();
    ASSERT_TRUE(main);

    HWND task = program.OpenEditTask(main);
    ASSERT_TRUE(task);
    // "Browse File" (selected when the dialog opens), then the file dialog cancelled.
    ::PostMessageW(task, WM_COMMAND, MAKEWPARAM(IDC_TASK_BROWSE_KIND, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(::GetDlgItem(task, IDC_TASK_BROWSE_KIND)));
    HWND open = program.WaitDialog(L"Open");
    ASSERT_TRUE(open);
    Click(open, IDCANCEL);
    ASSERT_TRUE(program.WaitGone(L"Open"));
    Click(task, IDCANCEL);
    ASSERT_TRUE(program.WaitGone(L"Edit Task"));

    task = program.OpenEditTask(main);
    ASSERT_TRUE(task);
    const std::wstring archive = dir_ / L"Backup_Drive_C.bac";
    Type(task, IDC_TASK_SOURCE, archive.c_str());
    Click(task, IDC_TASK_RESTORE);
    Click(task, IDOK);
    ASSERT_TRUE(program.WaitGone(L"Edit Task"));
    HWND list = ::GetDlgItem(main, IDC_JOB_LIST);
    EXPECT_EQ(ListText(list, 0, 0), archive);
    EXPECT_EQ(ListText(list, 0, 2), L"RS   E");
    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);
}

// A task file opened, one job modified and another deleted through the main dialog, the table saved.
TEST_F(OrvBackupRun, OpenModifyDeleteSave)
{
    registry_.Remove();
    const std::wstring other = dir_ / L"other", moved = dir_ / L"moved";
    BackupProgram program;
    HWND main = program.StartMain();
    ASSERT_TRUE(main);
    HWND list = ::GetDlgItem(main, IDC_JOB_LIST);
    StoreJob(0, src_.c_str(), dst_.c_str(), L"BS   ED");
    StoreJob(1, other.c_str(), dst_.c_str(), L"CS N ED");
    JobTable.count = 2;
    const std::wstring opened = dir_ / L"two.orvBackup", saved = dir_ / L"one.orvBackup";
    ASSERT_TRUE(WriteTaskFile(opened.c_str()));
    WriteFile(saved, "");
    ClearJobTable();

    Click(main, IDC_OPEN);
    HWND open = program.WaitDialog(L"Open");
    ASSERT_TRUE(open);
    ChooseInFileDialog(open, opened);
    ASSERT_TRUE(WaitFor([&] { return ListRows(list) == 2; }));
    EXPECT_EQ(ListText(list, 1, 0), other);
    EXPECT_EQ(ItemText(main, IDC_TASK_FILE_PATH), opened);
    EXPECT_TRUE(WaitFor([&] { return registry_.Current() == opened; }));  // the opened file is the default

    SelectListRow(list, 1);
    HWND task = program.OpenEditTask(main, IDC_MODIFY);
    ASSERT_TRUE(task);
    EXPECT_EQ(ItemText(task, IDC_TASK_SOURCE), other);
    EXPECT_EQ(::IsDlgButtonChecked(task, IDC_TASK_NEWER), BST_CHECKED);
    Type(task, IDC_TASK_DEST, moved.c_str());
    Click(task, IDOK);
    ASSERT_TRUE(program.WaitGone(L"Edit Task"));
    EXPECT_EQ(ListText(list, 1, 1), moved);

    SelectListRow(list, 0);
    Click(main, IDC_DELETE);
    ASSERT_TRUE(WaitFor([&] { return ListRows(list) == 1; }));
    EXPECT_EQ(ListText(list, 0, 0), other);

    Click(main, IDC_SAVE);
    HWND save = program.WaitDialog(L"Save As");
    ASSERT_TRUE(save);
    ChooseInFileDialog(save, saved);
    ASSERT_TRUE(WaitFor([&] { return registry_.Current() == saved; }));
    EXPECT_EQ(ItemText(main, IDC_TASK_FILE_PATH), saved);
    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);

    ASSERT_TRUE(ReadTaskFile(saved.c_str()));
    ASSERT_EQ(JobTable.count, 1);
    EXPECT_STREQ(JobTable.jobs[0].source, other.c_str());
    EXPECT_STREQ(JobTable.jobs[0].destination, moved.c_str());
    EXPECT_STREQ(JobTable.jobs[0].attributes, L"CS N ED");
}

// A save that cannot write the file (a read-only task file of other jobs here; a full disk the same) says so
// and keeps both: the file holds its jobs, the table and the list theirs.
TEST_F(OrvBackupRun, SaveThatCannotWriteKeepsTheFileAndTheTable)
{
    const std::wstring other = dir_ / L"other", locked = dir_ / L"locked.orvBackup";
    StoreJob(0, other.c_str(), dst_.c_str(), L"CS   ED");
    StoreJob(1, other.c_str(), src_.c_str(), L"CS   ED");
    JobTable.count = 2;
    ASSERT_TRUE(WriteTaskFile(locked.c_str()));
    const std::string before = ReadFile(locked);
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    ClearJobTable();
    DefaultTaskWithOneBackup();

    BackupProgram program;
    HWND main = program.StartMain();
    ASSERT_TRUE(main);
    HWND list = ::GetDlgItem(main, IDC_JOB_LIST);
    ASSERT_TRUE(WaitFor([&] { return ListRows(list) == 1; }));
    Click(main, IDC_SAVE);
    HWND save = program.WaitDialog(L"Save As");
    ASSERT_TRUE(save);
    ChooseInFileDialog(save, locked);
    std::wstring caption;
    EXPECT_EQ(program.Answer(IDOK, 10000, &caption), L"Cannot save file " + locked);
    EXPECT_EQ(caption, L"Warning");
    EXPECT_EQ(ListRows(list), 1);
    EXPECT_EQ(ListText(list, 0, 0), src_);
    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(ReadFile(locked) == before);
}

// The copy dialog's Pause holds the copy until pressed again; Cancel ends the job with files left, and a
// run cut short is not reported as complete.
TEST_F(OrvBackupRun, CopyPausesAndCancels)
{
    const int files = 2000;
    for (int i = 0; i < files; ++i)
        WriteFile(src_ + L"\\f" + std::to_wstring(i) + L".txt", "x");
    StoreJob(0, src_.c_str(), dst_.c_str(), L"CS   ED");
    JobTable.count = 1;
    DefaultTask(L"many.orvBackup");
    auto copiedFiles = [&] {
        int n = 0;
        WIN32_FIND_DATAW find;
        HANDLE h = ::FindFirstFileW((dst_ + L"\\*.txt").c_str(), &find);
        if (h != INVALID_HANDLE_VALUE) {
            do
                ++n;
            while (::FindNextFileW(h, &find));
            ::FindClose(h);
        }
        return n;
    };

    BackupProgram program;
    HWND main = program.StartMain();
    ASSERT_TRUE(main);
    Click(main, IDC_EXECUTE);
    const std::wstring title = L"Copy from [" + src_ + L"] to [" + dst_ + L"]";
    HWND copy = program.WaitDialog(title.c_str());
    ASSERT_TRUE(copy);
    Click(copy, IDC_COPY_PAUSE);
    ASSERT_TRUE(WaitFor([&] { return ItemText(copy, IDC_COPY_PAUSE) == L"Continue"; }));
    // The worker stops before its next file: once the count has stood still for half a second, it stays.
    int held = copiedFiles();
    DWORD since = ::GetTickCount();
    ASSERT_TRUE(WaitFor([&] {
        int now = copiedFiles();
        if (now != held) {
            held = now;
            since = ::GetTickCount();
        }
        return ::GetTickCount() - since >= 500;
    }, 20000));
    ::Sleep(1000);
    EXPECT_EQ(copiedFiles(), held);
    EXPECT_LT(held, files);
    // One run at a time: Execute meanwhile says so.
    Click(main, IDC_EXECUTE);
    EXPECT_EQ(program.Answer(IDOK), L"The jobs are running already. Execute them again once that run has finished.");

    Click(copy, IDC_COPY_PAUSE);
    ASSERT_TRUE(WaitFor([&] { return ItemText(copy, IDC_COPY_PAUSE) == L"Pause"; }));
    ASSERT_TRUE(WaitFor([&] { return copiedFiles() > held; }));
    Click(copy, IDC_COPY_CANCEL);
    ASSERT_TRUE(program.WaitGone(title.c_str(), 20000));
    EXPECT_LT(copiedFiles(), files);
    EXPECT_FALSE(program.WaitDialog(L"OrvBackup Finished", 1500));
    EXPECT_TRUE(program.Running());
    Click(main, IDC_EXIT);
    EXPECT_EQ(program.WaitExit(10000), 0);
}


// Read for a standard user: a key that allows reading only still gives the default task file at start.
TEST_F(OrvBackupRun, DefaultTaskFileIsReadWhereTheKeyAllowsOnlyReading)
{
    const std::wstring task = DefaultTaskWithOneBackup();
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, READ_CONTROL | WRITE_DAC, &key), ERROR_SUCCESS);
    std::vector<BYTE> saved(4096);
    DWORD size = DWORD(saved.size());
    ASSERT_EQ(::RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data(), &size), ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR readOnly = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;KR;;;WD)", SDDL_REVISION_1,
                                                                        &readOnly, nullptr));
    ASSERT_EQ(::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, readOnly), ERROR_SUCCESS);
    ::LocalFree(readOnly);

    BackupProgram program;
    HWND main = program.StartMain();
    EXPECT_TRUE(main);
    if (main) {
        EXPECT_EQ(ItemText(main, IDC_TASK_FILE_PATH), task);
        EXPECT_EQ(ListRows(::GetDlgItem(main, IDC_JOB_LIST)), 1);
        Click(main, IDC_EXIT);
        EXPECT_EQ(program.WaitExit(10000), 0);
    }
    EXPECT_EQ(::RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, saved.data()), ERROR_SUCCESS);
    ::RegCloseKey(key);
}

// The process of the program file name started by the program with id parent, or 0.
DWORD ChildOf(DWORD parent, const wchar_t* name)
{
    DWORD found = 0;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !found; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ParentProcessID == parent && !lstrcmpiW(entry.szExeFile, name))
            found = entry.th32ProcessID;
    ::CloseHandle(snapshot);
    return found;
}

void Kill(DWORD process)
{
    HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process);
    if (!h)
        return;
    ::TerminateProcess(h, 1);
    ::WaitForSingleObject(h, 10000);
    ::CloseHandle(h);
}

// The entries of folder (not below it) whose names carry the program's mark: its work files.
std::vector<std::wstring> WorkFilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> out;
    for (const std::wstring& name : TreeOf(folder))
        if (name.find(L'\\') == std::wstring::npos && IsOwnName(name.c_str()))
            out.push_back(name);
    return out;
}

// A run killed while it restores leaves the archive unpacked among the temporary files; one killed while it
// packs leaves the archive cut short beside the backup folder. The next run removes both, and until then no
// job takes them for data.
TEST_F(OrvBackupRun, WhatKilledRunsLeftIsRemovedByTheNextRunAndNeverCopied)
{
    RecordingShell shell(dir_.Path());
    const std::wstring letter = src_.substr(0, 1);
    for (int i = 0; i < 400; ++i)
        WriteFile(src_ + L"\\f" + std::to_wstring(i) + L".txt", "original");
    StoreJob(0, src_.c_str(), dst_.c_str(), L"AS   E");
    JobTable.count = 1;
    ASSERT_TRUE(RunJobs());
    const std::wstring archive = dst_ + L"\\Backup_Drive_" + letter + L".bac";
    ASSERT_TRUE(Exists(archive)) << shell.TextsOfBoxes().c_str();
    const std::wstring temp = TempFolder();
    const std::vector<std::wstring> tempBefore = WorkFilesIn(temp);

    // Killed during the restore's copy (paused there, so that the copy cannot end first).
    ClearJobTable();
    StoreJob(0, archive.c_str(), L"", L"RS   E");
    JobTable.count = 1;
    const std::wstring task = DefaultTask(L"killed.orvBackup");
    {
        BackupProgram program;
        ASSERT_TRUE(program.Start("Call From PCB-Button"));
        HWND copy = program.WaitDialogWith(IDC_COPY_PAUSE, 30000);
        ASSERT_TRUE(copy);
        Click(copy, IDC_COPY_PAUSE);
        ASSERT_TRUE(WaitFor([&] { return ItemText(copy, IDC_COPY_PAUSE) == L"Continue"; }));
        Kill(program.Id());
    }
    const std::vector<std::wstring> unpacked = WorkFilesIn(temp);
    ASSERT_EQ(unpacked.size(), tempBefore.size() + 1);

    // Killed while the archiver writes the archive of a large file.
    const std::wstring big = dir_ / L"big", bigDst = dir_ / L"bigdst";
    WriteFile(big + L"\\large.bin", std::string(16 << 20, 'L'));
    ClearJobTable();
    StoreJob(0, big.c_str(), bigDst.c_str(), L"AS   E");
    JobTable.count = 1;
    ASSERT_TRUE(WriteTaskFile(task.c_str()));
    {
        BackupProgram program;
        ASSERT_TRUE(program.Start("Call From PCB-Button"));
        // The archive under way: the archiver's passing file inside the program's work folder.
        auto packing = [&] {
            for (const std::wstring& work : WorkFilesIn(bigDst))
                for (const std::wstring& name : TreeOf(bigDst + L"\\" + work))
                    if (name.find(L".tmp") != std::wstring::npos)
                        return true;
            return false;
        };
        // Killed as soon as it is seen (a second look may come after the archive is done), the program first:
        // it would remove its work folder once it saw its archiver end.
        bool seen = false;
        for (DWORD start = ::GetTickCount(); !(seen = packing()) && ::GetTickCount() - start < 60000;)
            ::Sleep(1);
        ASSERT_TRUE(seen);
        const DWORD archiver = ChildOf(program.Id(), L"Rar.exe");
        Kill(program.Id());
        Kill(archiver);
    }
    ASSERT_EQ(WorkFilesIn(bigDst).size(), 1u);

    // The next run: a copy of the folder that holds the archive cut short, the restore, the advance.
    shell.finished.clear();
    ClearJobTable();
    const std::wstring mirror = dir_ / L"mirror";
    StoreJob(0, bigDst.c_str(), mirror.c_str(), L"CS   E");
    StoreJob(1, archive.c_str(), L"", L"RS   E");
    StoreJob(2, big.c_str(), bigDst.c_str(), L"AS   E");
    JobTable.count = 3;
    ASSERT_TRUE(RunJobs());
    EXPECT_TRUE(shell.boxes.empty()) << shell.TextsOfBoxes().c_str();
    EXPECT_EQ(shell.finished, std::vector<int>{3});
    for (const std::wstring& name : TreeOf(mirror))
        EXPECT_FALSE(IsOwnName(name.c_str())) << std::string(name.begin(), name.end());
    EXPECT_EQ(WorkFilesIn(temp), tempBefore);
    EXPECT_EQ(TreeOf(bigDst), std::vector<std::wstring>{L"Backup_Drive_" + letter + L".bac"});
    EXPECT_EQ(ReadFile(src_ + L"\\f399.txt"), "original");
}

// The user's mark lost (its registry value deleted) or damaged (cut short): the program makes a new one. What
// runs under the old mark left - a partial copy in the source, a packing folder beside the archive, an unpack
// folder among the temporary files - is then of no run of the user's any more: never packed or restored as
// data, and never removed. The partial copy passed over is told in the job's report, which the program opens,
// and the run is not complete.
TEST_F(OrvBackupRun, LeftoversOfALostOrDamagedMarkAreNeverData)
{
    const wchar_t markKey[] = L"Software\\Orvane\\BackupAP";
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, markKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    auto readMark = [&] {
        wchar_t value[64] = {};
        DWORD bytes = sizeof value - sizeof(wchar_t);
        ::RegQueryValueExW(key, L"WorkMark", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes);
        return std::wstring(value);
    };
    auto writeMark = [&](const std::wstring& value) {
        ::RegSetValueExW(key, L"WorkMark", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         DWORD(value.size() + 1) * sizeof(wchar_t));
    };
    const std::wstring saved = readMark();
    const std::wstring archive = dst_ + L"\\Backup_Drive_" + src_.substr(0, 1) + L".bac";
    wchar_t windows[MAX_PATH] = {};
    ::GetWindowsDirectoryW(windows, MAX_PATH);
    // The program's report of its second job, at the root of the Windows folder's drive.
    const std::wstring report = windows[0] + std::wstring(L":\\Error Report of Task 1.TXT");
    const struct {
        const char* what;
        const wchar_t* old;      // the mark's digits before
        const wchar_t* damaged;  // what the value holds then; null: deleted
    } rows[] = {
        {"deleted", L"0123456789ABCDEF", nullptr},
        {"cut short", L"FEDCBA9876543210", L"FEDCBA98"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DeleteTree(dst_);
        DeleteTree(report);
        // The archive the restore takes, made before.
        WriteFile(src_ + L"\\a.txt", "a");
        {
            RecordingShell shell(dir_.Path());
            ClearJobTable();
            StoreJob(0, src_.c_str(), dst_.c_str(), L"AS   E");
            JobTable.count = 1;
            ASSERT_TRUE(RunJobs());
            ASSERT_TRUE(Exists(archive)) << shell.TextsOfBoxes().c_str();
        }
        const std::wstring old = std::wstring(L"~orv") + row.old;
        const std::wstring partial = src_ + L"\\a.txt." + old + L"-99-2";
        const std::wstring packing = dst_ + L"\\" + old + L"-99-3\\~orv1a-2.tmp";
        const std::wstring unpacked = TempFolder() + L"\\" + old + L"-99-4";
        WriteFile(partial, "a partial copy");
        WriteFile(packing, "half an archive");
        WriteFile(unpacked + L"\\Backup_Drive_C\\a.txt", "unpacked");
        if (row.damaged)
            writeMark(row.damaged);
        else
            ::RegDeleteValueW(key, L"WorkMark");

        ClearJobTable();
        StoreJob(0, archive.c_str(), L"", L"RS   E");
        StoreJob(1, src_.c_str(), dst_.c_str(), L"AS   E");
        JobTable.count = 2;
        DefaultTask(L"mark.orvBackup");
        BackupProgram program;
        ASSERT_TRUE(program.Start("Call From PCB-Button"));
        // The last job's report opened (in Notepad; where nothing opens it, a box names it), then its copy dialog
        // gone: the run is over, with no finished dialog.
        DWORD notepad = 0;
        EXPECT_TRUE(WaitFor([&] {
            return (notepad = ChildOf(program.Id(), L"notepad.exe")) != 0 || program.WaitMessageBox(0) != nullptr;
        }, 30000));
        if (!notepad) {
            EXPECT_NE(program.Answer(IDOK, 0).find(report), std::wstring::npos);
        }
        EXPECT_TRUE(WaitFor([&] { return !program.WaitDialogWith(IDC_COPY_PAUSE, 0); }));
        EXPECT_TRUE(program.NoMessageBox(500));
        EXPECT_FALSE(program.WaitDialog(L"OrvBackup Finished", 0));
        Kill(notepad);
        const std::wstring told = ReadReport(report);
        EXPECT_NE(told.find(L"\r\n" + partial + L"\r\nNot copied: OrvBackup gives names of this shape"),
                  std::wstring::npos)
            << told.c_str();
        Click(program.MainWindow(), IDC_EXIT);
        EXPECT_EQ(program.WaitExit(10000), 0);

        const std::wstring made = readMark();
        EXPECT_EQ(made.size(), 16u);
        EXPECT_NE(made, row.old);
        EXPECT_EQ(ReadFile(archive).find(std::string(reinterpret_cast<const char*>(old.c_str()), old.size() * 2)),
                  std::string::npos);
        EXPECT_EQ(TreeOf(src_), (std::vector<std::wstring>{L"a.txt", LastPart(partial)}));
        EXPECT_EQ(ReadFile(partial), "a partial copy");
        EXPECT_EQ(ReadFile(packing), "half an archive");
        EXPECT_EQ(ReadFile(unpacked + L"\\Backup_Drive_C\\a.txt"), "unpacked");
        DeleteTree(partial);
        DeleteTree(unpacked);
        DeleteTree(report);
    }
    if (saved.empty())
        ::RegDeleteValueW(key, L"WorkMark");
    else
        writeMark(saved);
    ::RegCloseKey(key);
}

}  // namespace
