/*
 * Implements CString on a heap buffer allocated only when first needed: an empty string points at
 * a shared one-byte terminator with capacity 0, which is never written or freed. GetBuffer grows
 * the buffer, ReleaseBuffer fixes the length and wipes everything past it, and assignment,
 * formatting and resource loading all go through these two. Capacity counts characters, so each
 * buffer is capacity plus one bytes.
 */
#include "String.h"

#include "WinApp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
char g_empty[1] = {0};
}

CString::CString() : data_(g_empty), length_(0), capacity_(0) {}

CString::CString(const char* text) : CString()
{
    if (text)
        Assign(text, int(std::strlen(text)));
}

CString::CString(const char* text, int length) : CString()
{
    if (text && length > 0)
        Assign(text, length);
}

CString::CString(const CString& other) : CString()
{
    Assign(other.data_, other.length_);
}

// A string may hold a password: every byte it lets go of (freed, emptied, or past a shorter value) is
// overwritten first, in a way the optimiser keeps.
CString::~CString()
{
    if (capacity_) {
        ::SecureZeroMemory(data_, size_t(capacity_) + 1);
        std::free(data_);
    }
}

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        Assign(other.data_, other.length_);
    return *this;
}

CString& CString::operator=(const char* text)
{
    // Text that points into this string's own buffer goes through a temporary copy, since
    // GetBuffer could free the bytes before they are read.
    if (!text)
        Empty();
    else if (text < data_ || text > data_ + length_)
        Assign(text, int(std::strlen(text)));
    else
        *this = CString(text);
    return *this;
}

void CString::Assign(const char* text, int length)
{
    char* p = GetBuffer(length);
    std::memmove(p, text, length);
    ReleaseBuffer(length);
}

char* CString::GetBuffer(int minLength)
{
    if (minLength < 0)
        minLength = 0;
    // The shared terminator must never be written, so the first call always allocates, at least 15
    // characters: GetBuffer(3) on an empty string gives capacity 15 and 16 bytes.
    if (minLength > capacity_ || !capacity_) {
        int capacity = minLength < 15 ? 15 : minLength;
        char* p = static_cast<char*>(std::malloc(capacity + 1));
        if (!p)
            std::abort();
        std::memcpy(p, data_, length_ + 1);
        if (capacity_) {
            ::SecureZeroMemory(data_, size_t(capacity_) + 1);
            std::free(data_);
        }
        data_ = p;
        capacity_ = capacity;
    }
    return data_;
}

void CString::ReleaseBuffer(int newLength)
{
    if (!capacity_)
        return;
    // A length out of range is counted again up to the first terminator within the capacity; the
    // wipe that follows also writes the terminator at the new length.
    if (newLength < 0 || newLength > capacity_)
        newLength = int(strnlen(data_, capacity_));
    ::SecureZeroMemory(data_ + newLength, size_t(capacity_ - newLength) + 1);
    length_ = newLength;
}

void CString::Empty()
{
    if (capacity_) {
        ::SecureZeroMemory(data_, size_t(capacity_) + 1);
        length_ = 0;
    }
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // A first pass over a copy of the arguments measures the output; n excludes the terminator.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        n = 0;
    // Formatting into a separate string lets the arguments refer to this string's own text.
    CString out;
    char* p = out.GetBuffer(n);
    std::vsnprintf(p, size_t(n) + 1, format, args);
    va_end(args);
    out.ReleaseBuffer(n);
    *this = out;
}

bool operator==(const CString& a, const char* b)
{
    // A null pointer compares equal to an empty string.
    return std::strcmp(a.data_, b ? b : "") == 0;
}

bool CString::LoadString(unsigned id)
{
    char text[1024];
    int n = ::LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    *this = CString(text, n > 0 ? n : 0);
    return n > 0;
}
