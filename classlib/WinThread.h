// CWinThread: a thread of the program with its own windows. InitInstance runs first on the new thread;
// when it returns true the thread runs a message loop until WM_QUIT, then ExitInstance. The object is
// deleted when the thread ends.
#pragma once
#include <windows.h>

class CWinThread {
public:
    virtual ~CWinThread() {}

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

    // Starts thread (made with new) at the given priority; false (and the object deleted) when it could not.
    static bool Begin(CWinThread* thread, int priority = THREAD_PRIORITY_NORMAL);

private:
    static DWORD WINAPI Main(void* thread);
};

// Starts a user-interface thread of class T; the thread object, or null.
template <class T>
T* AfxBeginThread(int priority = THREAD_PRIORITY_NORMAL)
{
    T* thread = new T();
    return CWinThread::Begin(thread, priority) ? thread : nullptr;
}
