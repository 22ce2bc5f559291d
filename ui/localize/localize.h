// Localisation engine: language documents (embedded "Xml" resources and the
// Lang\*.xml files beside the program), the program's embedded resource header,
// and the table of texts looked up by key.
//
// One engine state per program; every operation works on that global state.
// Not thread-safe: call it from the user-interface thread only.
//
// A program embeds its documents and header through its lang.rc and, before
// showing any text:
//     SetEmbeddedResourceIds({IDR_XMLFANTI, IDR_LANGUAGE, IDR_XMLENGLISH, IDR_HEADER});
//     LANGID lang = GetSystemDefaultLangID();
//     SetLanguageId(lang);
//     SetLanguageCode(ChooseLanguageCode(lang));
//     languages = GetLanguageList();
//     LoadLocalization();
//     SetWindowTextW(hwnd, LookupText("TITLE_DLG_LOGIN"));
#pragma once

#include <windows.h>
// commdlg.h maps FindText to FindTextA/W; here it is the engine's lookup.
#undef FindText

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One row of the text table. Keyed rows carry id 0; identifier rows (from the
// resource header and the standard button ids) have a null key.
struct TextEntry {
    const char* key;      // in the arena, or null for an identifier entry
    int32_t id;           // control identifier, 0 for keyed entries
    const wchar_t* text;  // in the arena; for "font_<class>" rows it points at a FontSpec
};

constexpr int kTextTableRows = 4096;
constexpr size_t kTextArenaSize = 1000000;
constexpr size_t kFallbackChars = 1024;
constexpr size_t kLanguageCodeChars = 5;

struct TextTable {
    TextEntry rows[kTextTableRows];
    int last;  // index of the last used row, -1 when empty
};

struct FontSpec {
    const wchar_t* face;  // in the arena, or null when the document gives none
    int32_t size;
};

// Resource identifiers of a program's embedded documents and header.
struct EmbeddedResourceIds {
    WORD traditionalChinese;  // LANGID 1028 and 3076
    WORD simplifiedChinese;   // LANGID 2052 and 4100
    WORD other;               // any other LANGID
    WORD header;              // the program's resource header ("Header" type)
};

// Display name -> language code, one pair per document that has a <language>.
using LanguageList = std::map<std::wstring, std::string>;

// --- configuration (each program, before the first load) ------------------
// Which "Xml" and "Header" resources belong to this program.
void SetEmbeddedResourceIds(const EmbeddedResourceIds& ids);
// The system language that chooses the embedded document. Only the first
// document lookup uses it: the choice is kept for the life of the program.
void SetLanguageId(LANGID langId);
LANGID GetLanguageId();
// "zh-ft" for 1028/3076, "zh-cn" for 2052/4100, "en" for anything else.
const char* ChooseLanguageCode(LANGID langId);
// Copies at most five characters; an empty code loads as "en".
void SetLanguageCode(const char* code);
const char* GetLanguageCode();

// --- table ------------------------------------------------------------------
// Replaces the row with the same key (or, keyless, the keyless row with the
// same id) or appends one. Returns the row index, -1 when the table is full.
int StoreText(const char* key, int32_t id, const wchar_t* text);
// Text of the keyed row, or null.
const wchar_t* FindText(const char* key);
// Text of the keyed row, or "[?]key[?]" in a buffer shared by all misses.
const wchar_t* LookupText(const char* key);
const TextTable& GetTextTable();

// --- documents -----------------------------------------------------------------
// The program's embedded document for the language id (cached), or null.
// Also ends any Lang\*.xml enumeration in progress.
const char* SelectEmbeddedXml(size_t* size);
// The next Lang\*.xml file beside the program, or null at the end or on a
// read failure. The buffer stays valid until the next call.
const char* NextLanguageFile(size_t* size);
// The program's folder, ending in a backslash.
std::wstring GetProgramFolder();

// Rebuilds the table from the documents and the header. Nonzero on success.
int LoadLocalization();
// The languages offered by the embedded document and the language files, or
// null when none names one.
std::unique_ptr<LanguageList> GetLanguageList();
