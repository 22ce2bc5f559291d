// OrvCryptSetup.exe against a bench enclosure, driven through its windows as a user would: the fixture and
// helpers that its tests share (one file of tests per job of the program: program_*_test.cpp).
#pragma once
#include "SetupTexts.h"
#include "resource.h"
#include "testing.h"
#include "thread.h"
#include "window_driver.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace setuptest {

using bench::Bench;
using testkit::Click;
using testkit::ItemText;
using testkit::TextOf;

constexpr int kMessageBoxText = 0xFFFF;
constexpr uint32_t kWritePartition = 0x7E040000;
constexpr uint32_t kHiddenSector = 0x7D010000;

// Types text into a field from a thread of its own: the field's change handler may open a message box,
// and the typing returns only when that box is closed.
testkit::Thread Type(HWND dialog, int id, const std::wstring& text);
// ... and waits until it is typed.
void TypeNow(HWND dialog, int id, const std::wstring& text);

// Pumps this thread's messages (the closer sends WM_CLOSE to our windows) while waiting.
void Pump(DWORD ms);

template <class F>
bool WaitFor(DWORD ms, F done)
{
    for (DWORD start = ::GetTickCount();; Pump(20)) {
        if (done())
            return true;
        if (::GetTickCount() - start >= ms)
            return false;
    }
}

// A folder of this test process under the temporary folder, made when missing.
std::string TempFolder(const char* name);

// A harmless process under a given image name: the suite's keep-alive program copied there.
class StandIn {
public:
    explicit StandIn(const char* image);
    ~StandIn();
    bool Started() const { return info_.hProcess != nullptr; }
    bool Running() const { return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
    bool WaitEnd(DWORD ms) const { return ::WaitForSingleObject(info_.hProcess, ms) == WAIT_OBJECT_0; }

private:
    std::string path_;
    PROCESS_INFORMATION info_ = {};
};

// The texts of the tests' Language.ini: each text is its key, so that the tests see which message is shown;
// the names of the program, the product and the maker are names.
const wchar_t* Text(SetupText text);

// A fresh bench, and OrvCryptSetup.exe started and driven on it. The program lies in a folder of the test's own
// (programFolder_) with what it loads and reads beside it but no Language.ini, and starts from a folder whose
// Language.ini gives the texts of Text().
class OrvCryptSetupRun : public bench::BenchTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the test's OrvCryptSetup.exe in the folder of the test's Language.ini (a program of an
    // earlier start is ended first).
    bool Start() { return Start(folder_.c_str()); }
    // ... or in directory (the suite folder when null); from program (its folder), the test's own when null.
    bool Start(const char* directory, const char* program = nullptr)
    {
        program_.reset();
        program_ = std::make_unique<testkit::ProgramDriver>("OrvCryptSetup.exe", IDC_BTN_SETUP_);
        return program_->Start(directory, program ? program : programFolder_.c_str());
    }
    // Starts the suite's own OrvCryptSetup.exe, with its Language.ini beside it, from the suite folder.
    bool StartInstalled()
    {
        program_.reset();
        program_ = std::make_unique<testkit::ProgramDriver>("OrvCryptSetup.exe", IDC_BTN_SETUP_);
        return program_->Start();
    }

    long WaitExit(DWORD ms) { return program_->WaitExit(ms); }

    // A fresh enclosure, and the program started on it: its main window once it shows a status.
    HWND StartWithEnclosure()
    {
        AddEnclosure();
        EXPECT_TRUE(Start());
        return WaitMain();
    }

    // A fresh enclosure, the program started on it, a public area of 500 MB typed and Setup pressed: the main window
    // once the last warning is open, or null.
    HWND StartUpToTheWarning()
    {
        HWND main = StartWithEnclosure();
        if (!main)
            return nullptr;
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        Click(main, IDC_BTN_SETUP_);
        return WaitMessageBox() ? main : nullptr;
    }

    // A bench of its own, for each case of a table.
    void NewBench()
    {
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
    }

    // Exit pressed: the program ends with 0.
    void ExitByButton(HWND main)
    {
        Click(main, IDC_BT_EXIT);
        EXPECT_EQ(WaitExit(10000), 0);
    }

    // The main dialog once it shows the scan's outcome in the status field.
    HWND WaitMain(DWORD ms = 15000)
    {
        HWND main = nullptr;
        WaitFor(ms, [&] {
            main = program_->MainWindow();
            return main && ::IsWindowVisible(main) && !ItemText(main, IDC_EDIT_SCAN_STATUS).empty();
        });
        return main && ::IsWindowVisible(main) ? main : nullptr;
    }

    HWND WaitMessageBox(DWORD ms = 15000) { return program_->WaitMessageBox(ms); }
    HWND WaitProgress(DWORD ms = 15000) { return program_->WaitDialogWith(IDC_PROGRESS, ms); }
    bool NoMessageBox(DWORD ms) { return program_->NoMessageBox(ms); }

    // Types text into a field whose change handler answers with a message box; presses button there.
    std::wstring TypeAndAnswer(HWND dialog, int id, const wchar_t* text, int button, DWORD ms = 15000,
                               const wchar_t* caption = Text(TXT_APP_NAME))
    {
        testkit::Thread typing = Type(dialog, id, text);
        return Answer(button, ms, caption);
    }

    // Waits for a message box, checks its caption, presses button and returns its text.
    std::wstring Answer(int button, DWORD ms = 15000, const wchar_t* caption = Text(TXT_APP_NAME))
    {
        std::wstring shown;
        std::wstring text = program_->Answer(button, ms, &shown);
        EXPECT_EQ(shown, caption) << "caption of " << std::string(text.begin(), text.end());
        return text;
    }

    // Setup pressed, and Yes at its last warning: the message the set-up ends with (within ms).
    std::wstring SetUpAnsweringYes(HWND main, DWORD ms = 60000)
    {
        Click(main, IDC_BTN_SETUP_);
        EXPECT_EQ(Answer(IDYES), Text(TXT_SETUP_WARNING));
        return Answer(IDOK, ms);
    }

    // A secure size (the public area takes the rest) that Setup refuses before it asks anything.
    struct RefusedSize {
        const char* what;
        const wchar_t* secure;
    };
    template <size_t N>
    void ExpectSetupRefuses(HWND main, const RefusedSize (&sizes)[N])
    {
        for (const RefusedSize& c : sizes) {
            TypeNow(main, IDC_EDIT_SECURITY_SIZE, c.secure);
            Click(main, IDC_BTN_SETUP_);
            EXPECT_EQ(Answer(IDOK), Text(TXT_PARTITION_SIZE_ERROR)) << c.what;
        }
    }

    // Every vendor command whose code & mask is code fails (code 0: none).
    void FailCommands(uint32_t code, uint32_t mask = 0xFFFF0000)
    {
        Bench::Lock s(B());
        s->enc[0].faults.failCodeOn = code != 0;
        s->enc[0].faults.failCode = code;
        s->enc[0].faults.failMask = mask;
    }

    void SetBusy(bool busy)
    {
        Bench::Lock s(B());
        s->enc[0].faults.busy = busy;
    }

    void SetTimeScale(uint32_t scale)
    {
        Bench::Lock s(B());
        s->timeScale = scale;
    }

    // Vendor commands since mark whose code & mask is code.
    int CountCommands(uint32_t mark, uint32_t code, uint32_t mask = 0xFFFFFFFF)
    {
        int n = 0;
        for (const bench::LogEntry& e : Commands(mark))
            n += (e.code & mask) == code;
        return n;
    }

    // Enclosure copy answers as enclosure of does: the same identification block and NVRAM image, as another unit
    // of the same model whose bridge tells no serial number of its own.
    void AnswerAlike(int copy, int of)
    {
        Bench::Lock s(B());
        std::memcpy(s->enc[copy].idBlock, s->enc[of].idBlock, sizeof s->enc[copy].idBlock);
        std::memcpy(s->enc[copy].nvram, s->enc[of].nvram, sizeof s->enc[copy].nvram);
    }

    // The vendor commands since mark that sent something to (or changed) the enclosure: their codes, in hex, one
    // after the other; empty when there were none.
    std::string CommandsSent(uint32_t mark, int enclosure)
    {
        std::string sent;
        for (const bench::LogEntry& e : Commands(mark)) {
            if (e.enclosure != enclosure || e.dataIn)
                continue;
            char code[16];
            std::snprintf(code, sizeof code, "%s%x", sent.empty() ? "" : " ", static_cast<unsigned>(e.code));
            sent += code;
        }
        return sent;
    }

    std::string folder_;
    std::string programFolder_;
    std::unique_ptr<testkit::ProgramDriver> program_;
};

}  // namespace setuptest
