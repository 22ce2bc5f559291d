// The user's rights and the device commands they choose, the password length rule and the message boxes.
#pragma once
#include "OrvCommon.h"

// True when the user's token holds the local Administrators group. Administrators send the plain
// commands; other users send the Request commands through the USB pass-through library.
extern bool g_administrator;

// The token-group test: any group SID equal to BUILTIN\Administrators.
bool IsAdministrator();

// Byte 0 of a status read of device (a failed read gives 0).
int ReadStatus(COrvaneDevice* device);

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
const char* PasswordLengthProblem(const CString& password);
// Shows the message of PasswordLengthProblem and returns false, or returns true silently.
bool ValidatePasswordLength(const CString& password);

// A message box without owner, captioned "OrvPassword", with the text of key.
int ShowMessage(const char* key, UINT style);
