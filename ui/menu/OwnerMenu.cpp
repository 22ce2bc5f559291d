// COwnerMenu: records, class-wide state, building item by item and from templates, lookup and release.
#include "OwnerMenu.h"

#include "WinApp.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

// A single image list shared by the items of all menus; SharedImagesRelease destroys it at static
// destruction.
HIMAGELIST COwnerMenu::SharedImages = nullptr;
std::vector<UINT_PTR> COwnerMenu::SharedImageIds;
// Holds each popup handle that AppendItem registers. ReleaseMenu removes the handles, and
// IsMenuHandle searches this list.
std::vector<HMENU> COwnerMenu::MenuList;
// ActiveDrawStyle returns ThemedDrawStyle when IsXpThemed holds and ClassicDrawStyle otherwise.
int COwnerMenu::ClassicDrawStyle = DRAW_STYLE_BEVEL;
int COwnerMenu::ThemedDrawStyle = DRAW_STYLE_XP;
BOOL COwnerMenu::XpRaisedImages = TRUE;
BOOL COwnerMenu::BevelSelectDisabled = TRUE;
BOOL COwnerMenu::XpSelectDisabled = FALSE;
// Computed once during static initialisation; IsXpThemed compares it with 7.
int COwnerMenu::WindowsVersion = COwnerMenu::DetectWindowsVersion();
// IsClassicTheme sets this flag before reading the registry, so the lookup runs at most once even
// when it fails.
BOOL COwnerMenu::ClassicThemeChecked = FALSE;
BOOL COwnerMenu::ClassicTheme = FALSE;

namespace {

// The shared image cache lives until the program exits.
struct SharedImagesRelease {
    ~SharedImagesRelease()
    {
        if (COwnerMenu::SharedImages)
            ImageList_Destroy(COwnerMenu::SharedImages);
        COwnerMenu::SharedImages = nullptr;
    }
} g_sharedImagesRelease;

// Converts with the ANSI code page; null and empty input both give an empty string.
std::wstring Widen(const char* text)
{
    if (!text || !*text)
        return std::wstring();
    int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
    // n counts the terminator, so the string is cut back to its real length.
    out.resize(wcslen(out.c_str()));
    return out;
}

// Converts back to the ANSI code page; GetBuffer(n) leaves room for the terminator, and
// ReleaseBuffer sets the length from it.
CString Narrow(const std::wstring& text)
{
    CString out;
    int n = text.empty() ? 0 : ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n > 0) {
        char* p = out.GetBuffer(n);
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, p, n, nullptr, nullptr);
        out.ReleaseBuffer();
    }
    return out;
}

// The text of the item at position, however long.
std::wstring MenuString(HMENU menu, UINT position)
{
    // The first call, with no buffer, returns the length without its terminator; the second call
    // gets n + 1 units, and the string is resized to the count actually copied.
    int n = ::GetMenuStringW(menu, position, nullptr, 0, MF_BYPOSITION);
    if (n <= 0)
        return std::wstring();
    std::wstring text(n + 1, L'\0');
    n = ::GetMenuStringW(menu, position, &text[0], n + 1, MF_BYPOSITION);
    text.resize(n > 0 ? n : 0);
    return text;
}

// The erase-remove idiom drops every copy of the handle, not just the first.
void RemoveAll(std::vector<HMENU>& list, HMENU menu)
{
    list.erase(std::remove(list.begin(), list.end(), menu), list.end());
}

// Compares only the last m characters, ignoring case under the invariant locale; text shorter than
// tail never matches.
bool EndsWithNoCase(const wchar_t* text, const wchar_t* tail)
{
    size_t n = wcslen(text), m = wcslen(tail);
    return n >= m && ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text + n - m, int(m), tail, int(m)) ==
                         CSTR_EQUAL;
}

// Takes its argument by value and lowercases the copy in place.
std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        ::CharLowerBuffW(&text[0], DWORD(text.size()));
    return text;
}

}  // namespace

// The caller owns the returned font and must delete it, as AlignAccelerators does.
HFONT CreateMenuFont()
{
    NONCLIENTMETRICSW metrics;
    static_assert(sizeof metrics == 500, "the menu font is read with the 500-byte settings structure");
    std::memset(&metrics, 0, sizeof metrics);
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return ::CreateFontIndirectW(&metrics.lfMenuFont);
}

// Falls back to the desktop window before the application or its main window exists, so GetDC
// always has a window to use.
HWND MainWindowOrDesktop()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        return app->m_pMainWnd->m_hWnd;
    return ::GetDesktopWindow();
}

// --- records ---

COwnerMenuData::~COwnerMenuData()
{
    // A record owns both its image list and its text copy.
    if (ItemImages)
        ImageList_Destroy(ItemImages);
    delete[] Text;
}

// Keeps a private copy, terminator included; a null text leaves Text null.
void COwnerMenuData::SetText(const wchar_t* text)
{
    delete[] Text;
    Text = nullptr;
    if (text) {
        size_t n = wcslen(text) + 1;
        Text = new wchar_t[n];
        std::memcpy(Text, text, n * sizeof(wchar_t));
    }
}

// --- class-wide ---

COwnerMenu::COwnerMenu() = default;

COwnerMenu::~COwnerMenu()
{
    ReleaseMenu();
}

// When the high bit of GetVersion is set, the result is 0 if the low byte is below 4, otherwise 2,
// 3 or 4 by minor version. Without that bit, the result is 5, 6 or 7 by major and minor version,
// with 1 as the default. A failed GetVersionExA gives 2 or 1 depending on the branch.
int COwnerMenu::DetectWindowsVersion()
{
    DWORD version = ::GetVersion();
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (version & 0x80000000u) {
        if (LOBYTE(LOWORD(version)) < 4)
            return 0;
        if (!::GetVersionExA(&info))
            return 2;
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 10)
            return 3;
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 90)
            return 4;
        return 2;
    }
    if (!::GetVersionExA(&info))
        return 1;
    if (info.dwMajorVersion == 4)
        return 5;
    if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0)
        return 6;
    if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1)
        return 7;
    return 1;
}

// Reads the key's default value; only a REG_SZ or REG_EXPAND_SZ value ending in "Windows
// Classic.theme" (case ignored) counts as classic.
BOOL COwnerMenu::IsClassicTheme()
{
    if (ClassicThemeChecked)
        return ClassicTheme;
    ClassicThemeChecked = TRUE;
    HKEY key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Plus!\\Themes\\Current", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ClassicTheme;
    wchar_t value[MAX_PATH + 1] = {};
    DWORD type = 0, size = MAX_PATH * sizeof(wchar_t);  // the last unit stays a terminator
    if (::RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
        ClassicTheme = EndsWithNoCase(value, L"Windows Classic.theme");
    ::RegCloseKey(key);
    return ClassicTheme;
}

// A factor outside (0, 1], NaN included, returns the colour unchanged. Otherwise each channel
// moves that fraction of the way to 255. Example: channel 100 with factor 0.5 gives 100 + 0.5 ×
// 155 = 177.5, truncated to 177.
COLORREF COwnerMenu::BlendTowardWhite(COLORREF colour, double factor)
{
    if (!(factor > 0 && factor <= 1))
        return colour;
    auto blend = [factor](int c) { return int(c + factor * (255 - c)); };
    return RGB(blend(GetRValue(colour)), blend(GetGValue(colour)), blend(GetBValue(colour)));
}

BOOL COwnerMenu::IsXpThemed()
{
    return WindowsVersion == 7 && !IsClassicTheme();
}

int COwnerMenu::ActiveDrawStyle()
{
    return IsXpThemed() ? ThemedDrawStyle : ClassicDrawStyle;
}

BOOL COwnerMenu::IsMenuHandle(HMENU menu)
{
    return std::find(MenuList.begin(), MenuList.end(), menu) != MenuList.end();
}

BOOL COwnerMenu::IsMenuObject(const CMenu* menu)
{
    return menu && IsMenuHandle(menu->m_hMenu);
}

// Converts one ANSI byte; if that byte cannot convert alone, for example a double-byte lead byte,
// the result is 0 (no match).
LRESULT COwnerMenu::FindMenuShortcut(char character, UINT flags, CMenu* menu)
{
    wchar_t wide = 0;
    if (::MultiByteToWideChar(CP_ACP, 0, &character, 1, &wide, 1) != 1)
        return 0;
    return FindMenuShortcut(wide, flags, menu);
}

// Returns MAKELRESULT(position, MNC_EXECUTE) for the first item whose lowercased text contains "&"
// followed by the character. The result is 0 when the menu is not a COwnerMenu, when MF_POPUP is
// missing from flags, or when no item matches.
LRESULT COwnerMenu::FindMenuShortcut(wchar_t character, UINT flags, CMenu* menu)
{
    COwnerMenu* owner = dynamic_cast<COwnerMenu*>(menu);
    if (!owner || !(flags & MF_POPUP))
        return 0;
    wchar_t keyText[3] = {L'&', character, 0};
    std::wstring key = Lower(keyText);
    // Owner-drawn items keep their text only in the records, so the records are rebuilt when their
    // count no longer matches the menu's item count.
    if (::GetMenuItemCount(owner->m_hMenu) != int(owner->Items.size()))
        owner->SyncItems();
    for (UINT position = 0; position < owner->Items.size(); ++position) {
        std::wstring text;
        if (owner->GetItemText(position, text, MF_BYPOSITION) && Lower(text).find(key) != std::wstring::npos)
            return MAKELRESULT(position, MNC_EXECUTE);
    }
    return 0;
}

// --- building ---

BOOL COwnerMenu::AppendItem(const char* text, UINT flags, UINT_PTR id, int bitmap)
{
    return AppendItem(text ? Widen(text).c_str() : nullptr, flags, id, bitmap);
}

// A zero id turns the item into a separator and keeps only MF_BYPOSITION from the caller's flags.
// Every item is made owner-drawn, and its record pointer is passed as item data. For a popup, the
// id is the submenu's handle, and ReleaseMenu later deletes the submenus listed in SubMenus.
BOOL COwnerMenu::AppendItem(const wchar_t* text, UINT flags, UINT_PTR id, int bitmap)
{
    if (id != 0)
        flags |= MF_OWNERDRAW;
    else
        flags = (flags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW;
    if (flags & MF_POPUP) {
        MenuList.push_back(reinterpret_cast<HMENU>(id));
        SubMenus.push_back(reinterpret_cast<HMENU>(id));
    }

    COwnerMenuData* record = new COwnerMenuData;
    Items.push_back(record);
    record->SetText(text);
    // -1 marks the record as having no check image state and no image of its own.
    record->ImageState = -1;
    record->ImageIndex = -1;

    // A negative bitmap reuses the shared image looked up by command id. Otherwise the bitmap is
    // loaded into a temporary list and added to the shared images together with number and id, and
    // the temporary list is destroyed either way.
    if (bitmap < 0) {
        record->SharedImageIndex = FindSharedImage(id);
    } else {
        int number = 0;
        FindToolbarImage(id, UINT(bitmap), number);
        HIMAGELIST temporary = MakeImageList();
        if (temporary && AddBitmapToList(temporary, UINT_PTR(bitmap)))
            record->SharedImageIndex = AddToSharedImages(temporary, number, id);
        if (temporary)
            ImageList_Destroy(temporary);
    }

    record->Flags = flags;
    record->CommandId = id;
    BOOL ok = ::AppendMenuW(m_hMenu, flags, id, reinterpret_cast<const wchar_t*>(record));
    // Each append on a bar that LoadMenu built re-applies the plain-text popup form to the bar
    // positions that have submenus.
    if (LoadedFromResource)
        RestoreMenuBarPopups();
    return ok;
}

BOOL COwnerMenu::LoadMenu(UINT id)
{
    return LoadMenu(MAKEINTRESOURCEA(id));
}

// Looks in the resource module first and then in the executable. The template layout is a version
// word that must be 0, an offset word to skip, and then per item a flags word, a command word (not
// for popups) and zero-terminated UTF-16 text.
BOOL COwnerMenu::LoadMenu(const char* name)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, name, MAKEINTRESOURCEA(4));  // RT_MENU
    if (!resource) {
        module = ::GetModuleHandleA(nullptr);
        resource = ::FindResourceA(module, name, MAKEINTRESOURCEA(4));
    }
    HGLOBAL global = resource ? ::LoadResource(module, resource) : nullptr;
    const BYTE* data = global ? static_cast<const BYTE*>(::LockResource(global)) : nullptr;
    if (!data)
        return FALSE;
    const DWORD size = ::SizeofResource(module, resource);

    // Frees the old records and submenus before a new bar handle is created in their place.
    ReleaseMenu();
    LoadedFromResource = FALSE;
    if (!CreateMenu())
        return FALSE;

    // Reads stay inside the resource: a truncated or never-closing template ends the load with FALSE.
    DWORD at = 0;
    auto word = [&](WORD& w) {
        if (at + 2 > size)
            return false;
        std::memcpy(&w, data + at, 2);
        at += 2;
        return true;
    };
    auto string = [&](std::wstring& s) {
        s.clear();
        for (WORD c; word(c);) {
            if (c == 0)
                return true;
            s.push_back(wchar_t(c));
        }
        return false;
    };

    WORD version = 0, offset = 0;
    bool ok = word(version) && word(offset) && version == 0;
    // The offset is counted from just after the two header words.
    at += offset;

    // menus is the stack of levels being filled, and ends records whether each level has seen its
    // MF_END item. Example: bar item "File" (popup, MF_END) holding "Open" and "Exit" (MF_END).
    // "Exit" marks File's level done, File is popped and aligned, then the bar's level is already
    // marked done and is popped too, which empties the stack and ends the loop.
    std::vector<COwnerMenu*> menus{this};
    std::vector<bool> ends{false};
    while (ok && !menus.empty()) {
        WORD flags = 0, command = 0;
        std::wstring text;
        ok = word(flags) && ((flags & MF_POPUP) || word(command)) && string(text);
        if (!ok)
            break;
        bool end = (flags & MF_END) != 0;
        flags &= ~MF_END;
        COwnerMenu* top = menus.back();
        if (flags & MF_POPUP) {
            // MF_END on a popup item closes the parent level only once this popup's own items are
            // finished.
            if (end)
                ends.back() = true;
            COwnerMenu* sub = new COwnerMenu;
            if (!sub->CreatePopupMenu()) {
                delete sub;
                ok = false;
                break;
            }
            // Submenus share this menu's check images; CheckImagesShared stops their ReleaseMenu
            // from destroying the list this menu owns.
            sub->UnselectedCheckImage = UnselectedCheckImage;
            sub->SelectedCheckImage = SelectedCheckImage;
            sub->CheckImages = CheckImages;
            sub->CheckImagesShared = TRUE;
            top->AppendItem(text.c_str(), flags, reinterpret_cast<UINT_PTR>(sub->m_hMenu), -1);
            menus.push_back(sub);
            ends.push_back(false);
        } else {
            top->AppendItem(text.c_str(), flags, command, -1);
            if (end)
                ends.back() = true;
            while (!menus.empty() && ends.back()) {
                menus.back()->AlignAccelerators();
                menus.pop_back();
                ends.pop_back();
            }
        }
    }
    // A failure frees everything built so far, including the submenus created up to that point.
    if (!ok) {
        ReleaseMenu();
        return FALSE;
    }

    // The top level is a menu bar of plain text items; only the levels below are owner-drawn.
    int count = ::GetMenuItemCount(m_hMenu);
    // Records stay in Items after the bar items become plain text, so MenuBarOffset and
    // RestoreMenuBarPopups can still match them by text.
    for (int position = 0; position < count && position < int(Items.size()); ++position) {
        COwnerMenuData* record = Items[position];
        std::wstring text = record->GetText();
        if (HMENU sub = ::GetSubMenu(m_hMenu, position)) {
            record->Flags = MF_BYPOSITION | MF_POPUP;
            ::ModifyMenuW(m_hMenu, position, record->Flags, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else {
            record->Flags = MF_BYPOSITION | MF_STRING;
            ::ModifyMenuW(m_hMenu, position, record->Flags, record->CommandId, text.c_str());
        }
    }
    LoadedFromResource = TRUE;
    return TRUE;
}

// Measures, in the menu font, the widest label (text before the tab) plus one space, then pads
// each label that has a tab with spaces until it reaches that width, so accelerators line up.
// Example: widest 60 px, a label of 40 px with 4 px spaces gets 5 spaces. Items without a tab
// still count toward the widest width.
void COwnerMenu::AlignAccelerators()
{
    HFONT font = CreateMenuFont();
    HWND window = MainWindowOrDesktop();
    HDC dc = ::GetDC(window);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    auto width = [dc](const std::wstring& s) {
        SIZE extent = {0, 0};
        ::GetTextExtentPoint32W(dc, s.c_str(), int(s.size()), &extent);
        return extent.cx;
    };

    int count = std::min(::GetMenuItemCount(m_hMenu), int(Items.size()));
    LONG widest = -1;
    for (int i = 0; i < count; ++i) {
        std::wstring text = Items[i]->GetText();
        widest = std::max(widest, width(text.substr(0, text.find(L'\t')) + L' '));
    }
    for (int i = 0; i < count; ++i) {
        std::wstring text = Items[i]->GetText();
        size_t tab = text.find(L'\t');
        if (tab == std::wstring::npos)
            continue;
        std::wstring label = text.substr(0, tab);
        for (LONG w = width(label); w < widest;) {
            label += L' ';
            LONG next = width(label);
            if (next <= w)
                break;  // a font without a visible space width
            w = next;
        }
        Items[i]->SetText((label + text.substr(tab)).c_str());
    }

    ::SelectObject(dc, oldFont);
    ::ReleaseDC(window, dc);
    ::DeleteObject(font);
}

// Owner-drawn items get the record pointer as item data, and other items get the text; the caller
// keeps the record.
COwnerMenuData* COwnerMenu::NewItemAt(UINT position, UINT flags, UINT_PTR id, const wchar_t* text)
{
    COwnerMenuData* record = new COwnerMenuData;
    record->Flags = flags;
    record->CommandId = id;
    record->SetText(text);
    ::ModifyMenuW(m_hMenu, position, flags, id,
                  (flags & MF_OWNERDRAW) ? reinterpret_cast<const wchar_t*>(record) : text);
    return record;
}

// Marking the record used means that several items with the same id, separators sharing id 0 among
// them, each get their own record.
COwnerMenuData* COwnerMenu::TakeUnusedItem(UINT_PTR id)
{
    for (COwnerMenuData* record : Items) {
        if (record->CommandId == id && record->Used == 0) {
            record->Used = 1;
            return record;
        }
    }
    return nullptr;
}

void COwnerMenu::MarkAllItems(UINT value)
{
    for (COwnerMenuData* record : Items)
        record->Used = value;
}

// Entries are set to null once deleted, so one erase-remove pass can drop them all.
void COwnerMenu::DeleteUnusedItems()
{
    for (COwnerMenuData*& record : Items) {
        if (record->Used == 0) {
            delete record;
            record = nullptr;
        }
    }
    Items.erase(std::remove(Items.begin(), Items.end(), nullptr), Items.end());
}

// Rebuilds Items in menu order. Each item reuses an unused record with the same id (the submenu
// handle for a popup, 0 for a separator) or gets a new one. Non-empty menu text replaces the
// record's text. Records left unmatched are deleted before list replaces Items, and new records
// are not in Items yet, so they survive that step.
void COwnerMenu::SyncItems()
{
    MarkAllItems(0);
    std::vector<COwnerMenuData*> list;
    for (int position = 0; position < ::GetMenuItemCount(m_hMenu); ++position) {
        UINT state = ::GetMenuState(m_hMenu, position, MF_BYPOSITION);
        COwnerMenuData* record;
        if (state & MF_POPUP) {
            HMENU sub = ::GetSubMenu(m_hMenu, position);
            UINT_PTR handle = reinterpret_cast<UINT_PTR>(sub);
            record = TakeUnusedItem(handle);
            std::wstring text = MenuString(m_hMenu, position);
            if (!record)
                record = NewItemAt(position, (state & 0xEF) | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, handle,
                                   text.c_str());
            else if (!text.empty())
                record->SetText(text.c_str());
        } else if (state & MF_SEPARATOR) {
            record = TakeUnusedItem(0);
            if (record)
                ::ModifyMenuW(m_hMenu, position, record->Flags | MF_BYPOSITION, 0,
                              reinterpret_cast<const wchar_t*>(record));
            else
                record = NewItemAt(position, state | MF_BYPOSITION | MF_OWNERDRAW | MF_SEPARATOR, 0, L"");
        } else {
            UINT id = ::GetMenuItemID(m_hMenu, position);
            record = TakeUnusedItem(id);
            std::wstring text = MenuString(m_hMenu, position);
            if (record) {
                record->Flags = state | MF_BYPOSITION | MF_OWNERDRAW;
                if (!text.empty())
                    record->SetText(text.c_str());
                ::ModifyMenuW(m_hMenu, position, record->Flags, id, reinterpret_cast<const wchar_t*>(record));
            } else {
                record = NewItemAt(position, state | MF_BYPOSITION | MF_OWNERDRAW, id, text.c_str());
            }
        }
        list.push_back(record);
    }
    // Records matched above are marked used; the rest belonged to items that are gone.
    DeleteUnusedItems();
    Items = list;
}

// For a bar built by LoadMenu, returns the first item position whose text equals a record's text,
// minus that record's index. Example: record 0 "File" found at position 2 gives 2. A negative
// difference gives 0.
int COwnerMenu::MenuBarOffset()
{
    if (!LoadedFromResource)
        return 0;
    int count = ::GetMenuItemCount(m_hMenu);
    for (int position = 0; position < count; ++position) {
        std::wstring text = MenuString(m_hMenu, position).substr(0, 1024);
        if (text.empty())
            continue;
        for (int r = 0; r < int(Items.size()); ++r) {
            if (Items[r]->GetText() == text)
                return position >= r ? position - r : 0;
        }
    }
    return 0;
}

// Pairs record i with position offset + i; where that position has a submenu, it is rewritten as a
// plain-text popup using the record's text.
void COwnerMenu::RestoreMenuBarPopups()
{
    int offset = MenuBarOffset();
    for (int i = 0; offset + i < ::GetMenuItemCount(m_hMenu); ++i) {
        HMENU sub = ::GetSubMenu(m_hMenu, offset + i);
        if (i < int(Items.size()) && sub) {
            Items[i]->Flags = MF_BYPOSITION | MF_POPUP;
            std::wstring text = Items[i]->GetText();
            ::ModifyMenuW(m_hMenu, offset + i, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                          text.c_str());
        }
    }
}

// --- lookup ---

COwnerMenu* COwnerMenu::FindMenuOwningCommand(UINT id, int& position)
{
    // Searches depth first: an item whose submenu is a COwnerMenu is searched recursively rather
    // than compared by id. position is -1 when nothing matches.
    int count = ::GetMenuItemCount(m_hMenu);
    for (int i = 0; i < count; ++i) {
        if (auto* sub = dynamic_cast<COwnerMenu*>(CMenu::FromHandle(::GetSubMenu(m_hMenu, i)))) {
            if (COwnerMenu* found = sub->FindMenuOwningCommand(id, position))
                return found;
        } else if (::GetMenuItemID(m_hMenu, i) == id) {
            position = i;
            return this;
        }
    }
    position = -1;
    return nullptr;
}

// By position, the text comes from this menu's record; by command, it comes from the record of
// whichever menu in the tree owns the command.
BOOL COwnerMenu::GetItemText(UINT item, std::wstring& text, UINT flags)
{
    if (flags & MF_BYPOSITION) {
        if (item >= Items.size())
            return FALSE;
        text = Items[item]->GetText();
        return TRUE;
    }
    int position = -1;
    COwnerMenu* menu = FindMenuOwningCommand(item, position);
    return menu && menu->GetItemText(UINT(position), text, MF_BYPOSITION);
}

BOOL COwnerMenu::GetItemText(UINT item, CString& text, UINT flags)
{
    std::wstring wide;
    if (!GetItemText(item, wide, flags))
        return FALSE;
    text = Narrow(wide);
    return TRUE;
}

// --- release ---

void COwnerMenu::ReleaseMenu()
{
    // Submenus are deleted in reverse order of creation, and each one's destructor runs its own
    // ReleaseMenu. dynamic_cast gives null for a handle with no COwnerMenu, and deleting null does
    // nothing.
    if (m_hMenu)
        RemoveAll(MenuList, m_hMenu);
    for (auto it = SubMenus.rbegin(); it != SubMenus.rend(); ++it) {
        RemoveAll(MenuList, *it);
        delete dynamic_cast<COwnerMenu*>(CMenu::FromHandle(*it));
    }
    SubMenus.clear();
    for (COwnerMenuData* record : Items)
        delete record;
    Items.clear();
    // Only the menu that owns the check image list destroys it.
    if (CheckImages && !CheckImagesShared)
        ImageList_Destroy(CheckImages);
    CheckImages = nullptr;
    DestroyMenu();
}
