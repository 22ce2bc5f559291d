// What the set-up program does to other programs and to its own leftovers: finds and ends processes by
// image name, closes windows by title, keeps both out of the way while a set-up runs (the window closer),
// deletes a folder tree.
#pragma once
#include <windows.h>

#include <string>

// A process whose image name is exactly name (case-sensitive, whole name) runs; its id goes to *pid.
bool IsProcessRunning(const char* name, DWORD* pid = nullptr);
// Waits 100 ms, then terminates the first process named exactly name (exit code 0). True when one ended.
bool KillProcessNamed(const char* name);
// Sends WM_CLOSE to a top-level window titled exactly title (any class). True when one was found.
bool CloseWindowTitled(const wchar_t* title);
// Deletes a folder with everything in it; true when the folder itself was removed. A link or junction, the
// folder itself or anything below it, is removed as a link and never entered: what it points at stays. Paths
// longer than 199 characters are left alone.
bool DeleteFolderTree(const std::wstring& path);

// The window closer's state: before set-up, running (the worker has started), told to stop.
enum { CLOSER_IDLE = 0, CLOSER_RUNNING = 1, CLOSER_STOP = 3 };
// Thread procedure of the window closer; closerState points at a volatile int holding the state above.
// Until the state is CLOSER_STOP (looked at before the first pass and after each), every 100 ms: ends the
// password program and launchers, closes AutoPlay windows and windows titled "Microsoft Windows".
// Returns 0.
DWORD WINAPI CloseIntruders(LPVOID closerState);
