// CNotifyIcon: an icon in the notification area and its right-click menu (menu resource of the same id).
#pragma once
#include <windows.h>
#include <shellapi.h>

#include "CmdTarget.h"

class CNotifyIcon : public CCmdTarget {
public:
    enum { kIconId = 132 };  // icon id, tip string and menu resource

    CNotifyIcon();
    // A shown icon is removed.
    ~CNotifyIcon() override;

    // Adds or changes the icon; null removes it. The shell's answer.
    BOOL SetTrayIcon(HICON icon);
    // The owner window's handler of the callback message passes its wParam and lParam here: a right-button
    // release opens the menu, a double click runs its first item. 1 when handled.
    virtual LRESULT HandleTrayMessage(WPARAM id, LPARAM mouseMessage);

    // hWnd receives the menu's WM_COMMAND and uCallbackMessage; both are the owner's to fill in.
    NOTIFYICONDATAA m_data;
};
