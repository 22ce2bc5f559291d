#include "JobTable.h"

#include "Files.h"
#include "NeverCopied.h"

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

JobTableData JobTable = {MAX_JOBS, {}};
wchar_t EditAttributes[kAttributeUnits] = L"B    E";
wchar_t SourceKindMarker[2] = L"";

const wchar_t kTemplateNewJob[] = L"BS   E";
const wchar_t kTemplateInitial[] = L"B    E";

namespace {

// One job block of a task file, in bytes: source 2048, destination 2048 (half of it zero), attributes 40.
constexpr size_t kBlockUnits = 1024 + 1024 + 20;
constexpr size_t kBlockBytes = kBlockUnits * 2;  // 4136
constexpr int kCountLineUnits = 512;

void PutUnits(std::vector<unsigned char>& out, const wchar_t* text, size_t units)
{
    for (size_t i = 0; i < units; ++i) {
        unsigned v = text ? unsigned(text[i]) : 0u;
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>(v >> 8));
    }
}

void GetUnits(const unsigned char* in, wchar_t* out, size_t units)
{
    for (size_t i = 0; i < units; ++i)
        out[i] = wchar_t(in[2 * i] | (in[2 * i + 1] << 8));
}

// The wide string-to-integer reading of the count line: leading blanks, a sign, digits; anything else 0.
int ParseCount(const wchar_t* line)
{
    const wchar_t* p = line;
    while (*p == L' ' || *p == L'\t')
        ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+')
        negative = *p++ == L'-';
    long long value = 0;
    while (*p >= L'0' && *p <= L'9' && value < 1000000)
        value = value * 10 + (*p++ - L'0');
    return int(negative ? -value : value);
}

}  // namespace

bool IsFileJob(const wchar_t* attributes)
{
    size_t n = wcsnlen(attributes, kAttributeUnits);
    return n > 0 && attributes[n - 1] == L'F';
}

bool CopyFits(wchar_t* out, size_t units, const wchar_t* text)
{
    size_t n = std::wcslen(text);
    if (n >= units)
        return false;
    std::wmemcpy(out, text, n + 1);
    return true;
}

void ReadTaskStream(FILE* file)
{
    // The count line: UTF-16LE units up to and including the newline, at most 512.
    wchar_t line[kCountLineUnits + 1] = {};
    int n = 0;
    unsigned char unit[2];
    while (n < kCountLineUnits && std::fread(unit, 1, 2, file) == 2) {
        wchar_t c = wchar_t(unit[0] | (unit[1] << 8));
        line[n++] = c;
        if (c == L'\n')
            break;
    }
    int count = ParseCount(line);
    // A count outside the table is held to it: the table has room for MAX_JOBS records only.
    if (count < 0)
        count = 0;
    if (count > MAX_JOBS)
        count = MAX_JOBS;

    std::vector<unsigned char> blocks(kBlockBytes * MAX_JOBS, 0);
    std::fread(blocks.data(), 1, blocks.size(), file);
    JobTable.count = count;
    for (int i = 0; i < count; ++i) {
        const unsigned char* b = blocks.data() + size_t(i) * kBlockBytes;
        JobRecord& job = JobTable.jobs[i];
        GetUnits(b, job.source, kSourceUnits);
        GetUnits(b + 2048, job.destination, kDestinationUnits);
        GetUnits(b + 4096, job.attributes, kAttributeUnits);
        // Every field ends inside itself, whatever the file holds.
        job.source[kPathUnits - 1] = 0;
        job.source[kSourceUnits - 1] = 0;
        job.destination[kDestinationUnits - 1] = 0;
        job.attributes[kAttributeUnits - 1] = 0;
    }
}

bool ReadTaskFile(const wchar_t* path)
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return false;
    ReadTaskStream(file);
    std::fclose(file);
    return true;
}

bool WriteTaskFile(const wchar_t* path)
{
    // Written under a passing name of the program's own beside the file, which takes the real name only when
    // the whole table is in it: a full disk never leaves half a task file. The passing name is longer than the
    // file's: taken as a long path, it is written wherever the file can be.
    const std::wstring passing = LongPath(PartialName(path));
    FILE* file = _wfopen(passing.c_str(), L"wb+");
    if (!file)
        return false;
    std::vector<unsigned char> out;
    wchar_t line[16];
    std::swprintf(line, 16, L"%d\n", JobTable.count);
    PutUnits(out, line, std::wcslen(line));
    int count = JobTable.count < 0 ? 0 : JobTable.count > MAX_JOBS ? MAX_JOBS : JobTable.count;
    for (int i = 0; i < count; ++i) {
        const JobRecord& job = JobTable.jobs[i];
        PutUnits(out, job.source, kSourceUnits);
        PutUnits(out, job.destination, kDestinationUnits);
        PutUnits(out, nullptr, 1024 - kDestinationUnits);
        PutUnits(out, job.attributes, kAttributeUnits);
        PutUnits(out, nullptr, 20 - kAttributeUnits);
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    // A read-only task file is not replaced (as opening it for writing would fail).
    const DWORD existing = ::GetFileAttributesW(path);
    ok = ok && (existing == INVALID_FILE_ATTRIBUTES || !(existing & FILE_ATTRIBUTE_READONLY)) &&
         ::MoveFileExW(passing.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        ::DeleteFileW(passing.c_str());
    return ok;
}

void ClearJobTable()
{
    std::memset(JobTable.jobs, 0, sizeof JobTable.jobs);
    JobTable.count = 0;
}

bool StoreJob(int index, const wchar_t* source, const wchar_t* destination, const wchar_t* attributes)
{
    return index >= 0 && index < MAX_JOBS && FillJob(JobTable.jobs[index], source, destination, attributes);
}

bool FillJob(JobRecord& job, const wchar_t* source, const wchar_t* destination, const wchar_t* attributes)
{
    const bool restore = attributes[0] == L'R';
    const size_t sourceLength = std::wcslen(source);
    if (sourceLength >= kPathUnits || std::wcslen(destination) >= kDestinationUnits ||
        std::wcslen(attributes) >= kAttributeUnits)
        return false;
    std::memset(&job, 0, sizeof job);
    std::wmemcpy(job.source, source, sourceLength + 1);
    std::wcscpy(job.destination, destination);
    std::wcscpy(job.attributes, attributes);
    if (restore) {
        std::wmemcpy(job.source + kPathUnits, source, sourceLength + 1);
        job.source[sourceLength >= 4 ? sourceLength - 4 : 0] = 0;
    }
    return true;
}

std::wstring WrittenArchive(const JobRecord& job)
{
    const wchar_t* a = job.attributes;
    if (a[kAttrDirection] != L'A' || !job.source[0] || !(IsFileJob(a) || a[kAttrActive] == L'E'))
        return std::wstring();
    // As the runner names it: the destination without trailing backslashes ("E:" is the drive's root), the
    // backup folder of the source's drive, ".bac".
    const wchar_t letter = wchar_t(std::towupper(job.source[0]));
    return ComparablePath(WithoutTrailingBackslashes(job.destination) + L"\\Backup_Drive_" + letter + L".bac");
}

int JobWritingArchive(const std::wstring& archive, int except, int limit)
{
    for (int i = 0; !archive.empty() && i < JobTable.count && i < limit && i < MAX_JOBS; ++i)
        if (i != except && !lstrcmpiW(WrittenArchive(JobTable.jobs[i]).c_str(), archive.c_str()))
            return i;
    return -1;
}

namespace {
bool SourceIs(const JobRecord& job, const wchar_t* text)
{
    return std::wcscmp(job.source, text) == 0 || std::wcscmp(ArchivePath(job), text) == 0;
}
}  // namespace

int FindJobBySource(const wchar_t* text)
{
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i)
        if (SourceIs(JobTable.jobs[i], text))
            return i;
    return -1;
}

int CountJobsBySource(const wchar_t* text)
{
    int n = 0;
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i)
        n += SourceIs(JobTable.jobs[i], text) ? 1 : 0;
    return n;
}

int FindJobBySourceAndDestination(const wchar_t* source, const wchar_t* destination)
{
    for (int i = 0; i < JobTable.count && i < MAX_JOBS; ++i)
        if (SourceIs(JobTable.jobs[i], source) && std::wcscmp(JobTable.jobs[i].destination, destination) == 0)
            return i;
    return -1;
}

void RemoveJob(int index)
{
    if (index < 0 || index >= JobTable.count)
        return;
    for (int i = index; i + 1 < JobTable.count; ++i)
        JobTable.jobs[i] = JobTable.jobs[i + 1];
    std::memset(&JobTable.jobs[JobTable.count - 1], 0, sizeof(JobRecord));
    --JobTable.count;
}
