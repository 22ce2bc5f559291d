#include "SetupTexts.h"

#include "languages.h"

#include <cstdio>
#include <cstring>

void LoadSetupTexts(SetupTexts& texts, const char* folder, LANGID lang)
{
    std::memset(&texts, 0, sizeof texts);
    char file[MAX_PATH + 16];
    std::snprintf(file, sizeof file, "%s\\Language.ini", folder);
    const char* section = LanguageOf(lang).iniSection;
    for (int n = 0; n < TXT_COUNT; ++n)
        ::GetPrivateProfileStringA(section, kSetupTextKeys[n], "", texts.text[n], kSetupTextChars, file);
}
