/*
 * Keeps one View of a copy's progress under a lock. The worker's setters change it and raise its
 * version, and a watching window gets one posted message, which its Read collects along with the
 * view and then rearms.
 */
#include "CopyProgress.h"

void CCopyProgress::Watch(HWND window, UINT message)
{
    CSingleLock lock(&m_lock, TRUE);
    m_window = window;
    m_message = message;
}

void CCopyProgress::SetStatus(const wchar_t* text)
{
    CSingleLock lock(&m_lock, TRUE);
    m_view.status = text;
    Changed();
}

void CCopyProgress::Count(int files)
{
    CSingleLock lock(&m_lock, TRUE);
    m_view.counted = true;
    m_view.files = files;
    m_view.reached = 0;
    Changed();
}

void CCopyProgress::Reach(int reached)
{
    CSingleLock lock(&m_lock, TRUE);
    m_view.reached = reached;
    Changed();
}

// Under the lock.
void CCopyProgress::Changed()
{
    ++m_view.version;
    // Posts only when m_posted goes from 0 to 1; Read sets it back to 0, so changes made before
    // the window reads add no further messages.
    if (m_window && ::InterlockedExchange(&m_posted, 1) == 0)
        ::PostMessageW(m_window, m_message, 0, 0);
}

CCopyProgress::View CCopyProgress::Read()
{
    CSingleLock lock(&m_lock, TRUE);
    ::InterlockedExchange(&m_posted, 0);
    return m_view;
}
