// Bytes placed flush against an inaccessible page, so that reading even one
// byte past their end faults (and the test process reports the exception).
#pragma once

#include <windows.h>

#include <cstring>
#include <string>

class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes)
    {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        const size_t page = si.dwPageSize;
        const size_t dataPages = (bytes.size() + page - 1) / page + 1;
        total_ = (dataPages + 1) * page;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old);
        data_ = base_ + dataPages * page - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    ~GuardedBytes() { VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }
    size_t size() const { return size_; }

private:
    char* base_ = nullptr;
    char* data_ = nullptr;
    size_t total_ = 0;
    size_t size_ = 0;
};
