// Loading a language file beside the program: a 1 MB file of start tags that never close, against a
// well-formed file of the same size whose elements belong to another language; and a 2 MB file of texts
// for the language in use whose keys come again and again, against one of as many texts whose keys are
// all different (past the table's last row they are read and refused). All are found by the load in
// Lang\ and read through the filter of the language in use, as the password program reads them at
// start-up.
#include "figure.h"

#include "localize.h"
#include "localize_testing.h"

#include <cstdlib>
#include <string>

namespace {

constexpr size_t kDocumentBytes = 1000000;
constexpr size_t kRepeatedKeysBytes = 2000000;  // the texts it keeps fill most of the engine's 1 MB arena
constexpr int kDistinctKeys = 4000;              // nearly as many as the table's rows
constexpr int kLoadsPerRun = 5;

const std::string kEmbedded =
    "<PasswordSecurity><localization prog-version=\"1.0\"><language langid=\"en\" name=\"English\"/>"
    "<control lang=\"en\" key=\"IDOK\">OK</control></localization></PasswordSecurity>";
const std::string kHeader = "#define IDC_BTN_UNLOCK 1140\r\n";

const char kDocumentStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PasswordSecurity>\r\n"
                              "<localization prog-version=\"1.0\">\r\n"
                              "<language langid=\"en\" name=\"English\" en-name=\"English\"/>\r\n";

// The start of a language file for "en"; the body fills it up to kDocumentBytes.
std::string Document(const std::string& body)
{
    std::string doc = kDocumentStart;
    while (doc.size() + body.size() <= kDocumentBytes)
        doc += body;
    doc.append(kDocumentBytes - doc.size(), ' ');
    return doc;
}

// Start tags without their ">": every one of them runs on into the rest of the file.
std::string Unclosed()
{
    return Document("<font ");
}

// Fonts, controls and strings as a language file writes them, for another language than the one in
// use, so that every element is read and none fills the table.
std::string WellFormed()
{
    return Document("<font lang=\"zh-cn\" class=\"normal\" size=\"9\" face=\"default\"/>\r\n"
                    "<control lang=\"zh-cn\" key=\"IDC_BTN_UNLOCK\">Unlock</control>\r\n"
                    "<string lang=\"zh-cn\" key=\"UNLOCK_FAIL\">Password is incorrect!\\nPlease re-input.</string>\r\n");
}

// Texts for "en" of kRepeatedKeysBytes in all. Repeated: under kDistinctKeys keys, one after the other
// and then all over again, so that nearly every element replaces the text of a key stored before.
// Otherwise every key is a new one.
std::string ManyTexts(bool repeated)
{
    std::string doc = kDocumentStart;
    for (int i = 0;; ++i) {
        const int key = repeated ? i % kDistinctKeys : i;
        std::string element = "<string lang=\"en\" key=\"K" + std::to_string(key) + "\">OK</string>\r\n";
        if (doc.size() + element.size() > kRepeatedKeysBytes)
            break;
        doc += element;
    }
    doc.append(kRepeatedKeysBytes - doc.size(), ' ');
    return doc;
}

class LangFolder {
public:
    LangFolder()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"orvbench-localize-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder_.c_str(), nullptr);
        CreateDirectoryW((folder_ + L"\\Lang").c_str(), nullptr);
        file_ = folder_ + L"\\Lang\\big.xml";
    }
    ~LangFolder()
    {
        DeleteFileW(file_.c_str());
        RemoveDirectoryW((folder_ + L"\\Lang").c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    // Seconds that one load takes with this document as the only language file.
    double Load(const std::string& document)
    {
        HANDLE f = CreateFileW(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "cannot write the language file\n");
            std::exit(1);
        }
        DWORD written = 0;
        WriteFile(f, document.data(), DWORD(document.size()), &written, nullptr);
        CloseHandle(f);

        ResetLocalizationForTesting();
        SetProgramPathForTesting(folder_ + L"\\OrvPassword.exe");
        SetEmbeddedResourcesForTesting(kEmbedded.data(), kEmbedded.size(), kHeader.data(), kHeader.size());
        SetLanguageCode("en");
        int result = 0;
        double seconds = figure::Time([&] { result = LoadLocalization(); });
        if (result != 1) {
            std::fprintf(stderr, "the load failed\n");
            std::exit(1);
        }
        return seconds;
    }

private:
    std::wstring folder_;
    std::wstring file_;
};

// A load takes milliseconds: the fastest of a few, taken in turns with the reference, keeps one busy
// moment of the machine out of the figure.
void Measure(LangFolder& folder, const char* name, const std::string& subjectDoc, const std::string& referenceDoc)
{
    double reference = 0, subject = 0;
    for (int i = 0; i < kLoadsPerRun; ++i) {
        double r = folder.Load(referenceDoc), s = folder.Load(subjectDoc);
        reference = i == 0 || r < reference ? r : reference;
        subject = i == 0 || s < subject ? s : subject;
    }
    figure::Report(name, subject, reference, 2.0);
}

}  // namespace

int main()
{
    LangFolder folder;
    Measure(folder, "localize: 1 MB of unclosed tags", Unclosed(), WellFormed());
    Measure(folder, "localize: 2 MB of repeated keys", ManyTexts(true), ManyTexts(false));
    return 0;
}
