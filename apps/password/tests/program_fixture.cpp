// The password program's test fixture (program_fixture.h).
#include "program_fixture.h"

#include "localize_testing.h"
#include "passhash.h"

#include <cstring>
#include <string>

using bench::Bench;

// Looks a key up in the program's embedded documents, loaded once for the test process in the
// system's default language; a key with no text fails the test and returns a placeholder, so the
// comparison that uses it still runs and fails where it stands.
const wchar_t* Text(TextKey key)
{
    // The lambda runs on the first call only; later calls reuse its result, so a load that failed
    // is reported again at every call.
    static const bool loaded = [] {
        // Only the embedded documents: the program's folder holds no Lang\*.xml.
        SetProgramPathForTesting(L"C:\\orv-no-language-files\\OrvPassword.exe");
        SetEmbeddedResources(kEmbeddedDocuments, IDR_HEADER);
        const LANGID system = ::GetSystemDefaultLangID();
        SetLanguageId(system);
        SetLanguageCode(LanguageOf(system).code);
        return LoadLocalization() != 0;
    }();
    EXPECT_TRUE(loaded) << "the program's documents do not load";
    const wchar_t* text = FindText(key.Name());
    if (!text) {
        ADD_FAILURE() << "no text for " << key.Name();
        return L"<no text>";
    }
    return text;
}

uint8_t OrvPasswordRun::Status(int enclosure)
{
    Bench::Lock s(B());
    return s->enc[enclosure].status;
}

bool OrvPasswordRun::WaitStatus(uint8_t status, DWORD ms)
{
    // Polls every 40 ms until ms have passed; the unsigned subtraction stays right when the tick
    // count wraps.
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(40))
        if (Status() == status)
            return true;
    // One last read once the time is up, so a status reached during the final sleep still counts.
    return Status() == status;
}

bool OrvPasswordRun::HasDigestOf(const char* password)
{
    uint8_t digest[32];
    PasswordDigest(password, std::strlen(password), digest);
    Bench::Lock s(B());
    return std::memcmp(s->enc[0].digest, digest, 32) == 0;
}

std::string OrvPasswordRun::HiddenText(uint32_t sector, std::string* date)
{
    char data[512] = {};
    B().ReadHidden(0, sector, data);
    // The date is at most 12 bytes from byte 500, cut at its first zero; the text is the first 500
    // bytes, cut alike, so a sector of zeros gives two empty strings.
    if (date)
        *date = std::string(data + 500, strnlen(data + 500, 12));
    return std::string(data, strnlen(data, 500));
}

std::vector<bench::LogEntry> OrvPasswordRun::CommandsWithCode(uint32_t mark, uint32_t code)
{
    std::vector<bench::LogEntry> out;
    for (const bench::LogEntry& e : Commands(mark))
        if (e.code == code)
            out.push_back(e);
    return out;
}

void OrvPasswordRun::Quiet()
{
    // Waits until the bench's log has not grown for one 700 ms sleep, giving up after about 10 s:
    // marks 5, then 8, then 8 again end it after the second sleep.
    for (uint32_t seen = B().Mark(), start = GetTickCount(); GetTickCount() - start < 10000;) {
        Sleep(700);
        if (B().Mark() == seen)
            return;
        seen = B().Mark();
    }
}

HWND OrvPasswordRun::FirstStateShown(DWORD ms)
{
    // Every state of an attached enclosure puts the icon in the notification area on that first run, and nothing
    // before it does; the run is over once the program answers again.
    HWND main = nullptr;
    // main is read again at each try, so the window returned is the one the icon was found on.
    const bool shown = WaitFor([&] { return (main = app.MainWindow()) && NotifyIconShown(main, IDI_ZEB_LOCK); }, ms);
    EXPECT_TRUE(shown) << "the program has shown no state of the enclosure";
    EXPECT_TRUE(app.Responds());
    return shown ? main : nullptr;
}

HWND OrvPasswordRun::SettledInTray()
{
    HWND main = FirstStateShown();
    // Settled means no question within 1.2 s and the main window hidden.
    EXPECT_TRUE(app.NoMessageBox(1200));
    EXPECT_NE(main, nullptr);
    EXPECT_TRUE(app.WaitMainVisible(false));
    return main;
}

HWND OrvPasswordRun::StartAndAgreeToSetAPassword()
{
    AddEnclosure(bench::kNoPassword);
    EXPECT_TRUE(app.Start());
    EXPECT_EQ(app.Answer(IDYES), Text(TXT_SET_PSW_TIP));
    return app.WaitDialog(Text(TXT_TITLE_DLG_SET_PSW));
}

HWND OrvPasswordRun::StartInTray(const char* password)
{
    AddEnclosure(bench::kUnlocked, password);
    EXPECT_TRUE(app.Start());
    return SettledInTray();
}

HWND OrvPasswordRun::OpenManager(HWND main, DWORD ms)
{
    IconMouse(main, WM_LBUTTONUP);
    return app.WaitDialog(Text(TXT_TITLE_DLG_SECUIRYT_MANAGER), ms);
}

HWND OrvPasswordRun::OpenClearWarning()
{
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    EXPECT_NE(login, nullptr);
    // Without a login there is nothing to click: null, and the expectation above has already
    // failed the test.
    if (!login)
        return nullptr;
    Click(login, IDC_BTN_CLEAR_PSW);
    return app.WaitDialog(Text(TXT_TITLE_DLG_CLEAR_PSW));
}

void OrvPasswordRun::EnterDisable(HWND main, const wchar_t* password)
{
    HWND manager = OpenManager(main);
    // An ASSERT here returns from this helper only; the caller goes on unless it checks
    // HasFatalFailure.
    ASSERT_NE(manager, nullptr);
    Click(manager, IDC_BUTTON_DISABLEPSW);
    HWND disable = app.WaitDialog(Text(TXT_TITLE_DLG_DISABLE_PSW));
    ASSERT_NE(disable, nullptr);
    Type(disable, IDC_EDIT_INPUT_PSW, password);
    Click(disable, IDOK);
}

void OrvPasswordRun::SetBusy(bool busy)
{
    Bench::Lock s(B());
    s->enc[0].faults.busy = busy;
}

void OrvPasswordRun::FailCommand(uint32_t code)
{
    Bench::Lock s(B());
    s->enc[0].faults.failCode = code;
    // An all-ones mask fails only the code itself; a narrower mask also fails codes that differ in
    // the cleared bits, and code 0 turns the fault off.
    s->enc[0].faults.failMask = 0xFFFFFFFF;
    s->enc[0].faults.failCodeOn = code != 0;
}

void OrvPasswordRun::SubmitSet(HWND set, const SetPasswordForm& form)
{
    Type(set, IDC_EDIT_NEWPSW, form.password);
    Type(set, IDC_EDIT_REPSW, form.again);
    // A null hint leaves the field untouched.
    if (form.hint)
        Type(set, IDC_EDIT_HINT, form.hint);
    Click(set, IDOK);
}

HWND OrvPasswordRun::OpenChange(HWND main, DWORD ms)
{
    HWND manager = OpenManager(main, ms);
    EXPECT_NE(manager, nullptr);
    if (!manager)
        return nullptr;
    Click(manager, IDC_BUTTON_CHANGEPSW);
    return app.WaitDialog(Text(TXT_TITLE_DLG_CHANGE_PSW), ms);
}

void OrvPasswordRun::SubmitChange(HWND change, const ChangeCase& c)
{
    Type(change, IDC_EDIT_OLDPSW, c.current);
    Type(change, IDC_EDIT_NEWPSW, L"new-pw1");
    Type(change, IDC_EDIT_REPUT_PSW, L"new-pw1");
    Type(change, IDC_EDIT_NEW_HINT, L"new hint");
    // Set after typing and before OK, so the fault hits the commands the OK sends, and cleared
    // after the boxes, so the digest is still read and later commands go through.
    if (c.failing)
        FailCommand(c.failing);
    Click(change, IDOK);
    for (const TextKey* box : c.boxes) {
        // Null entries among the expected boxes are skipped.
        if (box) {
            EXPECT_EQ(app.Answer(IDOK), Text(*box));
        }
    }
    if (c.failing)
        FailCommand(0);
    EXPECT_TRUE(HasDigestOf(c.passwordAfter));
}

void OrvPasswordRun::TryUnlock(const wchar_t* password)
{
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    ASSERT_NE(login, nullptr);
    // After a refused password the program empties the field once its message box is closed:
    // type only after that, or the program may clear what was typed.
    for (DWORD start = GetTickCount(); !ItemText(login, IDC_EDIT_PASSWORD).empty() && GetTickCount() - start < 5000;)
        Sleep(20);
    Type(login, IDC_EDIT_PASSWORD, password);
    Click(login, IDC_BTN_UNLOCK);
}

void OrvPasswordRun::LoginShownAgain()
{
    HWND login = app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN));
    ASSERT_NE(login, nullptr);
    // Waits up to a second for the login to hide, then for a login to show; one that never hid is
    // still found by the second wait.
    for (DWORD start = GetTickCount(); IsWindowVisible(login) && GetTickCount() - start < 1000;)
        Sleep(5);
    ASSERT_NE(app.WaitDialog(Text(TXT_TITLE_DLG_LOGIN)), nullptr);
}
