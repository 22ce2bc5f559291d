// SHA-256 (FIPS 180-2) and the password digest that the bridge's password blocks carry.
#pragma once
#include <cstddef>
#include <cstdint>

// out = SHA-256 of the length bytes at data.
void Sha256(const void* data, size_t length, uint8_t out[32]);

// The digest of a password as the bridge stores it: the n bytes of the ANSI code page text are
// converted to UTF-16 (CP_ACP, MB_COMPOSITE), the first n units are laid out big-endian in a zeroed
// 64-byte buffer, and the first 2n bytes are hashed. At most 32 units fit the buffer, so a longer
// text is hashed over its first 32 units (64 bytes). Intermediate copies are wiped.
void PasswordDigest(const char* ansi, size_t n, uint8_t out[32]);

// Overwrites length bytes in a way the optimiser keeps.
void SecureZero(void* data, size_t length);
