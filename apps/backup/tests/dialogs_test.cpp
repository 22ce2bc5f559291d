// The schedule's due test and input checks, disk names, and the dialogs on real windows.
#include "DiskDlg.h"
#include "Schedule.h"
#include "TaskDlg.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

SYSTEMTIME At(WORD dayOfWeek, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 11;
    t.wDayOfWeek = dayOfWeek;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

TEST(Schedule, HourAndMinuteTexts)
{
    for (const wchar_t* good : {L"0", L"7", L"10", L"23"})
        EXPECT_TRUE(ValidHourText(good)) << good;
    for (const wchar_t* bad : {L"", L"07", L" 7", L"24", L"-1", L"7a", L"100"})
        EXPECT_FALSE(ValidHourText(bad)) << bad;
    EXPECT_TRUE(ValidMinuteText(L"59"));
    EXPECT_FALSE(ValidMinuteText(L"60"));
    EXPECT_FALSE(ValidMinuteText(L"05"));
}

TEST(Schedule, DueOnTickedWeekdaysOrMonthDaysAtTheTime)
{
    StoredSchedule s = {};
    lstrcpyW(s.hour, L"7");
    lstrcpyW(s.minute, L"5");
    s.weekdays[1] = true;  // Monday
    EXPECT_TRUE(ScheduleDue(s, At(1, 9, 7, 5)));
    EXPECT_STREQ(s.hour, L" 7");
    EXPECT_STREQ(s.minute, L" 5");
    EXPECT_FALSE(ScheduleDue(s, At(1, 9, 7, 6)));
    EXPECT_FALSE(ScheduleDue(s, At(1, 9, 17, 5)));
    EXPECT_FALSE(ScheduleDue(s, At(0, 8, 7, 5)));  // Sunday

    StoredSchedule m = {};
    lstrcpyW(m.hour, L"23");
    lstrcpyW(m.minute, L"59");
    m.monthDays[1] = 15;
    EXPECT_TRUE(ScheduleDue(m, At(3, 15, 23, 59)));
    EXPECT_FALSE(ScheduleDue(m, At(3, 16, 23, 59)));
    EXPECT_STREQ(m.hour, L"23");
}

// The days of a month on the calendar, each with its real weekday.
std::vector<SYSTEMTIME> DaysOf(WORD year, WORD month, WORD hour, WORD minute)
{
    std::vector<SYSTEMTIME> days;
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = 1;
    t.wHour = hour;
    t.wMinute = minute;
    FILETIME f;
    while (SystemTimeToFileTime(&t, &f) && FileTimeToSystemTime(&f, &t) && t.wMonth == month) {
        days.push_back(t);
        ULARGE_INTEGER next = {{f.dwLowDateTime, f.dwHighDateTime}};
        next.QuadPart += 24ull * 3600 * 10000000;
        f = {next.LowPart, next.HighPart};
        FileTimeToSystemTime(&f, &t);
    }
    return days;
}

// A month day that a month lacks is never due in it; one it has is due on that day only.
TEST(Schedule, MonthDaysAtTheEndOfTheMonth)
{
    struct Case {
        int monthDay;
        WORD year, month;
        std::vector<WORD> due;
    } cases[] = {
        {31, 2026, 4, {}},     // April has 30 days
        {31, 2026, 5, {31}},
        {30, 2026, 4, {30}},
        {29, 2028, 2, {29}},   // a leap year
        {29, 2027, 2, {}},
        {29, 2027, 3, {29}},   // not carried into March either
        {28, 2027, 2, {28}},
    };
    for (const Case& c : cases) {
        StoredSchedule s = {};
        lstrcpyW(s.hour, L"12");
        lstrcpyW(s.minute, L"0");
        s.monthDays[2] = c.monthDay;
        std::vector<WORD> due;
        for (const SYSTEMTIME& day : DaysOf(c.year, c.month, 12, 0))
            if (ScheduleDue(s, day))
                due.push_back(day.wDay);
        EXPECT_EQ(due, c.due) << "day " << c.monthDay << " in " << c.year << "-" << c.month;
    }
}

TEST(DiskNames, FromInstanceTexts)
{
    struct Case {
        const wchar_t* instance;
        const wchar_t* name;
        int usb;
    } cases[] = {
        {L"USBSTOR\\Disk&Ven_Orvane&Prod_AES_Enclosure&Rev_0100\\0001", L"[USB] Orvane", 1},
        {L"USBSTOR\\Disk&Ven_&Prod_Encrypted_Disk&Rev_0100\\0001", L"[USB] Encrypted_Disk", 1},
        {L"IDE\\DiskST3500418AS_____________________CC38\\5&1", L"[IDE] ST3500418AS", 0},
        {L"SCSI\\Disk&Ven_Vbox", L"", 0},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        wchar_t name[kDiskNameUnits];
        int usb = -1;
        DiskNameOf(c.instance, name, kDiskNameUnits, &usb);
        EXPECT_STREQ(name, c.name) << c.instance;
        EXPECT_EQ(usb, c.usb) << c.instance;
    }
}

TEST(EditTask, DriveCheckTakesFixedDrivesAndRemovableOnesButA)
{
    static UINT type;
    auto saved = JobDriveType;
    JobDriveType = [](const wchar_t*) { return type; };
    struct Case {
        const wchar_t* folder;
        UINT type;
        bool valid;
    } cases[] = {
        {L"C:\\data", DRIVE_FIXED, true},       {L"F:\\", DRIVE_REMOVABLE, true},
        {L"b:\\x", DRIVE_REMOVABLE, true},       {L"A:\\", DRIVE_REMOVABLE, false},
        {L"a:\\backup", DRIVE_REMOVABLE, false}, {L"D:\\", DRIVE_CDROM, false},
        {L"N:\\share", DRIVE_REMOTE, false},     {L"R:\\", DRIVE_RAMDISK, false},
        {L"Q:\\", DRIVE_NO_ROOT_DIR, false},     {L"", DRIVE_UNKNOWN, false},
    };
    for (const Case& c : cases) {
        type = c.type;
        EXPECT_EQ(ValidJobDrive(c.folder), c.valid) << c.folder;
    }
    JobDriveType = saved;
}

}  // namespace

// ---- the dialogs on real windows, driven from a second thread while they run modally here ----

#include "JobTable.h"
#include "RemindDlg.h"
#include "TaskDlg.h"
#include "resource.h"
#include "thread.h"
#include "window_driver.h"

#include <commctrl.h>
#include <shlobj.h>

#include <functional>

namespace {

using namespace backup_test;

// Runs dialog modally on this thread while drive works it from another; returns DoModal's result.
INT_PTR RunDriven(CDialog& dialog, const std::function<void(HWND)>& drive)
{
    testkit::Thread driver([&] {
        for (DWORD start = ::GetTickCount(); !dialog.m_hWnd && ::GetTickCount() - start < 10000;)
            ::Sleep(10);
        HWND window = dialog.m_hWnd;
        if (!window)
            return;
        drive(window);
        // Whatever the steps left open ends here, so that a failed step cannot hang the test.
        if (::IsWindow(window))
            ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    });
    INT_PTR result = dialog.DoModal();
    driver.Join();
    return result;
}

void Press(HWND dialog, int id)
{
    ::SendMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void SetText(HWND dialog, int id, const wchar_t* text)
{
    ::SendMessageW(::GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

std::wstring ItemTextOf(HWND dialog, int id)
{
    wchar_t text[512] = {};
    ::GetWindowTextW(::GetDlgItem(dialog, id), text, 512);
    return text;
}

bool Checked(HWND dialog, int id)
{
    return ::SendMessageW(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        BackupLanguage = 0x0409;
    }
    void TearDown() override { BackupLanguage = 0; }
    std::wstring LastBox() const { return shell_.boxes.empty() ? L"" : shell_.boxes.back().text; }

    // The edit-task dialog opened as the main dialog opens it for a job of these attributes (Add: the new
    // job's template), all files and active; run modally here while drive works it. DoModal's result.
    static INT_PTR OpenEditTask(taskDlg& dialog, const wchar_t* attributes, const std::function<void(HWND)>& drive)
    {
        lstrcpyW(EditAttributes, attributes);
        const wchar_t d = attributes[0];
        dialog.m_direction = d == L'R' ? 1 : d == L'C' ? 2 : d == L'A' || d == L'Y' ? 3 : 0;
        dialog.m_allFiles = 1;
        dialog.m_active = 1;
        dialog.m_attributes = EditAttributes;
        return RunDriven(dialog, drive);
    }

    ScratchFolder dir_{L"dialogs"};
    RecordingShell shell_{dir_.Path()};
};

// A new job as Add opens it: the option boxes take turns, Restore empties what does not fit it.
TEST_F(Dialogs, EditTaskLettersFollowTheClicks)
{
    taskDlg dialog;
    std::vector<std::wstring> steps;
    INT_PTR result = OpenEditTask(dialog, kTemplateNewJob, [&](HWND d) {
        EXPECT_EQ(ItemTextOf(d, IDC_TASK_ADVANCE), L"Advance - Backup and Compress the Source direction to target direction.");
        Press(d, IDC_TASK_NEWER);
        steps.push_back(EditAttributes);
        EXPECT_FALSE(Checked(d, IDC_TASK_ALL_FILES));
        Press(d, IDC_TASK_ARCHIVE);
        steps.push_back(EditAttributes);
        EXPECT_FALSE(Checked(d, IDC_TASK_NEWER));
        Press(d, IDC_TASK_ACTIVE);
        steps.push_back(EditAttributes);
        Press(d, IDC_TASK_ACTIVE);
        SetText(d, IDC_TASK_SOURCE, L"C:\\data");
        SetText(d, IDC_TASK_DEST, L"E:\\");
        Press(d, IDC_TASK_RESTORE);
        steps.push_back(EditAttributes);
        EXPECT_EQ(LastBox(), L"Please Select the *.bac file to Restore");
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d, IDC_TASK_DEST)));
        EXPECT_EQ(ItemTextOf(d, IDC_TASK_DEST), L"");
        Press(d, IDOK);
        EXPECT_EQ(LastBox(), L"The source directory is empty.");
        SetText(d, IDC_TASK_SOURCE, L"E:\\bk\\data.bac");
        Press(d, IDOK);
        EXPECT_EQ(LastBox(), L"Invalid restore source file, please to select ..Backup_Drive_..and *.bac file.");
        SetText(d, IDC_TASK_SOURCE, L"E:\\bk\\Backup_Drive_C.bac");
        Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(steps, (std::vector<std::wstring>{L"BS N E", L"BS  AE", L"BS  A ", L"RS   E"}));
    EXPECT_STREQ(dialog.m_source, L"E:\\bk\\Backup_Drive_C.bac");
    EXPECT_STREQ(dialog.m_attributes, L"RS   E");
}

TEST_F(Dialogs, EditTaskChecksBeforeItCloses)
{
    // A synchronise job keeps its letter unless a direction is clicked.
    taskDlg sync;
    sync.m_source = L"C:\\a";
    sync.m_destination = L"C:\\b";
    EXPECT_EQ(OpenEditTask(sync, L"YS   ED", [&](HWND d) {
                  EXPECT_TRUE(Checked(d, IDC_TASK_ADVANCE));
                  Press(d, IDOK);
              }),
              IDOK);
    EXPECT_STREQ(sync.m_attributes, L"YS   ED");

    // No option left: refused; a missing destination: refused, in Chinese for 0x0804.
    taskDlg bare;
    EXPECT_EQ(OpenEditTask(bare, kTemplateNewJob, [&](HWND d) {
                  SetText(d, IDC_TASK_SOURCE, L"C:\\a");
                  SetText(d, IDC_TASK_DEST, L"C:\\b");
                  Press(d, IDC_TASK_ALL_FILES);
                  Press(d, IDOK);
                  EXPECT_EQ(LastBox(),
                            L"Please select job attribute (All Files+Subdirectory, All Files, Newer, or Archive)!");
                  BackupLanguage = 0x0804;
                  SetText(d, IDC_TASK_DEST, L"");
                  Press(d, IDC_TASK_ALL_FILES);
                  Press(d, IDOK);
                  EXPECT_EQ(LastBox(), L"目的路径名不能为空.");
                  EXPECT_EQ(shell_.boxes.back().caption, L"Warning");
              }),
              IDCANCEL);
}

// A path longer than a job holds is refused at OK with the dialog open, and what was typed stays there.
TEST_F(Dialogs, EditTaskRefusesAPathTooLongForAJobWhileItIsOpen)
{
    const std::wstring longPath = L"C:\\" + std::wstring(kPathUnits, L'x');
    struct Case {
        std::wstring source, destination;
    } cases[] = {
        {longPath, L"C:\\b"},
        {L"C:\\a", longPath},
    };
    for (const Case& c : cases) {
        taskDlg dialog;
        const size_t before = shell_.boxes.size();
        EXPECT_EQ(OpenEditTask(dialog, kTemplateNewJob, [&](HWND d) {
                      SetText(d, IDC_TASK_SOURCE, c.source.c_str());
                      SetText(d, IDC_TASK_DEST, c.destination.c_str());
                      Press(d, IDOK);
                      EXPECT_TRUE(::IsWindow(d));
                      EXPECT_EQ(::GetWindowTextLengthW(::GetDlgItem(d, IDC_TASK_SOURCE)), int(c.source.size()));
                      EXPECT_EQ(::GetWindowTextLengthW(::GetDlgItem(d, IDC_TASK_DEST)), int(c.destination.size()));
                      // Shortened, it goes through.
                      SetText(d, c.source.size() > 10 ? IDC_TASK_SOURCE : IDC_TASK_DEST, L"C:\\short");
                      Press(d, IDOK);
                  }),
                  IDOK);
        ASSERT_EQ(shell_.boxes.size(), before + 1);
        EXPECT_EQ(shell_.boxes.back().text, L"The path is too long for a job.");
        EXPECT_EQ(shell_.boxes.back().caption, L"Warning");
    }
}

// A job that would write the archive another job of the list writes (an Advance job of the same drive into
// the same destination, however spelt) is refused at OK with the dialog open; a job that writes no archive, or
// another one, and the job being modified itself, go through.
TEST_F(Dialogs, EditTaskRefusesAJobThatWouldShareAnotherJobsArchive)
{
    ClearJobTable();
    ASSERT_TRUE(StoreJob(0, L"C:\\photos", L"E:\\bk", L"AS   E"));
    JobTable.count = 1;
    const struct {
        const wchar_t* attributes;
        const wchar_t* source;
        const wchar_t* destination;
        int modified;           // the job being modified, or -1
        const wchar_t* shared;  // the archive it would share, as the box names it; null: none
    } cases[] = {
        {L"AS   E", L"C:\\docs", L"e:\\BK\\", -1, L"e:\\BK\\Backup_Drive_C.bac"},
        {L"AS   E", L"c:\\docs", L"E:\\bk\\.", -1, L"E:\\bk\\Backup_Drive_C.bac"},
        {L"AS   E", L"C:\\docs", L"E:\\bk2", -1, nullptr},
        {L"AS   E", L"D:\\docs", L"E:\\bk", -1, nullptr},
        {L"BS   E", L"C:\\docs", L"E:\\bk", -1, nullptr},
        {L"AS    ", L"C:\\docs", L"E:\\bk", -1, nullptr},  // inactive: it does not run
        {L"AS   E", L"C:\\photos", L"E:\\bk", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.destination).c_str() << " " << c.attributes);
        taskDlg dialog;
        dialog.m_job = c.modified;
        dialog.m_source = c.source;
        dialog.m_destination = c.destination;
        const size_t before = shell_.boxes.size();
        // Refused, the dialog stays open, and Cancel closes it.
        EXPECT_EQ(OpenEditTask(dialog, c.attributes, [&](HWND d) {
                      if (c.attributes[5] != L'E')
                          Press(d, IDC_TASK_ACTIVE);
                      Press(d, IDOK);
                      if (shell_.boxes.size() > before)
                          Press(d, IDCANCEL);
                  }),
                  c.shared ? IDCANCEL : IDOK);
        if (c.shared) {
            ASSERT_EQ(shell_.boxes.size(), before + 1);
            EXPECT_EQ(shell_.boxes.back().text, L"Job 1 writes the archive\n" + std::wstring(c.shared) +
                                                    L"\nalready. Two jobs cannot share one archive: choose "
                                                    L"another destination.");
            EXPECT_EQ(shell_.boxes.back().caption, L"Warning");
        } else {
            EXPECT_EQ(shell_.boxes.size(), before) << shell_.TextsOfBoxes().c_str();
        }
    }
    ClearJobTable();
}

// The folder browser of this process that window opened, once it shows.
HWND WaitFolderBrowser(HWND window)
{
    HWND found = nullptr;
    for (DWORD start = ::GetTickCount(); !found && ::GetTickCount() - start < 10000; ::Sleep(20)) {
        HWND w = nullptr;
        while (!found && (w = ::FindWindowExW(nullptr, w, L"#32770", nullptr)))
            if (w != window && ::GetWindow(w, GW_OWNER) == window && ::IsWindowVisible(w))
                found = w;
    }
    return found;
}

// The browse controls' messages: a folder on a drive a job may not use, browsing a folder as the source of a
// restore job, a destination for a restore job.
TEST_F(Dialogs, EditTaskBrowseControlsWarnAboutWhatAJobCannotUse)
{
    static UINT type;
    auto savedType = JobDriveType;
    JobDriveType = [](const wchar_t*) { return type; };
    enum Control { kSourceFolder, kDestination };
    struct Case {
        const wchar_t* attributes;
        Control control;
        UINT driveType;
        bool browserOpens;
        const wchar_t* text;
        const wchar_t* caption;
        const wchar_t* source;       // the box afterwards
        const wchar_t* destination;
    } cases[] = {
        {L"BS   E", kSourceFolder, DRIVE_CDROM, true, L"Invalid driver", L"Warning", L"", L""},
        {L"BS   E", kDestination, DRIVE_REMOTE, true, L"Invalid driver", L"Warning", L"", L""},
        {L"BS   E", kDestination, DRIVE_FIXED, true, nullptr, nullptr, L"", L"C:\\windows"},
        {L"BS   E", kSourceFolder, DRIVE_FIXED, true, nullptr, nullptr, L"C:\\windows", L""},
        {L"RS   E", kSourceFolder, DRIVE_FIXED, false, L"Pls.Select the Restore File!", L"OrvBackup", L"", L""},
        {L"RS   E", kDestination, DRIVE_FIXED, true, L"Restore job dosen't need to set Destination!", L"Warning", L"",
         L""},
    };
    for (const Case& c : cases) {
        type = c.driveType;
        taskDlg dialog;
        const size_t before = shell_.boxes.size();
        std::wstring source, destination;
        OpenEditTask(dialog, c.attributes, [&](HWND d) {
            if (c.control == kSourceFolder) {
                HWND kind = ::GetDlgItem(d, IDC_TASK_BROWSE_KIND);
                ::SendMessageW(kind, CB_SETCURSEL, 0, 0);  // "Browse Direction"
                ::PostMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_TASK_BROWSE_KIND, CBN_SELCHANGE), LPARAM(kind));
            } else {
                ::PostMessageW(::GetDlgItem(d, IDC_TASK_DEST_BROWSE), BM_CLICK, 0, 0);
            }
            if (c.browserOpens) {
                HWND browser = WaitFolderBrowser(d);
                ASSERT_NE(browser, nullptr);
                ::SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(L"C:\\windows"));
                Press(browser, IDOK);
                // The browser's loop may still take a message or two after the click: only once the
                // browser is gone has the handler gone on, and then no message reaches the dialog before
                // the handler is over.
                for (DWORD start = ::GetTickCount(); ::IsWindow(browser) && ::GetTickCount() - start < 10000;)
                    ::Sleep(10);
            }
            // Once the dialog answers again, its handler is over.
            ::SendMessageW(d, WM_NULL, 0, 0);
            source = ItemTextOf(d, IDC_TASK_SOURCE);
            destination = ItemTextOf(d, IDC_TASK_DEST);
        });
        const std::wstring label = std::wstring(c.attributes) + (c.control == kSourceFolder ? L" source" : L" dest");
        if (c.text) {
            ASSERT_EQ(shell_.boxes.size(), before + 1) << label.c_str();
            EXPECT_EQ(shell_.boxes.back().text, c.text) << label.c_str();
            EXPECT_EQ(shell_.boxes.back().caption, c.caption) << label.c_str();
        } else {
            EXPECT_EQ(shell_.boxes.size(), before) << label.c_str();
        }
        EXPECT_EQ(_wcsicmp(source.c_str(), c.source), 0) << label.c_str() << " " << source.c_str();
        EXPECT_EQ(_wcsicmp(destination.c_str(), c.destination), 0) << label.c_str() << " " << destination.c_str();
    }
    JobDriveType = savedType;
}

TEST_F(Dialogs, FinishedShowsTheJobCountInTheLanguage)
{
    for (LANGID language : {LANGID(0x0404), LANGID(0x0804)}) {
        BackupLanguage = language;
        remind dialog;
        dialog.m_jobCount = 3;
        std::wstring text, close;
        EXPECT_EQ(RunDriven(dialog, [&](HWND d) {
                      text = ItemTextOf(d, -1);
                      close = ItemTextOf(d, IDC_CLOSE_MAIN);
                      Press(d, IDC_BACK_MAIN);
                  }),
                  IDCANCEL);
        if (language == 0x0804) {
            EXPECT_EQ(text.rfind(L"此备份完成任务个数： 3\r\n", 0), 0u) << text.c_str();
            EXPECT_EQ(close, L"关闭");
        } else {
            EXPECT_EQ(text, L"This task complete job(s): 3 \r\n");
            EXPECT_EQ(close, L"Close OrvBackup.");
        }
    }
}

// The schedule dialog with a clock of the test's own: refused input, a due tick, a tick on another day.
TEST_F(Dialogs, ScheduleSetThenRunsWhenDue)
{
    static SYSTEMTIME now;
    static int runs;
    runs = 0;
    auto savedClock = ScheduleClock;
    auto savedRun = ScheduleRun;
    ScheduleClock = [](SYSTEMTIME* t) { *t = now; };
    ScheduleRun = [](std::wstring*) {
        ++runs;
        return true;
    };
    Schedule = {};

    TimedRestoreDlg dialog;
    RunDriven(dialog, [&](HWND d) {
        // Nothing chosen: the Wrong Set box.
        ::PostMessageW(::GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
        HWND wrong = nullptr;
        for (DWORD start = ::GetTickCount(); !wrong && ::GetTickCount() - start < 5000; ::Sleep(20))
            wrong = ::FindWindowW(L"#32770", L"Wrong Set");
        ASSERT_TRUE(wrong);
        Press(wrong, IDOK);
        // The box is taken down after the click: only once it is gone is the handler over. A click meanwhile
        // could lose its capture to the box's going and never reach OK.
        for (DWORD start = ::GetTickCount(); ::IsWindow(wrong) && ::GetTickCount() - start < 5000;)
            ::Sleep(10);
        ::SendMessageW(d, WM_NULL, 0, 0);

        SetText(d, IDC_HOUR, L"7");
        SetText(d, IDC_MINUTE, L"5");
        ::SendMessageW(::GetDlgItem(d, IDC_MONDAY), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageW(::GetDlgItem(d, IDC_MONTHDAY2), CB_SETCURSEL, 14, 0);
        Press(d, IDOK);
        EXPECT_FALSE(::IsWindowVisible(d));
        EXPECT_TRUE(Schedule.weekdays[1]);
        EXPECT_EQ(Schedule.monthDays[1], 15);
        // Hidden behind its icon, which comes back when Explorer restarts.
        EXPECT_TRUE(testkit::NotifyIconShown(d, TimedRestoreDlg::kIconId));
        testkit::RestartTaskbar(d, TimedRestoreDlg::kIconId);
        EXPECT_TRUE(testkit::NotifyIconShown(d, TimedRestoreDlg::kIconId));

        // The timer ticks twice a minute: a due minute runs the table once.
        now = At(1, 9, 7, 5);  // Monday 07:05
        ::SendMessageW(d, WM_TIMER, TimedRestoreDlg::kTimer, 0);
        now.wSecond = 30;
        ::SendMessageW(d, WM_TIMER, TimedRestoreDlg::kTimer, 0);
        EXPECT_EQ(runs, 1);
        now = At(2, 10, 7, 5);  // Tuesday
        ::SendMessageW(d, WM_TIMER, TimedRestoreDlg::kTimer, 0);
        now = At(2, 15, 7, 5);  // the 15th
        ::SendMessageW(d, WM_TIMER, TimedRestoreDlg::kTimer, 0);
        ::SendMessageW(d, WM_TIMER, TimedRestoreDlg::kTimer, 0);
        EXPECT_EQ(runs, 2);
        now = At(1, 16, 7, 5);  // the next Monday
        ::SendMessageW(d, WM_TIMER, TimedRestoreDlg::kTimer, 0);
        // The icon's double-click shows the dialog again.
        ::SendMessageW(d, TimedRestoreDlg::kIconMessage, TimedRestoreDlg::kIconId, WM_LBUTTONDBLCLK);
        EXPECT_TRUE(::IsWindowVisible(d));
        Press(d, IDC_DISABLE);
    });
    EXPECT_EQ(runs, 3);
    EXPECT_STREQ(Schedule.hour, L" 7");
    ScheduleClock = savedClock;
    ScheduleRun = savedRun;
}

// The tree's items depth-first, as the user unfolds it, each indented by two blanks per level.
std::vector<std::wstring> TreeItems(HWND tree)
{
    std::vector<std::wstring> items;
    std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
        for (; item; item = reinterpret_cast<HTREEITEM>(
                         ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            wchar_t text[256] = {};
            TVITEMW tv = {};
            tv.mask = TVIF_TEXT;
            tv.hItem = item;
            tv.pszText = text;
            tv.cchTextMax = 256;
            ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
            items.push_back(std::wstring(size_t(depth) * 2, L' ') + text);
            walk(reinterpret_cast<HTREEITEM>(
                     ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                 depth + 1);
        }
    };
    walk(reinterpret_cast<HTREEITEM>(::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0);
    return items;
}

TEST_F(Dialogs, DiskTreeListsDisksWithTheirVolumes)
{
    disk dialog;
    std::vector<std::wstring> items;
    RunDriven(dialog, [&](HWND d) {
        HWND tree = ::GetDlgItem(d, IDC_DISK_TREE);
        ::SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        dialog.m_disks = {};
        dialog.m_disks.count = 2;
        lstrcpyW(dialog.m_disks.disks[0].name, L"[IDE] ST3500418AS");
        lstrcpyW(dialog.m_disks.disks[1].name, L"[USB] Orvane");
        dialog.m_volumes = {};
        dialog.m_volumes.count = 1;
        auto& v = dialog.m_volumes.volumes[0];
        v.disk = 1;
        lstrcpyW(v.displayName, L"Secure (F:)");
        lstrcpyW(v.fileSystem, L"NTFS");
        lstrcpyW(v.label, L"Secure");
        v.totalMB = 476940;
        v.freeMB = 12;
        dialog.FillTree();
        items = TreeItems(tree);
        Press(d, IDOK);
    });
    EXPECT_EQ(items, (std::vector<std::wstring>{L"Disk00 - [IDE] ST3500418AS", L"Disk01 - [USB] Orvane",
                                                L"  Secure (F:)", L"    File System Type: NTFS", L"    Label: Secure",
                                                L"    Total Size: 476940 MB", L"    Free Size: 12 MB"}));
}

// The disk driver's Enum key of HKEY_LOCAL_MACHINE as a test sets it; what was there before comes back.
class DiskEnumKey {
public:
    DiskEnumKey()
    {
        HKEY key;
        existed_ = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!existed_)
            return;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD nameUnits = 256, type = 0, bytes = 0;
            BYTE data[2048];
            bytes = sizeof data;
            if (::RegEnumValueW(key, i, name, &nameUnits, nullptr, &type, data, &bytes) != ERROR_SUCCESS)
                break;
            saved_.push_back({name, type, std::vector<BYTE>(data, data + bytes)});
        }
        ::RegCloseKey(key);
    }
    ~DiskEnumKey()
    {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPath);
        if (!existed_)
            return;
        HKEY key;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        for (const Value& v : saved_)
            ::RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), DWORD(v.data.size()));
        ::RegCloseKey(key);
    }
    // The key holds exactly these instance texts, numbered from 0, and their count.
    bool Set(const std::vector<std::wstring>& instances)
    {
        ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPath);
        HKEY key;
        if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        DWORD count = DWORD(instances.size());
        ::RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
        for (size_t i = 0; i < instances.size(); ++i)
            ::RegSetValueExW(key, std::to_wstring(i).c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(instances[i].c_str()),
                             DWORD((instances[i].size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(key);
        return true;
    }

private:
    static constexpr const wchar_t* kPath = L"System\\CurrentControlSet\\Services\\Disk\\Enum";
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    bool existed_ = false;
    std::vector<Value> saved_;
};

// The tree's disks, as the dialog reads them from the disk driver's key when it opens and on Refresh.
std::vector<std::wstring> DiskItems(HWND tree)
{
    std::vector<std::wstring> disks;
    for (const std::wstring& item : TreeItems(tree))
        if (item[0] != L' ')
            disks.push_back(item);
    return disks;
}

TEST_F(Dialogs, DiskTreeReadsTheDisksFromTheRegistryAndRefreshReadsThemAgain)
{
    DiskEnumKey key;
    ASSERT_TRUE(key.Set({L"IDE\\DiskST3500418AS_____________________CC38\\5&1",
                         L"USBSTOR\\Disk&Ven_Orvane&Prod_AES_Enclosure&Rev_0100\\0001", L"SCSI\\Disk&Ven_Vbox"}));
    disk dialog;
    std::vector<std::vector<std::wstring>> trees;
    RunDriven(dialog, [&](HWND d) {
        HWND tree = ::GetDlgItem(d, IDC_DISK_TREE);
        trees.push_back(DiskItems(tree));
        Press(d, IDC_REFRESH);  // nothing changed
        trees.push_back(DiskItems(tree));
        key.Set({L"USBSTOR\\Disk&Ven_&Prod_Encrypted_Disk&Rev_0100\\0001"});
        Press(d, IDC_REFRESH);
        trees.push_back(DiskItems(tree));
        key.Set({});
        Press(d, IDC_REFRESH);
        trees.push_back(DiskItems(tree));
        Press(d, IDOK);
    });
    const std::vector<std::wstring> first = {L"Disk00 - [IDE] ST3500418AS", L"Disk01 - [USB] Orvane", L"Disk02 - "};
    EXPECT_EQ(trees, (std::vector<std::vector<std::wstring>>{
                         first, first, {L"Disk00 - [USB] Encrypted_Disk"}, {}}));
}

}  // namespace
