// What the password program's tests share: the program's own texts, the forms a user fills in, and the
// fixture that starts OrvPassword.exe against a bench enclosure and drives its windows as a user would.
#pragma once
#include "TextKeys.h"
#include "program_driver.h"
#include "testing.h"

#include <cstdint>
#include <string>
#include <vector>

// The program's text of a key, as the program shows it on this system: from the program's own documents (embedded
// in the tests as in the program, program_texts.rc), in the language the system's language chooses. Valid for the
// life of the test process.
const wchar_t* Text(TextKey key);

inline constexpr UINT kTrayMessage = 10;  // the notification icon's callback message

// What the user types into the Set Password dialog (hint: null leaves the field as it is).
struct SetPasswordForm {
    const wchar_t* password;
    const wchar_t* again;
    const wchar_t* hint = nullptr;
};

// A change of the password from "old-pw" to "new-pw1" with a new hint: the current password typed, a command
// that fails on the way (0: none), the boxes the user gets (in order) and whose password the bridge holds
// afterwards.
struct ChangeCase {
    const wchar_t* current;
    uint32_t failing;
    const TextKey* boxes[2];  // the second may be null
    const char* passwordAfter;
};

// OrvPassword.exe against a bench enclosure.
class OrvPasswordRun : public bench::BenchTest {
protected:
    // The bench's enclosures (added through BenchTest::AddEnclosure): the status, a wait for a status,
    // whether the bridge holds this password, and the text of a hidden sector (and of its date field).
    uint8_t Status(int enclosure = 0);
    bool WaitStatus(uint8_t status, DWORD ms = 10000);
    bool HasDigestOf(const char* password);
    std::string HiddenText(uint32_t sector, std::string* date = nullptr);

    // The vendor commands with this code (sector commands: code | sector) since mark.
    std::vector<bench::LogEntry> CommandsWithCode(uint32_t mark, uint32_t code);

    // The program has sent nothing to the bridge for a while (its start-up scans and reads are over).
    void Quiet();

    // The program's first settled state, once started on an attached enclosure: the first run of its state machine
    // has read the enclosure's status and shown what it found (the login, the icon alone, or its question). Until
    // then the window that shows is the start-up's, which that run may hide again, and an enclosure changed on the
    // bench is one the program has not looked at yet. A test that acts on the program or the enclosure at the
    // start waits for this first. The main window, or null.
    HWND FirstStateShown(DWORD ms = 10000);

    // The running program has settled in the notification area: main window there but hidden.
    HWND SettledInTray();

    // An enclosure without a password, the program started, its question to set one answered Yes: the Set
    // Password dialog.
    HWND StartAndAgreeToSetAPassword();

    // An unlocked enclosure with this password, and the program started and settled in the notification area.
    HWND StartInTray(const char* password);

    // A mouse message on the notification icon.
    void IconMouse(HWND main, UINT mouse) { PostMessageW(main, kTrayMessage, IDI_ZEB_LOCK, mouse); }

    // A click on the icon opens the security manager (status 2), within ms.
    HWND OpenManager(HWND main, DWORD ms = 10000);

    // The erasure's warning, from the login's button for a forgotten password.
    HWND OpenClearWarning();

    // Disable Password from the security manager with this password; the warning comes next.
    void EnterDisable(HWND main, const wchar_t* password);

    // The bridge at work: it refuses every command until it is done.
    void SetBusy(bool busy);

    // Every vendor command with this code fails from now on (0: none does).
    void FailCommand(uint32_t code);

    // Fills the Set Password dialog and presses OK.
    void SubmitSet(HWND set, const SetPasswordForm& form);

    // The Change Password dialog, from the security manager, within ms for each window.
    HWND OpenChange(HWND main, DWORD ms = 10000);

    // Fills the Change Password dialog as the case says, presses OK and checks the boxes and the password.
    void SubmitChange(HWND change, const ChangeCase& c);

    // Types a password into the login window and presses Unlock.
    void TryUnlock(const wchar_t* password);

    // After a refused password the program empties the field, hides to the tray, rescans and shows the
    // login again, emptying the field once more: wait for that to be over before the next try.
    void LoginShownAgain();

    PasswordProgram app;
};
