// COwnerMenu: an owner-drawn popup menu with item images in two drawing styles (a flat menu with raised and
// sunken image boxes, and a menu in the window colour with a tinted image column). Each item carries a
// COwnerMenuData record as its item data. Texts are kept as UTF-16; the 8-bit entry points convert through the
// ANSI code page, so 8-bit and UTF-16 programs share this one implementation.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "Gdi.h"
#include "Menu.h"
#include "String.h"

// One menu item's record.
struct COwnerMenuData {
    COwnerMenuData() = default;
    ~COwnerMenuData();
    COwnerMenuData(const COwnerMenuData&) = delete;
    COwnerMenuData& operator=(const COwnerMenuData&) = delete;

    // Keeps a copy of text (null: no text).
    void SetText(const wchar_t* text);
    // A copy of the text, empty when there is none.
    std::wstring GetText() const { return Text ? Text : L""; }

    wchar_t* Text = nullptr;           // a TAB separates the label from the shortcut shown at the right
    int ImageIndex = -1;               // image of the item in ItemImages
    int SharedImageIndex = -1;         // first slot of the item's image in the shared cache
    int ImageState = -1;               // 0 or more: the item paints an image of its own
    UINT Flags = 0;                    // the MF_ flags the item was given
    UINT_PTR CommandId = 0;            // command; a popup's sub-menu handle; 0 for a separator
    UINT Used = 0;                     // marker while records are matched to the menu
    HIMAGELIST ItemImages = nullptr;   // the item's own images, owned
};

// The off-screen surface greyed items are painted through: painting goes to a bitmap in the target's
// coordinates and is copied onto the target when the object goes away. A printing target is painted directly.
class COwnerMenuMemDC : public CDC {
public:
    COwnerMenuMemDC(CDC* target, const RECT& rect);
    ~COwnerMenuMemDC() override;

    CBitmap Bitmap;
    HBITMAP OldBitmap = nullptr;
    CDC* TargetDC;
    RECT Rect;
    BOOL IsMemDC;
};

enum { DRAW_STYLE_BEVEL = 0, DRAW_STYLE_XP = 1 };

class COwnerMenu : public CMenu {
public:
    COwnerMenu();
    ~COwnerMenu() override;

    // Measuring and painting (WM_MEASUREITEM, WM_DRAWITEM).
    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    // Builds the menu from a menu template: the top level becomes a bar of plain text items, the levels below
    // owner-drawn COwnerMenu objects. Whatever the menu held is released first.
    virtual BOOL LoadMenu(UINT id);
    virtual BOOL LoadMenu(const char* name);
    // Frees every record, the sub-menu objects made by loading, owned check images, and the menu.
    virtual void ReleaseMenu();

    // Appends an owner-drawn item; id 0 makes a separator; with MF_POPUP, id is the sub-menu's handle, and a
    // COwnerMenu holding that handle (made with new) then belongs to this menu, which deletes it on release.
    // bitmap >= 0: a toolbar and bitmap resource whose image for id becomes the item's image; -1: the image
    // cached for id, if any.
    BOOL AppendItem(const wchar_t* text, UINT flags, UINT_PTR id, int bitmap = -1);
    BOOL AppendItem(const char* text, UINT flags, UINT_PTR id, int bitmap = -1);

    // Rebuilds Items from the current menu, making records for items added around this class.
    void SyncItems();
    // Pads the labels so the shortcut column lines up.
    void AlignAccelerators();
    COwnerMenuData* NewItemAt(UINT position, UINT flags, UINT_PTR id, const wchar_t* text);
    COwnerMenuData* TakeUnusedItem(UINT_PTR id);
    void MarkAllItems(UINT value);
    void DeleteUnusedItems();
    int MenuBarOffset();
    void RestoreMenuBarPopups();

    // With MF_BYPOSITION, the text of the record at that position; otherwise of the item with that command in
    // this menu or an owner-drawn sub-menu at any depth.
    BOOL GetItemText(UINT item, std::wstring& text, UINT flags);
    BOOL GetItemText(UINT item, CString& text, UINT flags);
    COwnerMenu* FindMenuOwningCommand(UINT id, int& position);

    // Images (toolbar-style bitmap resources, the shared cache).
    BOOL AddBitmapToList(HIMAGELIST list, UINT_PTR bitmap);
    int AddToSharedImages(HIMAGELIST list, int index, UINT_PTR id);
    BOOL FindToolbarImage(UINT_PTR id, UINT toolbar, int& number);
    BOOL IconToBitmap(HDC dc, HIMAGELIST list, int index, HBITMAP& bitmap);
    void WashOutBitmap(HBITMAP bitmap);
    void ShadowBitmap(HBITMAP bitmap);
    static int FindSharedImage(UINT_PTR id);
    static BOOL HasSharedImageTriple(int index);
    static HBITMAP LoadSysColorBitmap16(UINT id);
    static int DibColorCount(const BITMAPINFOHEADER& header);

    // Drawing.
    void DrawItemBevel(DRAWITEMSTRUCT* item);
    void DrawItemXp(DRAWITEMSTRUCT* item);
    void DrawCheckBoxBevel(CDC* dc, const RECT& rect, BOOL selected, BOOL radio);
    void DrawCheckBoxXp(CDC* dc, const RECT& rect, BOOL radio, COLORREF colour);
    void DrawRadioDot(CDC* dc, int x, int y, COLORREF colour);
    void DrawCheckMark(CDC* dc, int x, int y, COLORREF colour);
    void DrawEmbossedMono(CDC* dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy, COLORREF background);
    void DrawEmbossedDib(CDC* dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy, COLORREF background);

    // Class-wide operations.
    static BOOL IsMenuObject(const CMenu* menu);
    static BOOL IsMenuHandle(HMENU menu);
    // The answer to WM_MENUCHAR: MNC_EXECUTE with the position of the item whose text has "&" + character.
    // The character is a UTF-16 unit, or an ANSI code-page character in the 8-bit form.
    static LRESULT FindMenuShortcut(wchar_t character, UINT flags, CMenu* menu);
    static LRESULT FindMenuShortcut(char character, UINT flags, CMenu* menu);
    static BOOL IsClassicTheme();
    static int DetectWindowsVersion();
    // Each of red, green and blue moves factor of the way to 255 (0 < factor <= 1), truncated.
    static COLORREF BlendTowardWhite(COLORREF colour, double factor);
    // The style DrawItem uses, and whether the system is Windows XP with a non-classic theme.
    static int ActiveDrawStyle();
    static BOOL IsXpThemed();

    std::vector<COwnerMenuData*> Items;  // one record per item, in position order
    std::vector<HMENU> SubMenus;         // popups appended to this menu
    int IconWidth = 16;
    int IconHeight = 15;
    COLORREF BitmapBackground = RGB(192, 192, 192);
    BOOL BitmapBackgroundSet = FALSE;
    BOOL UseDibEmboss = FALSE;
    HIMAGELIST CheckImages = nullptr;
    BOOL CheckImagesShared = FALSE;
    int SelectedCheckImage = -1;
    int UnselectedCheckImage = -1;
    BOOL IconHandles = FALSE;
    BOOL LoadedFromResource = FALSE;

    // Class-wide state, one copy per program.
    static HIMAGELIST SharedImages;
    static std::vector<UINT_PTR> SharedImageIds;
    static std::vector<HMENU> MenuList;
    static int ClassicDrawStyle;
    static int ThemedDrawStyle;
    static BOOL XpRaisedImages;
    static BOOL BevelSelectDisabled;
    static BOOL XpSelectDisabled;
    static int WindowsVersion;
    static BOOL ClassicThemeChecked;
    static BOOL ClassicTheme;

private:
    HIMAGELIST MakeImageList() const { return ImageList_Create(IconWidth, IconHeight, 0xFF, 1, 1); }
    COLORREF MaskColour() const { return BitmapBackgroundSet ? BitmapBackground : ::GetSysColor(COLOR_BTNFACE); }
};

// The menu font of the system settings (caller deletes it).
HFONT CreateMenuFont();
// The current thread's main window, or the desktop window when there is none.
HWND MainWindowOrDesktop();
