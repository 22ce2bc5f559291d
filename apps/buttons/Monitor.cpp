/*
 * Holds the monitor's program-wide state and the logic that needs no window: platform checks,
 * calls into the chip library's single entry, message boxes, reading an enclosure's state, and the
 * texts and menu plans the dialog shows. Every chip operation goes through Chip, which answers 0
 * while g_chipRun is null, so a call made before the library is bound or after it is freed gets 0
 * and reaches no library code. Device submenus are planned here from capability flags and read
 * back by position through SubmenuEventCode, so the two must agree on row order.
 */
#include "Monitor.h"

#include "resource.h"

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
// Zeroes the structure and sets its size field, which GetVersionExA needs before it fills
// anything.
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
    // Boxes go through the library with device 0; the answer is the button pressed, or 0 when no
    // entry is bound.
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
    ChipBox(owner, text, kBoxWarning);
}

bool StillConnected(DeviceWatch* watch, const FlowTarget& target, HWND owner, const char* title)
{
    if (!watch || watch->StillThere(target))
        return true;
    TellNotConnected(owner, title);
    return false;
}

DeviceState ReadState(const FlowTarget& target)
{
    // Handle 0 marks the ASPI path: the 64-byte identification is read, and its byte 56 is judged
    // together with whether the read succeeded; otherwise the first word of the library's device
    // information decides.
    if (!target.device) {
        uint8_t id[64] = {};
        const bool read = Aspi().StillThere(target.aspi, id);
        return StateOfIdentification(read, id[56]);
    }
    uint32_t info[80] = {};
    Chip(target.device, RUN_DEVICE_INFO, info);
    return StateOfCapabilities(info[0]);
}

Outcome CheckNoAnswer(DeviceWatch* watch, const FlowTarget& target, Operation op, DeviceState before)
{
    if (watch && !watch->StillThere(target))
        return Outcome::kGone;
    return JudgeNoAnswer(op, before, ReadState(target));
}

CString MayHaveTakenEffect(const char* what, bool gone)
{
    CString text;
    text.Format("%s may have taken effect\r\n%s", what,
                gone ? "The device is not connected any more." : "The device did not answer.");
    return text;
}

void TellMayHaveTakenEffect(HWND owner, const char* title, bool gone)
{
    CString what;
    what.Format("<%s>", title);
    ChipBox(owner, MayHaveTakenEffect(what, gone), kBoxWarning);
}

void MakeTitle(char out[kTitleLength + 1], const char* productName, const char* version)
{
    // The precisions bound each part, so 39 + 2 + 11 characters fill kTitleLength exactly; a null
    // name or version prints as empty.
    std::snprintf(out, kTitleLength + 1, "%.39s v%.11s", productName ? productName : "", version ? version : "");
}

CString EventText(uint32_t code, uint32_t device)
{
    CString text;
    text.Format("Button 0x%02X is pressed on device[0x%08X]", code, device);
    return text;
}

CString ElapsedText(uint32_t seconds)
{
    CString text;
    // For 3725 seconds: 3725 / 3600 = 1, 3725 / 60 % 60 = 2, 3725 % 60 = 5, giving 01:02:05.
    text.Format("Elapsed Time : %02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

int KeptDeviceCount(int answered)
{
    if (answered < 0)
        return -1;
    // An answer of 15 keeps 12; any negative answer becomes -1, which callers take as the error
    // path.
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
        // Each pass formats the text so far plus one device into a fresh string; the loop also
        // stops at the list's capacity when count is larger.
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
// Row order must stay in step with SubmenuEventCode: row i carries code (i + 2) * 0x1000, and a
// choice comes back only as its position.
const DeviceMenuRow kDeviceMenu[5] = {
    {IDS_SAFELY_REMOVE, CAP_SAFE_REMOVE, EVT_SAFE_REMOVE},
    {IDS_AUTO_BACKUP, CAP_AUTO_BACKUP, EVT_AUTO_BACKUP},
    {IDS_UNLOCK_DEVICE, CAP_UNLOCK, EVT_UNLOCK},
    {IDS_SET_PASSWORD, CAP_SET_PASSWORD, EVT_SET_PASSWORD},
    {IDS_DISABLE_SECURITY, CAP_DISABLE_SECURITY, EVT_DISABLE_SECURITY},
};
}  // namespace

int PlanDeviceMenu(uint32_t flags, DeviceMenuItem items[5])
{
    // Without CAP_SECURITY only the first two rows are offered; with either of the two listed flag
    // words every row is enabled whatever its own bit.
    const int rows = (flags & CAP_SECURITY) ? 5 : 2;
    const bool allEnabled = flags == kFlagsEveryItemEnabled || flags == kFlagsEveryItemEnabledToo;
    for (int i = 0; i < rows; ++i)
        items[i] = {kDeviceMenu[i].label, kDeviceMenu[i].code, allEnabled || (flags & kDeviceMenu[i].bit) != 0};
    return rows;
}

uint32_t SubmenuEventCode(int position)
{
    // Position 0 gives 0x2000 (safe removal), position 3 gives 0x5000 (set password); the mask
    // wraps, so position 14 gives 0.
    return static_cast<uint32_t>((position + 2) & 0xF) * 0x1000;
}

bool IsFlowEvent(uint32_t code)
{
    return code == EVT_SAFE_REMOVE || code == EVT_UNLOCK || code == EVT_SET_PASSWORD || code == EVT_DISABLE_SECURITY ||
           code == EVT_ERASE_DRIVE;
}

const CString& LabelText(UINT id)
{
    switch (id) {
    case IDS_SAFELY_REMOVE: return g_labels.safelyRemove;
    case IDS_AUTO_BACKUP: return g_labels.autoBackup;
    case IDS_UNLOCK_DEVICE: return g_labels.unlock;
    case IDS_SET_PASSWORD: return g_labels.setPassword;
    case IDS_DISABLE_SECURITY: return g_labels.disable;
    case IDS_ERASE_DRIVE: return g_labels.erase;
    case IDS_EXIT: return g_labels.exit;
    case IDS_REMOVE_DONE: return g_labels.removeDone;
    default: return g_labels.about;
    }
}

HMENU NewNotifyingPopup(ULONG_PTR data)
{
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return nullptr;
    MENUINFO info = {};
    info.cbSize = sizeof info;
    // With MNS_NOTIFYBYPOS a choice arrives as WM_MENUCOMMAND with its position and menu; the menu
    // data lets the handler tell which device a submenu is for.
    info.fMask = MIM_STYLE | MIM_MENUDATA;
    info.dwStyle = MNS_NOTIFYBYPOS;
    info.dwMenuData = data;
    ::SetMenuInfo(menu, &info);
    return menu;
}

ULONG_PTR MenuData(HMENU menu)
{
    MENUINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIM_MENUDATA;
    // A null menu or a failed query gives 0, the same value the tray menu itself carries.
    return menu && ::GetMenuInfo(menu, &info) ? info.dwMenuData : 0;
}

}  // namespace hid
