// Every dialog of the backup program as the user sees it, in the language of the system the test runs on
// (English, and Simplified Chinese under a zh_CN locale: see CMakeLists.txt), into the gallery and with its
// texts whole.
#include "DialogCopy.h"
#include "DiskDlg.h"
#include "OrvBackupDlg.h"
#include "RemindDlg.h"
#include "Schedule.h"
#include "TaskDlg.h"
#include "resource.h"
#include "testing.h"
#include "thread.h"
#include "window_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Find is shared between OtherDialog and FindOther through the LPARAM. except is the window to
// skip, and FindOther sets found once a dialog matches.
struct Find {
    HWND except, found;
};

// EnumWindows calls this for each top-level window. Returning FALSE stops the walk at the first
// match, and returning TRUE moves on to the next window.
BOOL CALLBACK FindOther(HWND w, LPARAM p)
{
    Find& f = *reinterpret_cast<Find*>(p);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    // "#32770" is the standard dialog class. Sixteen units hold it with its terminator. A longer
    // class name is cut short, so it can't compare equal.
    wchar_t cls[16] = {};
    ::GetClassNameW(w, cls, 16);
    if (w != f.except && pid == ::GetCurrentProcessId() && ::IsWindowVisible(w) && lstrcmpW(cls, L"#32770") == 0) {
        f.found = w;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of this process other than except, or null after ms.
HWND OtherDialog(HWND except, DWORD ms = 5000)
{
    Find find = {except, nullptr};
    // Enumerates again every 20 ms until a match turns up or ms runs out. The unsigned subtraction
    // of tick counts still gives the elapsed time across a GetTickCount wrap.
    for (DWORD start = ::GetTickCount(); !find.found && ::GetTickCount() - start < ms; ::Sleep(20))
        ::EnumWindows(FindOther, reinterpret_cast<LPARAM>(&find));
    return find.found;
}

struct BackupScreen {
    const char* name;
    std::function<CDialog*()> make;
    int openFrom;  // a control of the dialog that opens the one to look at (0: the dialog itself)
    int closeWith;  // the command that ends the dialog
};
// A row prints as its name, in the list of tests as in a failure, never as bytes that differ from build to build.
void PrintTo(const BackupScreen& row, std::ostream* os) { *os << row.name; }

// SetUp sets BackupLanguage to the system language, so the dialogs show that language's texts.
// TearDown sets it back to 0, so the choice doesn't carry over to later tests.
class OrvBackupScreens : public ::testing::TestWithParam<BackupScreen> {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        BackupLanguage = ::GetSystemDefaultLangID();
    }
    void TearDown() override { BackupLanguage = 0; }

    // dir_ is declared before shell_, so it is constructed first and its Path is ready when shell_
    // is built.
    backup_test::ScratchFolder dir_{L"screens"};
    backup_test::RecordingShell shell_{dir_.Path()};
};

TEST_P(OrvBackupScreens, ShowTheirTextsWhole)
{
    const BackupScreen& s = GetParam();
    std::unique_ptr<CDialog> dialog(s.make());
    std::vector<std::wstring> misfits;
    bool seen = false;
    // DoModal blocks this thread in the dialog's message loop, so the driver works from its own
    // thread. It waits up to 10 s for the window, looks at it, and then posts the command that
    // ends the modal loop.
    testkit::Thread driver([&] {
        for (DWORD start = ::GetTickCount(); !(dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd)) &&
                                             ::GetTickCount() - start < 10000;)
            ::Sleep(10);
        HWND window = dialog->m_hWnd;
        // If no window appeared in time, nothing is looked at or posted, and seen stays false.
        if (!window)
            return;
        HWND shown = window;
        // The click is posted, not sent, so the dialog's own thread handles it. That leaves the
        // driver free to search for the dialog the click opens.
        if (s.openFrom) {
            ::PostMessageW(::GetDlgItem(window, s.openFrom), BM_CLICK, 0, 0);
            shown = OtherDialog(window);
        }
        if (shown) {
            seen = true;
            // The picture's name joins the prefix, the language tag and the row, for example
            // "orvbackup-<tag>-about".
            misfits = testkit::Look(shown, std::string("orvbackup-") + testkit::LanguageTag() + "-" + s.name);
            // A second dialog is closed first with IDOK. The loop below waits up to 5 s for it to
            // hide, and only then is the first dialog ended with closeWith.
            if (shown != window)
                ::PostMessageW(shown, WM_COMMAND, IDOK, 0);
        }
        for (DWORD start = ::GetTickCount(); shown != window && ::IsWindowVisible(shown) &&
                                             ::GetTickCount() - start < 5000;)
            ::Sleep(10);
        ::PostMessageW(window, WM_COMMAND, s.closeWith, 0);
    });
    // Returns once the driver's posted command ends the dialog. Join then makes seen and misfits
    // safe to read on this thread.
    dialog->DoModal();
    driver.Join();
    EXPECT_TRUE(seen);
    for (const std::wstring& misfit : misfits)
        ADD_FAILURE() << misfit;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, OrvBackupScreens,
    ::testing::Values(BackupScreen{"main", [] { return static_cast<CDialog*>(new COrvBackupDlg); }, 0, IDC_EXIT},
                      BackupScreen{"about", [] { return static_cast<CDialog*>(new CAboutDlg); }, 0, IDOK},
                      BackupScreen{"edit-task", [] { return static_cast<CDialog*>(new taskDlg); }, 0, IDCANCEL},
                      BackupScreen{"schedule", [] { return static_cast<CDialog*>(new TimedRestoreDlg); }, 0,
                                   IDC_DISABLE},
                      BackupScreen{"schedule-wrong-set", [] { return static_cast<CDialog*>(new TimedRestoreDlg); },
                                   IDOK, IDC_DISABLE},
                      BackupScreen{"finished",
                                   [] {
                                       // The finished dialog gets its job count before DoModal, so
                                       // it shows the number 3.
                                       remind* r = new remind;
                                       r->m_jobCount = 3;
                                       return static_cast<CDialog*>(r);
                                   },
                                   0, IDC_BACK_MAIN},
                      BackupScreen{"disk-properties", [] { return static_cast<CDialog*>(new disk); }, 0, IDCANCEL}),
    [](const ::testing::TestParamInfo<BackupScreen>& info) {
        // Test names may hold only letters, digits and underscores, so "edit-task" becomes
        // edit_task.
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

// The copy dialog of a running job, held at its first file (paused) while it is looked at, then cancelled.
TEST(OrvBackupCopyScreen, ShowsItsTextsWhileItCopies)
{
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    BackupLanguage = ::GetSystemDefaultLangID();
    backup_test::ScratchFolder dir(L"screens-copy");
    backup_test::RecordingShell shell(dir.Path());
    backup_test::WriteFile(dir / L"src\\report.txt", "contents");

    // memset zeroes the whole job after construction, so each field the test doesn't set below
    // starts at zero.
    std::unique_ptr<CCopyJob> job(new CCopyJob());
    std::memset(job.get(), 0, sizeof(CCopyJob));
    lstrcpyW(job->source, (dir / L"src").c_str());
    lstrcpyW(job->destination, (dir / L"dst").c_str());
    lstrcpyW(job->attributes, L"BS   E");
    swprintf(job->title, kTitleUnits, L"Backup from [%ls] to [%ls]", job->source, job->destination);
    // kPause holds the job at its first file, so the dialog stays up while it is looked at.
    job->flags = CCopyJob::kPause;

    CDialogCopy dialog(job.get());
    std::vector<std::wstring> misfits;
    bool seen = false;
    // The driver waits for the dialog just as the fixture's test does, but it needs no second
    // dialog.
    testkit::Thread driver([&] {
        for (DWORD start = ::GetTickCount(); !(dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd)) &&
                                             ::GetTickCount() - start < 10000;)
            ::Sleep(10);
        if (dialog.m_hWnd && ::IsWindowVisible(dialog.m_hWnd)) {
            seen = true;
            misfits = testkit::Look(dialog.m_hWnd, std::string("orvbackup-") + testkit::LanguageTag() + "-copy");
        }
        ::InterlockedOr(&job->flags, CCopyJob::kCancel);
    });
    dialog.DoModal();
    driver.Join();
    // This test has no fixture, so it resets the language itself, after Join, as TearDown does.
    BackupLanguage = 0;
    EXPECT_TRUE(seen) << "the copy dialog never showed";
    for (const std::wstring& misfit : misfits)
        ADD_FAILURE() << misfit;
}

}  // namespace
