// The vendor commands over the USB pass-through library (OrvPassUsb.dll), for users who cannot open the
// disk itself. Each command is a 12-byte command block kept in the object and handed to the tunnel's
// execute; all but the identification and the restart read the bridge's 6-byte status first and give up
// when it is busy. Not traced.
#include "internal.h"

#include "OrvPassUsb.h"
#include "hw.h"
#include "load.h"
#include "passhash.h"

#include <cstring>

namespace {

HMODULE g_passUsb;  // OrvPassUsb.dll while bound

const DWORD kCommandWait = 1000;  // after password, key and VCD commands
const DWORD kUnlockWait = 2000;

bool CallSecond(int op, void* record)
{
    if (!g_transport.secondTransport)
        return false;
    return g_transport.secondTransport(op, record) != 0;
}

UsbTransferParam Transfer(COrvaneDevice& d, uint32_t direction, uint32_t length, uint8_t* cdb, void* data)
{
    UsbTransferParam p;
    std::memset(&p, 0, sizeof p);
    p.hub = reinterpret_cast<HANDLE>(uintptr_t(d.m_UsbHub));
    p.port = d.m_UsbPort;
    p.unit = d.m_UsbUnit;
    p.direction = direction;
    p.length = length;
    p.cdb = cdb;
    p.data = data;
    return p;
}

// The command block of a vendor command: READ BUFFER for data in, WRITE BUFFER otherwise, the code, the
// data length and the "NE" magic. Byte 9 is left alone: the callers clear the block first.
void FillCdb(uint8_t* cdb, bool in, uint32_t code, uint32_t length)
{
    cdb[0] = in ? 0x3C : 0x3B;
    cdb[1] = in ? 0x01 : 0x05;
    PutBigEndian(cdb + 2, code, 4);
    PutBigEndian(cdb + 6, length, 3);
    cdb[10] = 'N';
    cdb[11] = 'E';
}

// What became of a command: not sent (no transport, or the bridge is busy), or the tunnel's verdict.
enum Outcome { kNotSent, kFailed, kPassed };

// The common sequence after the precondition and the data block: a fresh status into the object, then
// the command block through the execute.
Outcome Send(COrvaneDevice& d, bool in, uint32_t code, uint32_t length, void* data)
{
    if (!g_transport.secondTransport) {
        NoteAnswer(false);
        return kNotSent;
    }
    std::memset(d.RequestCdb, 0, sizeof d.RequestCdb);
    std::memset(d.m_SecurityStatus, 0, sizeof d.m_SecurityStatus);
    // A failed status read does not stop the command; only a busy bridge does.
    if (d.ReadSecurityStatusRequest(reinterpret_cast<char*>(d.m_SecurityStatus)) == 2) {
        NoteAnswer(true);
        return kNotSent;
    }
    FillCdb(d.RequestCdb, in, code, length);
    UsbTransferParam p = Transfer(d, in ? 0x80 : 0, length, d.RequestCdb, data);
    const bool passed = CallSecond(SA_USB_EXECUTE, &p);
    NoteAnswer(AnsweredNow(passed));
    return passed ? kPassed : kFailed;
}

// A command followed by its wait (none for 0): false when not sent or failed.
bool Finish(Outcome outcome, DWORD wait)
{
    if (outcome == kNotSent)
        return false;
    if (wait)
        hw::Sleep(wait);
    return outcome == kPassed;
}

// Sends a password or key block (136 bytes), wipes it and waits: false when not sent or failed.
bool SendSecretBlock(COrvaneDevice& d, uint32_t code, uint8_t* block, DWORD wait)
{
    const uint32_t length = 136;
    bool ok = Finish(Send(d, false, code, length, block), wait);
    SecureZero(block, length);
    return ok;
}

// After a restart that failed: whether the command before it took effect, by a fresh status read into
// the object (a busy or silent bridge tells nothing, so no).
bool StatusNowIs(COrvaneDevice& d, uint8_t expected)
{
    std::memset(d.m_SecurityStatus, 0, sizeof d.m_SecurityStatus);
    return d.ReadSecurityStatusRequest(reinterpret_cast<char*>(d.m_SecurityStatus)) == 1 &&
           d.m_SecurityStatus[0] == expected;
}

}  // namespace

// ---- Binding ----

void BindSecondTransport()
{
    HMODULE library = hw::LoadBeside(hw::ThisModule(), "OrvPassUsb.dll");
    if (!library)
        return;  // the plain commands work without it
    if (g_passUsb)
        ::FreeLibrary(g_passUsb);
    g_passUsb = library;
    g_transport.secondTransport = reinterpret_cast<ApiSaEntry>(::GetProcAddress(library, "OrvPassUsb_API_SA"));
}

void ReleaseUsbAddress(COrvaneDevice* device)
{
    // The hub handle the search handed out belongs to the object that holds it.
    if (device && device->m_UsbHub) {
        hw::CloseHandle(reinterpret_cast<HANDLE>(uintptr_t(device->m_UsbHub)));
        device->m_UsbHub = 0;
    }
}

void CloseSecondTransport()
{
    g_transport.secondTransport = nullptr;
    if (g_passUsb) {
        ::FreeLibrary(g_passUsb);
        g_passUsb = nullptr;
    }
}

// ---- Address, identification, status ----

bool COrvaneDevice::GetDeviceHandle()
{
    static UsbDeviceAddress address;
    std::memset(&address, 0, sizeof address);
    if (!CallSecond(SA_USB_FIND, &address) || !address.hub)
        return false;
    m_UsbHub = uint32_t(reinterpret_cast<uintptr_t>(address.hub));
    m_UsbPort = address.port;
    m_UsbUnit = address.unit;
    return true;
}

bool COrvaneDevice::CheckOrvaneDeviceRequest()
{
    // Only the first 32 bytes arrive over this path: the ID dwords (bytes 56-63) stay 0.
    OrvaneInfoData block;
    std::memset(&block, 0, sizeof block);
    UsbTransferParam p = Transfer(*this, 0x80, sizeof block, RequestCdb, &block);
    if (!CallSecond(SA_USB_READ_ID, &p))
        return false;
    m_ChipEntry = FindChip(block);
    if (!m_ChipEntry)
        return false;
    char empty[1] = "";
    return SetDeviceInfo(empty, &block);
}

int COrvaneDevice::ReadSecurityStatusRequest(char* out)
{
    UsbTransferParam p = Transfer(*this, 0x80, 6, nullptr, out);
    if (!CallSecond(SA_USB_READ_STATUS, &p))
        return 0;
    // The busy bit is the stored status's, which is out itself when the library asks.
    return (m_SecurityStatus[5] & 0x80) ? 2 : 1;
}

bool COrvaneDevice::ReadNVRAMRequest()
{
    uint8_t image[512] = {};
    uint32_t size = GetDeviceNvramSize();
    if (Send(*this, true, VC_READ_NVRAM, size, image) != kPassed)
        return false;
    return TakeNvramImage(*this, image, size);
}

bool COrvaneDevice::GetPartitionInformationRequest(char* out)
{
    // Whatever 128 bytes arrive are taken; no state is refused and no checksum tested.
    return Finish(Send(*this, true, VC_READ_PARTITION, 128, out), 0);
}

// ---- Password and key commands ----

bool COrvaneDevice::ChangePasswordRequest(CString& first, CString& second)
{
    if (m_SecurityStatus[0] != SEC_UNLOCKED)
        return false;
    uint8_t block[136];
    BuildPasswordBlock(block, first, &second);
    return SendSecretBlock(*this, VC_CHANGE_PASSWORD, block, kCommandWait);
}

bool COrvaneDevice::DisablePasswordRequest(CString& password)
{
    if (m_SecurityStatus[0] != SEC_UNLOCKED)
        return false;
    uint8_t block[136];
    BuildPasswordBlock(block, password);
    return SendSecretBlock(*this, VC_DISABLE_PASSWORD, block, kCommandWait);
}

bool COrvaneDevice::SetNewPasswordRequest(CString& password)
{
    if (m_SecurityStatus[0] != SEC_NO_PASSWORD)
        return false;
    uint8_t block[136];
    BuildPasswordBlock(block, password);
    return SendSecretBlock(*this, VC_SET_PASSWORD, block, kCommandWait);
}

bool COrvaneDevice::UnLockDriveRequest(CString& password)
{
    if (m_SecurityStatus[0] != SEC_LOCKED)
        return false;
    uint8_t block[136];
    BuildPasswordBlock(block, password);
    return SendSecretBlock(*this, VC_UNLOCK, block, kUnlockWait) &&
           (DeviceRenumerate() || StatusNowIs(*this, SEC_UNLOCKED));
}

bool COrvaneDevice::SetDEKRequest()
{
    if (m_SecurityStatus[0] == SEC_UNLOCK_EXPIRED)
        return false;
    uint8_t block[136];
    char key[96] = {};
    if (!RandomN_Time(key))
        return false;
    BuildKeyBlock(block, key);
    SecureZero(key, sizeof key);
    return SendSecretBlock(*this, VC_SET_DEK, block, kCommandWait);
}

// ---- Lock, key erase, restart ----

bool COrvaneDevice::LockDriveRequest()
{
    if (m_SecurityStatus[0] != SEC_UNLOCKED)
        return false;
    return Finish(Send(*this, false, VC_LOCK, 0, nullptr), 0) &&
           (DeviceRenumerate() || StatusNowIs(*this, SEC_LOCKED));
}

bool COrvaneDevice::EraseDekRequest()
{
    if (m_SecurityStatus[0] == SEC_NO_DEK)
        return false;
    return Finish(Send(*this, false, VC_ERASE_DEK, 0, nullptr), 0) &&
           (DeviceRenumerate() || StatusNowIs(*this, SEC_NO_DEK));
}

bool COrvaneDevice::DeviceRenumerate()
{
    std::memset(RequestCdb, 0, sizeof RequestCdb);
    FillCdb(RequestCdb, false, VC_RESTART, 0);
    UsbTransferParam p = Transfer(*this, 0, 0, RequestCdb, nullptr);
    return CallSecond(SA_USB_EXECUTE, &p);
}

// ---- VCD ----

bool COrvaneDevice::MountVCDRequest()
{
    if (m_SecurityStatus[0] == SEC_LOCKED || m_SecurityStatus[0] == SEC_UNLOCK_EXPIRED)
        return false;
    return Finish(Send(*this, false, VC_MOUNT_VCD, 0, nullptr), kCommandWait);
}

bool COrvaneDevice::UnMountVCDRequest()
{
    return Finish(Send(*this, false, VC_UNMOUNT_VCD, 0, nullptr), kCommandWait);
}

bool COrvaneDevice::VCDControlRequest(bool on)
{
    if (!g_transport.secondTransport)
        return false;
    std::memset(RequestCdb, 0, sizeof RequestCdb);
    std::memset(m_SecurityStatus, 0, sizeof m_SecurityStatus);
    if (ReadSecurityStatusRequest(reinterpret_cast<char*>(m_SecurityStatus)) == 2)
        return false;
    UsbTransferParam p = Transfer(*this, on ? 1 : 0, 0, nullptr, nullptr);
    return CallSecond(SA_USB_VCD_FLAG, &p);
}

// ---- Hidden sectors ----

bool COrvaneDevice::ReadHiddenCapacityRequest(char* out)
{
    return Finish(Send(*this, true, VC_READ_HIDDEN_CAPACITY, 8, out), 0);
}

bool COrvaneDevice::ReadHiddenSectorRequest(char* out, int sector)
{
    return Finish(Send(*this, true, VC_HIDDEN_SECTOR | (uint32_t(sector) & 0xFFFF), 512, out), 0);
}

bool COrvaneDevice::WriteHiddenSectorRequest(char* data, int sector)
{
    return Finish(Send(*this, false, VC_HIDDEN_SECTOR | (uint32_t(sector) & 0xFFFF), 512, data), 0);
}
