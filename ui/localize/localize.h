// Localisation engine: language documents (embedded "Xml" resources and the
// Lang\*.xml files beside the program), the program's embedded resource header,
// and the table of texts looked up by key.
//
// One engine state per program; every operation works on that global state.
// Not thread-safe: call it from the user-interface thread only.
//
// A program embeds its documents and header through its lang.rc, names the keys
// of its texts in a header of its own (TextKey constants) and, before showing
// any text:
//     SetEmbeddedResources(kEmbeddedDocuments, IDR_HEADER);
//     LANGID lang = GetSystemDefaultLangID();
//     SetLanguageId(lang);
//     SetLanguageCode(LanguageOf(lang).code);
//     languages = GetLanguageList();
//     LoadLocalization();
//     SetWindowTextW(hwnd, LookupText(TXT_TITLE_DLG_LOGIN));
#pragma once

#include <windows.h>
// commdlg.h maps FindText to FindTextA/W; here it is the engine's lookup.
#undef FindText

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "languages.h"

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

// One of a program's embedded documents: the "Xml" resource of a language.
struct EmbeddedDocument {
    Language language;
    WORD resource;
};

// The key of a text, as a program names it in the header of its keys: a text is
// looked up by a name the compiler knows, never by a string written at the call.
class TextKey {
public:
    explicit constexpr TextKey(const char* name) : name_(name) {}
    constexpr const char* Name() const { return name_; }

private:
    const char* name_;
};

// Display name -> language code, one pair per document that has a <language>.
using LanguageList = std::map<std::wstring, std::string>;

// --- configuration (each program, before the first load) ------------------
// Which "Xml" resources and which "Header" resource belong to this program:
// one document per language (the system language's, or else the English one,
// is loaded), and the program's resource header.
void SetEmbeddedResources(const EmbeddedDocument* documents, size_t count, WORD header);
template <size_t N>
void SetEmbeddedResources(const EmbeddedDocument (&documents)[N], WORD header)
{
    SetEmbeddedResources(documents, N, header);
}
// The system language that chooses the embedded document (languages.h). Only
// the first document lookup uses it: the choice is kept for the life of the
// program.
void SetLanguageId(LANGID langId);
LANGID GetLanguageId();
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
inline const wchar_t* LookupText(TextKey key)
{
    return LookupText(key.Name());
}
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
