// CMenu: a menu handle the object owns (loaded or created) or borrows (Attach, e.g. the system menu).
#pragma once
#include "Wnd.h"

class CMenu {
public:
    CMenu() : m_hMenu(nullptr), m_owned(false) {}
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The menu resource of the current resource module; destroyed with the object.
    BOOL LoadMenu(UINT id);
    // New empty menus (a bar or a popup), destroyed with the object.
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // Destroys the menu the object holds, owned or not, and leaves the object empty.
    BOOL DestroyMenu();
    // Borrows a menu handle; Detach gives it back without destroying it.
    void Attach(HMENU menu);
    HMENU Detach();

    // The object that holds this handle, or null when no object does.
    static CMenu* FromHandle(HMENU menu);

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

    // Owner-drawn items: the menu measures and paints them itself.
    virtual void MeasureItem(MEASUREITEMSTRUCT* item) {}
    virtual void DrawItem(DRAWITEMSTRUCT* item) {}

    // WM_DRAWITEM for a menu item: the object holding the item's menu paints it. False when the message is
    // not for a menu held by an object.
    static bool DrawMenuItem(DRAWITEMSTRUCT* item);

    HMENU m_hMenu;

private:
    void Hold(HMENU menu, bool owned);

    bool m_owned;
};

// Shows a popup menu at screen point (x, y) for owner; the chosen command goes to owner as WM_COMMAND.
BOOL TrackPopupMenu(HMENU popup, UINT flags, int x, int y, CWnd* owner);
