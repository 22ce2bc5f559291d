// CFile: a file opened by path, read and written in bytes. Operations report failure by their result.
#pragma once
#include <windows.h>

// The size of an open file, or -1 on failure (sizes past 4 GiB included, on every Windows).
LONGLONG FileLength(HANDLE file);

class CFile {
public:
    enum OpenFlags : UINT { modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002, modeCreate = 0x1000 };
    enum SeekPosition { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // modeCreate empties or makes the file; without it the file must exist.
    BOOL Open(const char* path, UINT flags);
    void Close();

    // The bytes read (fewer at the end of the file, 0 on failure).
    UINT Read(void* buffer, UINT count);
    BOOL Write(const void* buffer, UINT count);
    // The new position from the start, or -1 on failure.
    LONGLONG Seek(LONGLONG offset, UINT from);
    LONGLONG GetPosition() const;
    LONGLONG GetLength() const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};
