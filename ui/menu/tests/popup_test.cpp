// A real popup menu: the system measures and paints it through the owner window, a typed ampersand key is
// answered through WM_MENUCHAR, and a screenshot of the open menu is kept for a look.
#include "menu_testing.h"

#include "screenshot.h"

#include <string>

namespace {

using menutest::StyleScope;

struct Run {
    COwnerMenu* menu = nullptr;
    HWND owner = nullptr;
    int step = 0;
    int drawn = 0;
    std::string shot;
    std::string name;
} g_run;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (m->CtlType == ODT_MENU) {
            g_run.menu->MeasureItem(m);
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM:
        if (CMenu::DrawMenuItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) {
            ++g_run.drawn;
            return TRUE;
        }
        break;
    case WM_MENUCHAR:
        return COwnerMenu::FindMenuShortcut(wchar_t(LOWORD(wParam)), HIWORD(wParam),
                                            CMenu::FromHandle(reinterpret_cast<HMENU>(lParam)));
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Inside the menu loop: move down to the second item, take the picture, then type its ampersand key.
void CALLBACK Drive(HWND, UINT, UINT_PTR timer, DWORD)
{
    switch (g_run.step++) {
    case 0:
    case 1:
        ::PostMessageW(g_run.owner, WM_KEYDOWN, VK_DOWN, 0);
        break;
    case 3:
        g_run.shot = testkit::Screenshot(g_run.name);
        break;
    case 4:
        ::PostMessageW(g_run.owner, WM_CHAR, L'a', 0);
        break;
    case 20:
        ::PostMessageW(g_run.owner, WM_KEYDOWN, VK_ESCAPE, 0);  // the key went nowhere
        break;
    }
}

void ShowFileMenu(int style, const char* name)
{
    StyleScope scope;
    COwnerMenu::ClassicDrawStyle = style;
    // The template's items take the images cached for their commands.
    COwnerMenu images;
    images.CreatePopupMenu();
    for (UINT id : {101u, 102u, 103u})
        if (COwnerMenu::FindSharedImage(id) < 0)
            images.AppendItem(L"", 0, id, 400);
    COwnerMenu menu;
    ASSERT_TRUE(menu.LoadMenu(300));
    HMENU file = menu.GetSubMenu(0);
    ::CheckMenuItem(file, 102, MF_BYCOMMAND | MF_CHECKED);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OwnerMenuPopupTest";
    ::RegisterClassW(&wc);
    HWND owner = ::CreateWindowW(wc.lpszClassName, L"Owner-drawn menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                                 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(owner, nullptr);
    ::SetForegroundWindow(owner);
    g_run = Run();
    g_run.menu = &menu;
    g_run.owner = owner;
    g_run.name = name;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 150, Drive);

    UINT command = ::TrackPopupMenu(file, TPM_RETURNCMD | TPM_LEFTALIGN, 60, 60, 0, owner, nullptr);
    ::KillTimer(nullptr, timer);
    ::DestroyWindow(owner);

    EXPECT_EQ(command, 102u) << "the ampersand key of \"Save &As\"";
    EXPECT_GT(g_run.drawn, 0);
    if (g_run.shot.empty())
        std::printf("no display: no screenshot\n");
    else
        std::printf("screenshot: %s\n", g_run.shot.c_str());
}

// One test for both styles, so the two menus are never on the display at the same time.
TEST(OwnerMenuPopup, BothStylesOnScreen)
{
    ShowFileMenu(DRAW_STYLE_BEVEL, "ownermenu-bevel");
    ShowFileMenu(DRAW_STYLE_XP, "ownermenu-xp");
}

}  // namespace
