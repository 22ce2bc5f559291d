// The keys of OrvPassword's texts in its language documents (lang/*.xml, embedded by lang.rc), and the document
// each language loads. The program looks every text up by one of the TXT_ names below, so a mistyped key does
// not compile; the documents' test checks that each document holds exactly these keys. A new text: its key here,
// its text in each document.
#pragma once
#include "localize.h"
#include "resource.h"

// X(KEY) for each key: TXT_KEY is its name in the code, "KEY" its key in the documents. Keys that are also
// control names of resource.h give those controls their texts through the resource header as well.
#define ORVPASSWORD_TEXT_KEYS(X)                                                                                  \
    /* the main window and its menus */                                                                          \
    X(TITLE_DLG_LOGIN) X(TITLE_DLG_SECUIRYT_MANAGER) X(IDC_BTN_UNLOCK) X(IDC_BUTTON_CLOSE) X(IDC_BTN_CLEAN_PSW)  \
    X(IDC_BUTTON_DISABLEPSW) X(IDC_BUTTON_CHANGEPSW) X(IDC_BTN_LOCK) X(IDC_TXT_LOGIN) X(IDC_GBX_ENTER_PSW)       \
    X(IDC_TXT_PSW) X(IDC_GBX_HINT) X(IDC_ADVANCEDBUTTON)                                                         \
    X(IDM_INPUT_PSW) X(IDM_CLOSE) X(IDM_SET_PSW) X(IDM_SECUIRTY_MANAGER) X(IDM_LOCK_DEVICE) X(IDM_UNLOCK)        \
    /* the password dialogs */                                                                                   \
    X(TITLE_DLG_SET_PSW) X(TITLE_DLG_CHANGE_PSW) X(TITLE_DLG_DISABLE_PSW) X(TITLE_DLG_CLEAR_PSW)                 \
    X(IDC_GBX_NEW_PSW) X(IDC_GBX_CFM) X(IDC_CHK_SHOW_PSW) X(IDC_GBX_OLD_PSW) X(IDC_GBX_CHANGE_NEWPSW)            \
    X(IDC_GBX_CHANGE_CFMPSW) X(IDC_GBX_NEW_HINT) X(IDC_TXT_CLEAR_WARNNING)                                       \
    /* the standard buttons (IDCLOSE and IDHELP: looked up by the engine itself) */                              \
    X(IDOK) X(IDCANCEL) X(IDYES) X(IDNO) X(IDCLOSE) X(IDHELP)                                                    \
    /* messages */                                                                                               \
    X(DEVICE_MISS) X(DEVICE_BUSY) X(SET_PSW_TIP) X(AES_STATUS_EXPIRE) X(AES_NO_INIT) X(AES_INIT_FAIL)            \
    X(AES_INIT_NO_ANSWER)                                                                                        \
    X(AES_STATUS_UNKNOWN)                                                                                        \
    X(TIP_PSW_EMPTY) X(TIP_PSW_MININUM) X(TIP_PSW_MAXINUM) X(TIP_PSW_CODEPAGE) X(TIP_HINT_CODEPAGE)              \
    X(CHECK_CFM_FAIL) X(SET_PSW_OK) X(SET_PSW_FAIL) X(SET_PSW_NO_ANSWER) X(SET_PSW_HINT_FAIL)                    \
    X(CHANGE_PSW_OK) X(CHANGE_PSW_FAIL) X(CHANGE_PSW_NO_ANSWER)                                                  \
    X(DISABLE_PSW_WARNNING) X(DISABLE_PSW_OK) X(DISABLE_PSW_FAIL) X(DISABLE_PSW_NO_ANSWER)                       \
    X(LOCK_OPERATE) X(LOCK_DEVICE_FAIL) X(UNLOCK_FAIL) X(UNLOCK_LIMIT)                                           \
    X(CLEAN_PSW_WARNNING) X(CLEAN_PSW_LAST_WARNNING) X(CLEAR_PSW_OK) X(CLEAR_PSW_FAIL)                         \
    X(CLEAR_PSW_NO_ANSWER)

#define ORVPASSWORD_TEXT_KEY(key) inline constexpr TextKey TXT_##key{#key};
ORVPASSWORD_TEXT_KEYS(ORVPASSWORD_TEXT_KEY)
#undef ORVPASSWORD_TEXT_KEY

// Every key.
#define ORVPASSWORD_TEXT_KEY(key) TXT_##key,
inline constexpr TextKey kTextKeys[] = {ORVPASSWORD_TEXT_KEYS(ORVPASSWORD_TEXT_KEY)};
#undef ORVPASSWORD_TEXT_KEY

// The embedded documents (lang.rc). OrvPassword has no Simplified Chinese texts: those systems load a second copy
// of the English document.
inline constexpr EmbeddedDocument kEmbeddedDocuments[] = {
    {Language::kEnglish, IDR_XMLENGLISH},
    {Language::kSimplifiedChinese, IDR_LANGUAGE},
    {Language::kTraditionalChinese, IDR_XMLFANTI},
};
