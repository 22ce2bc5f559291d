#include "Schedule.h"

#include "BackupShell.h"
#include "DataExchange.h"
#include "JobRunner.h"
#include "resource.h"

#include <cwchar>

StoredSchedule Schedule = {};

namespace {

// The due minute whose run has been started, as a number of minutes; one run per due minute, whichever
// schedule dialog's tick comes first.
volatile LONG g_minuteRun = -1;
// 1 while a due run waits for another run to end; the schedule dialog that takes it (sets it back to 0) runs it.
volatile LONG g_runWaiting = 0;

LONG MinuteNumber(const SYSTEMTIME& t)
{
    return ((((LONG(t.wYear) * 12 + t.wMonth) * 31 + t.wDay) * 24 + t.wHour) * 60) + t.wMinute;
}

void LocalClock(SYSTEMTIME* now)
{
    ::GetLocalTime(now);
}

// The notification-area icon of the schedule dialogs.
NOTIFYICONDATAW g_icon = {};

const int kWeekdayBoxes[7] = {IDC_SUNDAY, IDC_MONDAY, IDC_TUESDAY, IDC_WEDNESDAY, IDC_THURSDAY, IDC_FRIDAY, IDC_SATURDAY};
const int kDayLists[3] = {IDC_MONTHDAY1, IDC_MONTHDAY2, IDC_MONTHDAY3};

bool NumberText(const wchar_t* text, int highest)
{
    size_t n = std::wcslen(text);
    if (n == 0 || n > 2)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (text[i] < L'0' || text[i] > L'9')
            return false;
    if (n == 2 && text[0] == L'0')
        return false;
    return std::wcstol(text, nullptr, 10) <= highest;
}

void PadSingleDigit(wchar_t* text)
{
    if (text[0] >= L'0' && text[0] <= L'9' && text[1] == 0) {
        text[1] = text[0];
        text[0] = L' ';
        text[2] = 0;
    }
}

}  // namespace

void (*ScheduleClock)(SYSTEMTIME* now) = LocalClock;
bool (*ScheduleRun)(std::wstring* untold) = RunJobs;

bool ValidHourText(const wchar_t* text)
{
    return NumberText(text, 23);
}

bool ValidMinuteText(const wchar_t* text)
{
    return NumberText(text, 59);
}

bool ScheduleDue(StoredSchedule& schedule, const SYSTEMTIME& now)
{
    bool day = now.wDayOfWeek < 7 && schedule.weekdays[now.wDayOfWeek];
    for (int d : schedule.monthDays)
        day = day || (d != 0 && d == now.wDay);
    if (!day)
        return false;
    PadSingleDigit(schedule.hour);
    PadSingleDigit(schedule.minute);
    wchar_t hour[8], minute[8];
    std::swprintf(hour, 8, L"%2d", now.wHour);
    std::swprintf(minute, 8, L"%2d", now.wMinute);
    return !std::wcscmp(schedule.hour, hour) && !std::wcscmp(schedule.minute, minute);
}

BEGIN_MESSAGE_MAP(TimedRestoreDlg, CDialog)
    ON_COMMAND(IDC_DISABLE, OnDisable)
    ON_COMMAND(IDC_BACK, OnBack)
    ON_COMMAND(IDC_BY_WEEK, OnByWeek)
    ON_COMMAND(IDC_BY_MONTH, OnByMonth)
    ON_COMMAND(IDC_SUNDAY, OnNothing)
    ON_COMMAND(IDC_MONDAY, OnNothing)
    ON_COMMAND(IDC_WEEKDAY_GROUP, OnNothing)
    ON_MESSAGE(kIconMessage, OnIcon)
    ON_MESSAGE(TaskbarCreatedMessage(), OnTaskbarCreated)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TimedRestoreDlg::TimedRestoreDlg() : CDialog(IDD_TIMED) {}

void TimedRestoreDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_HOUR, m_hour);
    DDX_Text(dx, IDC_MINUTE, m_minute);
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, kDayLists[i], m_days[i]);
    for (int i = 0; i < 7; ++i)
        DDX_Check(dx, kWeekdayBoxes[i], m_weekdays[i]);
}

BOOL TimedRestoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CComboBox& list : m_days) {
        for (int d = 1; d <= 31; ++d) {
            wchar_t item[4];
            std::swprintf(item, 4, L"%02d", d);
            list.AddString(item);
        }
    }
    return TRUE;
}

void TimedRestoreDlg::EnableWeek(bool week)
{
    for (int id : kWeekdayBoxes)
        ::EnableWindow(GetDlgItem(id), week);
    for (CWnd& list : m_days)
        ::EnableWindow(list.m_hWnd, !week);
}

void TimedRestoreDlg::OnByWeek()
{
    EnableWeek(true);
}

void TimedRestoreDlg::OnByMonth()
{
    EnableWeek(false);
}

void TimedRestoreDlg::AddIcon()
{
    g_icon.cbSize = 152;
    g_icon.hWnd = m_hWnd;
    g_icon.uID = kIconId;
    g_icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    g_icon.uCallbackMessage = kIconMessage;
    // Loaded once: the icon is added again after every Set and Back and after an Explorer restart.
    if (!g_icon.hIcon)
        g_icon.hIcon = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
    lstrcpynW(g_icon.szTip, L"timed restore", 64);
    ::Shell_NotifyIconW(NIM_ADD, &g_icon);
    m_iconShown = true;
}

// Explorer started again: a schedule hidden behind its icon gets the icon back, or it could not be shown
// or disabled any more.
LRESULT TimedRestoreDlg::OnTaskbarCreated(WPARAM, LPARAM)
{
    if (m_iconShown)
        AddIcon();
    return 0;
}

void TimedRestoreDlg::OnOK()
{
    UpdateData(TRUE);
    bool anyWeekday = false;
    for (int w : m_weekdays)
        anyWeekday = anyWeekday || w;
    int selection[3];
    bool anyDay = false;
    for (int i = 0; i < 3; ++i) {
        selection[i] = m_days[i].GetCurSel();
        anyDay = anyDay || (selection[i] >= 0 && selection[i] <= 30);
    }
    if ((!anyWeekday && !anyDay) || !ValidHourText(m_hour) || !ValidMinuteText(m_minute)) {
        CWrongSetDlg wrong;
        wrong.DoModal();
        return;
    }
    AddIcon();
    ShowWindow(SW_HIDE);
    for (int i = 0; i < 7; ++i)
        Schedule.weekdays[i] = m_weekdays[i] != 0;
    for (int i = 0; i < 3; ++i)
        Schedule.monthDays[i] = m_monthDays[i] = selection[i] >= 0 && selection[i] <= 30 ? selection[i] + 1 : 0;
    lstrcpynW(Schedule.hour, m_hour, 8);
    lstrcpynW(Schedule.minute, m_minute, 8);
    SetTimer(kTimer, kPeriod);
}

void TimedRestoreDlg::OnDisable()
{
    for (int id : kWeekdayBoxes)
        ::EnableWindow(GetDlgItem(id), FALSE);
    for (CWnd& list : m_days)
        ::EnableWindow(list.m_hWnd, FALSE);
    ::EnableWindow(GetDlgItem(IDC_HOUR), FALSE);
    ::EnableWindow(GetDlgItem(IDC_MINUTE), FALSE);
    g_icon.hWnd = m_hWnd;
    g_icon.uID = kIconId;
    ::Shell_NotifyIconW(NIM_DELETE, &g_icon);
    m_iconShown = false;
    KillTimer(kTimer);
    KillTimer(kWaitTimer);
    // The schedule is off: a run that waited for another one is not started any more.
    ::InterlockedExchange(&g_runWaiting, 0);
    // The thread ends with its dialog.
    EndDialog(0);
}

void TimedRestoreDlg::OnBack()
{
    AddIcon();
    ShowWindow(SW_HIDE);
    m_hour = Schedule.hour;
    m_minute = Schedule.minute;
    for (int i = 0; i < 7; ++i)
        m_weekdays[i] = Schedule.weekdays[i];
    UpdateData(FALSE);
    for (int i = 0; i < 3; ++i)
        m_days[i].SetCurSel(Schedule.monthDays[i] - 1);
}

LRESULT TimedRestoreDlg::OnIcon(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kIconId)
        return 1;
    if (lParam == WM_LBUTTONDBLCLK)
        ShowWindow(SW_SHOW);
    return 0;
}

void TimedRestoreDlg::OnTimer(UINT_PTR id)
{
    if (id != kTimer && id != kWaitTimer)
        return;
    // The run's copy dialogs keep this thread's messages flowing: its ticks start nothing meanwhile.
    if (m_running)
        return;
    if (::InterlockedExchange(&g_runWaiting, 0)) {
        Run();
        return;
    }
    if (id == kWaitTimer) {
        KillTimer(kWaitTimer);  // another schedule dialog has run it
        return;
    }
    SYSTEMTIME now;
    ScheduleClock(&now);
    m_weekdayOfLastTick = now.wDayOfWeek;
    if (!ScheduleDue(Schedule, now))
        return;
    // The timer ticks twice a minute: the second tick of a due minute finds its run already started (or
    // waiting).
    const LONG minute = MinuteNumber(now);
    if (::InterlockedExchange(&g_minuteRun, minute) == minute)
        return;
    Run();
}

void TimedRestoreDlg::Run()
{
    m_running = true;
    std::wstring untold;
    const bool ran = ScheduleRun(&untold);
    m_running = false;
    if (ran) {
        KillTimer(kWaitTimer);
        if (!untold.empty())
            TellAfterRun(untold);
        return;
    }
    // Another run was under way (Execute, the front-panel button, another schedule): this one waits for its end.
    ::InterlockedExchange(&g_runWaiting, 1);
    SetTimer(kWaitTimer, kWaitPeriod);
}

BOOL CUIThread::InitInstance()
{
    // The dialog lives on this thread until Disable ends it; then the thread ends.
    TimedRestoreDlg* dialog = new TimedRestoreDlg();
    dialog->DoModal();
    delete dialog;
    return FALSE;
}
