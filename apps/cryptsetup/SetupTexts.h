// The set-up program's display texts, read from the Language.ini beside the program (or, when its folder has
// none, from the one in the folder that was the current directory at start): entry n is the value of the key
// "<name><n>" in the section of the system language (languages.h). The
// program and its tests name each text by its SetupText below, never by its key; the test of the installed
// Language.ini checks that every section holds exactly these keys. A new text: its line here, its line in each
// language/*.ini.
#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

#include "localize.h"
#include "resource.h"

// X(NAME, KEY) for each text, in the order of its number: TXT_NAME in the code, KEY in Language.ini.
#define ORVCRYPTSETUP_TEXTS(X)                                                        \
    X(TXT_APP_NAME, "APP_NAME0")                                                     \
    X(TXT_IDCANCEL, "IDCANCEL1")                                                     \
    X(TXT_IDOK, "IDOK2")                                                             \
    X(TXT_IDYES, "IDYES3")                                                           \
    X(TXT_IDNO, "IDNO4")                                                             \
    X(TXT_PRODUCT, "ID_PRODUCT5")                                                    \
    X(TXT_COMPANY, "ID_COMMANY6")                                                    \
    X(TXT_DEVICE, "IDC_TXT_DEVICE7")                                                 \
    X(TXT_HDD, "IDC_TXT_HDD8")                                                       \
    X(TXT_PUBLIC, "IDC_TXT_PUBLIC9")                                                 \
    X(TXT_SECURITY, "IDC_TXT_SECURITY10")                                            \
    X(TXT_BTN_SETUP, "ID_BTN_SETUP11")                                               \
    X(TXT_AES_INIT_FAIL, "AES_INIT_FAIL12")                                          \
    X(TXT_SCAN_DETECT_PSW_TOOL, "SCAN_DETECT_PSW_TOOL13")                            \
    X(TXT_HDD_BEEN_ENCRYPTED, "HDD_BEEN_ENCRYPTED14")                                \
    X(TXT_PARTITION_SIZE_ERROR, "PARTITION_SIZE_ERROR15")                            \
    X(TXT_SIZE_ERROR, "SIZE_ERROR16")                                                \
    X(TXT_SETUP_WARNING, "SETUP_WARNNING17")                                         \
    X(TXT_PARTITION_FAIL, "PARITION_FAIL18")                                         \
    X(TXT_DOWNLOAD_ISO_FAIL, "DOWNLOAD_ISO_FAIL19")                                  \
    X(TXT_SETUP_OK, "SETUP_OK20")                                                    \
    X(TXT_LOGO, "ID_LOGO21")                                                         \
    X(TXT_INTEGER_ERROR, "ID_INTERERROR22")                                          \
    /* the enclosure shown is attached but did not answer */                         \
    X(TXT_DEVICE_NO_ANSWER, "DEVICE_NO_ANSWER23")                                    \
    /* the enclosure shown is gone; nothing was written */                           \
    X(TXT_DEVICE_GONE, "DEVICE_GONE24")                                              \
    /* no answer to the layout, and none read back: it may have been written */      \
    X(TXT_LAYOUT_UNCONFIRMED, "LAYOUT_UNCONFIRMED25")                                \
    /* the tools written, no answer to their close: the set-up may be complete */    \
    X(TXT_TOOLS_UNCONFIRMED, "TOOLS_UNCONFIRMED26")

#define ORVCRYPTSETUP_TEXT(name, key) name,
enum SetupText { ORVCRYPTSETUP_TEXTS(ORVCRYPTSETUP_TEXT) TXT_COUNT };
#undef ORVCRYPTSETUP_TEXT

#define ORVCRYPTSETUP_TEXT(name, key) key,
inline constexpr const char* kSetupTextKeys[TXT_COUNT] = {ORVCRYPTSETUP_TEXTS(ORVCRYPTSETUP_TEXT)};
#undef ORVCRYPTSETUP_TEXT

// The key of a text: its name followed by its number ("APP_NAME0" ... "TOOLS_UNCONFIRMED26").
constexpr const char* SetupTextKey(int n)
{
    return n >= 0 && n < TXT_COUNT ? kSetupTextKeys[n] : "";
}

namespace setup_texts_detail {
constexpr bool EndsWithNumber(const char* key, int n)
{
    size_t length = 0;
    while (key[length])
        ++length;
    do {
        if (length == 0 || key[--length] != '0' + n % 10)
            return false;
        n /= 10;
    } while (n);
    return length > 0 && (key[length - 1] < '0' || key[length - 1] > '9');
}
constexpr bool EveryKeyEndsWithItsNumber()
{
    for (int n = 0; n < TXT_COUNT; ++n) {
        if (!EndsWithNumber(kSetupTextKeys[n], n))
            return false;
    }
    return true;
}
}  // namespace setup_texts_detail
static_assert(setup_texts_detail::EveryKeyEndsWithItsNumber(), "the key of text n ends in n");

constexpr int kSetupTextChars = 260;

struct SetupTexts {
    char text[TXT_COUNT][kSetupTextChars];
};

// The Language.ini to read: beside, the one in the program's own folder; the one in the start folder only when
// the program's folder has none, so that a file left in whatever folder the program is started from never
// rewords its texts. Empty when neither is there.
std::wstring ChooseSetupTextsFile(const std::wstring& beside, const std::wstring& inStartFolder);

// Empties every text, then reads each from file (by its full path); what is missing stays empty. False when the
// file gives no warning before set-up for this language: without its texts the program must not offer one.
bool LoadSetupTexts(SetupTexts& texts, const std::wstring& file, LANGID lang);

// The localisation engine's documents (lang.rc), which only the "Find Language" command loads.
inline constexpr EmbeddedDocument kEmbeddedDocuments[] = {
    {Language::kEnglish, IDR_XML_ENGLISH},
    {Language::kSimplifiedChinese, IDR_XML_CHS},
    {Language::kTraditionalChinese, IDR_XML_CHT},
};
