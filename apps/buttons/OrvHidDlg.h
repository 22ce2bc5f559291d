// The button monitor's main window: binds the chip library, keeps the device list, lives in the
// notification area and dispatches the enclosure's button events and the tray menu's commands.
#pragma once
#include "Dialog.h"
#include "Monitor.h"

#include "orvchipapi.h"

#include <cstdint>
#include <string>
#include <vector>

class COrvHidDlg : public CDialog, public hid::DeviceWatch {
public:
    explicit COrvHidDlg(CWnd* parent = nullptr);

    // After a fresh look at the chip library's list (which the debug text then shows).
    bool StillThere(const hid::FlowTarget& target) override;

    // Starts the backup program (ShellExecute "open" on path); false when it runs already or did not start.
    bool LaunchBackupProgram(const std::wstring& path, uint32_t code);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    LRESULT OnSize(WPARAM type, LPARAM);
    LRESULT OnWindowPosChanging(WPARAM, LPARAM position);
    BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    LRESULT OnDeviceEvent(WPARAM device, LPARAM code);
    LRESULT OnTrayNotify(WPARAM icon, LPARAM mouse);
    LRESULT OnTaskbarCreated(WPARAM, LPARAM);
    LRESULT OnMenuCommand(WPARAM wParam, LPARAM menu);
    void OnLedOn();
    void OnLedOff();
    void OnRescanBus();
    DECLARE_MESSAGE_MAP()

private:
    // The steps of OnInitDialog; those that return false have told the user why the program ends.
    void AddAboutToSystemMenu();
    void LoadMenuLabels();
    bool LoadChipLibrary(const char* library);
    void MakeWindowTitle(const char* library);
    bool TakeWindowTitle();
    bool StartChip();
    void ReadBackupPath();
    void ChooseDebugOrHidden();

    void RefreshDeviceList();
    // The device is one of the listed ones.
    bool Listed(uint32_t device) const;

    // Flows. A new one begins with a fresh look at the enclosures; one that goes on through an event the monitor
    // posts to itself (a menu choice, the erase after the unlock dialog and back) keeps the enclosure it began with.
    hid::FlowTarget BeginFlow(uint32_t device, uint32_t code);
    void PostFlow(const hid::FlowTarget& target, uint32_t code);
    // The device as the last look has it.
    hid::FlowTarget TargetNow(uint32_t device);
    // Still the flow's enclosure in the last look, without a new one (on the Windows 9x path it is asked).
    bool Current(const hid::FlowTarget& target) const;
    void SetLeds(uint8_t on);
    void AddIcon();
    void DeleteIcon();
    bool BuildTrayMenu();
    bool AppendTray(UINT flags, UINT_PTR id, const char* text, HMENU submenu = nullptr, bool defaultState = false);
    HMENU BuildDeviceMenu(int index);
    void DestroyTrayMenu();
    // An event that has no action of its own, told to the user.
    void TellEvent(uint32_t code, uint32_t device);
    // The Windows 9x path (OrvHidDlg9x.cpp).
    void DispatchWin9x(uint32_t code, const hid::FlowTarget& target);
    void MenuChoiceWin9x(UINT id);
    HMENU BuildAspiMenu();
    void StartRetrospect();  // the outside backup product
    void DisableSecurity(const hid::FlowTarget& target);
    void EraseDrive(const hid::FlowTarget& target, hid::DeviceState before, bool askUnlockOnNo);

    HICON m_hIcon;
    bool m_busy = false;
    ChipDeviceList m_devices;
    CString m_debugText;
    bool m_debug = false;
    bool m_keepHidden = false;  // no DEBUG.TXT: the window is never shown
    std::wstring m_backupPath;

    HMENU m_trayMenu = nullptr;
    int m_trayCount = 0;
    HMENU m_submenus[kChipMaxDevices] = {};
    hid::FlowTarget m_menuTargets[kChipMaxDevices];  // the enclosure of each submenu when the menu was built

    hid::Sightings m_sightings;  // of the chip library's handles
    struct PendingFlow {
        uint32_t code;
        hid::FlowTarget target;
    };
    std::vector<PendingFlow> m_pending;  // flows posted on, not yet dispatched
    bool m_noteFlag = true;  // the "is running" note may show
    bool m_iconShown = false;  // the notification icon is added
};
