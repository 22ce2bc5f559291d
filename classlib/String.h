// CString: an 8-bit string of the ANSI code page with value semantics. It may hold a password, so the bytes it
// gives up (freed, emptied, or beyond a shorter new value) are wiped, never left behind in memory.
#pragma once
#include <windows.h>

#include <cstddef>

class CString {
public:
    CString();
    CString(const char* text);
    CString(const char* text, int length);
    CString(const CString& other);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(const char* text);

    int GetLength() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    operator const char*() const { return data_; }
    const char* GetString() const { return data_; }

    // Writable room for at least minLength characters and a terminator; ReleaseBuffer then fixes the length
    // (newLength < 0: up to the first terminator).
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    void Empty();
    // The string resource id of the current resource module; false (and empty) when there is none.
    bool LoadString(unsigned id);
    // Formats like sprintf.
    void Format(const char* format, ...);

    friend bool operator==(const CString& a, const char* b);
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }

private:
    void Assign(const char* text, int length);

    char* data_;
    int length_;
    int capacity_;
};
