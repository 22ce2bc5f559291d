// Message maps: tables that bind window messages and command identifiers to the handler methods of a
// dialog class. A class declares its map with DECLARE_MESSAGE_MAP() and defines it in its .cpp:
//
//     BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         ON_WM_TIMER()
//         ON_COMMAND(IDC_RUN, OnRun)
//         ON_MESSAGE(WM_APP + 1, OnAppMessage)
//     END_MESSAGE_MAP()
//
// A message that no entry of the class or its bases takes gets the dialog's default handling.
#pragma once
#include <windows.h>

class CDialog;

struct MessageMapEntry {
    UINT message;  // WM_COMMAND for command entries
    UINT id;       // command identifier of a WM_COMMAND entry (notification code 0); 0 otherwise
    LRESULT (*handler)(CDialog* self, WPARAM wParam, LPARAM lParam);
};

struct MessageMap {
    const MessageMap* base;          // the map of the base class, null at the root
    const MessageMapEntry* entries;  // ended by an entry whose handler is null
};

namespace msgmap {

// One thunk per handler signature; each calls the handler through the member pointer that the map
// entry names, so handlers may be protected members of the class.
template <class T, void (T::*F)()>
LRESULT Command(CDialog* self, WPARAM, LPARAM)
{
    (static_cast<T*>(self)->*F)();
    return 0;
}

template <class T, LRESULT (T::*F)(WPARAM, LPARAM)>
LRESULT Message(CDialog* self, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<T*>(self)->*F)(wParam, lParam);
}

template <class T, void (T::*F)(UINT_PTR)>
LRESULT Timer(CDialog* self, WPARAM wParam, LPARAM)
{
    (static_cast<T*>(self)->*F)(UINT_PTR(wParam));
    return 0;
}

template <class T, void (T::*F)(UINT, LPARAM)>
LRESULT SysCommand(CDialog* self, WPARAM wParam, LPARAM lParam)
{
    (static_cast<T*>(self)->*F)(UINT(wParam), lParam);
    return 0;
}

template <class T, HCURSOR (T::*F)()>
LRESULT QueryDragIcon(CDialog* self, WPARAM, LPARAM)
{
    return LRESULT((static_cast<T*>(self)->*F)());
}

template <class T, BOOL (T::*F)(UINT, DWORD_PTR)>
LRESULT DeviceChange(CDialog* self, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<T*>(self)->*F)(UINT(wParam), DWORD_PTR(lParam));
}

}  // namespace msgmap

// The message the shell sends every top-level window when the taskbar is made anew (Explorer restarted):
// notification-area icons are gone then, and a program that had one adds it again. A map takes it with
// ON_MESSAGE(TaskbarCreatedMessage(), handler).
inline UINT TaskbarCreatedMessage()
{
    static const UINT message = ::RegisterWindowMessageA("TaskbarCreated");
    // Not registered: a number that no window is ever sent, so that the entry matches nothing.
    return message ? message : UINT(-1);
}

#define DECLARE_MESSAGE_MAP() \
protected:                    \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(Class, Base)                   \
    const MessageMap* Class::GetMessageMap() const       \
    {                                                    \
        typedef Class ThisClass;                         \
        typedef Base BaseClass;                          \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                              \
        {0, 0, nullptr}};                                              \
        static const MessageMap map = {this->BaseClass::GetMessageMap(), entries}; \
        return &map;                                                   \
    }

#define ON_COMMAND(id, fn) {WM_COMMAND, UINT(id), &msgmap::Command<ThisClass, &ThisClass::fn>},
#define ON_MESSAGE(message, fn) {UINT(message), 0, &msgmap::Message<ThisClass, &ThisClass::fn>},
#define ON_WM_TIMER() {WM_TIMER, 0, &msgmap::Timer<ThisClass, &ThisClass::OnTimer>},
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, &msgmap::SysCommand<ThisClass, &ThisClass::OnSysCommand>},
#define ON_WM_PAINT() {WM_PAINT, 0, &msgmap::Command<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, &msgmap::QueryDragIcon<ThisClass, &ThisClass::OnQueryDragIcon>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, &msgmap::Command<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_DEVICECHANGE() {WM_DEVICECHANGE, 0, &msgmap::DeviceChange<ThisClass, &ThisClass::OnDeviceChange>},
