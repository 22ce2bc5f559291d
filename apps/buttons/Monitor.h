// Program-wide state of the button monitor: the platform flags, the chip library and its entry, the
// window title and the label strings; and the pieces of the monitor's logic that need no window.
#pragma once
#include "Aspi.h"
#include "Presence.h"
#include "orvchipapi.h"

#include "String.h"

#include <windows.h>

#include <cstdint>

namespace hid {

extern bool g_win9x;   // the platform is Windows 9x
extern bool g_win6;    // Windows 6.x (Vista, 7): tray submenus carry no default state
extern HMODULE g_chipModule;
extern OrvchipApiRun g_chipRun;
constexpr int kTitleLength = 52;  // product name (39) + " v" + library version (11)
extern char g_title[kTitleLength + 1];

// The label strings loaded at start-up.
struct Labels {
    CString about, exit, safelyRemove, autoBackup, unlock, setPassword, disable, erase, removeDone;
};
extern Labels g_labels;

// Windows 9x: GetVersionEx succeeds and names platform 1.
bool IsWindows9x();
bool IsWindows6();

// One chip library operation; 0 when the library has no entry.
int Chip(uint32_t device, int op, void* block);
// A message box of the chip library (RUN_MESSAGE_BOX); the button pressed.
int ChipBox(HWND owner, const char* text, uint32_t flags);
// A plain message box captioned with the window title.
int PlainBox(HWND owner, const char* text, UINT flags = MB_OK);

// The box flags of the chip library's boxes (RUN_MESSAGE_BOX takes the platform's MessageBox flags).
constexpr uint32_t kBoxError = MB_ICONERROR;              // 0x10
constexpr uint32_t kBoxWarning = MB_ICONEXCLAMATION;      // 0x30
constexpr uint32_t kBoxInformation = MB_ICONINFORMATION;  // 0x40
constexpr uint32_t kBoxQuestion = MB_YESNO | MB_ICONQUESTION;                          // 0x24
constexpr uint32_t kBoxWarningYesNo = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;  // 0x134
// Tells the user that what was asked under title failed because its device is not connected any more.
void TellNotConnected(HWND owner, const char* title);

// The enclosure a flow (an event, its questions and dialogs, and the steps they lead to) was begun for, as the
// monitor saw it then: its chip library handle and the sighting of that handle (Sightings), or on the Windows 9x path
// (handle 0) the enclosure found through ASPI. Once the monitor has seen that enclosure gone, the flow refuses and
// sends nothing more, whatever comes in its place.
struct FlowTarget {
    uint32_t device = 0;
    uint32_t sighting = 0;  // 0: not listed when the flow began
    AspiTarget aspi = {};
};

// The monitor's look at its enclosures, which its dialogs ask before they act and again when an answer did not come.
class DeviceWatch {
public:
    // After a fresh look: whether the flow's enclosure is still the one it began with.
    virtual bool StillThere(const FlowTarget& target) = 0;

protected:
    ~DeviceWatch() = default;
};
// Whether an action of a flow may go on: its enclosure is still there, or the user has been told that it is not
// connected any more. A missing watch always goes on.
bool StillConnected(DeviceWatch* watch, const FlowTarget& target, HWND owner, const char* title);

// The state of the flow's enclosure as it answers now (a status read through the chip library, or its identification
// through ASPI); kUnknown when it does not answer.
DeviceState ReadState(const FlowTarget& target);
// What became of a command of the flow whose answer did not come: kGone when its enclosure is no longer the flow's
// (nothing more is sent to it), else judged by the state read now.
Outcome CheckNoAnswer(DeviceWatch* watch, const FlowTarget& target, Operation op, DeviceState before);
// "<what> may have taken effect", and why it cannot be told: the device went, or did not answer.
CString MayHaveTakenEffect(const char* what, bool gone);
// The same about "<title>" in a box of the chip library.
void TellMayHaveTakenEffect(HWND owner, const char* title, bool gone);

// The refusal of a new password with characters the system's code page cannot hold.
constexpr char kPasswordOutsideCodePage[] =
    "<New Password> has characters that this system cannot keep\r\nPlease use other characters";

// "%s v%s" of product name and version, cut to 39 and 11 characters.
void MakeTitle(char out[kTitleLength + 1], const char* productName, const char* version);
// The text of an event that has no action of its own: "Button 0x%02X is pressed on device[0x%08X]".
CString EventText(uint32_t code, uint32_t device);
// "Elapsed Time : hh:mm:ss".
CString ElapsedText(uint32_t seconds);
// The debug text of a device list whose RUN_LIST_DEVICES answered count (after the list is kept).
CString DeviceListText(int count, const ChipDeviceList& list);
// The count kept of what RUN_LIST_DEVICES answered: -1 on error, at most the list's 12 entries.
int KeptDeviceCount(int answered);

// Event codes of WM_DEVICE_EVENT.
enum : uint32_t {
    EVT_PANEL_BUTTON_1 = 1,
    EVT_PANEL_BUTTON_2 = 2,
    EVT_PANEL_BUTTON_8 = 8,
    EVT_PANEL_BUTTON_16 = 16,
    EVT_SAFE_REMOVE = 0x2000,
    EVT_AUTO_BACKUP = 0x3000,
    EVT_UNLOCK = 0x4000,
    EVT_SET_PASSWORD = 0x5000,
    EVT_DISABLE_SECURITY = 0x6000,
    EVT_ERASE_DRIVE = 0x7000,
};
// The events that act on an enclosure, each the start of a flow.
bool IsFlowEvent(uint32_t code);
// The tray callback message and the icon's id.
constexpr UINT WM_TRAY_NOTIFY = WM_APP + 0x120;
constexpr UINT kTrayIconId = 272;
constexpr UINT kTrayAboutId = 4096;
constexpr UINT kTrayExitId = 4097;

// One item of a device's submenu.
struct DeviceMenuItem {
    UINT label;      // string id
    uint32_t code;   // event code; the item's id is the device index plus the code
    bool enabled;
};
// Capability words of the chip library with which every item of a device's submenu is enabled.
constexpr uint32_t kFlagsEveryItemEnabled = 0x00010026;
constexpr uint32_t kFlagsEveryItemEnabledToo = 0x00010226;
// The items of a device's submenu for its capability flags, in menu order; returns their number.
int PlanDeviceMenu(uint32_t flags, DeviceMenuItem items[5]);
// The event a device submenu's item at position posts.
uint32_t SubmenuEventCode(int position);

// The label string loaded at start-up for a string id of the menus.
const CString& LabelText(UINT id);
// A popup menu that reports choices by position (MNS_NOTIFYBYPOS), with its menu data; null when not made.
HMENU NewNotifyingPopup(ULONG_PTR data);
// The menu data of a menu, 0 for none.
ULONG_PTR MenuData(HMENU menu);

}  // namespace hid
