// What the menu tests share: a 32-bit surface to paint items into, and the class-wide settings put back
// after each test.
#pragma once
#include "OwnerMenu.h"

#include <gtest/gtest.h>

namespace menutest {

// A top-down 32-bit DIB section in a memory context with the menu font, as the system hands a menu item.
class Surface {
public:
    Surface(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = ::CreateCompatibleDC(nullptr);
        bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        oldBitmap_ = ::SelectObject(dc_, bitmap_);
        font_ = CreateMenuFont();
        oldFont_ = ::SelectObject(dc_, font_);
        Clear(RGB(1, 2, 3));
    }
    ~Surface()
    {
        ::SelectObject(dc_, oldFont_);
        ::SelectObject(dc_, oldBitmap_);
        ::DeleteObject(font_);
        ::DeleteObject(bitmap_);
        ::DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    COLORREF Pixel(int x, int y) const
    {
        DWORD v = bits_[y * width_ + x];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    void Clear(COLORREF c)
    {
        RECT all = {0, 0, width_, height_};
        HBRUSH brush = ::CreateSolidBrush(c);
        ::FillRect(dc_, &all, brush);
        ::DeleteObject(brush);
    }
    // Counts the pixels of colour c inside r.
    int Count(const RECT& r, COLORREF c) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Pixel(x, y) == c;
        return n;
    }

    // Paints one item of menu into rect with the given ODS_ state.
    void Draw(COwnerMenu& menu, int position, UINT state, const RECT& rect)
    {
        DRAWITEMSTRUCT d = {};
        d.CtlType = ODT_MENU;
        d.itemID = UINT(menu.Items[position]->CommandId);
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = state;
        d.hwndItem = reinterpret_cast<HWND>(menu.m_hMenu);
        d.hDC = dc_;
        d.rcItem = rect;
        d.itemData = reinterpret_cast<ULONG_PTR>(menu.Items[position]);
        menu.DrawItem(&d);
    }

private:
    int width_, height_;
    HDC dc_;
    HBITMAP bitmap_;
    DWORD* bits_ = nullptr;
    HGDIOBJ oldBitmap_, oldFont_;
    HFONT font_;
};

// Saves the class-wide style settings and gives them back.
class StyleScope {
public:
    StyleScope()
        : classic_(COwnerMenu::ClassicDrawStyle), themed_(COwnerMenu::ThemedDrawStyle),
          raised_(COwnerMenu::XpRaisedImages), bevelSel_(COwnerMenu::BevelSelectDisabled),
          xpSel_(COwnerMenu::XpSelectDisabled), version_(COwnerMenu::WindowsVersion),
          checked_(COwnerMenu::ClassicThemeChecked), theme_(COwnerMenu::ClassicTheme)
    {
    }
    ~StyleScope()
    {
        COwnerMenu::ClassicDrawStyle = classic_;
        COwnerMenu::ThemedDrawStyle = themed_;
        COwnerMenu::XpRaisedImages = raised_;
        COwnerMenu::BevelSelectDisabled = bevelSel_;
        COwnerMenu::XpSelectDisabled = xpSel_;
        COwnerMenu::WindowsVersion = version_;
        COwnerMenu::ClassicThemeChecked = checked_;
        COwnerMenu::ClassicTheme = theme_;
    }
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;

    // The XP style, on a system that is not XP with a theme, so colours are the classic ones.
    static void UseXp() { COwnerMenu::ClassicDrawStyle = DRAW_STYLE_XP; }

private:
    int classic_, themed_;
    BOOL raised_, bevelSel_, xpSel_;
    int version_;
    BOOL checked_, theme_;
};

inline COLORREF Sys(int index)
{
    return ::GetSysColor(index);
}

}  // namespace menutest
