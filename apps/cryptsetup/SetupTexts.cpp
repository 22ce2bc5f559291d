#include "SetupTexts.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kKeys[TXT_COUNT] = {
    "APP_NAME0",         "IDCANCEL1",          "IDOK2",
    "IDYES3",            "IDNO4",              "ID_PRODUCT5",
    "ID_COMMANY6",       "IDC_TXT_DEVICE7",    "IDC_TXT_HDD8",
    "IDC_TXT_PUBLIC9",   "IDC_TXT_SECURITY10", "ID_BTN_SETUP11",
    "AES_INIT_FAIL12",   "SCAN_DETECT_PSW_TOOL13", "HDD_BEEN_ENCRYPTED14",
    "PARTITION_SIZE_ERROR15", "SIZE_ERROR16",  "SETUP_WARNNING17",
    "PARITION_FAIL18",   "DOWNLOAD_ISO_FAIL19", "SETUP_OK20",
    "ID_LOGO21",         "ID_INTERERROR22",    "DEVICE_NO_ANSWER23",
    "DEVICE_GONE24",
};

}  // namespace

const char* LanguageSection(LANGID lang)
{
    switch (lang) {
    case 1028:
    case 3076:
        return "Trichinese";
    case 2052:
    case 4100:
        return "Chinese";
    default:
        return "English";
    }
}

const char* SetupTextKey(int n)
{
    return n >= 0 && n < TXT_COUNT ? kKeys[n] : "";
}

void LoadSetupTexts(SetupTexts& texts, const char* folder, LANGID lang)
{
    std::memset(&texts, 0, sizeof texts);
    char file[MAX_PATH + 16];
    std::snprintf(file, sizeof file, "%s\\Language.ini", folder);
    const char* section = LanguageSection(lang);
    for (int n = 0; n < TXT_COUNT; ++n)
        ::GetPrivateProfileStringA(section, kKeys[n], "", texts.text[n], kSetupTextChars, file);
}
