// CMenu: a menu handle the object owns (loaded from a resource) or borrows (Attach, e.g. the system menu).
#pragma once
#include "Wnd.h"

class CMenu {
public:
    CMenu() : m_hMenu(nullptr), m_owned(false) {}
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The menu resource of the current resource module; destroyed with the object.
    BOOL LoadMenu(UINT id);
    // Borrows a menu handle; Detach gives it back without destroying it.
    void Attach(HMENU menu);
    HMENU Detach();

    HMENU GetSafeHmenu() const { return m_hMenu; }
    HMENU GetSubMenu(int position) const { return ::GetSubMenu(m_hMenu, position); }

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr)
    {
        return ::AppendMenuA(m_hMenu, flags, id, text);
    }

    // Relabels an item of the menu or any of its popups.
    BOOL ModifyMenuW(UINT item, UINT flags, UINT_PTR id, const wchar_t* text)
    {
        return ::ModifyMenuW(m_hMenu, item, flags, id, text);
    }

    HMENU m_hMenu;

private:
    bool m_owned;
};

// Shows a popup menu at screen point (x, y) for owner; the chosen command goes to owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU popup, UINT flags, int x, int y, CWnd* owner);
