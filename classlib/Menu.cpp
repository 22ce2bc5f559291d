#include "Menu.h"

#include "WinApp.h"

CMenu::~CMenu()
{
    if (m_owned && m_hMenu)
        ::DestroyMenu(m_hMenu);
}

BOOL CMenu::LoadMenu(UINT id)
{
    if (m_owned && m_hMenu)
        ::DestroyMenu(m_hMenu);
    m_hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id));
    m_owned = m_hMenu != nullptr;
    return m_hMenu != nullptr;
}

void CMenu::Attach(HMENU menu)
{
    if (m_owned && m_hMenu)
        ::DestroyMenu(m_hMenu);
    m_hMenu = menu;
    m_owned = false;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    m_owned = false;
    return menu;
}

BOOL TrackPopupMenu(HMENU popup, UINT flags, int x, int y, CWnd* owner)
{
    return ::TrackPopupMenu(popup, flags, x, y, 0, HandleOf(owner), nullptr);
}
