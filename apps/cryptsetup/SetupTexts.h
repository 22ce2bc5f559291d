// The set-up program's display texts, read from Language.ini in the folder that was the current
// directory at start. Entry n is the value of the key "<name><n>" in the section of the system language.
#pragma once
#include <windows.h>

enum SetupText {
    TXT_APP_NAME = 0,
    TXT_IDCANCEL,
    TXT_IDOK,
    TXT_IDYES,
    TXT_IDNO,
    TXT_PRODUCT,
    TXT_COMPANY,
    TXT_DEVICE,
    TXT_HDD,
    TXT_PUBLIC,
    TXT_SECURITY,
    TXT_BTN_SETUP,
    TXT_AES_INIT_FAIL,
    TXT_SCAN_DETECT_PSW_TOOL,
    TXT_HDD_BEEN_ENCRYPTED,
    TXT_PARTITION_SIZE_ERROR,
    TXT_SIZE_ERROR,
    TXT_SETUP_WARNING,
    TXT_PARTITION_FAIL,
    TXT_DOWNLOAD_ISO_FAIL,
    TXT_SETUP_OK,
    TXT_LOGO,
    TXT_INTEGER_ERROR,
    TXT_DEVICE_NO_ANSWER,  // the enclosure shown is attached but did not answer
    TXT_DEVICE_GONE,       // the enclosure shown is gone; nothing was written
    TXT_COUNT
};

constexpr int kSetupTextChars = 260;

struct SetupTexts {
    char text[TXT_COUNT][kSetupTextChars];
};

// "Trichinese" for 1028 and 3076, "Chinese" for 2052 and 4100, "English" for every other language.
const char* LanguageSection(LANGID lang);
// The key of entry n: its name followed by n ("APP_NAME0" ... "DEVICE_GONE24").
const char* SetupTextKey(int n);
// Empties every text, then reads each from folder\Language.ini; what is missing stays empty.
void LoadSetupTexts(SetupTexts& texts, const char* folder, LANGID lang);
