// The suite wherever it lies. Each program started from a folder named outside the code page (Cyrillic under
// the tests' English system, code page 1252) runs as it does from a plain folder. From a folder whose 8-bit name
// is another folder's (full-width letters, which the code page turns into their plain look-alikes) it loads,
// starts and reads nothing of that other folder, which someone has filled with libraries, programs and data
// under the names the suite uses. A program that cannot load its own library says so, naming the file.
#include "planted.h"
#include "testing.h"
#include "window_driver.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Bench;
using testkit::ItemText;
using testkit::PlantedFolder;
using testkit::ProgramDriver;
using testkit::FileText;
using testkit::TextOf;
using testkit::Wide;

// Controls of the programs' main windows (each program's resource.h).
constexpr int kPasswordMainItem = 1138;  // the password program's divider of its folding dialog
constexpr int kSetupButton = 1033, kSetupStatus = 1000, kSetupPublicSize = 1005;
constexpr int kMonitorLedOn = 1003, kMonitorDeviceText = 1001;
constexpr int kBackupJobList = 1000;
constexpr int kMessageText = 0xFFFF;

std::string Narrow(const std::wstring& text)
{
    std::string out(text.size() * 3 + 1, '\0');
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], int(out.size()), nullptr, nullptr);
    out.resize(n > 0 ? size_t(n - 1) : 0);
    return out;
}

bool WriteAll(const std::wstring& path, const std::string& content)
{
    HANDLE f = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    const bool ok = f != INVALID_HANDLE_VALUE && ::WriteFile(f, content.data(), DWORD(content.size()), &n, nullptr) &&
                    n == content.size();
    if (f != INVALID_HANDLE_VALUE)
        ::CloseHandle(f);
    return ok;
}

// A folder of the test's own in the temporary folder, for the suite's copies.
std::wstring TestFolder()
{
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = temp + std::wstring(L"orv-folders-") + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// The bench folder (the suite with the bench and its stand-ins) copied into folder, which is made for it and
// removed with what is in it.
class SuiteAt {
public:
    explicit SuiteAt(const std::wstring& folder) : folder_(folder)
    {
        char suite[MAX_PATH] = {};
        ::GetEnvironmentVariableA("ORV_SUITE_DIR", suite, sizeof suite);
        ::CreateDirectoryW(folder_.c_str(), nullptr);
        files_ = testkit::CopyFiles(Wide(suite), folder_);
    }
    ~SuiteAt()
    {
        for (const std::wstring& f : files_)
            ::DeleteFileW(File(f.c_str()).c_str());
        ::RemoveDirectoryW(folder_.c_str());
    }
    SuiteAt(const SuiteAt&) = delete;
    SuiteAt& operator=(const SuiteAt&) = delete;

    const std::wstring& Path() const { return folder_; }
    std::wstring File(const wchar_t* name) const { return folder_ + L"\\" + name; }
    bool Complete() const { return files_.size() > 10; }

private:
    std::wstring folder_;
    std::vector<std::wstring> files_;
};

// The look-alike of a folder's name: each printable ASCII character as its full-width form (U+FF01-U+FF5E),
// which the code page's best fit turns back into the character.
std::wstring FullWidth(const std::wstring& name)
{
    std::wstring out = name;
    for (wchar_t& c : out)
        if (c > L' ' && c < 0x7F)
            c = wchar_t(c - 0x21 + 0xFF01);
    return out;
}

std::wstring FolderOf(const std::string& path)
{
    const std::wstring wide = Wide(path);
    return wide.substr(0, wide.rfind(L'\\'));
}

// A bitmap of one colour, 2 x 2 pixels, 24 bits a pixel.
std::string SolidBitmap(BYTE red, BYTE green, BYTE blue)
{
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    const DWORD pixels = 2 * 8;  // two rows of 6 bytes, each padded to 8
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixels;
    info.biSize = sizeof info;
    info.biWidth = 2;
    info.biHeight = 2;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biSizeImage = pixels;
    std::string out(reinterpret_cast<const char*>(&file), sizeof file);
    out.append(reinterpret_cast<const char*>(&info), sizeof info);
    for (int row = 0; row < 2; ++row) {
        const char line[8] = {char(blue), char(green), char(red), char(blue), char(green), char(red), 0, 0};
        out.append(line, sizeof line);
    }
    return out;
}

class SuiteFolders : public bench::BenchTest {
protected:
    void SetUp() override
    {
        bench::BenchTest::SetUp();
        skinLog_ = Wide(bench::TestStatePath()) + L".skin.log";
        ::SetEnvironmentVariableW(L"ORV_APPFACE_LOG", skinLog_.c_str());
        ::DeleteFileA(devcon_.c_str());
    }
    void TearDown() override
    {
        ::SetEnvironmentVariableW(L"ORV_APPFACE_LOG", nullptr);
        ::DeleteFileW(skinLog_.c_str());
        ::DeleteFileA(devcon_.c_str());
        ::RemoveDirectoryW(TestFolder().c_str());  // emptied by the copies' ends
    }

    // A fresh bench with one enclosure in status.
    void FreshBench(uint8_t status, const char* password = nullptr)
    {
        bench_.reset();
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure(status, password);
    }

    // What the user sees of a program that does not get as far as ready says (it ends, or shows a message
    // first), or what ready says once it has something.
    template <class F>
    static std::string Outcome(const ProgramDriver& program, F ready)
    {
        std::string seen;
        testkit::WaitFor(
            [&] {
                if (HWND box = program.WaitMessageBox(0)) {
                    seen = "message: " + Narrow(ItemText(box, kMessageText));
                    return true;
                }
                if (!program.Running()) {
                    seen = "ended without a word";
                    return true;
                }
                seen = ready();
                return !seen.empty();
            },
            20000);
        return seen.empty() ? "nothing within 20 s" : seen;
    }

    // The password program on a locked enclosure: its login window.
    std::string RunPassword(const std::wstring& folder)
    {
        FreshBench(bench::kLocked, "pw");
        ProgramDriver program("OrvPassword.exe", kPasswordMainItem);
        if (!program.StartWide(folder, folder))
            return "not started";
        return Outcome(program, [&]() -> std::string {
            HWND main = program.MainWindow();
            return main && ::IsWindowVisible(main) ? "shows " + Narrow(TextOf(main)) : "";
        });
    }

    // The set-up program on a fresh enclosure: its texts, its background, the device console it installs, and a
    // whole set-up with the tools image beside it.
    std::string RunSetup(const SuiteAt& suite)
    {
        FreshBench(bench::kNoDek);
        ::DeleteFileA(devcon_.c_str());
        ProgramDriver program("OrvCryptSetup.exe", kSetupButton);
        if (!program.StartWide(suite.Path(), suite.Path()))
            return "not started";
        HWND main = nullptr;
        std::string seen = Outcome(program, [&]() -> std::string {
            main = program.MainWindow();
            if (!main || !::IsWindowVisible(main) || ItemText(main, kSetupStatus).empty())
                return "";
            return "shows " + Narrow(TextOf(main)) + ", " + Narrow(ItemText(main, kSetupStatus));
        });
        if (seen.rfind("shows ", 0) != 0)
            return seen;
        ::Sleep(500);  // painted
        seen += ", background " + Background(main);
        seen += FileText(devcon_) == FileText(suite.File(L"devcon.exe")) ? ", its device console installed"
                                                                                  : ", another device console";
        testkit::Type(main, kSetupPublicSize, L"500");
        testkit::Click(main, kSetupButton);
        seen += ", asks " + Narrow(program.Answer(IDYES, 15000)).substr(0, 24);
        seen += ", tells " + Narrow(program.Answer(IDOK, 60000)).substr(0, 24);
        const std::string image = FileText(suite.File(L"ZEB_CryptKit.iso"));
        std::string vcd(image.size(), '\0');
        B().ReadVcd(0, 0, uint32_t(vcd.size()), &vcd[0]);
        seen += !image.empty() && vcd == image ? ", its image in the VCD" : ", another image in the VCD";
        return seen;
    }

    // The button monitor: its title (its product name and its chip library's version) and its device list.
    std::string RunMonitor(const std::wstring& folder)
    {
        FreshBench(bench::kLocked, "pw");
        ProgramDriver program("OrvHid.exe", kMonitorLedOn);
        if (!program.StartWide(folder, folder))
            return "not started";
        return Outcome(program, [&]() -> std::string {
            HWND main = program.MainWindow();
            const std::wstring devices = main ? ItemText(main, kMonitorDeviceText) : L"";
            return main && !TextOf(main).empty() && !devices.empty() ? Narrow(TextOf(main) + L", " + devices) : "";
        });
    }

    // The backup program: its window and its skin.
    std::string RunBackup(const std::wstring& folder)
    {
        FreshBench(bench::kUnlocked, "pw");
        ::DeleteFileW(skinLog_.c_str());
        ProgramDriver program("OrvBackup.exe", kBackupJobList);
        if (!program.StartWide(folder, folder))
            return "not started";
        return Outcome(program, [&]() -> std::string {
            HWND main = program.WaitDialog(L"OrvBackup Version v606", 0);
            const std::string skin = FileText(skinLog_);
            return main && !skin.empty() ? "shows " + Narrow(TextOf(main)) + ", skin: " + skin : "";
        });
    }

    // The colour of the background near the main window's lower left corner, on the display.
    static std::string Background(HWND main)
    {
        RECT client = {};
        ::GetClientRect(main, &client);
        POINT at = {8, client.bottom - 8};
        ::ClientToScreen(main, &at);
        HDC screen = ::GetDC(nullptr);
        const COLORREF colour = ::GetPixel(screen, at.x, at.y);
        ::ReleaseDC(nullptr, screen);
        char text[16];
        std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(colour));
        return text;
    }

    // Every program of the suite started from folder (the suite copied there).
    std::vector<std::string> RunAll(const SuiteAt& suite)
    {
        return {"OrvPassword: " + RunPassword(suite.Path()), "OrvCryptSetup: " + RunSetup(suite),
                "OrvHid: " + RunMonitor(suite.Path()), "OrvBackup: " + RunBackup(suite.Path())};
    }

    std::string devcon_ = testkit::SystemFile("devcon.exe");
    std::wstring skinLog_;
};

TEST_F(SuiteFolders, FromAFolderNamedOutsideTheCodePageEachProgramRunsAsFromAPlainOne)
{
    ASSERT_EQ(::GetACP(), 1252u) << "the test names a folder outside the English code page";
    const std::wstring base = TestFolder();
    std::vector<std::string> plain;
    {
        SuiteAt suite(base + L"\\Orvane");
        ASSERT_TRUE(suite.Complete());
        plain = RunAll(suite);
    }
    // What runs as it should from a plain folder.
    const std::vector<std::string> shown = {"shows Login", "Scan Device OK!", "Device count = 1", "skin: SkinStart"};
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NE(plain[i].find(shown[i]), std::string::npos) << plain[i];

    for (const wchar_t* name : {L"\u041E\u0440\u0434\u0435\u0440",    // Ордер
                                L"\u30C7\u30A3\u30B9\u30AF"}) {  // ディスク
        SCOPED_TRACE(Narrow(name));
        SuiteAt suite(base + L"\\" + name);
        ASSERT_TRUE(suite.Complete());
        const std::vector<std::string> there = RunAll(suite);
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(there[i], plain[i]);
    }
}

TEST_F(SuiteFolders, FromAFullWidthLookAlikeNothingOfItsPlainTwinIsLoadedStartedOrRead)
{
    // The twin: a plain folder beside the suite's folder, whose name the suite's folder's name becomes in the
    // code page. Someone has filled it with what the suite could look for.
    PlantedFolder twin("twin");
    const char* libraries[] = {"OrvBench.dll",      "OrvCommon.dll",     "OrvScsiPass.DLL", "OrvPassUsb.dll",
                               "Orvchipapi_XP.DLL", "Orvchipapi_9X.DLL", "OrvASPI32.DLL",   "AppFace.dll"};
    const char* programs[] = {"devcon.exe", "Diskpart.exe", "Rar.exe", "OrvPassword.exe", "OrvBackup.exe"};
    for (const char* name : libraries)
        ASSERT_TRUE(twin.Library(name)) << name;
    for (const char* name : programs)
        ASSERT_TRUE(twin.Program(name)) << name;
    const std::wstring twinPath = Wide(twin.Path());
    std::string texts = "[English]\r\n";
    for (const char* key : {"APP_NAME0", "ID_PRODUCT5", "ID_BTN_SETUP11", "SETUP_WARNNING17", "SETUP_OK20"})
        texts += std::string(key) + "=planted\r\n";
    ASSERT_TRUE(WriteAll(twinPath + L"\\Language.ini", texts));
    ASSERT_TRUE(WriteAll(twinPath + L"\\BackGround.bmp", SolidBitmap(255, 0, 255)));

    const std::wstring lookAlike = FolderOf(twin.Path()) + L"\\" + FullWidth(twinPath.substr(twinPath.rfind(L'\\') + 1));
    SuiteAt suite(lookAlike);
    ASSERT_TRUE(suite.Complete());
    // The twin's image: the suite's, marked.
    std::string image = FileText(suite.File(L"ZEB_CryptKit.iso"));
    ASSERT_GT(image.size(), 32768u);
    image.replace(0, 7, "planted");
    ASSERT_TRUE(WriteAll(twinPath + L"\\ZEB_CryptKit.iso", image));
    char eightBit[MAX_PATH] = {};
    ::WideCharToMultiByte(CP_ACP, 0, suite.Path().c_str(), -1, eightBit, sizeof eightBit, nullptr, nullptr);
    ASSERT_STREQ(eightBit, twin.Path().c_str()) << "the look-alike's 8-bit name is its twin's";

    const std::vector<std::string> there = RunAll(suite);
    EXPECT_EQ(twin.Used(), "");
    std::vector<std::string> plain;
    {
        SuiteAt own(Wide(twin.Path() + "-plain"));
        plain = RunAll(own);
    }
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(there[i], plain[i]);
}

// A program whose own library is missing tells which, by its full path, and ends; it never ends without a word.
TEST_F(SuiteFolders, AProgramThatCannotLoadItsOwnLibrarySaysWhich)
{
    SuiteAt suite(TestFolder() + L"\\\u041E\u0440\u0434\u0435\u0440");
    ASSERT_TRUE(suite.Complete());
    const struct {
        const char* program;
        int mainItem;
        const wchar_t* missing;
        const wchar_t* told;
    } cases[] = {
        {"OrvPassword.exe", kPasswordMainItem, L"OrvScsiPass.DLL", nullptr},
        {"OrvCryptSetup.exe", kSetupButton, L"OrvScsiPass.DLL", nullptr},
        {"OrvHid.exe", kMonitorLedOn, L"Orvchipapi_XP.DLL", L"Orvchipapi_XP.DLL not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        FreshBench(bench::kLocked, "pw");
        const std::wstring file = suite.File(c.missing), kept = file + L".kept";
        ASSERT_TRUE(::MoveFileW(file.c_str(), kept.c_str()));
        {
            ProgramDriver program(c.program, c.mainItem);
            ASSERT_TRUE(program.StartWide(suite.Path(), suite.Path()));
            const std::wstring text = program.Answer(IDOK, 20000);
            EXPECT_NE(text.find(c.told ? c.told : file.c_str()), std::wstring::npos) << Narrow(text);
            EXPECT_NE(program.WaitExit(10000), -1);
        }
        ASSERT_TRUE(::MoveFileW(kept.c_str(), file.c_str()));
    }
}

}  // namespace
