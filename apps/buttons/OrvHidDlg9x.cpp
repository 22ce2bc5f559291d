// The button monitor on the Windows 9x path, where the chip library lists no device and the enclosure is reached
// through ASPI: its menu in the notification area, the choices of that menu and the dispatch of its events.
#include "OrvHidDlg.h"

#include "Aspi.h"
#include "AspiDialogs.h"
#include "Monitor.h"
#include "resource.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

using namespace hid;

namespace {

// The position of the item with command id in menu, or -1.
int MenuPosition(HMENU menu, UINT id)
{
    const int count = menu ? ::GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i)
        if (::GetMenuItemID(menu, i) == id)
            return i;
    return -1;
}

}  // namespace

HMENU COrvHidDlg::BuildAspiMenu()
{
    HMENU menu = NewNotifyingPopup(0);
    if (!menu)
        return nullptr;
    m_submenus[0] = menu;
    // Its choices go on with the enclosure it was built for.
    m_menuTargets[0] = TargetNow(0);
    const AspiTarget& enclosure = m_menuTargets[0].aspi;
    AspiMenuItem items[4];
    PlanAspiMenu(enclosure.idRead, enclosure.id[56], items);
    // Each item goes in at the top, so the last of the plan is inserted first.
    for (int i = 3; i >= 0; --i) {
        if (!items[i].present)
            continue;
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
        item.wID = items[i].label;
        item.dwTypeData = const_cast<char*>(LabelText(items[i].label).GetString());
        item.fState = (items[i].enabled ? MFS_ENABLED : MFS_GRAYED) | (items[i].isDefault ? MFS_DEFAULT : 0);
        ::InsertMenuItemA(menu, 0, TRUE, &item);
    }
    return menu;
}

void COrvHidDlg::MenuChoiceWin9x(UINT id)
{
    if (id == kTrayAboutId) {
        OnSysCommand(IDM_ABOUTBOX, 0);
        return;
    }
    if (id == kTrayExitId) {
        ::PostQuitMessage(0);
        return;
    }
    const UINT slot = id & 0x0FFF;
    const int position = MenuPosition(m_submenus[0], id);
    if (m_devices.count == 0 && Aspi().Found() && position >= 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", position);
        if (std::strchr(text, '0')) {
            PlainBox(m_hWnd, text);
            PostFlow(m_menuTargets[0], EVT_AUTO_BACKUP);
        } else if (std::strchr(text, '1')) {
            PostFlow(m_menuTargets[0], EVT_SET_PASSWORD);
        } else if (std::strchr(text, '2')) {
            PlainBox(m_hWnd, text);
            PostFlow(m_menuTargets[0], EVT_UNLOCK);
        } else if (std::strchr(text, '3')) {
            PlainBox(m_hWnd, text);
            PostFlow(m_menuTargets[0], EVT_DISABLE_SECURITY);
        }
    }
    if (slot < UINT(kChipMaxDevices))
        if (MenuData(m_submenus[slot]))
            PostFlow(m_menuTargets[slot], id & 0xF000);
}

void COrvHidDlg::StartRetrospect()
{
    if (::FindWindowA(nullptr, "Retrospect Express"))
        return;
    char path[260] = {}, parameters[260] = {};
    const char subkey[] = "Software\\Dantz\\Retrospect\\ButtonBackup";
    ChipRegistryRead application = {const_cast<char*>(subkey), const_cast<char*>("ApplicationPath"), path, 260};
    ChipRegistryRead launch = {const_cast<char*>(subkey), const_cast<char*>("LaunchParameter"), parameters, 260};
    if (Chip(0, RUN_READ_REGISTRY, &application) && Chip(0, RUN_READ_REGISTRY, &launch)) {
        ::ShellExecuteA(nullptr, "open", path, parameters, nullptr, SW_SHOWNORMAL);
        return;
    }
    ChipBox(m_hWnd,
            "No Retrospect Extension Found.\n\nPlease install Retrospect Extension to use the button backup.", kBoxError);
}

// target: the enclosure the event's flow was begun for (a rescan while a dialog is open may make another the current
// one).
void COrvHidDlg::DispatchWin9x(uint32_t code, const FlowTarget& target)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", code);
    PlainBox(m_hWnd, text);
    switch (code) {
    case EVT_PANEL_BUTTON_16:
    case EVT_AUTO_BACKUP:
        StartRetrospect();
        break;
    case EVT_UNLOCK: {
        CPswd dialog(this);
        dialog.m_target = target.aspi;
        dialog.DoModal();
        break;
    }
    case EVT_SET_PASSWORD: {
        CChangePasWd dialog(this);
        dialog.m_target = target.aspi;
        dialog.DoModal();
        break;
    }
    case EVT_DISABLE_SECURITY:
        DisableSecurity(target);
        break;
    case EVT_ERASE_DRIVE:
        EraseDrive(target, StateOfIdentification(target.aspi.idRead, target.aspi.id[56]), false);
        break;
    default:
        TellEvent(code, 0);
    }
}
