// How far a copy is: the copy engine's worker writes it, the copy dialog shows it.
#pragma once
#include <windows.h>

#include <string>

#include "Sync.h"

// A window that watches it is sent one posted message after a change, however many changes follow until it
// reads them.
class CCopyProgress {
public:
    struct View {
        bool counted = false;  // the files are listed: the bar runs from 0 to files
        int files = 0;
        int reached = 0;       // files the worker has come to
        std::wstring status;
        unsigned version = 0;  // one more for each change
    };

    CCopyProgress() = default;
    CCopyProgress(const CCopyProgress&) = delete;
    CCopyProgress& operator=(const CCopyProgress&) = delete;

    void Watch(HWND window, UINT message);
    void SetStatus(const wchar_t* text);
    // The files are listed; none reached yet.
    void Count(int files);
    // The worker has come to the reached-th file.
    void Reach(int reached);
    View Read();

private:
    void Changed();

    CCriticalSection m_lock;
    View m_view;
    HWND m_window = nullptr;
    UINT m_message = 0;
    volatile LONG m_posted = 0;
};
