// API_ORVCOMMON's operations and the registry helpers, through OrvCommon.dll's import library.
#include "OrvCommon.h"
#include "planted.h"
#include "thread.h"
#include "window_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Finds a dialog by caption, lets check() look at it, then sends it the command id.
testkit::Thread Answer(const char* caption, int command, std::function<void(HWND)> check)
{
    // The thread polls every 10 ms, up to 500 times, for a window of the standard dialog class
    // with this caption; if none appears, it returns without calling check or sending the command.
    return testkit::Thread([=] {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !dialog; ++i) {
            dialog = FindWindowA("#32770", caption);
            if (!dialog)
                Sleep(10);
        }
        if (!dialog)
            return;
        // The pause lets the dialog finish filling its controls before check reads them.
        Sleep(200);
        check(dialog);
        // Posted rather than sent, so this thread does not wait for the dialog to process the
        // command.
        PostMessageA(dialog, WM_COMMAND, command, 0);
    });
}

// Unknown operation numbers give 0. Each listed operation gives 1 even with no record, and so does
// API_CLOSE.
TEST(ApiOrvCommon, NullRecordsAndUnknownOperations)
{
    EXPECT_EQ(API_ORVCOMMON(7, nullptr), 0);
    EXPECT_EQ(API_ORVCOMMON(-1, nullptr), 0);
    for (int op : {API_LOAD, API_DEVICE_CHANGE, API_SCAN, API_NOTIFY, API_FILE_DIALOG})
        EXPECT_EQ(API_ORVCOMMON(op, nullptr), 1) << op;
    EXPECT_EQ(API_ORVCOMMON(API_CLOSE, nullptr), 1);
}

// Returns the folder of a module's file: the path up to its last backslash, so C:\a\b.dll gives
// C:\a.
std::string FolderOf(HMODULE module)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\'));
}

// The pass-through library and the second transport's come from the device library's own folder only: those
// planted in the current folder and on PATH are never loaded, and the library search path plays no part.
TEST(ApiOrvCommon, LoadTakesItsLibrariesFromBesideItselfOnly)
{
    // Closing first unloads the libraries, so the load below really has to find them; the null
    // module handle confirms this.
    ASSERT_EQ(API_ORVCOMMON(API_CLOSE, nullptr), 1);
    ASSERT_EQ(GetModuleHandleA("OrvScsiPass.DLL"), nullptr);
    testkit::PlantedFolder current("current"), onPath("path");
    // Both decoy folders get copies of both libraries, so a load from either folder would show in
    // Used().
    for (testkit::PlantedFolder* folder : {&current, &onPath})
        ASSERT_TRUE(folder->Library("OrvScsiPass.DLL") && folder->Library("OrvPassUsb.dll"));
    char path[32768], directory[MAX_PATH];
    // PATH is saved here so it can be restored at the end.
    DWORD n = GetEnvironmentVariableA("PATH", path, sizeof path);
    ASSERT_TRUE(n > 0 && n < sizeof path);
    GetCurrentDirectoryA(sizeof directory, directory);
    // The bench folder, where the libraries lie, is no longer on PATH.
    SetEnvironmentVariableA("PATH", (onPath.Path() + ";" + testkit::SystemFile("")).c_str());
    SetCurrentDirectoryA(current.Path().c_str());

    ApiInitParam init = {};
    EXPECT_EQ(API_ORVCOMMON(API_LOAD, &init), 1);
    // Both libraries must come from the folder that holds OrvCommon.dll itself.
    const std::string library = FolderOf(GetModuleHandleA("OrvCommon.dll"));
    EXPECT_EQ(FolderOf(GetModuleHandleA("OrvScsiPass.DLL")), library);
    EXPECT_EQ(FolderOf(GetModuleHandleA("OrvPassUsb.dll")), library);
    // An empty Used() means nothing was taken from the decoy folder.
    EXPECT_EQ(current.Used(), "");
    EXPECT_EQ(onPath.Used(), "");

    // The directory and PATH are restored before the close, so later tests run in the usual
    // environment.
    SetCurrentDirectoryA(directory);
    SetEnvironmentVariableA("PATH", path);
    EXPECT_EQ(API_ORVCOMMON(API_CLOSE, nullptr), 1);
}

// Each case gives an event and a header type, then the expected return and the value expected in
// deviceType afterwards.
TEST(ApiOrvCommon, DeviceChangeTellsVolumesAndInterfaces)
{
    struct Case {
        WPARAM event;
        DWORD type;
        int result;
        uint32_t written;
    } cases[] = {
        {DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 1, DBT_DEVTYP_VOLUME},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, 1, DBT_DEVTYP_DEVICEINTERFACE},
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, 0, DBT_DEVTYP_PORT},
        {DBT_DEVNODES_CHANGED, DBT_DEVTYP_VOLUME, 0, 0xABCD},  // not written
        {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_VOLUME, 0, 0xABCD},
    };
    for (const Case& c : cases) {
        DEV_BROADCAST_HDR header = {};
        header.dbch_size = sizeof header;
        header.dbch_devicetype = c.type;
        // deviceType starts at 0xABCD, so the cases that expect 0xABCD prove the call left the
        // field untouched.
        ApiDeviceChangeParam p = {c.event, &header, 0xABCD};
        EXPECT_EQ(API_ORVCOMMON(API_DEVICE_CHANGE, &p), c.result) << c.event;
        EXPECT_EQ(p.deviceType, c.written) << c.event;
    }
}

TEST(ApiOrvCommon, ScanHandsOutTheTableWithEmptySlotsNull)
{
    ApiInitParam init = {};
    ASSERT_EQ(API_ORVCOMMON(API_LOAD, &init), 1);
    ApiScanList list;
    // Filling the list with 0xEE makes any slot the scan leaves untouched non-null, so the loop
    // below checks that every slot from count up to 15 was set to null.
    std::memset(&list, 0xEE, sizeof list);
    list.mode = 1;
    // The return value must equal the count written into the list.
    EXPECT_EQ(API_ORVCOMMON(API_SCAN, &list), list.count);
    for (int i = list.count; i < 16; ++i)
        EXPECT_EQ(list.device[i], nullptr);
    EXPECT_EQ(API_ORVCOMMON(API_CLOSE, nullptr), 1);
}

TEST(ApiOrvCommon, AboutShowsOwnerTitleAndBuildStamp)
{
    // The owner's caption is the title that the about text must begin with.
    HWND owner = CreateWindowA("STATIC", "OrvPassword Test", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    CWnd wnd(owner);
    // The owner window reaches the library through wnd in the init record.
    ApiInitParam init = {&wnd, nullptr, 1, nullptr};
    ASSERT_EQ(API_ORVCOMMON(API_LOAD, &init), 1);

    std::string text, notice;
    std::vector<std::wstring> misfits;
    // Controls 1004 and 1062 are IDC_ABOUT_TEXT and IDC_ABOUT_NOTICE; their texts are copied out
    // while the dialog is still open.
    testkit::Thread answer = Answer("About", IDOK, [&](HWND dialog) {
        misfits = testkit::Look(dialog, "orvcommon-en-about");
        char buffer[256] = {};
        GetDlgItemTextA(dialog, 1004, buffer, sizeof buffer);
        text = buffer;
        GetDlgItemTextA(dialog, 1062, buffer, sizeof buffer);
        notice = buffer;
    });
    // API_ABOUT returns the id the dialog ended with, here the IDOK posted by the answering
    // thread.
    EXPECT_EQ(API_ORVCOMMON(API_ABOUT, nullptr), IDOK);
    // Join comes before the strings are compared, because the thread writes them.
    answer.Join();
    // Expected: the owner's caption, a line break, then the build stamp.
    EXPECT_EQ(text, "OrvPassword Test\r\nBuild Date/Time : Jan 15 2010/07:25:03");
    for (const std::wstring& misfit : misfits)
        ADD_FAILURE() << misfit;
    EXPECT_FALSE(notice.empty());
    API_ORVCOMMON(API_CLOSE, nullptr);
    DestroyWindow(owner);
}

TEST(ApiOrvCommon, FileDialogOffersTheKindsFilterAndCancelKeepsThePath)
{
    ApiFileDialogParam p = {};
    p.open = 1;
    // Kind 4 must offer exactly one filter, the ISO file type.
    p.kind = 4;
    std::strcpy(p.path, "unchanged");
    int types = -1;
    std::string first;
    testkit::Thread answer = Answer("Open", IDCANCEL, [&](HWND dialog) {
        // The file type box: the combo box whose first entry names a filter.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char cls[32] = {}, buffer[128] = {};
            GetClassNameA(child, cls, sizeof cls);
            if (lstrcmpiA(cls, "ComboBox") != 0)
                continue;
            SendMessageA(child, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer));
            // The type box is told apart from the dialog's other combo boxes by an entry that
            // contains "(*.".
            if (std::strstr(buffer, "(*.")) {
                types = int(SendMessageA(child, CB_GETCOUNT, 0, 0));
                first = buffer;
            }
        }
    });
    // Cancel gives 0 and leaves path as it was.
    EXPECT_EQ(API_ORVCOMMON(API_FILE_DIALOG, &p), 0);
    answer.Join();
    EXPECT_STREQ(p.path, "unchanged");
    EXPECT_EQ(types, 1);
    EXPECT_EQ(first, "ISO File (*.ISO)");
}

TEST(ApiOrvCommon, NotifyRegistersAndUnregisters)
{
    HWND window = CreateWindowA("STATIC", "n", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ApiNotifyParam on = {1, window}, off = {0, window};
    EXPECT_EQ(API_ORVCOMMON(API_NOTIFY, &on), 1);
    EXPECT_EQ(API_ORVCOMMON(API_NOTIFY, &on), 1);  // again: the old registrations are dropped first
    EXPECT_EQ(API_ORVCOMMON(API_NOTIFY, &off), 1);
    DestroyWindow(window);
}

// The key name includes the process id, so concurrent runs do not share values.
TEST(Registry, WritesAndReadsStringsAndNumbers)
{
    char key[64];
    std::snprintf(key, sizeof key, "Software\\Orvane\\Test%lu", GetCurrentProcessId());
    EXPECT_TRUE(gf_WriteToRegistry(key, "Text", REG_SZ, reinterpret_cast<const BYTE*>("hello")));
    DWORD number = 0x12345678;
    EXPECT_TRUE(gf_WriteToRegistry(key, "Number", REG_DWORD, reinterpret_cast<const BYTE*>(&number)));
    // Only REG_SZ and REG_DWORD are written; REG_BINARY, or any type given null data, makes the
    // write fail.
    EXPECT_FALSE(gf_WriteToRegistry(key, "Other", REG_BINARY, reinterpret_cast<const BYTE*>(&number)));
    EXPECT_FALSE(gf_WriteToRegistry(key, "NoText", REG_SZ, nullptr));
    EXPECT_FALSE(gf_WriteToRegistry(key, "NoNumber", REG_DWORD, nullptr));

    char text[16] = {};
    EXPECT_EQ(gf_ReadFromRegistry(key, "Text", reinterpret_cast<BYTE*>(text), sizeof text), ERROR_SUCCESS);
    EXPECT_STREQ(text, "hello");
    DWORD read = 0;
    EXPECT_EQ(gf_ReadFromRegistry(key, "Number", reinterpret_cast<BYTE*>(&read), sizeof read), ERROR_SUCCESS);
    EXPECT_EQ(read, number);
    char small[2];
    // A 2-byte buffer cannot hold "hello", so the read reports ERROR_MORE_DATA.
    EXPECT_EQ(gf_ReadFromRegistry(key, "Text", reinterpret_cast<BYTE*>(small), sizeof small), ERROR_MORE_DATA);
    // A value whose write failed does not exist.
    EXPECT_EQ(gf_ReadFromRegistry(key, "NoText", reinterpret_cast<BYTE*>(text), sizeof text), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gf_ReadFromRegistry("Software\\Orvane\\NoSuchKey", "Text", reinterpret_cast<BYTE*>(text), 16),
              ERROR_FILE_NOT_FOUND);
    // The key is deleted under HKEY_LOCAL_MACHINE, where the helpers wrote it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
