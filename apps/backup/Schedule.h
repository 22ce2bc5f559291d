// The schedule: a dialog on its own user-interface thread that runs the job table on chosen weekdays or
// days of the month at a chosen time, tested every 30 seconds from behind a notification-area icon.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "Controls.h"
#include "Dialog.h"
#include "StringW.h"
#include "WinThread.h"

// The one schedule of the process, shared by every schedule dialog.
struct StoredSchedule {
    wchar_t hour[8];
    wchar_t minute[8];
    int monthDays[3];    // 1..31, 0 for none
    bool weekdays[7];    // Sunday .. Saturday
};
extern StoredSchedule Schedule;

// Hour text "0".."9" or "10".."23"; minute text "0".."9" or "10".."59" (no leading zero or blank).
bool ValidHourText(const wchar_t* text);
bool ValidMinuteText(const wchar_t* text);
// The due test at local time now: the day is a ticked weekday or a chosen month day, and the hour and
// minute match. Single-digit stored texts gain their leading blank (" 7") on the way.
bool ScheduleDue(StoredSchedule& schedule, const SYSTEMTIME& now);

// Where the schedule takes the time and what it runs (RunJobs: what the run leaves untold goes into untold); tests
// replace them.
extern void (*ScheduleClock)(SYSTEMTIME* now);
extern bool (*ScheduleRun)(std::wstring* untold);

class CWrongSetDlg : public CDialog {
public:
    CWrongSetDlg() : CDialog(134) {}
};

class TimedRestoreDlg : public CDialog {
public:
    TimedRestoreDlg();

    CStringW m_hour;
    CStringW m_minute;
    CComboBox m_days[3];
    int m_weekdayOfLastTick = 0;
    int m_monthDays[3] = {};
    int m_weekdays[7] = {};
    bool m_running = false;  // a run this dialog started is in progress
    bool m_iconShown = false;  // the dialog is hidden behind its notification icon

    // kTimer tests every 30 s whether the schedule is due; kWaitTimer, while a due run waits for another run to
    // end, tries it again every second.
    enum { kTimer = 5, kPeriod = 30000, kWaitTimer = 6, kWaitPeriod = 1000, kIconMessage = 11, kIconId = 128 };

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override { OnBack(); }
    void OnDisable();
    void OnBack();
    void OnByWeek();
    void OnByMonth();
    void OnNothing() {}
    LRESULT OnIcon(WPARAM wParam, LPARAM lParam);
    LRESULT OnTaskbarCreated(WPARAM, LPARAM);
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    void EnableWeek(bool week);
    void AddIcon();
    // Runs the job table on this thread. A run refused because another one is under way waits: it is tried
    // again every second until it runs, whatever the minute, never skipped. What the run leaves untold is told
    // once this dialog's ticks start runs again, so that a box nobody answers holds back no due run.
    void Run();
};

// The schedule's thread: its dialog lives there until Disable.
class CUIThread : public CWinThread {
public:
    BOOL InitInstance() override;
};
