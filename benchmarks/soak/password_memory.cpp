// OrvPassword's memory over a long run: the program against one bench enclosure, with a device change, a
// tray menu, the security manager and now and then a busy bridge or a lock and unlock, round after round.
// The button monitor OrvHid runs beside it on the same bench, left idle: scripts/soak samples what it costs.
// Every sample prints one line: seconds since the start, working set and private bytes in KB, handle
// count, GDI and USER objects, and the rounds done. scripts/soak runs it; it is not a test.
//   password_memory.exe [MINUTES] [SAMPLE_SECONDS]      (defaults 30 and 30)
#include "bench.h"
#include "figure.h"
#include "window_driver.h"

#include "resource.h"

#include <dbt.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

using namespace testkit;

namespace {

constexpr UINT kTrayMessage = 10;
const char kPassword[] = "soak-pw";

class PasswordProgram : public ProgramDriver {
public:
    PasswordProgram() : ProgramDriver("OrvPassword.exe", IDC_DEFAULTBOX) {}
};

constexpr int kMonitorDebugText = 1001;  // the edit only the button monitor's main window has

class MonitorProgram : public ProgramDriver {
public:
    MonitorProgram() : ProgramDriver("OrvHid.exe", kMonitorDebugText) {}
};

uint8_t Status(bench::Bench& b)
{
    bench::Bench::Lock s(b);
    return s->enc[0].status;
}

bool WaitStatus(bench::Bench& b, uint8_t status, DWORD ms)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(40))
        if (Status(b) == status)
            return true;
    return false;
}

// A mouse message on the notification icon.
void IconMouse(HWND main, UINT mouse)
{
    PostMessageW(main, kTrayMessage, IDI_ZEB_LOCK, mouse);
}

// Opens the tray menu and closes it again without choosing.
bool MenuOpenAndClose(PasswordProgram& app, HWND main)
{
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    if (!menu)
        return false;
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(main, WM_CANCELMODE, 0, 0);
    for (DWORD start = GetTickCount(); app.WaitPopupMenu(0) && GetTickCount() - start < 3000;)
        Sleep(40);
    return true;
}

// A click on the icon shows the security manager; its Cancel hides it again.
bool ManagerOpenAndHide(PasswordProgram& app, HWND main)
{
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(L"Security Manager", 5000);
    if (!manager)
        return false;
    Click(manager, IDC_BUTTON_CLOSE);
    return app.WaitMainVisible(false, 5000);
}

// Lock from the security manager, the restarted disk's arrival, then unlock from the tray menu's login.
bool LockAndUnlock(PasswordProgram& app, bench::Bench& b, HWND main)
{
    IconMouse(main, WM_LBUTTONUP);
    HWND manager = app.WaitDialog(L"Security Manager", 5000);
    if (!manager)
        return false;
    Click(manager, IDC_BTN_LOCK);
    if (app.Answer(IDYES, 5000).empty() || !WaitStatus(b, bench::kLocked, 10000))
        return false;
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    IconMouse(main, WM_RBUTTONUP);
    HWND menu = app.WaitPopupMenu();
    if (!menu)
        return false;
    ChooseMenuItem(menu, 0);  // Unlock Device
    HWND login = app.WaitDialog(L"Login", 5000);
    if (!login)
        return false;
    wchar_t typed[16];
    std::swprintf(typed, 16, L"%hs", kPassword);
    Type(login, IDC_EDIT_PASSWORD, typed);
    Click(login, IDC_BTN_UNLOCK);
    return WaitStatus(b, bench::kUnlocked, 10000) && app.WaitMainVisible(false, 10000);
}

// The bridge busy for a few seconds, as while it works, with a device change in that time.
bool BusyWhileADeviceArrives(bench::Bench& b, HWND main)
{
    {
        bench::Bench::Lock s(b);
        s->enc[0].faults.busy = 1;
    }
    SendVolumeChange(main, DBT_DEVICEARRIVAL);
    Sleep(3000);
    {
        bench::Bench::Lock s(b);
        s->enc[0].faults.busy = 0;
    }
    Sleep(2500);  // the state machine hears from the bridge again and the rescan runs
    return true;
}

void Sample(HANDLE process, double seconds, int rounds, int failures)
{
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    DWORD handles = 0;
    GetProcessHandleCount(process, &handles);
    std::printf("%.0f\t%lu\t%lu\t%lu\t%lu\t%lu\t%d\t%d\n", seconds, static_cast<unsigned long>(memory.WorkingSetSize / 1024),
                static_cast<unsigned long>(memory.PagefileUsage / 1024), static_cast<unsigned long>(handles),
                static_cast<unsigned long>(GetGuiResources(process, GR_GDIOBJECTS)),
                static_cast<unsigned long>(GetGuiResources(process, GR_USEROBJECTS)), rounds, failures);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 30.0;
    const double every = argc > 2 ? std::atof(argv[2]) : 30.0;

    char dir[MAX_PATH], state[MAX_PATH + 64];
    GetTempPathA(sizeof dir, dir);
    std::snprintf(state, sizeof state, "%sorvbench-soak-%lu.state", dir, GetCurrentProcessId());
    SetEnvironmentVariableA("ORV_BENCH", state);
    if (!bench::Bench::Create(state, 100)) {
        std::fprintf(stderr, "cannot create the bench at %s\n", state);
        return 1;
    }
    bench::Bench b(state);
    bench::EnclosureSpec spec;
    spec.status = bench::kUnlocked;
    spec.password = kPassword;
    spec.partitioned = true;
    b.AddEnclosure(spec);

    PasswordProgram app;
    if (!app.Start()) {
        std::fprintf(stderr, "cannot start OrvPassword.exe\n");
        return 1;
    }
    HWND main = nullptr;
    for (DWORD start = GetTickCount(); !main && GetTickCount() - start < 20000; Sleep(100))
        main = app.MainWindow();
    if (!main || !app.WaitMainVisible(false, 10000)) {
        std::fprintf(stderr, "OrvPassword.exe did not settle in the tray\n");
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app.Id());
    MonitorProgram monitor;
    if (!monitor.Start()) {
        std::fprintf(stderr, "cannot start OrvHid.exe\n");
        return 1;
    }

    std::printf("seconds\tworking_set_kb\tprivate_kb\thandles\tgdi\tuser\trounds\tfailures\n");
    const double t0 = figure::Now();
    double next = 0;
    int rounds = 0, failures = 0;
    for (;;) {
        const double now = figure::Now() - t0;
        if (now >= next) {
            Sample(process, now, rounds, failures);
            next += every;
        }
        if (now >= minutes * 60 || !app.Running())
            break;
        // One round: a device change, the tray menu, the security manager; every fifth also locks and
        // unlocks, every seventh starts with a busy bridge.
        bool ok = true;
        if (rounds % 7 == 3)
            ok = BusyWhileADeviceArrives(b, main);
        SendVolumeChange(main, DBT_DEVICEARRIVAL);
        Sleep(1000);
        ok = ok && MenuOpenAndClose(app, main) && ManagerOpenAndHide(app, main);
        if (ok && rounds % 5 == 4)
            ok = LockAndUnlock(app, b, main);
        if (!ok) {
            ++failures;
            // Whatever is left open (a message box, a dialog) is closed before the next round.
            while (HWND box = app.WaitMessageBox(500))
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        ++rounds;
        Sleep(1000);
    }
    const bool running = app.Running();
    std::printf("# %s after %d rounds (%d with a step that did not come)\n",
                running ? "still running" : "OrvPassword.exe ENDED", rounds, failures);
    if (!monitor.Running())
        std::printf("# OrvHid.exe ENDED\n");
    CloseHandle(process);
    return running && monitor.Running() ? 0 : 2;
}
