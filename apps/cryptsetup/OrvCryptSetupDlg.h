// COrvCryptSetupDlg: the set-up program's one dialog. It checks the enclosure, offers the sizes of the
// public and secure areas, and runs the set-up: partition layout in the bridge, then (on threads of their
// own) the MBRs of the new disks and the tools image in the VCD, while the window closer (Processes.h) keeps
// the password program, launchers and AutoPlay out of the way. The dialog and its device check are in
// OrvCryptSetupDlg.cpp, the size fields and the start of a set-up in AreaSizes.cpp, the worker, the
// download and its progress in SetupWorker.cpp.
#pragma once
#include "BackdropDialog.h"
#include "FromatProgress.h"
#include "OrvCommon.h"
#include "Processes.h"
#include "RoundButton.h"
#include "SetupTexts.h"
#include "StyleButton.h"
#include "TextControls.h"
#include "localize.h"

#include <cstdint>
#include <memory>

class COrvCryptSetupDlg : public CBackdropDialog {
public:
    explicit COrvCryptSetupDlg(CWnd* parent = nullptr);
    ~COrvCryptSetupDlg() override;

protected:
    // Messages the threads post to the dialog: the download started (start the timer), the download was
    // refused or never got going (wParam 1: end the program, 0: stay), the dialog is to end as by OK, the
    // new disks did not come back or did not take their MBRs.
    enum : UINT {
        WM_SETUP_DOWNLOADING = WM_APP + 1,
        WM_SETUP_DOWNLOAD_FAILED,
        WM_SETUP_END,
        WM_SETUP_PARTITION_FAILED
    };
    // The timer that follows the download.
    enum : UINT { DOWNLOAD_TIMER = 1, DOWNLOAD_TIMER_MS = 300 };
    // The VCD's size in MB, which the available size leaves out.
    static constexpr uint64_t kVcdMb = 100;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Start-up, texts and the device check.
    void LoadLanguageStrings();
    void SetControlTexts();
    void LoadBackground();
    void SetLabelFonts();
    void ScanDevice();
    void FindLanguage();
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    BOOL OnDeviceChange(UINT event, DWORD_PTR data);
    LRESULT OnLButtonDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
    void OnExit();
    void OnMinimize();
    void OnEnter();
    void OnDestroy();

    // Sizes and the set-up sequence.
    void OnStatusChange();
    void OnAvailableChange();
    void OnVcdSizeChange();
    void OnSecureSizeChange();
    void OnPublicSizeChange();
    void OnAreaSizeChange(int field, uint64_t& size, uint64_t& other, bool showBeforeMessage);
    void RunSetup();

    // Worker, download and progress.
    static DWORD WINAPI SetupWorker(LPVOID self);
    int CountSetupDrives();
    void StartIsoDownload();
    void StartWorker();
    void OnTimer(UINT_PTR id);
    LRESULT OnDownloadStarted(WPARAM wParam, LPARAM lParam);
    LRESULT OnDownloadFailed(WPARAM end, LPARAM lParam);
    LRESULT OnPartitionFailed(WPARAM wParam, LPARAM lParam);
    // Tells the user with text n that the set-up failed and leaves the dialog for another try.
    void SetupFailed(int text);
    LRESULT OnEndSetup(WPARAM wParam, LPARAM lParam);
    void EndAsByOk();

    // Values between the fields and the sizes (without raising the fields' change handlers).
    void ReadValues();
    void ShowValues();
    // A message box of text n, caption the program's name; owner none.
    int Message(int n, UINT flags);
    // Clears the device pointers and counts, then lists the devices (mode 1).
    void Rescan(ApiScanList& list);
    // Notes the devices of a list that holds at least one: the selected one, the disks and CD-ROMs.
    void NoteDevices(const ApiScanList& list);
    // No device selected or noted.
    void ForgetDevices();
    void EnableSizeFields(BOOL enable);
    void SetStatusText(const char* text);
    void SubclassControls();

    DECLARE_MESSAGE_MAP()

    SetupTexts m_texts;
    COrvaneDevice* m_device = nullptr;       // selected: the last device of the latest list
    COrvaneDevice* m_firstDisk = nullptr;    // the first physical drive of the latest list
    COrvaneDevice* m_disks[4] = {};
    int m_diskCount = 0;
    COrvaneDevice* m_cdroms[4] = {};
    int m_cdromCount = 0;
    int m_deviceCount = 0;
    uint64_t m_totalSize = 0;
    uint64_t m_availableSize = 0;
    uint64_t m_vcdSize = 0;
    uint64_t m_secureSize = 0;
    uint64_t m_publicSize = 0;
    volatile BYTE m_setupUnderWay = 0;
    // Set from the start, so that device arrivals are looked at before any set-up (an enclosure plugged in
    // after the program started is found); cleared only while a download runs.
    volatile BYTE m_downloadFinished = 1;
    BYTE m_editGuard = 0;
    volatile LONG m_exchanging = 0;
    volatile int m_closerState = CLOSER_IDLE;  // the window closer's state (Processes.h)
    CString m_statusText;
    char m_isoPath[MAX_PATH + 32] = {};
    wchar_t m_caption[50] = {};
    char m_title[16] = "OrvCryptSetup";
    volatile BYTE m_ending = 0;              // the dialog is being ended
    HANDLE m_setupMutex = nullptr;
    HANDLE m_closer = nullptr;
    char m_backgroundPath[MAX_PATH + 32] = {};
    HICON m_hIcon = nullptr;
    std::unique_ptr<LanguageList> m_languages;
    CFromatProgress m_progress;

    // The controls.
    CHoverEdit m_statusEdit;
    CHoverEdit m_availableEdit;
    CTintEdit m_vcdEdit;
    CHoverEdit m_secureEdit;
    CHoverEdit m_publicEdit;
    CStyleButton m_exitButton;
    CStyleButton m_minButton;
    CRoundButton m_setupButton;
    enum { LABEL_LOGO, LABEL_PRODUCT, LABEL_COMPANY, LABEL_COUNT = 10 };
    CTextLabel m_labels[LABEL_COUNT];
};
