// Loaded into a program of the suite by a message hook of the test that drives it: counts, in the shared memory
// the test made for this thread (posted_watch.h), the messages of the watched number that the watched window
// takes from its queue.
#include "posted_watch.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK OrvPostedHook(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && msg) {
        wchar_t name[64];
        PostedWatchName(::GetCurrentThreadId(), name, 64);
        if (HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name)) {
            auto* watch = static_cast<PostedWatch*>(::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(PostedWatch)));
            if (watch) {
                if (msg->hwnd == watch->window && msg->message == watch->message)
                    ::InterlockedIncrement(&watch->count);
                ::UnmapViewOfFile(watch);
            }
            ::CloseHandle(mapping);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
