/*
 * Shows one icon in the notification area through Shell_NotifyIconA and keeps the NOTIFYICONDATAA
 * last sent, so later calls change or remove that icon; the owner forwards the icon's callback
 * messages to HandleTrayMessage, which opens the menu resource of the icon's id or runs its first
 * command.
 */
#include "NotifyIcon.h"

#include "WinApp.h"

#include <cstring>

// The shell of the Windows versions the suite targets takes the 504-byte form.
static_assert(sizeof(NOTIFYICONDATAA) == 504, "NOTIFYICONDATAA form");

CNotifyIcon::CNotifyIcon()
{
    std::memset(&m_data, 0, sizeof m_data);
    m_data.cbSize = sizeof m_data;
    m_data.uID = kIconId;
    ::LoadStringA(AfxGetResourceHandle(), kIconId, m_data.szTip, sizeof m_data.szTip);
}

CNotifyIcon::~CNotifyIcon()
{
    SetTrayIcon(nullptr);
}

BOOL CNotifyIcon::SetTrayIcon(HICON icon)
{
    DWORD command;
    m_data.uFlags = 0;
    if (icon) {
        // A held handle means the shell already shows the icon, so it is changed rather than added
        // a second time.
        command = m_data.hIcon ? NIM_MODIFY : NIM_ADD;
        m_data.hIcon = icon;
        m_data.uFlags = NIF_ICON;
    } else {
        if (!m_data.hIcon)
            return TRUE;
        command = NIM_DELETE;
    }
    if (m_data.szTip[0])
        m_data.uFlags |= NIF_TIP;
    if (m_data.uCallbackMessage && m_data.hWnd)
        m_data.uFlags |= NIF_MESSAGE;
    BOOL ok = ::Shell_NotifyIconA(command, &m_data);
    // Clearing the handle after a removal or a refused call makes the next icon an NIM_ADD.
    if (command == NIM_DELETE || !ok)
        m_data.hIcon = nullptr;
    return ok;
}

LRESULT CNotifyIcon::HandleTrayMessage(WPARAM id, LPARAM mouseMessage)
{
    if (id != m_data.uID || (mouseMessage != WM_RBUTTONUP && mouseMessage != WM_LBUTTONDBLCLK))
        return 0;
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_data.uID));
    HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            ::DestroyMenu(menu);
        return 0;
    }
    if (mouseMessage == WM_RBUTTONUP) {
        ::SetMenuDefaultItem(popup, 0, TRUE);
        // The owner is brought to the foreground before TrackPopupMenu so that the menu closes
        // when the user clicks elsewhere.
        POINT pt;
        ::GetCursorPos(&pt);
        ::SetForegroundWindow(m_data.hWnd);
        ::TrackPopupMenu(popup, 0, pt.x, pt.y, 0, m_data.hWnd, nullptr);
    } else {
        ::SendMessageA(m_data.hWnd, WM_COMMAND, ::GetMenuItemID(popup, 0), 0);
    }
    ::DestroyMenu(menu);
    return 1;
}
