// What a test and its message hook in a program of the suite share to count the messages of one number that
// one window of the program takes from its queue: the shared memory "OrvPosted-<thread id of the window>".
#pragma once
#include <windows.h>

#include <cwchar>

struct PostedWatch {
    HWND window;
    UINT message;
    volatile LONG count;
};

inline void PostedWatchName(DWORD thread, wchar_t* name, size_t units)
{
    std::swprintf(name, units, L"OrvPosted-%lu", static_cast<unsigned long>(thread));
}
