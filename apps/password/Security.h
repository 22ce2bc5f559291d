// The user's rights and the device commands they choose, the password length rule and the message boxes.
#pragma once
#include "Dialog.h"
#include "EnclosureIdentity.h"
#include "OrvCommon.h"
#include "TextKeys.h"

// True when the user's token holds the local Administrators group. Administrators send the plain
// commands; other users send the Request commands through the USB pass-through library.
extern bool g_administrator;

// The token-group test: any group SID equal to BUILTIN\Administrators.
bool IsAdministrator();

// What ReadStatus gives when the bridge did not tell: the read failed, or the bridge answered that it is
// busy (it refuses every command while it works). Nothing may be concluded from it, least of all
// "no password".
constexpr int kStatusUnknown = -1;

// Byte 0 of a status read of device (0-255), or kStatusUnknown. With triesLeft, also byte 1: the unlock tries
// the bridge still allows before it locks itself out (left alone when the status is unknown).
int ReadStatus(COrvaneDevice* device, int* triesLeft = nullptr);

// What a status tells of the password: set (locked, open or locked out), not set (no password, or no key), or
// nothing - none could be read, or a value the bridge does not define.
enum class PasswordState { kSet, kNotSet, kUnknown };
PasswordState PasswordStateOf(int status);

// What became of an unlock, judged by the status after it: only the bridge's refusal of the password is a
// wrong password (it spends one of the bridge's tries, or locks it out); a device that did not answer,
// or refused the command before looking at the password, is no try; an unlock that took effect is one
// whatever the commands around it reported.
enum class UnlockOutcome { kUnlocked, kWrongPassword, kLockedOut, kNoAnswer };
UnlockOutcome JudgeUnlock(bool accepted, int statusAfter, int triesBefore, int triesAfter);

// Whether the enclosure of device is still attached, answering or not: its device path still opens
// (administrator), or its hub still has a device of its vendor connected behind its port (USB path). A busy bridge
// fails every command and is not found by a scan; this tells it from one that is gone.
bool EnclosureStillThere(COrvaneDevice* device);

// Byte 0 of a fresh status read of device, stored in the device as the scans store it (the commands' preconditions
// test it); false when the bridge did not tell.
bool StoreStatus(COrvaneDevice* device);

// Where a dialog finds the device of the enclosure it was opened for. Every scan replaces the device objects, so a
// dialog keeps the flow begun for the enclosure and asks for the device only when it acts.
enum class Reach { kReady, kGone, kNoAnswer };
class EnclosureSource {
public:
    // The flow's enclosure's device in the program's last scan, or null; nothing is sent.
    virtual COrvaneDevice* FindDevice(const EnclosureFlow& flow) = 0;
    // The flow's enclosure's device for a command now: never once it was seen gone, confirmed to be that enclosure
    // where it is reached, and its status freshly stored in it.
    virtual Reach ReachDevice(EnclosureFlow& flow, COrvaneDevice** device) = 0;

protected:
    ~EnclosureSource() = default;
};

// The flow's enclosure's device, ready for a command; null after the user was told that the enclosure is gone
// (DEVICE_MISS, and *gone set) or does not answer (DEVICE_BUSY).
COrvaneDevice* ReachEnclosure(EnclosureSource* source, EnclosureFlow& flow, bool* gone = nullptr);
// The same for a dialog opened for the enclosure, which ends with endWith when the enclosure is gone (and stays for
// another try when it did not answer).
COrvaneDevice* ReachEnclosure(CDialog& dialog, EnclosureSource* source, EnclosureFlow& flow, int endWith);

// The password, key and hidden-sector commands, plain or Request by g_administrator.
bool UnlockDevice(COrvaneDevice* device, CString& password);
bool SetPassword(COrvaneDevice* device, CString& password);
bool ChangeDevicePassword(COrvaneDevice* device, CString& newPassword, CString& currentPassword);
bool DisableDevicePassword(COrvaneDevice* device, CString& password);
bool GenerateKey(COrvaneDevice* device);
bool ReadHiddenSector(COrvaneDevice* device, char* out512, int sector);
bool WriteHiddenSector(COrvaneDevice* device, char* data512, int sector);

// The key of the message for a password that is too short, too long or empty; null when 4 to 32
// characters long.
const TextKey* PasswordLengthProblem(const CString& password);
// Shows the message of PasswordLengthProblem and returns false, or returns true silently.
bool ValidatePasswordLength(const CString& password);

// A message box without owner, captioned "OrvPassword", with the text of key.
int ShowMessage(TextKey key, UINT style);
