#include "SetupTexts.h"

#include "languages.h"

#include <cstring>

namespace {

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// text in the ANSI code page, cut to what the buffer holds (whole characters).
void Store(const wchar_t* text, char (&out)[kSetupTextChars])
{
    char whole[kSetupTextChars * 2] = {};
    const int n = ::WideCharToMultiByte(CP_ACP, 0, text, -1, whole, sizeof whole, nullptr, nullptr);
    int end = 0;
    for (int at = 0; at < n - 1 && whole[at];) {
        const int next = at + (::IsDBCSLeadByte(BYTE(whole[at])) && whole[at + 1] ? 2 : 1);
        if (next > kSetupTextChars - 1)
            break;
        end = at = next;
    }
    std::memcpy(out, whole, size_t(end));
    out[end] = 0;
}

std::wstring Ascii(const char* text)
{
    return std::wstring(text, text + std::strlen(text));
}

}  // namespace

std::wstring ChooseSetupTextsFile(const std::wstring& beside, const std::wstring& inStartFolder)
{
    if (IsFile(beside))
        return beside;
    return IsFile(inStartFolder) ? inStartFolder : std::wstring();
}

bool LoadSetupTexts(SetupTexts& texts, const std::wstring& file, LANGID lang)
{
    std::memset(&texts, 0, sizeof texts);
    if (file.empty())
        return false;
    // The file is read through its UTF-16 path (any folder); each section is in the code page of its systems,
    // which the profile functions convert from, and the texts go back into it.
    const std::wstring section = Ascii(LanguageOf(lang).iniSection);
    for (int n = 0; n < TXT_COUNT; ++n) {
        wchar_t text[kSetupTextChars] = {};
        ::GetPrivateProfileStringW(section.c_str(), Ascii(kSetupTextKeys[n]).c_str(), L"", text, kSetupTextChars,
                                   file.c_str());
        Store(text, texts.text[n]);
    }
    return texts.text[TXT_SETUP_WARNING][0] != 0;
}
