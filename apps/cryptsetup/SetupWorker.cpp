// The set-up after the partition layout is in the bridge: the worker that waits for the restarted
// enclosure's drives, lays an MBR on each of its disks and starts the ISO download into its VCD, and the
// dialog's timer that follows the download on the progress dialog until the set-up ends.
#include "OrvCryptSetupDlg.h"

#include "DiskOperate.h"
#include "Processes.h"
#include "hw.h"

#include <cstring>

namespace {

// How long the set-up waits for what it cannot hurry: the enclosure's drives after the restart and its
// CD-ROM before the download, in tries one second apart.
const int kDriveWaitTries = 120;
const int kCdromWaitTries = 120;

}  // namespace

// The drives of the enclosure being set up (two of each kind at most); another enclosure's never count.
int COrvCryptSetupDlg::CountSetupDrives()
{
    Rescan();
    if (!NoteDevices(2))
        return 0;
    return m_diskCount + m_cdromCount;
}

// The set-up goes on only when each step succeeded: the layout the bridge was given makes two disks, and
// each needs its MBR. Both disks not back in time, or an MBR not written, end the set-up with its message.
DWORD WINAPI COrvCryptSetupDlg::SetupWorker(LPVOID param)
{
    COrvCryptSetupDlg* self = static_cast<COrvCryptSetupDlg*>(param);
    hw::Sleep(3000);
    self->m_progress.SetPos(40);
    hw::Sleep(1000);
    bool disksBack = false;
    for (int tries = 0; tries < kDriveWaitTries && !self->m_ending; ++tries) {
        self->CountSetupDrives();
        if (self->m_diskCount >= 2) {
            disksBack = true;
            break;
        }
        hw::Sleep(1000);
    }
    if (self->m_ending)
        return 1;
    // The disks are the enclosure's just laid out only while it holds that layout: one that answers alike and
    // came in its place while it restarted holds its own, and gets no MBR.
    if (disksBack) {
        self->LoadState();
        disksBack = self->HoldsLayout();
    }
    if (!disksBack) {
        self->PostMessage(WM_SETUP_PARTITION_FAILED);
        return 1;
    }
    hw::Sleep(1000);
    self->m_progress.SetPos(55);
    for (int i = 0; i < 2; ++i) {
        CDiskOperate disk;
        if (!disk.InitDisk(self->m_disks[i]->GetDevName())) {
            self->PostMessage(WM_SETUP_PARTITION_FAILED);
            return 1;
        }
        hw::Sleep(100);
    }
    self->m_progress.SetPos(80);
    self->StartIsoDownload();
    return 1;
}

void COrvCryptSetupDlg::StartWorker()
{
    if (!m_device)
        return;
    m_closerState = CLOSER_RUNNING;
    if (HANDLE worker = ::CreateThread(nullptr, 0, SetupWorker, this, 0, nullptr))
        ::CloseHandle(worker);
}

void COrvCryptSetupDlg::StartIsoDownload()
{
    hw::Sleep(500);
    for (int tries = 0;; ) {
        ScanDevice();
        hw::Sleep(1000);
        if (m_cdromCount > 0 || m_ending)
            break;
        // The VCD never came: the download cannot start; the user may try again.
        if (++tries >= kCdromWaitTries) {
            PostMessage(WM_SETUP_DOWNLOAD_FAILED, 0);
            return;
        }
    }
    if (!m_device || m_ending)
        return;
    m_downloadFinished = 0;
    if (m_device->DownloadISO(m_isoPath.c_str()))
        PostMessage(WM_SETUP_DOWNLOADING);
    else
        PostMessage(WM_SETUP_DOWNLOAD_FAILED, 1);
}

LRESULT COrvCryptSetupDlg::OnDownloadStarted(WPARAM, LPARAM)
{
    SetTimer(DOWNLOAD_TIMER, DOWNLOAD_TIMER_MS);
    return 0;
}

// The download was refused at its start (end: the program ends), or its device never showed its VCD.
LRESULT COrvCryptSetupDlg::OnDownloadFailed(WPARAM end, LPARAM)
{
    if (!end) {
        SetupFailed(TXT_DOWNLOAD_ISO_FAIL);
        return 0;
    }
    m_progress.SetPos(100);
    Message(TXT_DOWNLOAD_ISO_FAIL, MB_ICONERROR);
    m_progress.Close();
    m_closerState = CLOSER_STOP;
    EndAsByOk();
    return 0;
}

LRESULT COrvCryptSetupDlg::OnPartitionFailed(WPARAM, LPARAM)
{
    SetupFailed(TXT_PARTITION_FAIL);
    return 0;
}

// A set-up that cannot go on: the user is told, and the dialog is left for another try (device changes
// are looked at again and Setup may be pressed).
void COrvCryptSetupDlg::SetupFailed(int text, UINT icon)
{
    m_progress.SetPos(100);
    Message(text, icon);
    m_progress.Close();
    m_closerState = CLOSER_STOP;
    m_downloadFinished = 1;
    m_setupUnderWay = 0;
}

void COrvCryptSetupDlg::OnTimer(UINT_PTR id)
{
    Default();
    if (!m_device || id != DOWNLOAD_TIMER)
        return;
    if (m_downloadFinished) {
        KillTimer(DOWNLOAD_TIMER);
        return;
    }
    if (!m_device->m_DownloadDone) {
        m_progress.SetPos(m_device->GetDownloadPOS());
        return;
    }
    m_downloadFinished = 1;
    m_closerState = CLOSER_STOP;
    m_progress.SetPos(100);
    if (m_device->m_DownloadSuccess == 1) {
        Message(TXT_SETUP_OK, MB_OK);
        m_progress.Close();
        EndAsByOk();
    } else if (m_device->m_DownloadUnconfirmed) {
        // The tools went whole but their close was not answered: the set-up may be complete, which nothing the
        // drive tells can confirm. The user learns so, and the dialog looks again to show the drive as it is.
        SetupFailed(TXT_TOOLS_UNCONFIRMED, MB_ICONWARNING);
        ScanDevice();
    } else {
        SetupFailed(TXT_DOWNLOAD_ISO_FAIL);
    }
}
