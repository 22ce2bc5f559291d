// Bytes as lower-case hex digits, two a byte, as digests are written in the tests' tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string Hex(const uint8_t* d, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}
