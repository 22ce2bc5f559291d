/*
 * Picks the plain command or the Request command for each device operation, reads and sorts the
 * bridge's status bytes, and finds a dialog's enclosure before the dialog acts. g_administrator
 * starts false, so the Request path is used until IsAdministrator's result is stored in it.
 * Dialogs call ReachEnclosure first: it tells the user why no device came, and it may end the
 * dialog. Every status read falls back to kStatusUnknown when the bridge is busy or silent.
 */
#include "Security.h"

#include "hw.h"
#include "localize.h"

#include <cstring>

bool g_administrator = false;

bool IsAdministrator()
{
    HANDLE token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    // The buffer is later read as TOKEN_GROUPS, which holds pointers, so it needs pointer
    // alignment.
    alignas(8) BYTE groups[1024];
    DWORD size = 0;
    // The token is closed right after the read, whether or not the read worked, so neither early
    // return below leaks it.
    BOOL read = hw::GetTokenInformation(token, TokenGroups, groups, sizeof groups, &size);
    ::CloseHandle(token);
    if (!read)
        return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators;
    // This builds BUILTIN\Administrators from the NT authority with two sub-authorities, the
    // builtin domain and the admins alias. The remaining six slots stay zero.
    if (!::AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                    0, 0, 0, &administrators))
        return false;
    const TOKEN_GROUPS* list = reinterpret_cast<const TOKEN_GROUPS*>(groups);
    bool found = false;
    // The loop stops at the first match. A token with no groups gives false, and the SID is freed
    // on both outcomes.
    for (DWORD i = 0; i < list->GroupCount && !found; ++i)
        found = ::EqualSid(list->Groups[i].Sid, administrators) != FALSE;
    ::FreeSid(administrators);
    return found;
}

namespace {

// The status bytes of a fresh read into out (room for 6); false when the bridge did not tell.
bool ReadStatusBytes(COrvaneDevice* device, char* out)
{
    if (g_administrator)
        return device->ReadSecurityStatus(out);
    // Byte 5 bit 7 of the answer: the bridge is busy (or the exchange went wrong).
    return device->ReadSecurityStatusRequest(out) != 0 && !(out[5] & 0x80);
}

}  // namespace

int ReadStatus(COrvaneDevice* device, int* triesLeft)
{
    char status[10] = {};
    // A null device or a silent bridge returns before triesLeft is written. The buffer is larger
    // than the six bytes the read fills and is zeroed first.
    if (!device || !ReadStatusBytes(device, status))
        return kStatusUnknown;
    if (triesLeft)
        *triesLeft = static_cast<unsigned char>(status[1]);
    // The status code is a byte 0-255: one that this program does not know is still a status the bridge told.
    return static_cast<unsigned char>(status[0]);
}

PasswordState PasswordStateOf(int status)
{
    // kStatusUnknown and any code not listed fall to kUnknown.
    switch (status) {
    case SEC_NO_PASSWORD:
    case SEC_NO_DEK:
        return PasswordState::kNotSet;
    case SEC_UNLOCK_EXPIRED:
    case SEC_UNLOCKED:
    case SEC_LOCKED:
        return PasswordState::kSet;
    default:
        return PasswordState::kUnknown;
    }
}

UnlockOutcome JudgeUnlock(bool accepted, int statusAfter, int triesBefore, int triesAfter)
{
    // The order matters. An unlocked status wins over a false accepted. With SEC_LOCKED, tries 3
    // before and 2 after give kWrongPassword, while 3 before and 3 after give kNoAnswer, because
    // no try was spent.
    if (accepted || statusAfter == SEC_UNLOCKED)
        return UnlockOutcome::kUnlocked;
    if (statusAfter == SEC_UNLOCK_EXPIRED)
        return UnlockOutcome::kLockedOut;
    if (statusAfter == SEC_LOCKED && triesAfter < triesBefore)
        return UnlockOutcome::kWrongPassword;
    return UnlockOutcome::kNoAnswer;
}

bool EnclosureStillThere(COrvaneDevice* device)
{
    if (!device)
        return false;
    // Over the USB transport its own hub tells whether a device is still connected behind its port: a bridge at work
    // may answer no request of the tunnel.
    if (!g_administrator)
        return UsbPortConnected(reinterpret_cast<HANDLE>(uintptr_t(device->m_UsbHub)), device->m_UsbPort,
                                UsbVendorOf(IdentityOf(device)));
    return PathStillThere(device->GetDevName());
}

bool StoreStatus(COrvaneDevice* device)
{
    if (!device)
        return false;
    // Zeroing first means no byte from an earlier scan survives where this read writes nothing.
    std::memset(device->m_SecurityStatus, 0, sizeof device->m_SecurityStatus);
    return ReadStatusBytes(device, reinterpret_cast<char*>(device->m_SecurityStatus));
}

COrvaneDevice* ReachEnclosure(EnclosureSource* source, EnclosureFlow& flow, bool* gone)
{
    COrvaneDevice* device = nullptr;
    // A null source counts as gone, so a dialog ends just as it would for a vanished enclosure.
    const Reach reach = source ? source->ReachDevice(flow, &device) : Reach::kGone;
    if (gone)
        *gone = reach == Reach::kGone;
    if (reach == Reach::kReady)
        return device;
    ShowMessage(reach == Reach::kGone ? TXT_DEVICE_MISS : TXT_DEVICE_BUSY, MB_ICONERROR);
    return nullptr;
}

COrvaneDevice* ReachEnclosure(CDialog& dialog, EnclosureSource* source, EnclosureFlow& flow, int endWith)
{
    bool gone = false;
    COrvaneDevice* device = ReachEnclosure(source, flow, &gone);
    if (gone)
        dialog.EndDialog(endWith);
    return device;
}

bool UnlockDevice(COrvaneDevice* device, CString& password)
{
    // Each command below returns false for a null device without sending anything. Otherwise it
    // passes on the chosen variant's result unchanged.
    if (!device)
        return false;
    return g_administrator ? device->UnLockDrive(password) : device->UnLockDriveRequest(password);
}

bool SetPassword(COrvaneDevice* device, CString& password)
{
    if (!device)
        return false;
    return g_administrator ? device->SetNewPassword(password) : device->SetNewPasswordRequest(password);
}

bool ChangeDevicePassword(COrvaneDevice* device, CString& newPassword, CString& currentPassword)
{
    if (!device)
        return false;
    return g_administrator ? device->ChangePassword(newPassword, currentPassword)
                           : device->ChangePasswordRequest(newPassword, currentPassword);
}

bool DisableDevicePassword(COrvaneDevice* device, CString& password)
{
    if (!device)
        return false;
    return g_administrator ? device->DisablePassword(password) : device->DisablePasswordRequest(password);
}

bool GenerateKey(COrvaneDevice* device)
{
    if (!device)
        return false;
    return g_administrator ? device->SetDEK() : device->SetDEKRequest();
}

bool ReadHiddenSector(COrvaneDevice* device, char* out512, int sector)
{
    if (!device)
        return false;
    return g_administrator ? device->ReadHiddenSector(out512, sector) : device->ReadHiddenSectorRequest(out512, sector);
}

bool WriteHiddenSector(COrvaneDevice* device, char* data512, int sector)
{
    if (!device)
        return false;
    return g_administrator ? device->WriteHiddenSector(data512, sector)
                           : device->WriteHiddenSectorRequest(data512, sector);
}

const TextKey* PasswordLengthProblem(const CString& password)
{
    // Empty is tested before the short case so that it gets its own message. For example, 3
    // characters gives MININUM and 33 gives MAXINUM, while 4 and 32 both pass.
    int length = password.GetLength();
    if (length == 0)
        return &TXT_TIP_PSW_EMPTY;
    if (length < 4)
        return &TXT_TIP_PSW_MININUM;
    if (length > 32)
        return &TXT_TIP_PSW_MAXINUM;
    return nullptr;
}

bool ValidatePasswordLength(const CString& password)
{
    const TextKey* problem = PasswordLengthProblem(password);
    if (!problem)
        return true;
    ShowMessage(*problem, MB_ICONQUESTION);
    return false;
}

int ShowMessage(TextKey key, UINT style)
{
    // With no owner window, the box disables no open dialog while it is shown.
    return ::MessageBoxW(nullptr, LookupText(key), L"OrvPassword", style);
}
