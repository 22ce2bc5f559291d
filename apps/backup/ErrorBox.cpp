/*
 * Turns an error code into the engine's warning box: codes at or above 0xF0000000 take their text
 * from kErrors, and every other code takes the system's message.
 */
#include "ErrorBox.h"

#include "BackupShell.h"

namespace {

struct ErrorText {
    DWORD code;
    const wchar_t* text;
};

const ErrorText kErrors[] = {
    {ERR_SAME_FOLDER, L"Source-Folder & Destination-Folder can't be same"},
    {ERR_EMPTY_SOURCE, L"Source-Folder can't be empty"},
    {ERR_NO_SOURCE, L"Source-Folder not exist"},
    {ERR_NO_HID_UTILITY, L"HID Utility not found"},
    {ERR_NO_DEST_DRIVE, L"Destination Drive not exist"},
};

}  // namespace

std::wstring SystemErrorText(DWORD code, size_t limit)
{
    wchar_t text[400] = {};
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                               DWORD(limit < 400 ? limit : 400), nullptr);
    // FormatMessageW returns 0 on failure; the limit is capped at the 400-unit buffer.
    if (n == 0)
        return L"Unknown error";
    return std::wstring(text, n);
}

void ShowErrorBox(HWND owner, DWORD code)
{
    std::wstring text;
    if (code >= 0xF0000000u) {
        for (const ErrorText& e : kErrors)
            if (e.code == code)
                text = std::wstring(e.text) + L"\n";
    } else {
        text = SystemErrorText(code, 256);
    }
    ShowMessage(owner, (L"\n" + text).c_str(), L"Error Message", MB_ICONWARNING);
}
