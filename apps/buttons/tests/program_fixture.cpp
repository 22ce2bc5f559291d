// The fixture and helpers of OrvHid.exe's tests (program_fixture.h).
#include "program_fixture.h"

#include "passhash.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace hidtest {

// Reads the value before the test changes it. `had_` records whether it existed. The buffer keeps
// one byte spare so text of up to 1023 bytes stays terminated. If the key cannot be opened, `had_`
// stays false and the destructor deletes the value.
RegistryValue::RegistryValue(const char* key, const char* name) : key_(key), name_(name)
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) == ERROR_SUCCESS) {
        char value[1024] = {};
        DWORD size = sizeof value - 1, type = 0;
        had_ = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
        saved_ = value;
        RegCloseKey(k);
    }
}

// Writes the saved text back as REG_SZ, or deletes the value if there was none before. If the key
// cannot be opened or created, the registry is left as the test made it.
RegistryValue::~RegistryValue()
{
    HKEY k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return;
    if (had_)
        RegSetValueExA(k, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                       DWORD(saved_.size() + 1));
    else
        RegDeleteValueA(k, name_.c_str());
    RegCloseKey(k);
}

void RegistryValue::Set(const std::string& value)
{
    HKEY k;
    // ASSERT_EQ in a void function only returns from Set, so on failure the test goes on with the
    // value unchanged.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // The size includes the terminating zero, e.g. "ab" is stored as 3 bytes.
    RegSetValueExA(k, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
}

void RegistryValue::Set(const std::wstring& value)
{
    HKEY k;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // Widens each byte of the name to a wide character, so this matches the ANSI name only for
    // ASCII names.
    const std::wstring name(name_.begin(), name_.end());
    // The size is in bytes: 3 characters plus the terminator give 8.
    RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
}

std::string TestDirectory()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    // Drops everything from the last backslash on, leaving the folder.
    return p.substr(0, p.find_last_of('\\'));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string SuiteFile(const char* name)
{
    char suite[MAX_PATH] = {};
    // When ORV_SUITE_DIR is unset, `suite` stays empty and the result is "\name".
    GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
    return std::string(suite) + "\\" + name;
}

void OrvHidRun::SetUp()
{
    bench::BenchTest::SetUp();
    // Removes the previous test's logs so WaitLog sees only this test's output.
    for (const char* log : {".backup.log", ".devcon.log", ".diskpart.log"})
        DeleteFileA(Log(log).c_str());
    backup.Set(TestDirectory() + "\\orvhid_backup_stub.exe");
}

void OrvHidRun::TearDown()
{
    if (app.Running())
        PostMessageW(app.MainWindow(), WM_CLOSE, 0, 0);
    // Waits up to 3 s whether or not the close was posted.
    app.WaitExit(3000);
}

std::string OrvHidRun::WaitLog(const char* suffix, const std::string& text, DWORD ms)
{
    std::string content;
    // Polls every 40 ms; unsigned subtraction keeps the timeout right across a tick-count
    // wraparound.
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(40)) {
        content = ReadFile(Log(suffix));
        if (content.find(text) != std::string::npos)
            break;
    }
    // Returns the last content read even on timeout, so a failed comparison shows what the log
    // held.
    return content;
}

bool OrvHidRun::HasDigestOf(const char* password)
{
    uint8_t digest[32];
    PasswordDigest(password, std::strlen(password), digest);
    return std::memcmp(Enclosure().digest, digest, 32) == 0;
}

bool OrvHidRun::ChooseInTrayMenu(HWND main, int down, int item)
{
    PostMessageW(main, kTrayMessage, kIconId, WM_RBUTTONDOWN);
    HWND menu = app.WaitPopupMenu();
    if (!menu)
        return false;
    for (int i = 0; i < down; ++i)
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RIGHT, 0);
    // Gives the submenu time to open before the next keys go into it.
    Sleep(300);
    for (int i = 0; i < item; ++i)
        PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

HWND OrvHidRun::Settled()
{
    EXPECT_TRUE(app.StaysHidden(0));
    HWND main = app.MainWindow();
    EXPECT_NE(main, nullptr);
    // Polls every 20 ms, for up to 5 s, until the window's title is kTitle.
    for (DWORD start = GetTickCount(); main && TextOf(main) != kTitle && GetTickCount() - start < 5000;)
        Sleep(20);
    EXPECT_EQ(TextOf(main), kTitle);
    return main;
}

}  // namespace hidtest
