/*
 * Builds one program-wide table of localized texts and answers lookups from it. LoadLocalization
 * empties the table, then reads documents in order: the embedded "Xml" resource loads without a
 * language filter, and each Lang\*.xml file beside the program afterwards loads only when it names
 * the current language code, stopping after the first such file. The documents' fonts, controls
 * and strings become keyed rows; the standard buttons and the header's #define lines then add
 * identifier rows. All keys, texts and FontSpecs are copied into one arena that is rewound with
 * the table, and two hash indexes map keys and ids to rows. SelectEmbeddedXml closes any Lang
 * search in progress, so a loop that calls it first and NextLanguageFile after it walks the
 * embedded document and then every file from the start.
 */
#include "localize.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "localize_testing.h"
#include "xml_reader.h"

namespace {

// Output capacity for MultiByteToWideChar; a longer text converts to 0 units, which fails
// LoadTexts and leaves a font's face null.
constexpr size_t kMaxUtf16Units = 4096;  // per converted text, terminator included

TextTable g_table = {{}, -1};

// Where each key and each identifier lies in the table, so that a store or a lookup costs the same however
// many rows there are. Open addressing over twice as many slots as rows; a slot holds row + 1, 0 when free.
// Rows are never removed, only the whole table, so the slots are never removed either.
constexpr uint32_t kIndexSlots = 2 * kTextTableRows;
// With 4096 rows there are 8192 slots, so "i & 8191" equals "i % 8192".
static_assert((kIndexSlots & (kIndexSlots - 1)) == 0, "the index masks its hashes");
// Slots hold row + 1, at most 4096, which fits in int16_t.
int16_t g_keySlots[kIndexSlots];
int16_t g_idSlots[kIndexSlots];

// 32-bit FNV-1a over the key's bytes.
uint32_t KeyHash(const char* key)
{
    uint32_t h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

// Multiplies by an odd constant modulo 2^32; the index keeps only the low bits.
uint32_t IdHash(int32_t id)
{
    return static_cast<uint32_t>(id) * 2654435761u;
}

// The slot of the keyed row with this key, or the free slot where it would go.
int16_t* KeySlot(const char* key)
{
    // Linear probing. StoreText stops at 4096 rows, so at least half of the 8192 slots stay free
    // and every probe run reaches a free slot.
    for (uint32_t i = KeyHash(key);; ++i) {
        int16_t* slot = &g_keySlots[i & (kIndexSlots - 1)];
        if (*slot == 0 || std::strcmp(g_table.rows[*slot - 1].key, key) == 0)
            return slot;
    }
}

// The slot of the identifier row with this id, or the free slot where it would go.
int16_t* IdSlot(int32_t id)
{
    for (uint32_t i = IdHash(id);; ++i) {
        int16_t* slot = &g_idSlots[i & (kIndexSlots - 1)];
        // Only keyless stores reach this index, so it never points at a keyed row.
        if (*slot == 0 || g_table.rows[*slot - 1].id == id)
            return slot;
    }
}

// Allocated on first use and kept; ResetTable only rewinds the offset, so a new load overwrites
// the texts of the previous one.
char* g_arena = nullptr;
size_t g_arenaOffset = 0;

// Used as given until changed; only an empty code loads as "en".
char g_languageCode[kLanguageCodeChars + 1] = "zh-ft";
LANGID g_languageId = 0;
// The program's embedded documents by language (0: none) and its header resource.
WORD g_documentIds[kLanguageCount] = {};
WORD g_headerId = 0;

// Shared by every miss in LookupText, so each miss overwrites the previous placeholder.
wchar_t g_fallback[kFallbackChars];

// Cached after the first successful lookup; a failed lookup leaves null and is tried again on the
// next call.
const char* g_embeddedXml = nullptr;
size_t g_embeddedXmlSize = 0;
const char* g_header = nullptr;
size_t g_headerSize = 0;

// Kept open between NextLanguageFile calls so each call resumes the enumeration.
HANDLE g_search = INVALID_HANDLE_VALUE;
char* g_fileBuffer = nullptr;

// Test replacements.
bool g_programPathReplaced = false;
std::wstring g_programPath;
bool g_resourcesReplaced = false;
const char* g_testXml = nullptr;
size_t g_testXmlSize = 0;
const char* g_testHeader = nullptr;
size_t g_testHeaderSize = 0;

// Copies n bytes into the arena at its fill offset and returns their address;
// null when they do not fit (nothing changes then).
void* ArenaCopy(const void* bytes, size_t n)
{
    if (!g_arena) {
        g_arena = static_cast<char*>(std::malloc(kTextArenaSize));
        if (!g_arena)
            return nullptr;
    }
    // n is compared with the room left rather than added to the offset.
    if (n > kTextArenaSize - g_arenaOffset)
        return nullptr;
    char* at = g_arena + g_arenaOffset;
    std::memcpy(at, bytes, n);
    // Advances by n rounded up to a multiple of four, so the next copy starts four-byte aligned: n
    // = 6 advances 8.
    g_arenaOffset += (n + 3) & ~static_cast<size_t>(3);
    return at;
}

void ResetTable()
{
    // Old rows keep their contents but no slot reaches them, and the arena is rewritten from the
    // start.
    g_table.last = -1;
    std::memset(g_keySlots, 0, sizeof g_keySlots);
    std::memset(g_idSlots, 0, sizeof g_idSlots);
    g_arenaOffset = 0;
}

void CloseLanguageSearch()
{
    if (g_search != INVALID_HANDLE_VALUE) {
        FindClose(g_search);
        g_search = INVALID_HANDLE_VALUE;
    }
}

const char* LockNamedResource(WORD id, const char* type, size_t* size)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (!loaded)
        return nullptr;
    const char* data = static_cast<const char*>(LockResource(loaded));
    if (!data)
        return nullptr;
    *size = SizeofResource(nullptr, found);
    return data;
}

const char* SelectHeader(size_t* size)
{
    // Fetched once; only ResetLocalizationForTesting clears the cache.
    if (!g_header) {
        if (g_resourcesReplaced) {
            g_header = g_testHeader;
            g_headerSize = g_testHeaderSize;
        } else {
            g_header = LockNamedResource(g_headerId, "Header", &g_headerSize);
        }
    }
    *size = g_headerSize;
    return g_header;
}

std::wstring ProgramPath()
{
    if (g_programPathReplaced)
        return g_programPath;
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // GetModuleFileNameW returns the full buffer size when it truncates and 0 when it fails; both
    // give an empty path.
    path.resize(n < path.size() ? n : 0);
    return path;
}

int32_t ParseSize(const char* s)
{
    // Non-numeric text gives 0; out-of-range values are clamped to the int32_t limits.
    long v = std::strtol(s, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool LangMatches(const char* tag, const char* end, bool filtering, const char* code, char* attr)
{
    if (!filtering)
        return true;
    // Substring match: a lang of "zh-cn zh-ft" matches code "zh-ft". When filtering, an element
    // without a lang attribute is skipped.
    return XmlGetAttribute(tag, end, "lang", attr, kXmlValueBytes) && std::strstr(attr, code);
}

// Every <font> of the document: a FontSpec under "font_" + class.
bool LoadFonts(const char* doc, const char* end, bool filtering, const char* code)
{
    char attr[kXmlValueBytes];
    wchar_t wide[kMaxUtf16Units];
    for (const char* f = XmlFindElement(doc, end, "font"); f; f = XmlFindElement(f + 1, end, "font")) {
        if (!LangMatches(f, end, filtering, code, attr))
            continue;
        // Without face or size attributes the row holds a null face and size 0.
        FontSpec spec = {nullptr, 0};
        if (XmlGetAttribute(f, end, "face", attr, sizeof attr)) {
            // Length -1 converts the terminator too, so n counts it and the copy stays terminated.
            int n = MultiByteToWideChar(CP_UTF8, 0, attr, -1, wide, static_cast<int>(kMaxUtf16Units));
            if (n > 0) {
                spec.face = static_cast<const wchar_t*>(ArenaCopy(wide, n * sizeof(wchar_t)));
                if (!spec.face)
                    return false;
            }
        }
        if (XmlGetAttribute(f, end, "size", attr, sizeof attr))
            spec.size = ParseSize(attr);
        const void* stored = ArenaCopy(&spec, sizeof spec);
        if (!stored)
            return false;
        // Without a class attribute the key is just "font_"; readers of font_ rows must treat the
        // text pointer as a FontSpec.
        std::string key = "font_";
        if (XmlGetAttribute(f, end, "class", attr, sizeof attr))
            key += attr;
        const char* storedKey = static_cast<const char*>(ArenaCopy(key.c_str(), key.size() + 1));
        if (!storedKey)
            return false;
        StoreText(storedKey, 0, static_cast<const wchar_t*>(stored));
    }
    return true;
}

// Every element of this name with a key: its decoded text under the key.
bool LoadTexts(const char* doc, const char* end, const char* element, bool filtering, const char* code)
{
    char attr[kXmlValueBytes];
    char text[kXmlValueBytes];
    wchar_t wide[kMaxUtf16Units];
    // Searching from e + 1 resumes after the current tag.
    for (const char* e = XmlFindElement(doc, end, element); e; e = XmlFindElement(e + 1, end, element)) {
        if (!LangMatches(e, end, filtering, code, attr))
            continue;
        // An element with no key is skipped, but one whose text cannot be read or converted aborts
        // the whole load.
        if (!XmlGetAttribute(e, end, "key", attr, sizeof attr))
            continue;
        const char* key = static_cast<const char*>(ArenaCopy(attr, std::strlen(attr) + 1));
        if (!key)
            return false;
        if (!XmlGetText(e, end, text, sizeof text))
            return false;
        int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, static_cast<int>(kMaxUtf16Units));
        if (n <= 0)
            return false;
        const wchar_t* stored = static_cast<const wchar_t*>(ArenaCopy(wide, n * sizeof(wchar_t)));
        if (!stored)
            return false;
        StoreText(key, 0, stored);
    }
    return true;
}

bool DocumentHasLanguage(const char* from, const char* end, const char* code)
{
    char attr[kXmlValueBytes];
    for (const char* l = XmlFindElement(from, end, "language"); l; l = XmlFindElement(l + 1, end, "language")) {
        // Exact match here, unlike the substring test on lang attributes.
        if (XmlGetAttribute(l, end, "langid", attr, sizeof attr) && std::strcmp(attr, code) == 0)
            return true;
    }
    return false;
}

// Each "#define NAME number" line whose name has a text gives an identifier entry.
void LoadHeaderIdentifiers(const char* header, size_t size)
{
    static char line[kXmlValueBytes];
    static char name[kXmlValueBytes];
    const char* end = header + size;
    for (const char* p = header; p < end;) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        size_t n = static_cast<size_t>(lineEnd - p);
        // Longer lines are cut to the buffer, so a definition beyond that length may not parse.
        if (n > sizeof line - 1)
            n = sizeof line - 1;
        std::memcpy(line, p, n);
        line[n] = '\0';
        int number = 0;
        // "#define IDC_NAME 1001" with a keyed text under IDC_NAME stores an identifier row 1001
        // that points at the same text; a non-numeric value fails the match and the line is
        // skipped.
        if (std::sscanf(line, "#define %2047s %d", name, &number) == 2) {
            // Only names that already have a keyed text count, so the header must be read after
            // the documents.
            if (const wchar_t* text = FindText(name))
                StoreText(nullptr, number, text);
        }
        p = nl ? nl + 1 : end;
    }
}

// The standard buttons get an identifier entry even without a text. Their
// placeholder is kept in the arena: the shared miss buffer would show the
// next missing key instead.
void StoreButtonText(int32_t id, const char* key)
{
    const wchar_t* text = FindText(key);
    if (!text) {
        const wchar_t* placeholder = LookupText(key);
        // Copied into the arena so the row survives the next miss; if the arena is full, the
        // shared buffer is used anyway.
        text = static_cast<const wchar_t*>(ArenaCopy(placeholder, (std::wcslen(placeholder) + 1) * sizeof(wchar_t)));
        if (!text)
            text = placeholder;
    }
    StoreText(nullptr, id, text);
}

}  // namespace

void SetEmbeddedResources(const EmbeddedDocument* documents, size_t count, WORD header)
{
    // Languages not listed stay 0; a later entry for the same language replaces an earlier one.
    std::memset(g_documentIds, 0, sizeof g_documentIds);
    for (size_t i = 0; i < count; ++i)
        g_documentIds[static_cast<size_t>(documents[i].language)] = documents[i].resource;
    g_headerId = header;
}

void SetLanguageId(LANGID langId)
{
    g_languageId = langId;
}

LANGID GetLanguageId()
{
    return g_languageId;
}

void SetLanguageCode(const char* code)
{
    size_t n = 0;
    if (code) {
        // Stops after kLanguageCodeChars characters: "zh-cn-x" becomes "zh-cn".
        while (n < kLanguageCodeChars && code[n]) {
            g_languageCode[n] = code[n];
            ++n;
        }
    }
    g_languageCode[n] = '\0';
}

const char* GetLanguageCode()
{
    return g_languageCode;
}

int StoreText(const char* key, int32_t id, const wchar_t* text)
{
    // The full-table check comes before the slot lookup, so once 4096 rows exist even a
    // replacement returns -1.
    if (g_table.last >= kTextTableRows - 1)
        return -1;
    // A keyless store replaces only another identifier entry, never a keyed row.
    int16_t* slot = key ? KeySlot(key) : IdSlot(id);
    // The row keeps its index and takes the new key pointer, id and text.
    if (*slot) {
        const int row = *slot - 1;
        g_table.rows[row] = {key, id, text};
        return row;
    }
    // New rows are appended; the slot stores row + 1 so that 0 can mean free.
    g_table.rows[++g_table.last] = {key, id, text};
    *slot = static_cast<int16_t>(g_table.last + 1);
    return g_table.last;
}

const wchar_t* FindText(const char* key)
{
    if (!key)
        return nullptr;
    const int16_t* slot = KeySlot(key);
    return *slot ? g_table.rows[*slot - 1].text : nullptr;
}

const wchar_t* LookupText(const char* key)
{
    if (const wchar_t* text = FindText(key))
        return text;
    // A null key shows as "[?][?]".
    const char* k = key ? key : "";
    size_t n = 0;
    auto put = [&n](wchar_t c) {
        if (n < kFallbackChars - 1)
            g_fallback[n++] = c;
    };
    for (const char* s = "[?]"; *s; ++s)
        put(static_cast<wchar_t>(*s));
    for (const char* s = k; *s; ++s)
        put(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
    for (const char* s = "[?]"; *s; ++s)
        put(static_cast<wchar_t>(*s));
    g_fallback[n] = L'\0';
    return g_fallback;
}

const TextTable& GetTextTable()
{
    return g_table;
}

const char* SelectEmbeddedXml(size_t* size)
{
    // Ends any enumeration, so the next NextLanguageFile starts again from the first file.
    CloseLanguageSearch();
    if (!g_embeddedXml) {
        if (g_resourcesReplaced) {
            g_embeddedXml = g_testXml;
            g_embeddedXmlSize = g_testXmlSize;
        } else {
            WORD id = g_documentIds[static_cast<size_t>(LanguageOf(g_languageId).language)];
            if (!id)
                id = g_documentIds[static_cast<size_t>(Language::kEnglish)];
            g_embeddedXml = LockNamedResource(id, "Xml", &g_embeddedXmlSize);
        }
    }
    *size = g_embeddedXml ? g_embeddedXmlSize : 0;
    return g_embeddedXml;
}

std::wstring GetProgramFolder()
{
    std::wstring path = ProgramPath();
    size_t slash = path.find_last_of(L'\\');
    // Keeps the trailing backslash; a path with no backslash gives an empty folder.
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

const char* NextLanguageFile(size_t* size)
{
    *size = 0;
    WIN32_FIND_DATAW found;
    bool have = false;
    if (g_search == INVALID_HANDLE_VALUE) {
        std::wstring pattern = GetProgramFolder();
        if (!pattern.empty())
            pattern.pop_back();  // "\Lang\*.xml" replaces the name from its backslash on
        pattern += L"\\Lang\\*.xml";
        g_search = FindFirstFileW(pattern.c_str(), &found);
        if (g_search == INVALID_HANDLE_VALUE)
            return nullptr;
        have = true;
    }
    // Folders that happen to match the pattern are not language files.
    for (;;) {
        // On the first call, have means FindFirstFileW's result has not been used yet.
        if (!have && !FindNextFileW(g_search, &found)) {
            CloseLanguageSearch();
            return nullptr;
        }
        have = false;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            break;
    }
    // Files of 4 GiB or more return null with the search still open, so a later call moves on to
    // the next file.
    if (found.nFileSizeHigh != 0)
        return nullptr;
    const DWORD fileSize = found.nFileSizeLow;

    std::free(g_fileBuffer);
    // At least one byte, so an empty file still gives a non-null buffer with size 0.
    g_fileBuffer = static_cast<char*>(std::malloc(fileSize ? fileSize : 1));
    if (!g_fileBuffer)
        return nullptr;
    std::wstring path = GetProgramFolder() + L"Lang\\" + found.cFileName;
    // Share mode 0 makes the open fail while another handle has the file open; the null result
    // ends the caller's loop, and the next SelectEmbeddedXml closes the search.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD read = 0;
    BOOL ok = ReadFile(file, g_fileBuffer, fileSize, &read, nullptr);
    CloseHandle(file);
    if (!ok || read != fileSize)
        return nullptr;
    *size = fileSize;
    return g_fileBuffer;
}

int LoadLocalization()
{
    char code[kLanguageCodeChars + 1];
    // An empty code loads as "en".
    std::strcpy(code, g_languageCode[0] ? g_languageCode : "en");
    ResetTable();

    bool filtering = false;
    size_t size = 0;
    for (const char* doc = SelectEmbeddedXml(&size); doc; doc = NextLanguageFile(&size)) {
        const char* end = doc + size;
        const char* localization = XmlFindElement(doc, end, "localization");
        if (!localization)
            continue;
        char attr[kXmlValueBytes];
        // Read and ignored.
        XmlGetAttribute(localization, end, "prog-version", attr, sizeof attr);  // not used
        if (filtering && !DocumentHasLanguage(localization, end, code))
            continue;
        if (!LoadFonts(doc, end, filtering, code) || !LoadTexts(doc, end, "control", filtering, code) ||
            !LoadTexts(doc, end, "string", filtering, code))
            return 0;
        // Stops the file enumeration, leaving the search open until the next SelectEmbeddedXml.
        if (filtering)
            break;  // only the first language file of this language applies
        // Set only after a document with a <localization> element loads, so documents without one
        // do not turn filtering on.
        filtering = true;
    }

    // Stored after the documents so that a document's "IDOK" text is used when present.
    StoreButtonText(IDOK, "IDOK");
    StoreButtonText(IDCANCEL, "IDCANCEL");
    StoreButtonText(IDCLOSE, "IDCLOSE");
    StoreButtonText(IDHELP, "IDHELP");

    size_t headerSize = 0;
    const char* header = SelectHeader(&headerSize);
    // No header gives 0 even though the document texts are loaded.
    if (!header)
        return 0;
    LoadHeaderIdentifiers(header, headerSize);
    return 1;
}

std::unique_ptr<LanguageList> GetLanguageList()
{
    auto list = std::make_unique<LanguageList>();
    char name[kXmlValueBytes];
    char langid[kXmlValueBytes];
    wchar_t wide[kMaxUtf16Units];
    size_t size = 0;
    for (const char* doc = SelectEmbeddedXml(&size); doc; doc = NextLanguageFile(&size)) {
        const char* end = doc + size;
        // Only each document's first <language> counts; a later document with the same name
        // replaces the earlier pair.
        const char* language = XmlFindElement(doc, end, "language");
        if (!language || !XmlGetAttribute(language, end, "name", name, sizeof name))
            continue;
        if (!XmlGetAttribute(language, end, "langid", langid, sizeof langid))
            langid[0] = '\0';
        if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, static_cast<int>(kMaxUtf16Units)) > 0)
            (*list)[wide] = langid;
    }
    if (list->empty())
        return nullptr;
    return list;
}

// Restores the start-up state; the arena allocation is kept and only rewound.
void ResetLocalizationForTesting()
{
    CloseLanguageSearch();
    std::free(g_fileBuffer);
    g_fileBuffer = nullptr;
    ResetTable();
    std::strcpy(g_languageCode, "zh-ft");
    g_languageId = 0;
    std::memset(g_documentIds, 0, sizeof g_documentIds);
    g_headerId = 0;
    g_embeddedXml = nullptr;
    g_embeddedXmlSize = 0;
    g_header = nullptr;
    g_headerSize = 0;
    g_programPathReplaced = false;
    g_programPath.clear();
    g_resourcesReplaced = false;
    g_testXml = g_testHeader = nullptr;
    g_testXmlSize = g_testHeaderSize = 0;
}

void SetProgramPathForTesting(const std::wstring& path)
{
    g_programPathReplaced = true;
    g_programPath = path;
}

// The pointers are kept, not copied, and the cached documents take precedence, so this must be
// called before the first load or after a reset.
void SetEmbeddedResourcesForTesting(const char* xml, size_t xmlSize, const char* header, size_t headerSize)
{
    g_resourcesReplaced = true;
    g_testXml = xml;
    g_testXmlSize = xmlSize;
    g_testHeader = header;
    g_testHeaderSize = headerSize;
}
