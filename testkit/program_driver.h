// Drives a running program of the suite the way a user would: starts it from the suite folder, finds its
// dialogs, message boxes and popup menus, types into edits and clicks buttons. Every wait polls with a timeout.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testkit {

class ProgramDriver {
public:
    // image: the program's file in the suite folder (ORV_SUITE_DIR), e.g. L"OrvPassword.exe". mainItem: an item
    // that only the program's main dialog has (0 when the test does not look for the main dialog).
    explicit ProgramDriver(const wchar_t* image, int mainItem = 0);
    virtual ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Starts the program with arguments after its name, in directory (the suite folder when null); it inherits
    // ORV_BENCH from the test. The process of an earlier start is closed first.
    bool Start(const wchar_t* arguments = L"", const wchar_t* directory = nullptr);
    bool Running() const;
    // Ends the program when it still runs and lets go of its process.
    void Close();
    // The exit code once the program has ended, or -1 when it still runs after ms.
    long WaitExit(DWORD ms);

    // The program's top-level windows of class className, only the visible ones when visibleOnly.
    std::vector<HWND> Windows(const wchar_t* className, bool visibleOnly) const;
    // The main dialog (visible or not), or null.
    HWND MainWindow() const;
    // Waits until the main dialog's visibility is visible (true when reached within ms).
    bool WaitMainVisible(bool visible, DWORD ms = 10000) const;
    // A visible dialog of the program (not a message box) whose title is title, or null after ms.
    HWND WaitDialog(const wchar_t* title, DWORD ms = 10000) const;
    // True when the dialog titled title is gone (or never came) within ms.
    bool WaitGone(const wchar_t* title, DWORD ms = 10000) const;
    // The next visible message box of the program, or null after ms.
    HWND WaitMessageBox(DWORD ms = 10000) const;
    // Waits for a message box, presses button (IDOK, IDYES, IDNO) and returns its text; the caption
    // goes to *caption when asked for. Empty when none came.
    std::wstring Answer(int button, DWORD ms = 10000, std::wstring* caption = nullptr) const;
    // True when no message box shows up within ms.
    bool NoMessageBox(DWORD ms) const { return WaitMessageBox(ms) == nullptr; }
    // The program's popup menu while it is shown, or null after ms.
    HWND WaitPopupMenu(DWORD ms = 5000) const;

    DWORD Id() const { return info_.dwProcessId; }

protected:
    // Whether a visible dialog of the program is a message box: it has the message text item 0xFFFF.
    virtual bool IsMessageBox(HWND window) const;

private:
    std::wstring image_;
    int mainItem_;
    PROCESS_INFORMATION info_ = {};
};

// The item of a message box that holds its text.
constexpr int kMessageBoxText = 0xFFFF;

// Window helpers that work across processes.
std::wstring TextOf(HWND window);
// The text of item id of dialog; empty when there is no such item.
std::wstring ItemText(HWND dialog, int id);
void Type(HWND dialog, int id, const wchar_t* text);
void Click(HWND dialog, int id);
bool ItemVisible(HWND dialog, int id);
// Chooses the item at position (0 = first) of a shown popup menu with the keyboard.
void ChooseMenuItem(HWND menu, int position);
// The WM_DEVICECHANGE that Windows sends when volume E: arrives or goes (Wine never does).
void SendVolumeChange(HWND window, WPARAM event);

// Calls find every 40 ms until it returns a window, for at most ms; null when none came.
template <class F>
HWND Poll(DWORD ms, F find)
{
    for (DWORD start = ::GetTickCount();; ::Sleep(40)) {
        if (HWND w = find())
            return w;
        if (::GetTickCount() - start >= ms)
            return nullptr;
    }
}

}  // namespace testkit
