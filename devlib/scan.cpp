// Finding enclosures: the physical scan over the Windows device names, the drive-letter scan that ties
// each device to its volumes, the scan over the USB transport; the letter lists by drive type; safe
// removal; the "Scan Bus" dialog.
#include "internal.h"

#include "ScanBusDlg.h"
#include "resource.h"
#include "hw.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The physical scan stops probing once the shared table holds this many devices.
const int kTableSize = 16;
// Id of the dialog's one-second scan timer; OnTimer ignores ticks that carry any other id.
const UINT_PTR kScanTimer = 5;

// Puts the device at index count and then increments count, so the table fills in scan order.
void Append(COrvaneDevice* device)
{
    g_devices.slot[g_devices.count++] = device;
}

// Used for a device that came from the USB search: its hub handle is closed before the object is
// deleted, because the object owns that handle.
void Discard(COrvaneDevice* device)
{
    ReleaseUsbAddress(device);
    delete device;
}

// Shows the failed step in a message box with no owner; the scan goes on after it is dismissed.
void ShowFailure(const char* text)
{
    ::MessageBoxA(nullptr, text, "OrvCommon", MB_OK);
}

// Maps status byte 0 to a text by index: 2 gives "Unlock" and 3 gives "Lock", while any code of 5
// or above gives "Unknown". The field is cleared before the copy.
void SetStatusText(COrvaneDevice* device)
{
    static const char* const texts[] = {"No Password", "Unlock Expire", "Unlock", "Lock", "No DEK"};
    uint8_t code = device->m_SecurityStatus[0];
    const char* text = code < 5 ? texts[code] : "Unknown";
    std::memset(device->m_StatusText, 0, sizeof device->m_StatusText);
    std::strcpy(device->m_StatusText, text);
}

// The scans ask for the partition block only when no password is set or the disk is unlocked.
bool ReadsPartitionBlock(uint8_t status)
{
    return status == SEC_NO_PASSWORD || status == SEC_UNLOCKED;
}

// The device's letters whose drive type is (cdrom) or is not (!cdrom) a CD-ROM drive, in list order.
char* SplitLetters(COrvaneDevice& device, bool cdrom, char* out, size_t room)
{
    // n counts the letters written to out so far.
    size_t n = 0;
    // The scan ends at the first zero byte of m_DriveLetter, or at the end of the field if it has
    // none.
    for (size_t i = 0; i < sizeof device.m_DriveLetter && device.m_DriveLetter[i]; ++i) {
        char root[4] = {device.m_DriveLetter[i], ':', '\\', 0};
        bool isCdrom = hw::GetDriveTypeA(root) == DRIVE_CDROM;
        // The n + 1 < room test keeps one byte free for the terminator; with room 4, at most three
        // letters are stored and the rest are dropped.
        if (isCdrom == cdrom && n + 1 < room)
            out[n++] = device.m_DriveLetter[i];
    }
    // Terminated whatever an earlier call left in the field.
    out[n] = 0;
    // Returns out, so the callers can hand back their member field directly.
    return out;
}

}  // namespace

// ---- Scans ----

void ScanPhysicalDevices()
{
    // The table is cleared first, so each scan builds it from nothing.
    ClearDeviceTable();
    // Indices 0-15 name physical drives 0-15, indices 16-515 name CD-ROM devices 0-499 and indices
    // 516-1015 name tapes 0-499; for example, i = 20 names CdRom4.
    for (int i = 0; i < 1016 && g_devices.count < kTableSize; ++i) {
        char name[20];
        if (i < 16)
            std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%d", i);
        else if (i < 516)
            std::snprintf(name, sizeof name, "\\\\.\\CdRom%d", i - 16);
        else
            std::snprintf(name, sizeof name, "\\\\.\\Tape%d", i - 516);
        // Each candidate gets a fresh object; only an object that CheckOrvaneDevice accepts enters
        // the table, and every other one is deleted.
        COrvaneDevice* device = new COrvaneDevice;
        if (device->CheckOrvaneDevice(name))
            Append(device);
        else
            delete device;
    }
}

// Links devices to drive letters by comparing NVRAM images. The image behind each letter is read
// first, then the physical scan rebuilds the table, and each device takes every letter whose image
// equals its own. Returns the table's count.
int ScanDriveLetters()
{
    // The NVRAM image behind each letter D to Z; size 0 = no enclosure there.
    std::vector<CBaseNvram> slots(26);
    // Letters A, B and C are never probed.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        char path[20];
        std::snprintf(path, sizeof path, "\\\\.\\%c:", letter);
        // The probe object serves only to reach the image, and it is deleted whether or not the
        // letter holds an enclosure.
        COrvaneDevice* probe = new COrvaneDevice;
        if (probe->CheckOrvaneDevice(path))
            slots[letter - 'D'].SetBuffer(probe->m_Nvram.GetBuffer(), probe->GetDeviceNvramSize());
        delete probe;
    }

    // The physical scan runs after the letters are read and clears the table, so the letters are
    // set on freshly probed objects.
    ScanPhysicalDevices();
    for (int i = 0; i < g_devices.count; ++i)
        for (char letter = 'D'; letter <= 'Z'; ++letter) {
            CBaseNvram& slot = slots[letter - 'D'];
            // Empty slots are skipped, so no device matches a letter without an enclosure; one
            // device can take several letters.
            if (slot.GetNvramSize() && slot.EqualTo(&g_devices.slot[i]->m_Nvram))
                g_devices.slot[i]->SetDriveLetter(uint8_t(letter));
        }

    if (g_devices.count) {
        // The programs use the last device: its status, and its partition block where the bridge gives it.
        COrvaneDevice* last = g_devices.slot[g_devices.count - 1];
        // Only the first four status bytes are cleared; the tests show that the plain status read
        // moves 4 bytes.
        std::memset(last->m_SecurityStatus, 0, 4);
        // A failed read is reported, but the scan still goes on to the partition step with
        // whatever the status then holds.
        if (!last->ReadSecurityStatus(reinterpret_cast<char*>(last->m_SecurityStatus)))
            ShowFailure("Get Security Status FAIL!");
        if (ReadsPartitionBlock(last->m_SecurityStatus[0])) {
            std::memset(last->m_PartitionBlock, 0, sizeof last->m_PartitionBlock);
            if (!last->GetPartitionInformation(reinterpret_cast<char*>(last->m_PartitionBlock)))
                ShowFailure("Get Partition information FAIL!");
        }
        // The status text is set even after a failed read.
        SetStatusText(last);
    }
    // Returns 0 when no device was found.
    return g_devices.count;
}

// Finds at most one enclosure over the USB transport, in this order: address, identification,
// status, NVRAM. A failure before the device is appended discards the object and returns 0.
int ScanUsbDevice()
{
    ClearDeviceTable();
    COrvaneDevice* device = new COrvaneDevice;
    // GetDeviceHandle must run first, because it fills in the hub, port and unit that the
    // identification is sent to.
    if (!device->GetDeviceHandle() || !device->CheckOrvaneDeviceRequest()) {
        Discard(device);
        return 0;
    }
    std::memset(device->m_SecurityStatus, 0, sizeof device->m_SecurityStatus);
    // The result is 0 when the read failed, 1 when the bridge answered, and 2 when the bridge is
    // busy.
    int status = device->ReadSecurityStatusRequest(reinterpret_cast<char*>(device->m_SecurityStatus));
    if (status == 0) {
        Discard(device);
        return 0;
    }
    if (status == 1) {
        // The NVRAM read goes through Send, which reads the status again and sends nothing if the
        // bridge has turned busy.
        if (!device->ReadNVRAMRequest()) {
            Discard(device);
            return 0;
        }
        // The device is appended before the partition read, so a failed partition read still
        // leaves it in the table.
        Append(device);
        if (ReadsPartitionBlock(device->m_SecurityStatus[0])) {
            std::memset(device->m_PartitionBlock, 0, sizeof device->m_PartitionBlock);
            if (!device->GetPartitionInformationRequest(reinterpret_cast<char*>(device->m_PartitionBlock)))
                ShowFailure("Get Partition information FAIL!");
        }
    } else {
        // Busy: the device is there, its NVRAM and partition block are left for later.
        Append(device);
    }
    // For a busy device, the text comes from the status just read.
    SetStatusText(device);
    // Returns 1 when a device was added.
    return g_devices.count;
}

// ---- Letter lists ----

char* COrvaneDevice::CheckHDDDriveLetter()
{
    // Hard-disk letters are those whose drive type is anything but CD-ROM; they are written into
    // m_HddLetter, which is returned.
    return SplitLetters(*this, false, m_HddLetter, sizeof m_HddLetter);
}

// The CD-ROM letters are written into m_VcdLetter, which is returned.
char* COrvaneDevice::CheckVCDDriveLetter()
{
    return SplitLetters(*this, true, m_VcdLetter, sizeof m_VcdLetter);
}

// ---- Safe removal ----

// Every present USB device whose interface path carries the enclosure's "vid_xxxx" is asked to eject.
// True when at least one was asked and each request succeeded.
bool COrvaneDevice::StopStorDevice()
{
    static const GUID kUsbDevice = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
    // Only devices that are present are listed, enumerated through their device interfaces.
    HDEVINFO set = hw::SetupDiGetClassDevsA(&kUsbDevice, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;

    char vendor[16];
    // A vendor id of 0x13FD gives "vid_13fd"; the find below is case-sensitive, so the lower-case
    // hex matters.
    std::snprintf(vendor, sizeof vendor, "vid_%04x", m_UsbVendorId);
    int asked = 0, ejected = 0;
    SP_DEVICE_INTERFACE_DATA data;
    // The loop ends when SetupDiEnumDeviceInterfaces fails for an index.
    for (DWORD index = 0;; ++index) {
        std::memset(&data, 0, sizeof data);
        data.cbSize = sizeof data;
        if (!hw::SetupDiEnumDeviceInterfaces(set, nullptr, &kUsbDevice, index, &data))
            break;

        DWORD size = 0;
        // The first call, with no buffer, only asks for the size. If it does not fail with
        // ERROR_INSUFFICIENT_BUFFER, or if the size reported is smaller than the fixed header, the
        // interface is skipped.
        if (hw::SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &size, nullptr) ||
            ::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
            continue;
        std::vector<uint8_t> buffer(size + 1, 0);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
        // cbSize must be the size of the fixed header, not of the whole buffer, as SetupAPI
        // requires.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        SP_DEVINFO_DATA device;
        std::memset(&device, 0, sizeof device);
        device.cbSize = sizeof device;
        if (!hw::SetupDiGetDeviceInterfaceDetailA(set, &data, detail, size, nullptr, &device))
            continue;
        // The tab and the line break only pad the path; the vendor text may match anywhere inside
        // it.
        std::string line = std::string("\t") + detail->DevicePath + "\r\n";
        if (line.find(vendor) == std::string::npos)
            continue;

        ULONG status = 0, problem = 0;
        // The node status is only printed; it decides nothing.
        CONFIGRET result = hw::CM_Get_DevNode_Status(&status, &problem, device.DevInst, 0);
        if (result == CR_SUCCESS) {
            std::printf("OK - CM_Get_DevNode_Status()[%d]\n", int(result));
            std::printf("OK - CM_Get_DevNode_Status() sts [%lx]\n", status);
            std::printf("OK - CM_Get_DevNode_Status() pro [%lx]\n", problem);
        } else {
            std::printf("ERROR - CM_Get_DevNode_Status()[%d]\n", int(result));
            std::printf("ERROR - CM_Get_DevNode_Status()[%d]\n", int(::GetLastError()));
        }

        PNP_VETO_TYPE veto = PNP_VetoTypeUnknown;
        char vetoName[MAX_PATH] = "";
        // Every matching interface is asked to eject, even after an earlier request has failed.
        result = hw::CM_Request_Device_EjectA(device.DevInst, &veto, vetoName, MAX_PATH, 0);
        ++asked;
        if (result == CR_SUCCESS) {
            ++ejected;
            std::printf("OK - CM_Request_Device_Eject()[%d]\n", int(result));
        } else {
            std::printf("ERROR - CM_Request_Device_Eject()[%d]\n", int(result));
            std::printf("ERROR - CM_Request_Device_Eject()[%d]\n", int(::GetLastError()));
        }
        std::fflush(stdout);
    }
    hw::SetupDiDestroyDeviceInfoList(set);
    // With no match the result is false; with two matches and one refusal it is also false.
    return asked > 0 && ejected == asked;
}

// ---- The "Scan Bus" dialog ----

CScanBusDlg::CScanBusDlg(CWnd* parent) : CDialog(IDD_SCAN_BUS, parent), m_Tries(0) {}

// The first scan tick comes one second after the dialog opens.
BOOL CScanBusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetTimer(m_hWnd, kScanTimer, 1000, nullptr);
    return TRUE;
}

// Only WM_TIMER is handled, with *result set to 0; any other message returns false and is left to
// the default handling.
bool CScanBusDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR* result)
{
    if (message != WM_TIMER)
        return false;
    OnTimer(wParam);
    *result = 0;
    return true;
}

// Each tick rescans the USB transport. The first tick that finds a device stops the timer and ends
// the dialog, with the device count as its result. A failed tick only increments m_Tries, and the
// timer keeps running.
void CScanBusDlg::OnTimer(UINT_PTR id)
{
    if (id != kScanTimer)
        return;
    if (ScanUsbDevice() > 0) {
        ::KillTimer(m_hWnd, kScanTimer);
        EndDialog(g_devices.count);
    } else {
        ++m_Tries;
    }
}
