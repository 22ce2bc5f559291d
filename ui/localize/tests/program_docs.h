// Loads a program's embedded documents and header as the program does at
// start-up for a given system language.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "localize.h"
#include "localize_testing.h"

struct ExpectedText {
    const char* key;
    const char* utf8;
};

inline std::wstring FromUtf8(const char* utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &out[0], n);
    return out;
}

// Returns LoadLocalization's result; the language list comes back in *list.
template <size_t N>
int LoadAsProgram(const EmbeddedDocument (&documents)[N], WORD header, LANGID systemLanguage,
                  std::unique_ptr<LanguageList>* list = nullptr)
{
    ResetLocalizationForTesting();
    // A folder without Lang\*.xml: only the embedded documents count here.
    SetProgramPathForTesting(L"C:\\orv-localize-no-such-folder\\program.exe");
    SetEmbeddedResources(documents, header);
    SetLanguageId(systemLanguage);
    SetLanguageCode(LanguageOf(systemLanguage).code);
    auto languages = GetLanguageList();
    if (list)
        *list = std::move(languages);
    return LoadLocalization();
}

inline std::set<std::string> LoadedKeys()
{
    std::set<std::string> keys;
    const TextTable& table = GetTextTable();
    for (int i = 0; i <= table.last; ++i) {
        if (table.rows[i].key)
            keys.insert(table.rows[i].key);
    }
    return keys;
}

inline const wchar_t* IdentifierText(int32_t id)
{
    const TextTable& table = GetTextTable();
    for (int i = 0; i <= table.last; ++i) {
        if (!table.rows[i].key && table.rows[i].id == id)
            return table.rows[i].text;
    }
    return nullptr;
}

inline bool HasNonAscii(const wchar_t* s)
{
    for (; *s; ++s) {
        if (*s > 0x7F)
            return true;
    }
    return false;
}
