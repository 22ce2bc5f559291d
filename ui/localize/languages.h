// The languages the programs speak, and which one a system language chooses. Everything that goes from the
// system language to a language reads it from this table: the localisation engine (its language code and the
// embedded document), the set-up program (its Language.ini section) and the tests (the code page of the
// systems, the names of their pictures).
#pragma once

#include <windows.h>

#include <cstddef>

enum class Language { kEnglish, kSimplifiedChinese, kTraditionalChinese };

struct LanguageInfo {
    Language language;
    LANGID systems[2];       // the system languages that choose it (English: every language no other row names)
    const char* code;        // the engine's language code and the langid of the language documents
    const char* iniSection;  // the section of the set-up program's Language.ini
    UINT codePage;           // the ANSI code page of the systems that choose it
};

// One row per language, in the order of Language.
inline constexpr LanguageInfo kLanguages[] = {
    {Language::kEnglish, {}, "en", "English", 1252},
    {Language::kSimplifiedChinese, {2052, 4100}, "zh-cn", "Chinese", 936},
    {Language::kTraditionalChinese, {1028, 3076}, "zh-ft", "Trichinese", 950},
};
inline constexpr size_t kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

constexpr const LanguageInfo& InfoOf(Language language)
{
    return kLanguages[static_cast<size_t>(language)];
}

// The language that the system language chooses.
constexpr const LanguageInfo& LanguageOf(LANGID system)
{
    for (const LanguageInfo& l : kLanguages) {
        for (LANGID s : l.systems) {
            if (s != 0 && s == system)
                return l;
        }
    }
    return InfoOf(Language::kEnglish);
}

namespace languages_detail {
constexpr bool RowsInOrder()
{
    for (size_t i = 0; i < kLanguageCount; ++i) {
        if (static_cast<size_t>(kLanguages[i].language) != i)
            return false;
    }
    return true;
}
}  // namespace languages_detail
static_assert(languages_detail::RowsInOrder(), "InfoOf indexes the table by Language");
