// Drives a running program of the suite the way a user would: finds its windows and message boxes, types
// into edits, clicks buttons and walks its popup menus. Every wait polls with a timeout.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testkit {

class ProgramDriver {
public:
    // program: its file in the suite folder; mainItem: a control that only its main window has.
    ProgramDriver(const char* program, int mainItem) : program_(program), mainItem_(mainItem) {}
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Starts the program in directory (the suite folder when null); it inherits ORV_BENCH from the test.
    // folder: where the program's file lies, the suite folder when null; arguments: what follows its name
    // on the command line (nothing when null).
    bool Start(const char* directory = nullptr, const char* folder = nullptr, const char* arguments = nullptr);
    // The same with folders by their UTF-16 names (named outside the code page, or full-width), both given; the
    // arguments are ASCII.
    bool StartWide(const std::wstring& directory, const std::wstring& folder, const char* arguments = nullptr);
    bool Running() const;
    // The exit code once the program has ended, or -1 when it still runs after ms.
    long WaitExit(DWORD ms);

    // The main window (visible or not), or null.
    HWND MainWindow() const;
    // A visible dialog of the program (not a message box) whose title is title.
    HWND WaitDialog(const wchar_t* title, DWORD ms = 10000) const;
    // A visible dialog of the program (not a message box) that has the control item.
    HWND WaitDialogWith(int item, DWORD ms = 10000) const;
    // A visible dialog of the program (not a message box) whose control item is visible.
    HWND WaitDialogShowing(int item, DWORD ms = 10000) const;
    // True when no visible dialog titled title is left (or none came) within ms.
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

    // Waits until the main window's visibility is visible (true when reached within ms).
    bool WaitMainVisible(bool visible, DWORD ms = 10000) const;
    // True once the main window has answered a message sent to it that asks for nothing: the program's thread has
    // finished what it was doing when the message came (a message it was handling) and is back in a message loop.
    bool Responds(DWORD ms = 5000) const;
    // True when the main window is hidden once the program has settled - gone idle and back in its message
    // loop twice, so that whatever its start-up posted has run - and stays hidden for a further ms.
    bool StaysHidden(DWORD ms = 1500) const;

    DWORD Id() const { return info_.dwProcessId; }

private:
    const char* program_;
    int mainItem_;
    PROCESS_INFORMATION info_ = {};
};

// Looks at condition every 40 ms until it holds or ms pass; its last value.
template <class F>
bool WaitFor(F condition, DWORD ms = 10000)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < ms; ::Sleep(40))
        if (condition())
            return true;
    return condition();
}

// Window helpers that work across processes.
std::wstring TextOf(HWND window);
std::wstring ItemText(HWND dialog, int id);
void Type(HWND dialog, int id, const wchar_t* text);
// Types text into an edit the way a keyboard does, one character at a time, and waits until it is all there.
// Unlike Type, no copy of the whole text passes through the program's memory on the way.
void TypeKeys(HWND dialog, int id, const char* text);
void Click(HWND dialog, int id);
bool ItemVisible(HWND dialog, int id);
// List views of another process: the number of rows, the text of row and column, selecting one row.
int ListRows(HWND list);
std::wstring ListText(HWND list, int row, int column);
void SelectListRow(HWND list, int row);
// Chooses the item at position (0 = first) of a shown popup menu with the keyboard.
void ChooseMenuItem(HWND menu, int position);
// The WM_DEVICECHANGE that Windows sends when a volume arrives or goes (Wine never does).
void SendVolumeChange(HWND window, WPARAM event);

// Whether the shell shows the notification icon id of window owner.
bool NotifyIconShown(HWND owner, UINT id);
// What an Explorer restart does to a program in the notification area: its icon id is gone, then the window
// hears that the taskbar is back ("TaskbarCreated").
void RestartTaskbar(HWND owner, UINT id);

// Counts the messages of one number that a window of a program of the suite takes from its queue - the posted
// ones - through a message hook loaded into the program while the counter lives.
class PostedMessages {
public:
    PostedMessages(HWND window, UINT message);
    ~PostedMessages();
    PostedMessages(const PostedMessages&) = delete;
    PostedMessages& operator=(const PostedMessages&) = delete;
    bool Watching() const { return hook_ != nullptr; }
    long Count() const;

private:
    HANDLE mapping_ = nullptr;
    void* view_ = nullptr;
    HHOOK hook_ = nullptr;
};

// The static texts, button captions and check-box labels of a dialog (of this process or another) that do not
// fit their controls, measured inside the program in each control's own font against its client rectangle
// once the program has set its texts: one line each, naming the window, the control and the text.
std::vector<std::wstring> TextsThatDoNotFit(HWND dialog);
// The window as the display shows it, saved as <artifacts>/gallery/<name>.png; the path, or empty.
std::string Snapshot(HWND window, const std::string& name);
// The code of the language the programs started by this process show ("en", "zh-cn", "zh-ft": languages.h), as
// the system language chooses it (under Wine, the locale of LC_ALL or LANG).
const char* LanguageTag();
// Both: what does not fit in the window, then its picture for the gallery.
std::vector<std::wstring> Look(HWND window, const std::string& name);

}  // namespace testkit

// In a test: a failure for every text of the window that does not fit, after its picture went to the gallery.
#define EXPECT_LOOKS_RIGHT(window, name)                                    \
    for (const std::wstring& misfit_ : ::testkit::Look((window), (name))) \
    ADD_FAILURE() << misfit_

namespace testkit {

}  // namespace testkit
