/*
 * Paints an owner-drawn push button: DrawItem outlines a rounded rectangle, fills the face with a
 * vertical gradient, adds a four-sided rim while the pointer hovers or the button has the focus,
 * then centres the caption and places an optional icon. WindowProc keeps m_hover from the hover
 * and leave notifications that _TrackMouseEvent requests, and each change repaints the button. The
 * pens and brushes are made once in the constructor and shared by every paint.
 */
#include "RoundButton.h"

#include <commctrl.h>

#include <algorithm>

CRoundButton::CRoundButton()
{
    m_pens[PEN_OUTLINE].CreatePen(PS_INSIDEFRAME, 1, RGB(149, 169, 169));
    static const struct {
        int width;
        COLORREF colour;
    } rims[8] = {{3, RGB(24, 179, 230)},  {3, RGB(24, 179, 238)},  {2, RGB(24, 179, 238)},  {2, RGB(24, 179, 238)},
                 {3, RGB(153, 198, 252)}, {3, RGB(162, 189, 252)}, {2, RGB(162, 201, 255)}, {2, RGB(162, 201, 255)}};
    // Pens 1 to 4 form the hover rim and pens 5 to 8 the focus rim, each set in the left, right,
    // top, bottom order DrawRim selects them in.
    for (int i = 0; i < 8; ++i)
        m_pens[PEN_LEFT + i].CreatePen(PS_INSIDEFRAME, rims[i].width, rims[i].colour);
    m_hoverBrush.CreateSolidBrush(RGB(182, 206, 251));
    m_normalBrush.CreateSolidBrush(RGB(242, 242, 247));
}

CRoundButton::~CRoundButton() = default;

void CRoundButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Adding BS_OWNERDRAW makes every paint of the button go through DrawItem.
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    ::SetWindowLongA(m_hWnd, GWL_STYLE, style | BS_OWNERDRAW);
}

LRESULT CRoundButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // One request per entry: m_tracking stays set until WM_MOUSELEAVE, and the hover time of 1
        // ms makes WM_MOUSEHOVER follow almost at once.
        if (!m_tracking) {
            TRACKMOUSEEVENT track = {sizeof track, TME_HOVER | TME_LEAVE, m_hWnd, 1};
            m_tracking = _TrackMouseEvent(&track);
        }
        break;
    case WM_MOUSEHOVER:
        m_hover = TRUE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return 0;
    case WM_MOUSELEAVE:
        m_hover = FALSE;
        m_tracking = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CRoundButton::DrawItem(const DRAWITEMSTRUCT* item)
{
    HDC dc = item->hDC;
    // SaveDC and RestoreDC put back every pen, brush, font and mode that the painting below
    // selects into the item's DC.
    int saved = ::SaveDC(dc);
    char caption[260] = "";
    ::GetWindowTextA(m_hWnd, caption, sizeof caption);
    RECT rect = item->rcItem;

    ::SelectObject(dc, m_pens[PEN_OUTLINE].m_hObject);
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 5, 5);

    // m_emphasised, which DrawFace reads, holds for a focused, pressed or default button;
    // m_focused alone decides the rim and the focus rectangle.
    m_focused = m_emphasised = (item->itemState & ODS_FOCUS) != 0;
    if (item->itemState & (ODS_SELECTED | ODS_DEFAULT))
        m_emphasised = TRUE;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;

    ::InflateRect(&rect, -::GetSystemMetrics(SM_CXEDGE), -::GetSystemMetrics(SM_CYEDGE));
    CDC cdc;
    // DrawFace and DrawRim take a CDC, so the item's DC is attached only for the paint and
    // detached before it is restored.
    cdc.Attach(dc);
    HGDIOBJ oldBrush = ::SelectObject(dc, m_hover ? m_hoverBrush.m_hObject : m_normalBrush.m_hObject);
    DrawFace(&cdc, &rect);
    if (m_hover || m_focused)
        DrawRim(&cdc, &rect);
    if (m_hover)
        ::SetBkColor(dc, RGB(100, 100, 100));
    ::SelectObject(dc, oldBrush);

    HGDIOBJ oldFont = ::SelectObject(dc, HGDIOBJ(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
    SIZE extent = {0, 0};
    int length = lstrlenA(caption);
    ::GetTextExtentPoint32A(dc, caption, length, &extent);
    // Centred on the inset face: for a face from 2,2 to 102,26 and a 40 x 14 caption, x = 52 - 20
    // = 32 and y = 14 - 7 = 7; a pressed button moves one pixel right and down.
    int x = (rect.left + rect.right) / 2 - extent.cx / 2;
    int y = (rect.top + rect.bottom) / 2 - extent.cy / 2;
    if (pressed) {
        ++x;
        ++y;
    }
    // Transparent mode lets the gradient show between the letters; DSS_DISABLED draws the text
    // embossed for a disabled button.
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawStateA(dc, nullptr, nullptr, LPARAM(caption), WPARAM(length), x, y, extent.cx, extent.cy,
                 DST_TEXT | (disabled ? DSS_DISABLED : 0));
    ::SetBkMode(dc, oldMode);
    if (oldFont)
        ::SelectObject(dc, oldFont);

    if (m_iconA) {
        RECT captionRect = item->rcItem;
        DrawIcon(dc, item->rcItem, captionRect, length > 0, pressed, disabled);
    }
    cdc.Detach();
    ::RestoreDC(dc, saved);
}

void CRoundButton::DrawFace(CDC* dc, RECT* rect)
{
    HBRUSH brushes[64];
    // Brush i darkens with i; emphasis takes the blue channel down faster (i / 3 or i / 4 rather
    // than i / 5), and the hover set starts from a light blue instead of white.
    for (int i = 0; i < 64; ++i) {
        COLORREF c;
        if (m_hover)
            c = m_emphasised ? RGB(230 - i / 4, 245 - i / 4, 255 - i / 3) : RGB(230 - i / 4, 245 - i / 4, 255 - i / 5);
        else
            c = m_emphasised ? RGB(255 - i / 3, 255 - i / 3, 255 - i / 4) : RGB(255 - i / 3, 255 - i / 3, 255 - i / 5);
        brushes[i] = ::CreateSolidBrush(c);
    }
    const int top = rect->top, height = rect->bottom - rect->top;
    for (int row = top; row <= rect->bottom; ++row) {
        // Each row picks a brush by its distance from the top: with a height of 20, the row 10
        // below the top uses (10 * 63) / 20 = 31, and the row at rect->bottom reaches 63.
        int index = height > 0 ? std::min(((row - top) * 63) / height, 63) : 0;
        RECT line = {rect->left, row, rect->right, row + 1};
        ::FillRect(dc->m_hDC, &line, brushes[index]);
    }
    for (HBRUSH brush : brushes)
        ::DeleteObject(brush);
}

void CRoundButton::DrawRim(CDC* dc, RECT* rect)
{
    HDC h = dc->m_hDC;
    // Hover wins over focus: a hovered button uses the pens from PEN_LEFT, a focused one outside
    // hover those from PEN_FOCUS_LEFT; first + 1 to first + 3 are the right, top and bottom pens.
    const int first = (m_hover || !m_focused) ? PEN_LEFT : PEN_FOCUS_LEFT;
    POINT old;
    ::GetCurrentPositionEx(h, &old);
    HGDIOBJ oldPen = ::SelectObject(h, m_pens[first].m_hObject);
    ::MoveToEx(h, rect->left, rect->bottom - 1, nullptr);
    ::LineTo(h, rect->left, rect->top + 1);
    ::SelectObject(h, m_pens[first + 1].m_hObject);
    ::MoveToEx(h, rect->right - 1, rect->bottom - 1, nullptr);
    ::LineTo(h, rect->right - 1, rect->top);
    ::SelectObject(h, m_pens[first + 2].m_hObject);
    ::MoveToEx(h, rect->left - 1, rect->top, nullptr);
    ::LineTo(h, rect->right - 1, rect->top);
    ::SelectObject(h, m_pens[first + 3].m_hObject);
    ::MoveToEx(h, rect->left, rect->bottom, nullptr);
    ::LineTo(h, rect->right - 1, rect->bottom);
    ::SelectObject(h, oldPen);
    ::MoveToEx(h, old.x, old.y, nullptr);
    if (m_focused && !m_hover)
        ::DrawFocusRect(h, rect);
}

void CRoundButton::DrawIcon(HDC dc, const RECT& item, RECT& caption, bool hasCaption, bool pressed, bool disabled)
{
    RECT image = item;
    const int width = item.right - item.left, height = item.bottom - item.top;
    // Align 0 puts the icon 3 pixels from the left and pushes the caption right by the icon's
    // width plus 3; align 1 centres it across and moves the caption down by its height. Without a
    // caption the icon is centred both ways.
    if (m_iconAlign == 0) {
        if (hasCaption) {
            image.left += 3;
            caption.left += m_iconWidth + 3;
        } else {
            image.left += (width - m_iconWidth) / 2;
        }
        image.top += (height - m_iconHeight) / 2;
    } else {
        image.left += (width - m_iconWidth) / 2;
        if (hasCaption)
            caption.top += m_iconHeight;
        else
            image.top += (height - m_iconHeight) / 2;
    }
    if (pressed)
        ::OffsetRect(&image, 1, 1);
    // Icon A shows while pressed or when m_iconChoice is 1, icon B otherwise.
    HICON icon = (m_iconChoice == 1 || pressed) ? m_iconA : m_iconB;
    ::DrawStateA(dc, nullptr, nullptr, LPARAM(icon), 0, image.left, image.top, image.right - image.left,
                 image.bottom - image.top, DST_ICON | (disabled ? DSS_DISABLED : 0));
}
