// Records, template loading, lookup, shortcuts, release and the class-wide checks.
#include "menu_testing.h"

#include <algorithm>
#include <string>

namespace {

using menutest::StyleScope;

// True when the class-wide MenuList holds the handle; the release checks use it to show that no
// level of a freed menu stays registered.
bool Listed(HMENU menu)
{
    return std::count(COwnerMenu::MenuList.begin(), COwnerMenu::MenuList.end(), menu) > 0;
}

// Each item of menu is owner-drawn and carries the record at its position.
void ExpectInStep(COwnerMenu& menu)
{
    // The counts must match first, or the loop below would query positions the menu does not have,
    // or leave records unchecked.
    ASSERT_EQ(::GetMenuItemCount(menu.m_hMenu), int(menu.Items.size()));
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA | MIIM_FTYPE;
        ASSERT_TRUE(::GetMenuItemInfoW(menu.m_hMenu, UINT(i), TRUE, &info));
        EXPECT_TRUE(info.fType & MFT_OWNERDRAW) << i;
        // The record's pointer is stored as the item data, so the system's draw and measure calls
        // can reach the record directly.
        EXPECT_EQ(info.dwItemData, reinterpret_cast<ULONG_PTR>(menu.Items[i])) << i;
    }
}

LONG LabelWidth(HDC dc, const std::wstring& s)
{
    // Zeroed so that a failed extent call gives a width of 0.
    SIZE extent = {0, 0};
    ::GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &extent);
    return extent.cx;
}

TEST(OwnerMenu, BlendTowardWhiteMovesEachChannelByTheFactor)
{
    const struct {
        COLORREF colour;
        double factor;
        COLORREF expected;
    } cases[] = {
        {RGB(100, 0, 255), 0.0, RGB(100, 0, 255)},   // 0 and out of range: unchanged
        {RGB(100, 0, 255), 1.5, RGB(100, 0, 255)},
        {RGB(100, 0, 255), -0.3, RGB(100, 0, 255)},
        {RGB(100, 0, 255), 1.0, RGB(255, 255, 255)},
        {RGB(100, 0, 255), 0.5, RGB(177, 127, 255)},  // 100 + 77.5 and 127.5 truncated
        {RGB(10, 20, 30), 0.3, RGB(83, 90, 97)},   // 83.0, 90.5, 97.5
    };
    for (const auto& c : cases)
        EXPECT_EQ(COwnerMenu::BlendTowardWhite(c.colour, c.factor), c.expected) << c.factor;
}

TEST(OwnerMenu, VersionCodeAndTheThemeReadOncePerRun)
{
    EXPECT_EQ(COwnerMenu::DetectWindowsVersion(), 1);  // Wine reports Windows 7
    // After detection the cached class-wide WindowsVersion holds the same code.
    EXPECT_EQ(COwnerMenu::WindowsVersion, 1);

    // The loop below overwrites ClassicThemeChecked and ClassicTheme; the scope puts them back
    // when the test ends.
    StyleScope scope;
    const wchar_t* path = L"Software\\Microsoft\\Plus!\\Themes\\Current";
    HKEY existed = nullptr;
    bool hadKey = ::RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &existed) == ERROR_SUCCESS;
    if (hadKey)
        ::RegCloseKey(existed);
    // The test deletes this key on each pass, so it refuses to run where the current user already
    // has one.
    ASSERT_FALSE(hadKey) << "the prefix has a theme of its own";

    const struct {
        const wchar_t* value;  // null: no key
        BOOL classic;
    } cases[] = {
        {nullptr, FALSE},
        {L"C:\\WINDOWS\\Resources\\Themes\\windows classic.THEME", TRUE},
        {L"Windows Classic.theme", TRUE},
        {L"Classic.theme", FALSE},
        {L"C:\\WINDOWS\\Resources\\Themes\\Luna.theme", FALSE},
    };
    for (const auto& c : cases) {
        ::RegDeleteKeyW(HKEY_CURRENT_USER, path);
        if (c.value) {
            HKEY key;
            // The path is written as the key's default value (null value name), with its size
            // counting the terminating zero.
            ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                             DWORD((wcslen(c.value) + 1) * sizeof(wchar_t)));
            ::RegCloseKey(key);
        }
        // Clearing both flags forces the next IsClassicTheme call to read the registry afresh.
        COwnerMenu::ClassicThemeChecked = FALSE;
        COwnerMenu::ClassicTheme = FALSE;
        EXPECT_EQ(COwnerMenu::IsClassicTheme(), c.classic) << (c.value ? c.value : L"(no key)");
        ::RegDeleteKeyW(HKEY_CURRENT_USER, path);
        // The key is gone by now, so the same answer can only come from the result cached on the
        // first call.
        EXPECT_EQ(COwnerMenu::IsClassicTheme(), c.classic) << "read again";
    }
}

TEST(OwnerMenu, TemplateMakesAMenuBarOverOneOwnerDrawnObjectPerPopup)
{
    COwnerMenu menu;
    // An image list set before loading: the check below shows LoadMenu frees it and clears the
    // member.
    menu.CheckImages = ImageList_Create(16, 15, ILC_COLOR32, 1, 1);
    ASSERT_TRUE(menu.LoadMenu(300));
    EXPECT_TRUE(menu.LoadedFromResource);
    EXPECT_EQ(menu.CheckImages, nullptr) << "loading released the menu's own check images";

    // The bar: plain text items over the popups.
    ASSERT_EQ(::GetMenuItemCount(menu.m_hMenu), 2);
    // Bar items get records as well, but they stay plain strings instead of being switched to
    // owner-draw.
    ASSERT_EQ(menu.Items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        ::GetMenuItemInfoW(menu.m_hMenu, i, TRUE, &info);
        EXPECT_EQ(info.fType, UINT(MFT_STRING)) << i;
    }
    wchar_t bar[32];
    ::GetMenuStringW(menu.m_hMenu, 1, bar, 32, MF_BYPOSITION);
    EXPECT_STREQ(bar, L"&Help");

    HMENU fileHandle = menu.GetSubMenu(0);
    // Each popup is wrapped in its own COwnerMenu object, reachable from its handle through
    // CMenu::FromHandle.
    auto* file = dynamic_cast<COwnerMenu*>(CMenu::FromHandle(fileHandle));
    ASSERT_NE(file, nullptr);
    ExpectInStep(*file);
    // Five items: Open, Save As, a separator, the Recent popup and Exit.
    ASSERT_EQ(file->Items.size(), 5u);
    EXPECT_EQ(file->Items[0]->CommandId, 101u);
    EXPECT_TRUE(file->Items[2]->Flags & MF_SEPARATOR);
    // A grayed state from the template survives the switch to owner-draw.
    EXPECT_TRUE(::GetMenuState(fileHandle, 103, MF_BYCOMMAND) & MF_GRAYED);

    HMENU recentHandle = file->GetSubMenu(3);
    auto* recent = dynamic_cast<COwnerMenu*>(CMenu::FromHandle(recentHandle));
    ASSERT_NE(recent, nullptr);
    ExpectInStep(*recent);
    EXPECT_EQ(recent->Items[1]->GetText().substr(0, 4), L"&Two");
    // The nested popup uses the parent's check images and does not own them.
    EXPECT_TRUE(recent->CheckImagesShared);
    HMENU helpHandle = menu.GetSubMenu(1);

    for (HMENU h : {fileHandle, recentHandle, helpHandle})
        EXPECT_TRUE(COwnerMenu::IsMenuHandle(h));
    EXPECT_TRUE(COwnerMenu::IsMenuObject(file));
    CMenu plain;
    plain.CreatePopupMenu();
    EXPECT_FALSE(COwnerMenu::IsMenuObject(&plain));

    // The shortcut column lines up: every label before a TAB is padded to the widest label and a space.
    HDC dc = ::GetDC(nullptr);
    // Labels are measured in the menu font, the same one they are padded against.
    HFONT font = CreateMenuFont();
    HGDIOBJ old = ::SelectObject(dc, font);
    LONG widest = 0;
    // The widest label plus one space sets the column; the separator's empty label contributes
    // only the space.
    for (const char* label : {"&Open", "Save &As", "", "&Recent", "E&xit"}) {
        std::wstring w(label, label + strlen(label));
        widest = std::max(widest, LabelWidth(dc, w + L" "));
    }
    for (int i : {0, 4}) {
        std::wstring text = file->Items[i]->GetText();
        size_t tab = text.find(L'\t');
        ASSERT_NE(tab, std::wstring::npos);
        // Padding reaches the column, and one character less falls short of it, so it is the
        // smallest padding that lines up.
        EXPECT_GE(LabelWidth(dc, text.substr(0, tab)), widest) << i;
        EXPECT_LT(LabelWidth(dc, text.substr(0, tab - 1)), widest) << i;
    }
    // A label with no TAB is left unpadded.
    EXPECT_EQ(file->Items[1]->GetText(), L"Save &As");
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, dc);

    // Loading something that is not there keeps what was held; release frees every level.
    EXPECT_FALSE(menu.LoadMenu(999));
    // The failed load of an absent template left the File popup in place.
    EXPECT_EQ(menu.GetSubMenu(0), fileHandle);
    menu.ReleaseMenu();
    EXPECT_EQ(menu.m_hMenu, nullptr);
    EXPECT_TRUE(menu.Items.empty());
    // Every level is freed: off MenuList, no longer a menu handle, and without a wrapping object.
    for (HMENU h : {fileHandle, recentHandle, helpHandle}) {
        EXPECT_FALSE(Listed(h));
        EXPECT_FALSE(::IsMenu(h));
        EXPECT_EQ(CMenu::FromHandle(h), nullptr);
    }
}

TEST(OwnerMenu, TemplatesItCannotReadLoadNothing)
{
    const size_t listed = COwnerMenu::MenuList.size();
    for (UINT id : {310u, 311u}) {
        COwnerMenu menu;
        EXPECT_FALSE(menu.LoadMenu(id)) << id;
        EXPECT_EQ(menu.m_hMenu, nullptr);
        EXPECT_TRUE(menu.Items.empty());
        // An unreadable template leaves the object empty and registers no handle in MenuList.
        EXPECT_EQ(COwnerMenu::MenuList.size(), listed);
    }
}

TEST(OwnerMenu, ItemByItemRecordsFollowTheMenuThroughSync)
{
    // Allocated on the heap because the object outlives ReleaseMenu and is deleted separately at
    // the end.
    auto* menu = new COwnerMenu;
    ASSERT_TRUE(menu->CreatePopupMenu());
    EXPECT_TRUE(menu->AppendItem(L"&Alpha", 0, 201));
    // Command 0 with no string flag becomes a separator: MF_CHECKED and MF_GRAYED are dropped and
    // MF_BYPOSITION is kept.
    EXPECT_TRUE(menu->AppendItem(L"ignored", MF_CHECKED | MF_GRAYED | MF_BYPOSITION, 0));
    EXPECT_TRUE(menu->AppendItem("B&eta\tCtrl+B", MF_GRAYED, 202));  // the 8-bit form
    auto* sub = new COwnerMenu;
    sub->CreatePopupMenu();
    sub->AppendItem(L"&Deep", 0, 211);
    // For MF_POPUP the id is the sub-menu's handle; the parent then tracks that handle in
    // SubMenus.
    EXPECT_TRUE(menu->AppendItem(L"&Sub", MF_POPUP, reinterpret_cast<UINT_PTR>(sub->m_hMenu)));
    ExpectInStep(*menu);

    EXPECT_EQ(menu->Items[1]->Flags, UINT(MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW));
    EXPECT_EQ(menu->Items[2]->Flags, UINT(MF_GRAYED | MF_OWNERDRAW));
    EXPECT_EQ(menu->SubMenus, std::vector<HMENU>{sub->m_hMenu});
    EXPECT_TRUE(Listed(sub->m_hMenu));

    std::wstring text;
    // A lookup by command reaches into sub-menus: 211 lives in sub, not in menu.
    EXPECT_TRUE(menu->GetItemText(211, text, MF_BYCOMMAND));
    EXPECT_EQ(text, L"&Deep");
    CString narrow;
    EXPECT_TRUE(menu->GetItemText(2, narrow, MF_BYPOSITION));
    EXPECT_EQ(narrow, "B&eta\tCtrl+B");
    EXPECT_FALSE(menu->GetItemText(4, text, MF_BYPOSITION)) << "one past the last record";
    EXPECT_FALSE(menu->GetItemText(299, text, MF_BYCOMMAND));
    int position = 0;
    // On a miss the owning menu is null and the position is set to -1.
    EXPECT_EQ(menu->FindMenuOwningCommand(299, position), nullptr);
    EXPECT_EQ(position, -1);

    // Items added and removed around the class get records, lose theirs, and keep the rest.
    COwnerMenuData* alpha = menu->Items[0];
    ::InsertMenuW(menu->m_hMenu, 1, MF_BYPOSITION | MF_STRING, 203, L"&Gamma");
    ::DeleteMenu(menu->m_hMenu, 202, MF_BYCOMMAND);
    ::AppendMenuW(menu->m_hMenu, MF_SEPARATOR, 0, nullptr);
    // Alpha, sep, Beta, Sub become Alpha, Gamma, sep, Sub, sep after the three API calls;
    // SyncItems keeps records of surviving items, gives new ones records and drops Beta's.
    menu->SyncItems();
    ExpectInStep(*menu);
    ASSERT_EQ(menu->Items.size(), 5u);
    // The surviving item keeps its original record pointer instead of getting a new one.
    EXPECT_EQ(menu->Items[0], alpha);
    EXPECT_EQ(menu->Items[1]->GetText(), L"&Gamma");
    EXPECT_EQ(menu->Items[1]->CommandId, 203u);
    // A popup record keeps the sub-menu handle as its command id.
    EXPECT_EQ(menu->Items[3]->CommandId, reinterpret_cast<UINT_PTR>(sub->m_hMenu));
    EXPECT_TRUE(menu->Items[4]->Flags & MF_SEPARATOR);

    // Release frees the records and the appended sub-menu object.
    HMENU subHandle = sub->m_hMenu, handle = menu->m_hMenu;
    menu->ReleaseMenu();
    EXPECT_TRUE(menu->Items.empty());
    EXPECT_TRUE(menu->SubMenus.empty());
    EXPECT_FALSE(Listed(subHandle));
    EXPECT_FALSE(::IsMenu(handle));
    // Release also destroyed the appended sub-menu's object, so its handle no longer maps to one.
    EXPECT_EQ(CMenu::FromHandle(subHandle), nullptr);
    // ReleaseMenu frees what the object holds, not the object itself.
    delete menu;
}

TEST(OwnerMenu, ShortcutsAnswerOnlyForAnAmpersandKey)
{
    COwnerMenu menu;
    ASSERT_TRUE(menu.LoadMenu(300));
    CMenu* file = CMenu::FromHandle(menu.GetSubMenu(0));
    const struct {
        wchar_t key;
        LRESULT expected;
    } cases[] = {
        {L'o', 0x20000 + 0}, {L'O', 0x20000 + 0}, {L'a', 0x20000 + 1}, {L'r', 0x20000 + 3},
        {L'x', 0x20000 + 4}, {L'v', 0},  // in "Save", but not after an ampersand
        {L'q', 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COwnerMenu::FindMenuShortcut(c.key, MF_POPUP, file), c.expected) << char(c.key);
    // Matching ignores case: 'X' finds "E&xit".
    EXPECT_EQ(COwnerMenu::FindMenuShortcut('X', MF_POPUP, file), 0x20000 + 4) << "8-bit character";
    // Without MF_POPUP in the flags no lookup is made.
    EXPECT_EQ(COwnerMenu::FindMenuShortcut(L'o', 0, file), 0) << "not a popup";
    CMenu plain;
    plain.LoadMenu(300);
    // A plain CMenu loaded from the same template is not a COwnerMenu, so no item is found.
    EXPECT_EQ(COwnerMenu::FindMenuShortcut(L'f', MF_POPUP, &plain), 0) << "not an owner-drawn menu";

    // An item added around the class is found after the records catch up.
    ::AppendMenuW(file->m_hMenu, MF_STRING, 105, L"&Zeta");
    // No SyncItems call comes before this, so the lookup brings the records up to date itself;
    // Zeta lands at position 5, after the five template items.
    EXPECT_EQ(COwnerMenu::FindMenuShortcut(L'z', MF_POPUP, file), 0x20000 + 5);
}

}  // namespace
