// The fixture and helpers of OrvCryptSetup.exe's tests.
#include "program_run.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace setuptest {
namespace {

// What the set-up program loads and reads beside it, Language.ini aside.
const char* const kSetupFiles[] = {"OrvCryptSetup.exe", "OrvCommon.dll",  "OrvPassUsb.dll",   "OrvScsiPass.DLL",
                                   "OrvBench.dll",      "BackGround.bmp", "ZEB_CryptKit.iso", "devcon.exe"};

// Reads the ORV_SUITE_DIR environment variable, the folder the suite's files are copied from; when
// it is unset, the zero-filled buffer is returned unchanged.
std::string SuiteFolder()
{
    char suite[MAX_PATH] = {};
    ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, MAX_PATH);
    return suite;
}

}  // namespace

const wchar_t* Text(SetupText text)
{
    // Built once, on the first call: each key is widened char by char into its text, then the
    // three names replace their keys.
    static const std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> all;
        for (int n = 0; n < TXT_COUNT; ++n) {
            const char* key = SetupTextKey(n);
            all.emplace_back(key, key + std::strlen(key));
        }
        all[TXT_APP_NAME] = L"Orvane Setup";
        all[TXT_PRODUCT] = L"Orvane AES Crypt Setup";
        all[TXT_COMPANY] = L"Orvane Technology";
        return all;
    }();
    return texts[text].c_str();
}

testkit::Thread Type(HWND dialog, int id, const std::wstring& text)
{
    HWND field = ::GetDlgItem(dialog, id);
    // The lambda copies the handle and the text, so the thread does not depend on the caller's
    // string; SendMessageTimeoutW returns only once the dialog's thread has handled WM_SETTEXT,
    // which includes any message box its change handler opens, or after 30 s.
    return testkit::Thread([field, text] {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 30000,
                              &result);
    });
}

void TypeNow(HWND dialog, int id, const std::wstring& text)
{
    Type(dialog, id, text).Join();
}

void Pump(DWORD ms)
{
    DWORD start = ::GetTickCount();
    // Runs at least one pass even for ms 0; the unsigned tick difference stays correct when the
    // tick counter wraps.
    do {
        MSG m;
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&m);
        ::Sleep(10);
    } while (::GetTickCount() - start < ms);
}

std::string TempFolder(const char* name)
{
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    char folder[MAX_PATH + 64];
    // For example, temp "C:\Temp\", name "run" and process 1234 give "C:\Temp\orvsetup-run-1234";
    // the same name in one process always gives the same folder.
    std::snprintf(folder, sizeof folder, "%sorvsetup-%s-%lu", temp, name, ::GetCurrentProcessId());
    ::CreateDirectoryA(folder, nullptr);
    return folder;
}

StandIn::StandIn(const char* image)
{
    path_ = TempFolder("standins") + "\\" + image;
    ::CopyFileA((SuiteFolder() + "\\orvkeepalive.exe").c_str(), path_.c_str(), FALSE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    ::CreateProcessA(path_.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_);
}

StandIn::~StandIn()
{
    // The process must have ended before DeleteFileA can remove its image, hence the wait of up to
    // 5 s.
    if (Running())
        ::TerminateProcess(info_.hProcess, 1);
    if (info_.hProcess) {
        ::WaitForSingleObject(info_.hProcess, 5000);
        ::CloseHandle(info_.hThread);
        ::CloseHandle(info_.hProcess);
    }
    ::DeleteFileA(path_.c_str());
}

void OrvCryptSetupRun::SetUp()
{
    bench::BenchTest::SetUp();
    // The program with what it loads and reads beside it, but no Language.ini there: it reads the start
    // folder's then.
    programFolder_ = TempFolder("program");
    for (const char* f : kSetupFiles)
        ASSERT_TRUE(::CopyFileA((SuiteFolder() + "\\" + f).c_str(), (programFolder_ + "\\" + f).c_str(), FALSE)) << f;
    // Language.ini in the folder the program starts from, with the texts of Text().
    folder_ = TempFolder("run");
    std::string ini = "[English]\r\n";
    for (int n = 0; n < TXT_COUNT; ++n) {
        const std::wstring text = Text(SetupText(n));
        ini += std::string(SetupTextKey(n)) + "=" + std::string(text.begin(), text.end()) + "\r\n";
    }
    // Binary mode writes the "\r\n" line ends unchanged.
    FILE* f = std::fopen((folder_ + "\\Language.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(ini.data(), 1, ini.size(), f);
    std::fclose(f);
}

void OrvCryptSetupRun::TearDown()
{
    // Ends the program first, so its files are no longer in use when they are deleted;
    // RemoveDirectoryA succeeds only on empty folders.
    program_.reset();
    ::DeleteFileA((folder_ + "\\Language.ini").c_str());
    ::RemoveDirectoryA(folder_.c_str());
    for (const char* f : kSetupFiles)
        ::DeleteFileA((programFolder_ + "\\" + f).c_str());
    ::RemoveDirectoryA(programFolder_.c_str());
}

}  // namespace setuptest
