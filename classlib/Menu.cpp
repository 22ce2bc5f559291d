/*
 * Ties CMenu objects to their menu handles through a map, so that an owner-drawn menu item
 * arriving as WM_DRAWITEM is painted by the object that holds its menu. Hold is the one place that
 * changes the handle: it unregisters the old menu, destroys it when owned, then registers the new
 * one.
 */
#include "Menu.h"

#include "WinApp.h"

#include <map>

namespace {
// Menu handles and the objects holding them (user-interface thread only).
std::map<HMENU, CMenu*>& HandleMap()
{
    static std::map<HMENU, CMenu*> map;
    return map;
}
}

CMenu::~CMenu()
{
    Hold(nullptr, false);
}

void CMenu::Hold(HMENU menu, bool owned)
{
    if (m_hMenu) {
        auto it = HandleMap().find(m_hMenu);
        // The entry is erased only while it still points to this object, since another object may
        // have registered the same handle since.
        if (it != HandleMap().end() && it->second == this)
            HandleMap().erase(it);
        if (m_owned)
            ::DestroyMenu(m_hMenu);
    }
    m_hMenu = menu;
    m_owned = owned && menu;
    if (menu)
        HandleMap()[menu] = this;
}

BOOL CMenu::LoadMenu(UINT id)
{
    Hold(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)), true);
    return m_hMenu != nullptr;
}

BOOL CMenu::CreateMenu()
{
    Hold(::CreateMenu(), true);
    return m_hMenu != nullptr;
}

BOOL CMenu::CreatePopupMenu()
{
    Hold(::CreatePopupMenu(), true);
    return m_hMenu != nullptr;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Ownership is forced so that Hold destroys even a borrowed menu.
    m_owned = true;
    Hold(nullptr, false);
    return TRUE;
}

void CMenu::Attach(HMENU menu)
{
    Hold(menu, false);
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    // Ownership is cleared first so that Hold leaves the handle alive for the caller.
    m_owned = false;
    Hold(nullptr, false);
    return menu;
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    auto it = HandleMap().find(menu);
    return it == HandleMap().end() ? nullptr : it->second;
}

bool CMenu::DrawMenuItem(DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlType != ODT_MENU)
        return false;
    CMenu* menu = FromHandle(reinterpret_cast<HMENU>(item->hwndItem));
    if (!menu)
        return false;
    menu->DrawItem(item);
    return true;
}

BOOL TrackPopupMenu(HMENU popup, UINT flags, int x, int y, CWnd* owner)
{
    return ::TrackPopupMenu(popup, flags, x, y, 0, HandleOf(owner), nullptr);
}
