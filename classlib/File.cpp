/*
 * Wraps one file handle in CFile. Open closes any handle held before, maps the mode flags to
 * access and disposition, and lets other openers only read. Read, Write, Seek and the length
 * queries fail softly on a closed handle, and positions and sizes are built from 32-bit low and
 * high halves.
 */
#include "File.h"

BOOL CFile::Open(const char* path, UINT flags)
{
    Close();
    // modeReadWrite takes precedence over modeWrite; with neither flag set, the file is opened for
    // reading.
    DWORD access = (flags & modeReadWrite) ? GENERIC_READ | GENERIC_WRITE
                   : (flags & modeWrite)   ? GENERIC_WRITE
                                           : GENERIC_READ;
    DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    m_hFile = ::CreateFileA(path, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_hFile != INVALID_HANDLE_VALUE;
}

void CFile::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

UINT CFile::Read(void* buffer, UINT count)
{
    DWORD done = 0;
    if (m_hFile == INVALID_HANDLE_VALUE || !::ReadFile(m_hFile, buffer, count, &done, nullptr))
        return 0;
    return done;
}

BOOL CFile::Write(const void* buffer, UINT count)
{
    DWORD done = 0;
    // A short write counts as a failure.
    return m_hFile != INVALID_HANDLE_VALUE && ::WriteFile(m_hFile, buffer, count, &done, nullptr) && done == count;
}

// SetFilePointer and GetFileSize with their high parts (the ...Ex forms are missing before Windows 2000
// and on 9x). A low part of 0xFFFFFFFF is an error only when GetLastError says so.
namespace {

// The new position from the start, or -1.
LONGLONG MovePointer(HANDLE file, LONGLONG offset, UINT from)
{
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    // The high 32 bits go in by pointer and come back as the new position's high part. For
    // example, 0x100000010 passes low 0x10 and high 1.
    LONG high = LONG(offset >> 32);
    ::SetLastError(NO_ERROR);
    DWORD low = ::SetFilePointer(file, LONG(DWORD(offset)), &high, from);
    if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return -1;
    return (LONGLONG(high) << 32) | low;
}

}  // namespace

LONGLONG FileLength(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD high = 0;
    ::SetLastError(NO_ERROR);
    DWORD low = ::GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return -1;
    return (LONGLONG(high) << 32) | low;
}

LONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    return MovePointer(m_hFile, offset, from);
}

LONGLONG CFile::GetPosition() const
{
    return MovePointer(m_hFile, 0, FILE_CURRENT);
}

LONGLONG CFile::GetLength() const
{
    return FileLength(m_hFile);
}
