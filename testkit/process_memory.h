// What a reader of another process's memory finds: the places that hold a secret, in any of the forms a
// typed password takes there.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct MemoryNeedle {
    std::string what;
    std::string bytes;
};

// A typed password as 8-bit text, as UTF-16 in either byte order, and its digest, each in pieces of 8
// characters (of the digest: bytes) from its start, middle and end, so that a copy whose first bytes were
// overwritten (an emptied string keeps all but its first character, a freed block has the heap's links at its
// start) is still found. The password has at least 18 characters.
std::vector<MemoryNeedle> PasswordPieces(const std::string& password, const uint8_t digest[32]);

// Every place of the process's committed, readable private and image memory that holds a needle, named with
// its address. Mapped files are left out: the one the suite's programs map is the bench's state, the
// simulated bridge itself, which keeps the stored digest and the command log shared with the test.
std::vector<std::string> PlacesHolding(DWORD pid, const std::vector<MemoryNeedle>& needles);

}  // namespace testkit
