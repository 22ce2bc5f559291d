/*
 * Builds byte patterns for a password and its digest, then scans another process's committed,
 * readable private and image memory for them. Each hit is reported with the needle's label, its
 * address and the kind of memory it lies in.
 */
#include "process_memory.h"

#include <algorithm>
#include <cstdio>

namespace testkit {

std::vector<MemoryNeedle> PasswordPieces(const std::string& password, const uint8_t digest[32])
{
    // Each character is widened with a zero byte after it (little-endian) or before it
    // (big-endian).
    std::string le, be;
    for (char c : password) {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    const std::string d(reinterpret_cast<const char*>(digest), 32);
    const size_t n = password.size();
    std::vector<MemoryNeedle> out;
    // Eight-character pieces from the start, middle and end. For a 20-character password the
    // pieces start at 1, 6 and 11. The UTF-16 pieces cover the same characters at twice the
    // offset, 16 bytes each.
    for (size_t at : {size_t(1), n / 2 - 4, n - 9}) {
        out.push_back({password + ": 8-bit text", password.substr(at, 8)});
        out.push_back({password + ": UTF-16", le.substr(2 * at, 16)});
        out.push_back({password + ": UTF-16 big-endian", be.substr(2 * at, 16)});
    }
    // Pieces start at bytes 1, 12 and 23 of the 32-byte digest; the last one ends at byte 30.
    for (size_t at : {size_t(1), size_t(12), size_t(23)})
        out.push_back({password + ": digest", d.substr(at, 8)});
    return out;
}

std::vector<std::string> PlacesHolding(DWORD pid, const std::vector<MemoryNeedle>& needles)
{
    std::vector<std::string> found;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return {"the process could not be opened"};
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION info;
    std::vector<char> data;
    // The next query starts where the current region ends, so at equals the region's base address
    // when the hits are reported. The scan stops when VirtualQueryEx fails or the address passes
    // the limit.
    for (uintptr_t at = 0x10000;
         at < 0x7FFF0000 && ::VirtualQueryEx(process, reinterpret_cast<void*>(at), &info, sizeof info) == sizeof info;
         at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize) {
        // Skips uncommitted regions, mapped files, unreadable pages and guard pages.
        if (info.State != MEM_COMMIT || info.Type == MEM_MAPPED || !(info.Protect & readable) ||
            (info.Protect & PAGE_GUARD))
            continue;
        data.resize(info.RegionSize);
        SIZE_T got = 0;
        if (!::ReadProcessMemory(process, info.BaseAddress, data.data(), data.size(), &got))
            continue;
        const auto end = data.begin() + std::ptrdiff_t(got);
        for (const MemoryNeedle& n : needles)
            for (auto hit = std::search(data.begin(), end, n.bytes.begin(), n.bytes.end()); hit != end;
                 hit = std::search(hit + 1, end, n.bytes.begin(), n.bytes.end())) {
                char where[96];
                std::snprintf(where, sizeof where, " at %08lX (%s memory)",
                              static_cast<unsigned long>(at + uintptr_t(hit - data.begin())),
                              info.Type == MEM_IMAGE ? "image" : "private");
                found.push_back(n.what + where);
            }
    }
    ::CloseHandle(process);
    return found;
}

}  // namespace testkit
