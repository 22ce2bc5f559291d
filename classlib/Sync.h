// CCriticalSection and CSingleLock: a lock shared by the threads of one process, and a guard that holds it
// for a scope.
#pragma once
#include <windows.h>

class CCriticalSection {
public:
    CCriticalSection() { ::InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() { ::EnterCriticalSection(&m_sect); }
    void Unlock() { ::LeaveCriticalSection(&m_sect); }

    CRITICAL_SECTION m_sect;
};

class CSingleLock {
public:
    explicit CSingleLock(CCriticalSection* section, BOOL initialLock = FALSE) : m_pSection(section)
    {
        if (initialLock)
            Lock();
    }
    // Releases only when this guard holds the section, so an earlier manual Unlock is not
    // repeated.
    ~CSingleLock() { Unlock(); }
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    void Lock()
    {
        // The flag keeps a second Lock on the same guard from entering the section again, so one
        // Unlock always balances it.
        if (!m_bAcquired) {
            m_pSection->Lock();
            m_bAcquired = TRUE;
        }
    }
    void Unlock()
    {
        if (m_bAcquired) {
            m_bAcquired = FALSE;
            m_pSection->Unlock();
        }
    }
    BOOL IsLocked() const { return m_bAcquired; }

private:
    // Not owned: the section must outlive the guard.
    CCriticalSection* m_pSection;
    BOOL m_bAcquired = FALSE;
};
