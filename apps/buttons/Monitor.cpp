#include "Monitor.h"

#include <cstdio>
#include <cstring>

namespace hid {

bool g_win9x = false;
bool g_win6 = false;
HMODULE g_chipModule = nullptr;
OrvchipApiRun g_chipRun = nullptr;
char g_title[kTitleLength + 1] = "";
Labels g_labels;

namespace {
bool Version(OSVERSIONINFOA* v)
{
    std::memset(v, 0, sizeof *v);
    v->dwOSVersionInfoSize = sizeof *v;
    return ::GetVersionExA(v) != FALSE;
}
}  // namespace

bool IsWindows9x()
{
    OSVERSIONINFOA v;
    return Version(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsWindows6()
{
    OSVERSIONINFOA v;
    return Version(&v) && v.dwMajorVersion == 6;
}

int Chip(uint32_t device, int op, void* block)
{
    return g_chipRun ? g_chipRun(static_cast<int>(device), op, block) : 0;
}

int ChipBox(HWND owner, const char* text, uint32_t flags)
{
    ChipMessageBox box = {owner, const_cast<char*>(text), flags};
    return Chip(0, RUN_MESSAGE_BOX, &box);
}

int PlainBox(HWND owner, const char* text, UINT flags)
{
    return ::MessageBoxA(owner, text, g_title, flags);
}

void TellNotConnected(HWND owner, const char* title)
{
    CString text;
    text.Format("<%s> is failed\r\nThe device is not connected any more.", title);
    ChipBox(owner, text, 0x30);
}

bool StillConnected(DeviceWatch* watch, uint32_t device, HWND owner, const char* title)
{
    if (!watch || !device || watch->StillListed(device))
        return true;
    TellNotConnected(owner, title);
    return false;
}

void MakeTitle(char out[kTitleLength + 1], const char* productName, const char* version)
{
    std::snprintf(out, kTitleLength + 1, "%.39s v%.11s", productName ? productName : "", version ? version : "");
}

CString ElapsedText(uint32_t seconds)
{
    CString text;
    text.Format("Elapsed Time : %02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

int KeptDeviceCount(int answered)
{
    if (answered < 0)
        return -1;
    return answered > kChipMaxDevices ? kChipMaxDevices : answered;
}

CString DeviceListText(int count, const ChipDeviceList& list)
{
    CString text;
    if (count < 0) {
        text = "Error Happen";
    } else if (count == 0) {
        text = "No ORVANE External Storage Device Found";
    } else {
        text.Format("Device count = %d\r\n", count);
        for (int i = 0; i < count && i < kChipMaxDevices; ++i) {
            CString device;
            // The entry's text may fill its 300 bytes without a terminator.
            device.Format("%s\r\nDevice[%d]\r\n%.*s", text.GetString(), i,
                          int(strnlen(list.entry[i].text, sizeof list.entry[i].text)), list.entry[i].text);
            text = device;
        }
    }
    return text;
}

namespace {
struct DeviceMenuRow {
    UINT label;
    uint32_t bit;
    uint32_t code;
};
const DeviceMenuRow kDeviceMenu[5] = {
    {102, CAP_SAFE_REMOVE, EVT_SAFE_REMOVE},
    {103, CAP_AUTO_BACKUP, EVT_AUTO_BACKUP},
    {105, CAP_UNLOCK, EVT_UNLOCK},
    {110, CAP_SET_PASSWORD, EVT_SET_PASSWORD},
    {107, CAP_DISABLE_SECURITY, EVT_DISABLE_SECURITY},
};
}  // namespace

int PlanDeviceMenu(uint32_t flags, DeviceMenuItem items[5])
{
    const int rows = (flags & CAP_SECURITY) ? 5 : 2;
    const bool allEnabled = flags == 0x00010026 || flags == 0x00010226;
    for (int i = 0; i < rows; ++i)
        items[i] = {kDeviceMenu[i].label, kDeviceMenu[i].code, allEnabled || (flags & kDeviceMenu[i].bit) != 0};
    return rows;
}

uint32_t SubmenuEventCode(int position)
{
    return static_cast<uint32_t>((position + 2) & 0xF) * 0x1000;
}

}  // namespace hid
