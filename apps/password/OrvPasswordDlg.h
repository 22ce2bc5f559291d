// COrvPasswordDlg: OrvPassword's main window. It lives in the notification area, follows the security
// status of the enclosure with a one-shot timer, and offers login or the security manager.
#pragma once
#include "Edit.h"
#include "FoldingDialog.h"
#include "HintMSG.h"
#include "Menu.h"
#include "OrvCommon.h"
#include "Security.h"
#include "localize.h"

#include <memory>
#include <vector>

class COrvPasswordDlg : public CFoldingDialog, public EnclosureSource {
public:
    explicit COrvPasswordDlg(CWnd* parent = nullptr);
    ~COrvPasswordDlg() override;

    // The enclosures of the last scan, for the dialogs.
    COrvaneDevice* FindDevice(const EnclosureFlow& flow) override;
    Reach ReachDevice(EnclosureFlow& flow, COrvaneDevice** device) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnDialogExpanding(BOOL expanded) override;

    // Start-up and the state machine.
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    void OnRescanBus();
    void OnExit();
    void Rescan();
    // The current device of the last scan: the last one found; as administrator the first locked enclosure, the
    // one the login is for, whatever the order they were found in.
    void ChooseDevice();
    void SetMode(bool login);
    // The login is for the current device's enclosure: the flow goes on while that one is at its place, and a new
    // one begins otherwise, keeping nothing typed for another enclosure.
    void BeginLogin();
    void LabelControls();

    // The password operations.
    void OnUnlock();
    void OnLock();
    void OnSetPassword();
    void OnChangePassword();
    void OnDisablePassword();
    void OnForgotPassword();
    // Shows one of the password dialogs for the current device's enclosure.
    template <class Dialog>
    INT_PTR RunDeviceDialog(Dialog& dialog);
    // A flow under way for an enclosure: it is shown every scan while it lives.
    class WatchedFlow {
    public:
        WatchedFlow(COrvPasswordDlg& owner, EnclosureFlow& flow);
        ~WatchedFlow();
        WatchedFlow(const WatchedFlow&) = delete;
        WatchedFlow& operator=(const WatchedFlow&) = delete;

    private:
        COrvPasswordDlg& owner_;
        EnclosureFlow* flow_;
    };
    // An operation of the user's is under way: m_modalBusy is set until EndOperation, and the program does not end
    // meanwhile, so that the user sees how it ended.
    void BeginOperation();
    void EndOperation();

    // The notification icon, the window and the hint.
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void OnHideToTray();
    void OnShowMain();
    void OnShowHint();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void AddIcon();
    void DeleteIcon();
    LRESULT OnTaskbarCreated(WPARAM, LPARAM);
    // Shows the main window as the program decides (the only way it shows: see OnWindowPosChanging).
    void Show(int how);
    LRESULT OnWindowPosChanging(WPARAM, LPARAM lParam);
    // Empties the password member and its field without a trace.
    void WipePassword();
    void ClearPassword();
    // The steps of the state timer.
    bool ReadStateOrWait(int& status);
    void RetryMissingDevice();
    void ShowState(int status);
    void AskForPassword();
    void ShowLogin();
    void OfferKey();

    DECLARE_MESSAGE_MAP()

    CHintMSG m_hint;
    CMenu m_menuBar;        // no device
    CMenu m_menuSetPsw;     // status 0
    CMenu m_menuUnlock;     // status 2
    CMenu m_menuUserLock;   // status 1 or 3
    LANGID m_langId;
    char m_title[64];       // handed to the device library at load
    HICON m_hIcon;
    COrvaneDevice* m_device;
    ApiScanList m_list;     // the last scan's devices (those of an earlier scan are deleted)
    COrvaneDevice* m_adminDevices[16];
    std::unique_ptr<LanguageList> m_languages;
    int m_adminDeviceCount;
    CWnd m_scanBusButton;
    BYTE m_scanBusy;
    BYTE m_startPromptDone;
    BYTE m_keyGenerated;
    int m_expandingAllowed;
    int m_unlockFailures;
    CString m_password;
    CString m_loginTitle;
    CEdit m_passwordEdit;
    CWnd m_unlockButton;
    int m_modalBusy;        // one of our dialogs or questions is open
    BYTE m_markerAbsent;
    BYTE m_deviceMayVanish; // a lock or unlock restarts the bridge
    BYTE m_askedToProtect;
    int m_scanCount;
    BYTE m_hideNextLogin;
    BYTE m_unlockInProgress;
    BYTE m_rescanPending;   // a device change came while the bridge did not answer
    BYTE m_exitPending = 0; // the enclosure went while an operation was under way: the program ends after it
    BYTE m_iconShown = 0;   // the notification icon is added
    BYTE m_unknownStatusTold = 0;  // the user was told of the status this program does not know that looks find
    BYTE m_shownByProgram = 0;  // the program has shown its main window (the dialog manager's show is held back)
    EnclosureIdentity m_silentEnclosure;  // the last look missed it, though it is still attached (busy)
    EnclosureFlow m_loginFlow;            // the enclosure the login is shown for
    std::vector<EnclosureFlow*> m_flows;  // the dialogs' and questions' flows under way
};
