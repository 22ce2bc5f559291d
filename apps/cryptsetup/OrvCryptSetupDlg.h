// COrvCryptSetupDlg: the set-up program's one dialog. It checks the enclosure, offers the sizes of the
// public and secure areas, and runs the set-up: partition layout in the bridge, then (on threads of their
// own) the MBRs of the new disks and the tools image in the VCD, while the window closer (Processes.h) keeps
// the password program, launchers and AutoPlay out of the way. The dialog and its device check are in
// OrvCryptSetupDlg.cpp, the size fields and the start of a set-up in AreaSizes.cpp, the worker, the
// download and its progress in SetupWorker.cpp.
#pragma once
#include "BackdropDialog.h"
#include "EnclosureIdentity.h"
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
#include <string>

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
    bool LoadLanguageStrings();  // false: no texts for this system (no Language.ini, or none of its language)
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
    // Whether the dialog offers sizes to judge a typed one against; when not, the fields are shown again (told when
    // the enclosure shown did not answer).
    bool SizesToJudge();
    void RunSetup();
    // The areas of a set-up: public, secure, VCD, none.
    enum { kAreaCount = 4 };
    // After a look at the enclosure shown, the layout its sizes ask for; false (told) when there is none to lay out.
    bool SizesToLayOut();
    // The last warning agreed to, and the enclosure it was about still the one that answers where the set-up
    // writes; false (told) otherwise.
    bool WarnedAndStillThere();
    // Where the writes stop: the text the user is told, its icon, and whether the dialog looks again.
    struct SetupStop {
        int text;
        UINT icon;
        bool lookAgain;
    };
    static const SetupStop kPartitionsFailed, kNoAnswer, kLayoutRefused, kLayoutUnconfirmed;
    // The partition table cleaned, the hidden sectors wiped and the layout written into the bridge: null once
    // done, else where it stopped.
    const SetupStop* WriteLayout();
    // Whether the partition block stored in the selected device holds the layout of the set-up.
    bool HoldsLayout();
    // Whether the hidden sector reads back as zeros from the selected device.
    bool SectorWiped(int sector);
    // With the layout in the bridge: the password program kept out, the restart, and the threads and progress
    // that finish the set-up.
    void StartSetup();

    // Worker, download and progress.
    static DWORD WINAPI SetupWorker(LPVOID self);
    int CountSetupDrives();
    void StartIsoDownload();
    void StartWorker();
    void OnTimer(UINT_PTR id);
    LRESULT OnDownloadStarted(WPARAM wParam, LPARAM lParam);
    LRESULT OnDownloadFailed(WPARAM end, LPARAM lParam);
    LRESULT OnPartitionFailed(WPARAM wParam, LPARAM lParam);
    // Tells the user with text n that the set-up failed (or may not have completed) and leaves the dialog for another
    // try.
    void SetupFailed(int text, UINT icon = MB_ICONERROR);
    LRESULT OnEndSetup(WPARAM wParam, LPARAM lParam);
    void EndAsByOk();

    // Values between the fields and the sizes (without raising the fields' change handlers).
    void ReadValues();
    void ShowValues();
    // A message box of text n, caption the program's name; owner none.
    int Message(int n, UINT flags);
    // Clears the device pointers and counts, then lists the devices (mode 1) into the latest look.
    void Rescan();
    // Selects from the latest look the device of the enclosure the dialog shows while it is listed, else, with
    // no set-up under way, the last of the list (whose enclosure the dialog shows from then on); notes that
    // enclosure's disks and CD-ROMs, at most limit of each. False when none is selected. With no set-up under
    // way, an enclosure shown that the look neither lists nor finds attached is gone for the dialog: one that
    // comes later is taken up anew, however alike it answers.
    bool NoteDevices(int limit);
    // The selected device's own status and partition block (its sizes, the template of its partition
    // information), when it is not the last of the latest look, where the look stores them.
    void LoadState();
    // No device selected or noted; the enclosure shown stays.
    void Deselect();
    // No device selected or noted, and no enclosure shown.
    void ForgetDevices();
    // The enclosure the user saw, not selected by the last look: attached but not answering (a bridge at work is
    // found by no look), rather than gone.
    bool DoesNotAnswer(const EnclosureIdentity& enclosure);
    // The enclosure the dialog shows, as a dialog or flow begun for it keeps it: its identity, which of the
    // enclosures the dialog took up it is (one that answers alike, taken up after the dialog saw this one go, is
    // another), and whether the dialog has offered its sizes yet.
    struct Shown {
        EnclosureIdentity id;
        uint32_t takenUp;
        bool offered;
    };
    Shown ShownNow() const { return {m_target, m_takenUp, m_target.known && m_offered == m_takenUp}; }
    // Whether the dialog still shows the enclosure the user saw; when not, the user is told that it did not answer
    // or is gone - unless the latest look still lists it and set it aside itself. With none shown before, false:
    // the latest look shows what it found, and an enclosure attached there that did not answer is told.
    bool TargetStill(const Shown& seen);
    void EnableSizeFields(BOOL enable);
    void SetStatusText(const char* text);
    void SubclassControls();

    DECLARE_MESSAGE_MAP()

    SetupTexts m_texts;
    // The enclosure the dialog shows and sets up: the one of the last device of the list it was first found in,
    // kept while it is attached (the devices of each look are new objects), and the only one a set-up writes.
    EnclosureIdentity m_target;
    uint32_t m_takenUp = 0;                  // enclosures the dialog has taken up to show, the shown one the last
    uint32_t m_offered = 0;                  // the last of them whose sizes the dialog offered
    ApiScanList m_list = {};                 // the latest look
    COrvaneDevice* m_device = nullptr;       // selected: a device of that enclosure in the latest list
    COrvaneDevice* m_firstDisk = nullptr;    // that enclosure's first physical drive in the latest list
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
    Sole_Partition_info m_layout[kAreaCount] = {};  // the areas of the latest set-up
    bool m_noAnswer = false;                 // the latest look between set-ups found an enclosure that did not answer
    bool m_sizesOffered = false;             // the size fields are enabled: the sizes of an enclosure are offered
    volatile BYTE m_setupUnderWay = 0;
    // Set from the start, so that device arrivals are looked at before any set-up (an enclosure plugged in
    // after the program started is found); cleared only while a download runs.
    volatile BYTE m_downloadFinished = 1;
    BYTE m_editGuard = 0;
    volatile LONG m_exchanging = 0;
    volatile int m_closerState = CLOSER_IDLE;  // the window closer's state (Processes.h)
    CString m_statusText;
    std::wstring m_isoPath;
    wchar_t m_caption[50] = {};
    char m_title[16] = "OrvCryptSetup";
    volatile BYTE m_ending = 0;              // the dialog is being ended
    HANDLE m_setupMutex = nullptr;
    HANDLE m_closer = nullptr;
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
