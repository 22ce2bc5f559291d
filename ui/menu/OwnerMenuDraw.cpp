// COwnerMenu: measuring and painting items in the bevel and XP styles; the off-screen surface.
#include "OwnerMenu.h"

#include <algorithm>
#include <memory>

namespace {

const DWORD kRopMaskToBrush = 0x00E20746;      // where the source is white the brush, elsewhere the destination
const DWORD kRopBlackToBrush = 0x00B8074A;     // where the source is black the brush, elsewhere the destination

class Brush {
public:
    // Owns one solid brush for its lifetime; copying is deleted so the handle is deleted exactly
    // once. A temporary such as Fill(dc, r, Brush(c)) lives to the end of the full expression, so
    // the brush still exists while FillRect uses it.
    explicit Brush(COLORREF c) : brush_(::CreateSolidBrush(c)) {}
    ~Brush() { ::DeleteObject(brush_); }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    operator HBRUSH() const { return brush_; }

private:
    HBRUSH brush_;
};

void Fill(CDC* dc, const RECT& r, HBRUSH brush)
{
    ::FillRect(dc->m_hDC, &r, brush);
}

// Which image an item paints, from its record and state.
struct ImageChoice {
    int index;
    int state;
    HIMAGELIST list;
    // Only index, state and list come from the braced initialiser in ChooseImage; these flags
    // start false and are set there afterwards.
    bool useCheckImages = false;
    bool disabledImage = false;
    bool selectedImage = false;
    bool raised = false;
    // Positions in list of the washed-out and shadow copies of the image; they stay -1 unless
    // raised is set.
    int washed = -1;
    int shadow = -1;
};

// Label before the first TAB, shortcut after the last; with a TAB the rectangle leaves room at the right.
void DrawItemText(CDC* dc, const std::wstring& text, RECT r, int iconWidth, const POINT& shift)
{
    // Example: "Open\tCtrl+O" gives the label "Open" and the shortcut "Ctrl+O"; with "A\tB\tC" the
    // label is "A", the shortcut "C", and "B" is not drawn.
    size_t first = text.find(L'\t');
    std::wstring label = first == std::wstring::npos ? text : text.substr(0, first);
    // The right-aligned shortcut then ends IconWidth pixels short of the item's right edge.
    if (first != std::wstring::npos)
        r.right -= iconWidth;
    ::OffsetRect(&r, shift.x, shift.y);
    ::DrawTextW(dc->m_hDC, label.c_str(), int(label.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (first != std::wstring::npos) {
        // rfind always succeeds here because a TAB was found; the + 1 steps past it.
        std::wstring shortcut = text.substr(text.rfind(L'\t') + 1);
        ::DrawTextW(dc->m_hDC, shortcut.c_str(), int(shortcut.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
}

// An item counts as a radio item when it has a checked-state bitmap. hwndItem carries the menu
// handle for menu items, and FALSE looks the item up by command. A failed lookup makes the item an
// ordinary check item.
bool IsRadioItem(const DRAWITEMSTRUCT* d)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_CHECKMARKS;
    return ::GetMenuItemInfoW(reinterpret_cast<HMENU>(d->hwndItem), d->itemID, FALSE, &info) &&
           info.hbmpChecked != nullptr;
}

}  // namespace

// --- off-screen surface ---

COwnerMenuMemDC::COwnerMenuMemDC(CDC* target, const RECT& rect)
    : TargetDC(target), Rect(rect), IsMemDC(!target->IsPrinting())
{
    // A printing target gets no bitmap; this object then borrows the target's handles and paints
    // straight onto it.
    if (IsMemDC) {
        CreateCompatibleDC(target);
        // The bitmap is only as large as rect, so the window origin below moves rect.left,
        // rect.top to its pixel 0,0 and callers keep drawing in the target's coordinates.
        Bitmap.CreateCompatibleBitmap(target, rect.right - rect.left, rect.bottom - rect.top);
        OldBitmap = static_cast<HBITMAP>(::SelectObject(m_hDC, Bitmap.m_hObject));
        ::SetWindowOrgEx(m_hDC, rect.left, rect.top, nullptr);
    } else {
        m_bPrinting = target->m_bPrinting;
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
    }
}

// On the memory path, the whole rectangle is copied back to the same place on the target. The
// original bitmap is reselected before the Bitmap member is destroyed, because members outlive
// this body.
COwnerMenuMemDC::~COwnerMenuMemDC()
{
    if (IsMemDC) {
        ::BitBlt(TargetDC->m_hDC, Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top, m_hDC,
                 Rect.left, Rect.top, SRCCOPY);
        ::SelectObject(m_hDC, OldBitmap);
    } else {
        // Drops the handles borrowed from the target so that this object no longer holds them; the
        // target still has them.
        m_hDC = m_hAttribDC = nullptr;
    }
}

// --- measuring ---

void COwnerMenu::MeasureItem(MEASUREITEMSTRUCT* m)
{
    // itemData is the COwnerMenuData pointer the item was given; without one, the system's default
    // size is left unchanged.
    const COwnerMenuData* record = reinterpret_cast<const COwnerMenuData*>(m->itemData);
    if (!record)
        return;
    const bool xp = ActiveDrawStyle() == DRAW_STYLE_XP;
    // With raised XP images the column is 3 pixels wider and taller, leaving room for the image to
    // move up and left and for its shadow. DrawItemXp uses the same gap.
    const int gap = xp && XpRaisedImages ? 7 : 4;
    if (record->Flags & MF_SEPARATOR) {
        m->itemWidth = 0;
        // Example: SM_CYMENU 19, IconHeight 15 and gap 4 give max(9, 19 / 2 = 9) = 9 pixels; the
        // width of 0 lets the widest item set the width.
        m->itemHeight = std::max(::GetSystemMetrics(SM_CYMENU) / 2, (IconHeight + gap) / 2);
        return;
    }

    // The text is measured in the menu font, the font the system paints menu items with.
    HFONT font = CreateMenuFont();
    LONG textWidth = 0;
    // When WindowsVersion is 0 the text is not measured, and the width covers only the image
    // parts.
    if (WindowsVersion != 0) {
        HWND window = MainWindowOrDesktop();
        HDC dc = ::GetDC(window);
        HGDIOBJ old = ::SelectObject(dc, font);
        std::wstring text = record->GetText();
        SIZE extent = {0, 0};
        ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
        textWidth = extent.cx;
        ::SelectObject(dc, old);
        ::ReleaseDC(window, dc);
    }
    // Example: text 60 pixels wide, IconWidth 16, gap 4: XP 60 + 16 + 4 + 8 = 88; bevel 60 + 2 *
    // 16 + 1 = 93.
    m->itemWidth = UINT(textWidth + (xp ? IconWidth + gap + 8 : 2 * IconWidth + 1));
    // The height is never less than the system menu height, and it grows with taller images.
    m->itemHeight = UINT(std::max(::GetSystemMetrics(SM_CYMENU), IconHeight + gap));
    ::DeleteObject(font);
}

// --- painting ---

void COwnerMenu::DrawItem(DRAWITEMSTRUCT* d)
{
    // A palette device is always painted in the bevel style, even when the XP style is active.
    if ((::GetDeviceCaps(d->hDC, RASTERCAPS) & RC_PALETTE) || ActiveDrawStyle() != DRAW_STYLE_XP)
        DrawItemBevel(d);
    else
        DrawItemXp(d);
}

namespace {

ImageChoice ChooseImage(const COwnerMenu& menu, const COwnerMenuData& record, bool selected, bool greyed,
                        bool checked, bool xp)
{
    ImageChoice c{record.ImageIndex, record.ImageState, record.ItemImages};
    // The shared cache is used only for an item without its own image state. In XP it also needs
    // the item to have no own image index, while the bevel style takes the cache whenever a cache
    // slot exists.
    bool shared = c.state < 0 && record.SharedImageIndex >= 0 && (!xp || c.index < 0);
    if (shared) {
        c.index = record.SharedImageIndex;
        // State 0 marks that an image is to be painted, from the cache.
        c.state = 0;
        c.list = COwnerMenu::SharedImages;
    }
    // Check images replace the drawn check only for a checked item with no image. This needs a
    // positive SelectedCheckImage when the item is selected, or else a positive
    // UnselectedCheckImage.
    c.useCheckImages = checked && c.state < 0 &&
                       ((selected && menu.SelectedCheckImage > 0) || menu.UnselectedCheckImage > 0);
    // The greyed and selected looks apply only when an image is painted. Greyed wins, so a greyed
    // item is never given the selected look.
    if (!c.useCheckImages && c.state != -1) {
        c.disabledImage = greyed;
        c.selectedImage = selected && !greyed;
    }
    if (xp && COwnerMenu::XpRaisedImages) {
        // An item's own list keeps its copies after image 0; in the shared cache only a triple has them.
        if (!shared && c.index == 0 && c.list && ImageList_GetImageCount(c.list) > 2) {
            c.raised = true;
            c.washed = 1;
            c.shadow = 2;
        }
        // In the cache, a triple at slot 5 gives the washed copy at 6 and the shadow at 7.
        if (shared && COwnerMenu::HasSharedImageTriple(c.index)) {
            c.raised = true;
            c.washed = c.index + 1;
            c.shadow = c.index + 2;
        }
    }
    return c;
}

void DrawImage(HIMAGELIST list, int index, CDC* dc, int x, int y)
{
    if (list)
        ImageList_Draw(list, index, dc->m_hDC, x, y, ILD_TRANSPARENT);
}

}  // namespace

void COwnerMenu::DrawItemBevel(DRAWITEMSTRUCT* d)
{
    const COwnerMenuData* record = reinterpret_cast<const COwnerMenuData*>(d->itemData);
    if (!record)
        return;
    CDC target;
    // The DRAWITEMSTRUCT's DC is wrapped so that the CDC helpers can draw on it.
    target.Attach(d->hDC);
    CDC* dc = &target;
    RECT r = d->rcItem;
    const LONG L = r.left, T = r.top, B = r.bottom;

    // Under an XP theme the bevel style paints on button face instead of the menu colour.
    const COLORREF menuColour = ::GetSysColor(IsXpThemed() ? COLOR_BTNFACE : COLOR_MENU);
    Brush menuBrush(menuColour);
    const bool greyed = (d->itemState & ODS_GRAYED) != 0;
    const bool checked = (d->itemState & ODS_CHECKED) != 0;
    bool selected = (d->itemState & ODS_SELECTED) != 0;
    // A greyed item is drawn unselected unless BevelSelectDisabled is set.
    if (greyed && !BevelSelectDisabled)
        selected = false;

    if (record->Flags & MF_SEPARATOR) {
        Fill(dc, r, menuBrush);
        // The etched line sits at the vertical middle of the separator.
        r.top += (B - T) / 2;
        ::DrawEdge(dc->m_hDC, &r, EDGE_ETCHED, BF_TOP);
        return;
    }

    COLORREF textColour = ::GetSysColor(COLOR_MENUTEXT);
    ImageChoice c = ChooseImage(*this, *record, selected, greyed, checked, false);
    const bool hasImage = c.state != -1;

    if (!selected) {
        Fill(dc, r, menuBrush);
        dc->Draw3dRect(r, menuColour, menuColour);
    } else {
        RECT h = r;
        // The highlight starts right of the image box so that the box keeps its frame on the menu
        // colour; with IconWidth 16 it starts at L + 21.
        if (hasImage || c.useCheckImages || checked)
            h.left = L + IconWidth + 5;
        Fill(dc, h, Brush(::GetSysColor(COLOR_HIGHLIGHT)));
        textColour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    }

    // The box is IconHeight + 4 high and centred. Example: item 23 high, IconHeight 15: (23 - 15 -
    // 4) / 2 = 2; a shorter item gives 0.
    const int dy = std::max(0, int(B - T - IconHeight - 4) / 2);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    if (hasImage || c.useCheckImages) {
        // inner is one pixel inside box; the image itself sits two pixels in, at x, y.
        RECT inner = {L + 1, T + dy + 1, L + IconWidth + 3, T + dy + IconHeight + 3};
        dc->Draw3dRect(inner, menuColour, menuColour);
        RECT box = {L, T + dy, L + IconWidth + 4, T + dy + IconHeight + 4};
        const int x = L + 2, y = T + dy + 2;
        if (c.useCheckImages && CheckImages) {
            Fill(dc, inner, menuBrush);
            dc->Draw3dRect(box, menuColour, menuColour);
            // Image 1 of the check list is used when selected, image 0 otherwise.
            DrawImage(CheckImages, selected ? 1 : 0, dc, x, y);
        } else if (c.disabledImage) {
            HBITMAP bitmap = nullptr;
            dc->Draw3dRect(box, menuColour, menuColour);
            // The greyed image is embossed only when conversion to a bitmap succeeds; the
            // temporary bitmap is deleted afterwards.
            if (IconToBitmap(dc->m_hDC, c.list, c.index, bitmap)) {
                if (UseDibEmboss)
                    DrawEmbossedDib(dc, x, y, IconWidth, IconHeight, bitmap, 0, 0, menuColour);
                else
                    DrawEmbossedMono(dc, x, y, IconWidth, IconHeight, bitmap, 0, 0, menuColour);
                ::DeleteObject(bitmap);
            }
        } else if (c.selectedImage) {
            Fill(dc, inner, menuBrush);
            // Under WindowsVersion above 1, a selected image gets a frame, sunken when checked
            // (shadow at the top left) and raised otherwise.
            if (WindowsVersion > 1)
                dc->Draw3dRect(box, checked ? shadow : light, checked ? light : shadow);
            DrawImage(c.list, c.index, dc, x, y);
        } else if (checked) {
            // A checked image that is not selected sits on the menu colour moved 60% toward white,
            // in a sunken frame.
            Fill(dc, inner, Brush(BlendTowardWhite(menuColour, 0.6)));
            if (WindowsVersion > 1)
                dc->Draw3dRect(box, shadow, light);
            DrawImage(c.list, c.index, dc, x, y);
        } else {
            Fill(dc, inner, menuBrush);
            dc->Draw3dRect(box, menuColour, menuColour);
            DrawImage(c.list, c.index, dc, x, y);
        }
    }

    // The drawn check box appears only when no image is painted, not even a cached one
    // (ChooseImage sets the state to 0 for those), and no check image was drawn.
    if (checked && c.state < 0 && !(c.useCheckImages && CheckImages)) {
        RECT box = {L + 1, T + dy + 2, L + IconWidth + 1, T + dy + IconHeight + 2};
        DrawCheckBoxBevel(dc, box, selected, IsRadioItem(d));
    }

    std::wstring text = record->GetText();
    if (!text.empty()) {
        // The text starts 9 pixels right of the image column and is raised by one pixel.
        RECT tr = {L + IconWidth + 9, T - 1, r.right, B - 1};
        int oldMode = ::SetBkMode(dc->m_hDC, TRANSPARENT);
        COLORREF oldColour = ::GetTextColor(dc->m_hDC);
        // Greyed and selected: the text is painted in the menu colour over the highlight.
        if (greyed && selected) {
            ::SetTextColor(dc->m_hDC, menuColour);
            DrawItemText(dc, text, tr, IconWidth, {0, 0});
        } else if (greyed) {
            ::SetTextColor(dc->m_hDC, light);
            // Greyed alone: a light copy one pixel down and right, then the grey text over it,
            // gives an engraved look.
            DrawItemText(dc, text, tr, IconWidth, {1, 1});
            ::SetTextColor(dc->m_hDC, ::GetSysColor(COLOR_GRAYTEXT));
            DrawItemText(dc, text, tr, IconWidth, {0, 0});
        } else {
            ::SetTextColor(dc->m_hDC, textColour);
            DrawItemText(dc, text, tr, IconWidth, {0, 0});
        }
        ::SetTextColor(dc->m_hDC, oldColour);
        ::SetBkMode(dc->m_hDC, oldMode);
    }
}

namespace {

// What the steps of painting one item in the XP style share: where, in which colours, in which state.
struct XpItem {
    CDC* dc;
    RECT r;
    // Its width is IconWidth plus the same gap as in MeasureItem.
    RECT column;  // the image column at the left
    int columnWidth;
    bool xpThemed, greyed, checked, selected;
    COLORREF columnColour, windowColour, highlight, selectColour;
    HBRUSH columnBrush, windowBrush, selectBrush;
};

// The etched line starts gap pixels past the image column; the column is then repainted so the
// tinted strip runs through the separator.
void DrawXpSeparator(const XpItem& p, int gap)
{
    Fill(p.dc, p.r, p.windowBrush);
    RECT line = p.r;
    line.top += (p.r.bottom - p.r.top) / 2;
    line.left = p.column.right + gap;
    ::DrawEdge(p.dc->m_hDC, &line, EDGE_ETCHED, BF_TOP);
    Fill(p.dc, p.column, p.columnBrush);
    p.dc->Draw3dRect(p.column, p.columnColour, p.columnColour);
}

// Unselected rows show the window colour with the tinted column; a selected row is filled across
// the column in the select colour with a highlight frame.
void DrawXpBackground(const XpItem& p)
{
    if (!p.selected) {
        Fill(p.dc, p.r, p.windowBrush);
        Fill(p.dc, p.column, p.columnBrush);
        p.dc->Draw3dRect(p.r, p.windowColour, p.windowColour);
        p.dc->Draw3dRect(p.column, p.columnColour, p.columnColour);
    } else {
        Fill(p.dc, p.r, p.selectBrush);
        p.dc->Draw3dRect(p.r, p.highlight, p.highlight);
    }
}

// The item's image (or the check images) centred in the column, in its frame for the item's state.
void DrawXpImage(COwnerMenu& menu, const XpItem& p, const ImageChoice& c)
{
    if (c.state == -1 && !c.useCheckImages)
        return;
    CDC* dc = p.dc;
    const LONG L = p.r.left, T = p.r.top, B = p.r.bottom;
    const int w = menu.IconWidth, h = menu.IconHeight;
    // Rounds the centring. Example: columnWidth 20 and width 16 give int(2.5) = 2; an item 23 high
    // with image height 15 gives int(4.5) = 4.
    int px = L + std::max(0, int((p.columnWidth - w) * 0.5 + 0.5));
    int py = T + std::max(0, int((B - T - h) * 0.5 + 0.5));
    // The frame box is inset by one pixel on every side of the column.
    const RECT box = {L + 1, T + 1, L + p.columnWidth - 1, B - 1};
    if (c.useCheckImages && menu.CheckImages) {
        Fill(dc, box, p.columnBrush);
        DrawImage(menu.CheckImages, p.selected ? 1 : 0, dc, px, py);
    } else if (c.disabledImage) {
        HBITMAP bitmap = nullptr;
        if (menu.IconToBitmap(dc->m_hDC, c.list, c.index, bitmap)) {
            COLORREF background = p.selected ? p.selectColour : p.columnColour;
            if (menu.UseDibEmboss)
                menu.DrawEmbossedDib(dc, px, py, w, h, bitmap, 0, 0, background);
            else
                menu.DrawEmbossedMono(dc, px, py, w, h, bitmap, 0, 0, background);
            ::DeleteObject(bitmap);
        }
        // Reachable only when XpSelectDisabled is set, because DrawItemXp otherwise clears
        // selected for greyed items.
        if (p.selected)
            dc->Draw3dRect(p.r, p.highlight, p.highlight);
    } else if (c.selectedImage) {
        Fill(dc, box, p.selectBrush);
        // A checked, selected image gets a highlight frame and moves one pixel up and left.
        if (p.checked) {
            dc->Draw3dRect(box, p.highlight, p.highlight);
            px -= 1;
            py -= 1;
        }
        // A raised image moves one pixel up and left over its shadow, which moves one pixel down
        // and right, so the two are two pixels apart.
        if (c.raised && !p.checked) {
            DrawImage(c.list, c.shadow, dc, px + 1, py + 1);
            DrawImage(c.list, c.index, dc, px - 1, py - 1);
        } else {
            DrawImage(c.list, c.index, dc, px, py);
        }
    } else if (p.checked) {
        // A checked but unselected image sits on the highlight colour moved 85% toward white.
        Fill(dc, box, Brush(COwnerMenu::BlendTowardWhite(p.highlight, 0.85)));
        dc->Draw3dRect(box, p.highlight, p.highlight);
        DrawImage(c.list, c.index, dc, px - 1, py - 1);
    } else {
        Fill(dc, box, p.columnBrush);
        dc->Draw3dRect(box, p.columnColour, p.columnColour);
        // An idle raised item shows its washed-out copy; the full image appears only when the item
        // is selected.
        DrawImage(c.list, c.raised ? c.washed : c.index, dc, px, py);
    }
}

// A checked item without an image of its own gets a drawn check box (or radio dot) in the column.
void DrawXpCheckMark(COwnerMenu& menu, const XpItem& p, const ImageChoice& c, bool radio)
{
    // The same rule as in the bevel style: no image painted, and no check image drawn.
    if (!p.checked || c.state >= 0 || (c.useCheckImages && menu.CheckImages))
        return;
    const LONG L = p.r.left, T = p.r.top, B = p.r.bottom;
    // The check box is a fixed 16 by 16 square centred in the column; with columnWidth 20 it
    // starts 2 pixels in.
    int cx = std::max(0, int((p.columnWidth - 16) * 0.5 + 0.5));
    int cy = std::max(0, int((B - T - 16) * 0.5 + 0.5));
    RECT box = {L + cx, T + cy, L + cx + 16, T + cy + 16};
    menu.DrawCheckBoxXp(p.dc, box, radio, p.highlight);
}

void DrawXpText(const COwnerMenu& menu, const XpItem& p, const std::wstring& text)
{
    if (text.empty())
        return;
    // The text starts 8 pixels past the column.
    RECT tr = {p.r.left + p.columnWidth + 8, p.r.top - 1, p.r.right, p.r.bottom - 1};
    COLORREF colour = ::GetSysColor(COLOR_MENUTEXT);
    if (p.greyed) {
        colour = ::GetSysColor(COLOR_GRAYTEXT);
        // Greyed and unselected text without an XP theme is lightened by 40% toward white.
        if (!p.selected && !p.xpThemed)
            colour = COwnerMenu::BlendTowardWhite(colour, 0.4);
    }
    int oldMode = ::SetBkMode(p.dc->m_hDC, TRANSPARENT);
    COLORREF oldColour = ::SetTextColor(p.dc->m_hDC, colour);
    DrawItemText(p.dc, text, tr, menu.IconWidth, {0, 0});
    ::SetTextColor(p.dc->m_hDC, oldColour);
    ::SetBkMode(p.dc->m_hDC, oldMode);
}

}  // namespace

void COwnerMenu::DrawItemXp(DRAWITEMSTRUCT* d)
{
    const COwnerMenuData* record = reinterpret_cast<const COwnerMenuData*>(d->itemData);
    if (!record)
        return;
    CDC target;
    target.Attach(d->hDC);

    XpItem p;
    p.dc = &target;
    p.r = d->rcItem;
    p.xpThemed = IsXpThemed() != FALSE;
    p.greyed = (d->itemState & ODS_GRAYED) != 0;
    p.checked = (d->itemState & ODS_CHECKED) != 0;
    p.selected = (d->itemState & ODS_SELECTED) != 0;
    const int gap = XpRaisedImages ? 7 : 4;
    p.columnWidth = IconWidth + gap;
    p.column = {p.r.left, p.r.top, p.r.left + p.columnWidth, p.r.bottom};
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Example: a button face of 192 per channel gives 192 + 63 * 0.25 = 207.75, truncated to 207,
    // without a theme.
    p.columnColour = p.xpThemed ? face : BlendTowardWhite(face, 0.25);
    p.windowColour = ::GetSysColor(COLOR_WINDOW);
    p.highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    p.selectColour = BlendTowardWhite(p.highlight, p.xpThemed ? 0.7 : 0.85);
    // The brushes live until the end of this method; XpItem holds only their handles.
    Brush columnBrush(p.columnColour), windowBrush(p.windowColour), selectBrush(p.selectColour);
    p.columnBrush = columnBrush;
    p.windowBrush = windowBrush;
    p.selectBrush = selectBrush;

    // Greyed items are painted off-screen, in the menu font, and copied at the end.
    std::unique_ptr<COwnerMenuMemDC> memory;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    // A greyed item is unselected unless XpSelectDisabled is set. It is painted on the off-screen
    // surface with the menu font selected, and every helper draws there through p.dc.
    if (p.greyed && !XpSelectDisabled) {
        p.selected = false;
        memory.reset(new COwnerMenuMemDC(&target, p.r));
        font = CreateMenuFont();
        oldFont = ::SelectObject(memory->m_hDC, font);
        p.dc = memory.get();
    }

    if (record->Flags & MF_SEPARATOR) {
        DrawXpSeparator(p, gap);
    } else {
        DrawXpBackground(p);
        ImageChoice c = ChooseImage(*this, *record, p.selected, p.greyed, p.checked, true);
        DrawXpImage(*this, p, c);
        DrawXpCheckMark(*this, p, c, IsRadioItem(d));
        DrawXpText(*this, p, record->GetText());
    }

    // The font is deselected before it is deleted. Resetting memory then copies the off-screen
    // bitmap onto the item, while target still holds the DC.
    if (memory) {
        ::SelectObject(memory->m_hDC, oldFont);
        ::DeleteObject(font);
        memory.reset();
    }
}

// --- check marks, radio dots, disabled images ---

void COwnerMenu::DrawCheckBoxBevel(CDC* dc, const RECT& rect, BOOL selected, BOOL radio)
{
    // The same background as the bevel item: button face under an XP theme, else the menu colour.
    COLORREF colour = ::GetSysColor(IsXpThemed() ? COLOR_BTNFACE : COLOR_MENU);
    if (!selected)
        colour = BlendTowardWhite(colour, 0.6);
    dc->FillSolidRect(rect, colour);
    // Only above WindowsVersion 1 does the box get a sunken edge.
    if (WindowsVersion > 1) {
        RECT edge = rect;
        ::DrawEdge(dc->m_hDC, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    if (radio)
        DrawRadioDot(dc, rect.left + 5, rect.top + 4, ::GetSysColor(COLOR_MENUTEXT));
    else
        DrawCheckMark(dc, rect.left + 4, rect.top + 4, ::GetSysColor(COLOR_MENUTEXT));
}

void COwnerMenu::DrawCheckBoxXp(CDC* dc, const RECT& rect, BOOL radio, COLORREF colour)
{
    // The box is filled with colour moved 85% toward white and framed in colour itself.
    dc->FillSolidRect(rect, BlendTowardWhite(colour, 0.85));
    dc->Draw3dRect(rect, colour, colour);
    if (radio)
        DrawRadioDot(dc, rect.left + 5, rect.top + 4, ::GetSysColor(COLOR_MENUTEXT));
    else
        DrawCheckMark(dc, rect.left + 5, rect.top + 4, ::GetSysColor(COLOR_MENUTEXT));
}

void COwnerMenu::DrawRadioDot(CDC* dc, int x, int y, COLORREF colour)
{
    // A filled 6 by 6 dot, outlined and filled in the one colour.
    HBRUSH brush = ::CreateSolidBrush(colour);
    HPEN pen = ::CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ oldBrush = ::SelectObject(dc->m_hDC, brush);
    HGDIOBJ oldPen = ::SelectObject(dc->m_hDC, pen);
    ::Ellipse(dc->m_hDC, x, y, x + 6, y + 6);
    ::SelectObject(dc->m_hDC, oldPen);
    ::SelectObject(dc->m_hDC, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

void COwnerMenu::DrawCheckMark(CDC* dc, int x, int y, COLORREF colour)
{
    // Each row gives one column's vertical stroke as start and end offsets from y; LineTo leaves
    // out the end pixel.
    static const int strokes[7][2] = {{2, 5}, {3, 6}, {4, 7}, {3, 6}, {2, 5}, {1, 4}, {0, 3}};
    HPEN pen = ::CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ oldPen = ::SelectObject(dc->m_hDC, pen);
    for (int i = 0; i < 7; ++i) {
        ::MoveToEx(dc->m_hDC, x + i, y + strokes[i][0], nullptr);
        ::LineTo(dc->m_hDC, x + i, y + strokes[i][1]);
    }
    ::SelectObject(dc->m_hDC, oldPen);
    ::DeleteObject(pen);
}

void COwnerMenu::DrawEmbossedMono(CDC* dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy,
                                  COLORREF background)
{
    HDC mask = ::CreateCompatibleDC(dc->m_hDC);
    // A 1-bit mask the size of the image.
    HBITMAP maskBitmap = ::CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ oldMask = ::SelectObject(mask, maskBitmap);
    HDC source = ::CreateCompatibleDC(dc->m_hDC);
    HGDIOBJ oldSource = ::SelectObject(source, bitmap);

    // Mask: white where the image is button face or highlight, black where it has a shape.
    ::PatBlt(mask, 0, 0, w, h, WHITENESS);
    ::SetBkColor(source, ::GetSysColor(COLOR_BTNFACE));
    ::BitBlt(mask, 0, 0, w, h, source, sx, sy, SRCCOPY);
    ::SetBkColor(source, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::BitBlt(mask, 0, 0, w, h, source, sx, sy, SRCPAINT);

    // The source bitmap passed in is overwritten from here on; the callers shown delete it after
    // this call.
    RECT all = {0, 0, w, h};
    HBRUSH fill = ::CreateSolidBrush(background);
    ::FillRect(source, &all, fill);
    ::DeleteObject(fill);
    ::SetBkColor(source, RGB(0, 0, 0));
    ::SetTextColor(source, RGB(255, 255, 255));

    // The shape in highlight one pixel down and right, then in shadow on top.
    HBRUSH highlight = ::CreateSolidBrush(::GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldBrush = ::SelectObject(source, highlight);
    ::BitBlt(source, 0, 0, w, h, mask, 0, 0, kRopMaskToBrush);
    ::BitBlt(dc->m_hDC, x + 1, y + 1, w, h, source, 0, 0, SRCCOPY);
    ::BitBlt(source, 1, 1, w, h, mask, 0, 0, kRopMaskToBrush);
    HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    ::SelectObject(source, shadow);
    ::BitBlt(source, 0, 0, w, h, mask, 0, 0, kRopMaskToBrush);
    ::BitBlt(dc->m_hDC, x, y, w, h, source, 0, 0, SRCCOPY);

    ::SelectObject(source, oldBrush);
    ::DeleteObject(highlight);
    ::DeleteObject(shadow);
    ::SelectObject(source, oldSource);
    ::DeleteDC(source);
    ::SelectObject(mask, oldMask);
    ::DeleteObject(maskBitmap);
    ::DeleteDC(mask);
}

void COwnerMenu::DrawEmbossedDib(CDC* dc, int x, int y, int w, int h, HBITMAP bitmap, int sx, int sy,
                                 COLORREF background)
{
    // a holds the image; b holds a 1-bit copy of it.
    HDC a = ::CreateCompatibleDC(dc->m_hDC);
    HGDIOBJ oldA = ::SelectObject(a, bitmap);
    HDC b = ::CreateCompatibleDC(a);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = w;
    info.header.biHeight = h;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    // colours[0] stays black from the zero initialiser, so the DIB's two colours are black and
    // white.
    info.colours[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    // Copying the colour image into the 1-bit DIB turns pixels equal to a's background colour
    // (white by default in a new DC) into white, and all others into black.
    HBITMAP mono = ::CreateDIBSection(b, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldB = ::SelectObject(b, mono);
    ::BitBlt(b, 0, 0, w, h, a, sx, sy, SRCCOPY);

    // The target area is cleared to background first. The brush then goes where the mono copy is
    // black: highlight one pixel down and right, then shadow on top.
    dc->FillSolidRect({x, y, x + w, y + h}, background);
    HBRUSH highlight = ::CreateSolidBrush(::GetSysColor(COLOR_BTNHIGHLIGHT));
    HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = ::SelectObject(dc->m_hDC, highlight);
    ::BitBlt(dc->m_hDC, x + 1, y + 1, w, h, b, 0, 0, kRopBlackToBrush);
    ::SelectObject(dc->m_hDC, shadow);
    ::BitBlt(dc->m_hDC, x, y, w, h, b, 0, 0, kRopBlackToBrush);
    ::SelectObject(dc->m_hDC, oldBrush);
    ::DeleteObject(highlight);
    ::DeleteObject(shadow);

    ::SelectObject(b, oldB);
    ::DeleteObject(mono);
    ::DeleteDC(b);
    ::SelectObject(a, oldA);
    ::DeleteDC(a);
}
