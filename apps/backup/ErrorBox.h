// The copy engine's error box: its own error codes with their texts, and the system's messages.
#pragma once
#include <windows.h>

#include <string>

// The engine's error codes (a job's check).
enum : DWORD {
    ERR_SAME_FOLDER = 0xF0000001,
    ERR_EMPTY_SOURCE = 0xF0000002,
    ERR_NO_SOURCE = 0xF0000003,
    ERR_NO_HID_UTILITY = 0xF0000004,
    ERR_NO_DEST_DRIVE = 0xF0000005,
};

// The error box: "\n" and the text of code, captioned "Error Message".
void ShowErrorBox(HWND owner, DWORD code);

// The system's message for a system error code, at most limit characters, or "Unknown error".
std::wstring SystemErrorText(DWORD code, size_t limit);
