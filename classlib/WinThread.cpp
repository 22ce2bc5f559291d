/*
 * Starts a CWinThread suspended, then runs its whole life on the new thread, which deletes the
 * object itself when it ends.
 */
#include "WinThread.h"

bool CWinThread::Begin(CWinThread* thread, int priority)
{
    // Created suspended so that the priority is set, and m_hThread stored, before Main runs.
    thread->m_hThread = ::CreateThread(nullptr, 0, Main, thread, CREATE_SUSPENDED, &thread->m_nThreadID);
    if (!thread->m_hThread) {
        delete thread;
        return false;
    }
    ::SetThreadPriority(thread->m_hThread, priority);
    ::ResumeThread(thread->m_hThread);
    return true;
}

DWORD WINAPI CWinThread::Main(void* param)
{
    CWinThread* thread = static_cast<CWinThread*>(param);
    if (thread->InitInstance()) {
        MSG msg;
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    int code = thread->ExitInstance();
    ::CloseHandle(thread->m_hThread);
    delete thread;
    return DWORD(code);
}
