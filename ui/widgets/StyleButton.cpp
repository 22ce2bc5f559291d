/*
 * Turns a standard button into an owner-drawn one that paints its own face, icon or masked bitmap,
 * caption and focus mark, and that can toggle like a check box, open a drop-down menu or open a
 * link when clicked. PreSubclassWindow records the original button type and switches the style to
 * owner-draw; WindowProc and OnMouseMove keep the hover, check and default state that DrawItem
 * reads on each paint, and OnClicked acts on the reflected BN_CLICKED. Defining
 * ORV_STYLEBUTTON_BACKUP selects wide-character caption and link calls, fixed image margins and
 * drawn 3D edges; otherwise margins, face colour slots, sounds and a menu callback come from
 * members. Icons, bitmaps and the hover cursor are destroyed with the object.
 */
#include "StyleButton.h"

#include "WinApp.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <cstring>

#ifdef ORV_STYLEBUTTON_BACKUP
namespace {
// PlaceImage reads these when ORV_STYLEBUTTON_BACKUP is defined; without it the same values come
// from members.
const int kImageMarginX = 3, kImageMarginY = 3;
const int kPressedOffsetX = 1, kPressedOffsetY = 1;
}
#endif

CStyleButton::CStyleButton()
{
    // Background slots start at the system button face and text slots at the system button text,
    // for the in, out and focus states alike.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE), text = ::GetSysColor(COLOR_BTNTEXT);
    m_colors[BTNST_COLOR_BK_IN] = m_colors[BTNST_COLOR_BK_OUT] = m_colors[BTNST_COLOR_BK_FOCUS] = face;
    m_colors[BTNST_COLOR_FG_IN] = m_colors[BTNST_COLOR_FG_OUT] = m_colors[BTNST_COLOR_FG_FOCUS] = text;
    m_link[0] = 0;
#ifdef ORV_STYLEBUTTON_BACKUP
    m_unicode = true;
#endif
    // Zeroed slots mean no image; FreeImages and DrawItem test the handles for null.
    std::memset(m_icons, 0, sizeof m_icons);
    std::memset(m_bitmaps, 0, sizeof m_bitmaps);
#ifndef ORV_STYLEBUTTON_BACKUP
    // Every slot starts as the system face, so a slot selected before it is stored still paints sensibly.
    for (COLORREF& c : m_faceColors)
        c = face;
    // A null target means no menu callback, and a null sound plays nothing.
    std::memset(&m_menuCallback, 0, sizeof m_menuCallback);
    std::memset(m_sounds, 0, sizeof m_sounds);
#endif
}

CStyleButton::~CStyleButton()
{
    // The background DC gets its original bitmap back first, so the cached background bitmap is no
    // longer selected into it when it is destroyed.
    if (m_bkDC.m_hDC && m_oldBkBitmap)
        ::SelectObject(m_bkDC.m_hDC, m_oldBkBitmap);
    FreeImages();
    if (m_hoverCursor)
        ::DestroyCursor(m_hoverCursor);
    if (m_menu.m_hMenu)
        m_menu.ReleaseMenu();
}

void CStyleButton::FreeImages()
{
    for (IconImage& icon : m_icons)
        if (icon.icon)
            ::DestroyIcon(icon.icon);
    for (BitmapImage& bitmap : m_bitmaps) {
        if (bitmap.bitmap)
            ::DeleteObject(bitmap.bitmap);
        if (bitmap.mask)
            ::DeleteObject(bitmap.mask);
    }
    // Zeroing after the frees lets FreeImages run again, as SetIcons does, without destroying a
    // handle twice.
    std::memset(m_icons, 0, sizeof m_icons);
    std::memset(m_bitmaps, 0, sizeof m_bitmaps);
}

void CStyleButton::PreSubclassWindow()
{
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    // The type is saved before the style loses it.
    m_buttonType = UINT(style) & BS_TYPEMASK;
    // Check boxes (and three-state boxes) toggle; an owner-drawn push button or a group box does not.
    if ((style & 0x2) && m_buttonType != BS_OWNERDRAW && m_buttonType != BS_GROUPBOX)
        m_checkBoxMode = TRUE;
    // A default push button is recorded in m_default and kept as a plain push button; the type
    // bits are then replaced by BS_OWNERDRAW, and SWP_FRAMECHANGED has the system take up the
    // changed style.
    if (m_buttonType == BS_DEFPUSHBUTTON) {
        m_default = TRUE;
        m_buttonType = BS_PUSHBUTTON;
    }
    ::SetWindowLongA(m_hWnd, GWL_STYLE, (style & ~LONG(BS_TYPEMASK)) | BS_OWNERDRAW);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL CStyleButton::PreTranslateMessage(MSG* msg)
{
    // The tooltip is made on the first message that passes through, starting inactive and wrapping
    // tips wider than 400 pixels.
    if (!m_toolTip.m_hWnd) {
#ifndef ORV_STYLEBUTTON_BACKUP
        m_toolTip.Create(this, m_toolTipStyle);
#else
        m_toolTip.Create(this, 0);
#endif
        m_toolTip.SendMessage(TTM_ACTIVATE, FALSE);
        m_toolTip.SendMessage(TTM_SETMAXTIPWIDTH, 0, 400);
    }
    // A copy of every message is relayed so the tooltip sees the mouse traffic it shows tips from,
    // while msg itself goes on to the base class.
    MSG relayed = *msg;
    m_toolTip.SendMessage(TTM_RELAYEVENT, 0, LPARAM(&relayed));
#ifndef ORV_STYLEBUTTON_BACKUP
    // A double click acts as a second single press.
    if (msg->message == WM_LBUTTONDBLCLK)
        msg->message = WM_LBUTTONDOWN;
#endif
    return CButton::PreTranslateMessage(msg);
}

#ifdef ORV_STYLEBUTTON_BACKUP
LRESULT CStyleButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A double click acts as a second single press.
    if (message == WM_LBUTTONDBLCLK)
        message = WM_LBUTTONDOWN;
    return CButton::DefWindowProc(message, wParam, lParam);
}
#endif

void CStyleButton::CancelHover()
{
    // Only a flat button tracks hover, so only it has a hover to cancel; the repaint drops the
    // hover face.
    if (m_flat && m_mouseOver) {
        m_mouseOver = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CStyleButton::PlaySoundOf(int which)
{
#ifndef ORV_STYLEBUTTON_BACKUP
    // Slot 0 plays on entering hover and slot 1 on a click; module and flags go to PlaySoundA as
    // stored.
    const Sound& s = m_sounds[which];
    if (s.sound)
        ::PlaySoundA(s.sound, s.module, s.flags);
#endif
}

void CStyleButton::OnMouseMove(WPARAM flags, LPARAM point)
{
    // The base class sees the move first, so the button's own press tracking carries on.
    CButton::WindowProc(WM_MOUSEMOVE, flags, point);
    // Casting through short keeps positions left of or above the client area negative while the
    // mouse is captured.
    POINT pt = {short(LOWORD(point)), short(HIWORD(point))};
    ::ClientToScreen(m_hWnd, &pt);
    HWND under = ::WindowFromPoint(pt);
    // Dragging in with the left button held starts no hover, and a button that is not flat never
    // tracks hover.
    if (((flags & MK_LBUTTON) && !m_mouseOver) || !m_flat)
        return;
    // With m_alwaysTrack the test always passes; otherwise hover needs an active window on this
    // thread, so an inactive application shows none.
    HWND active = m_alwaysTrack ? m_hWnd : ::GetActiveWindow();
    if (under == m_hWnd && active) {
        if (m_mouseOver)
            return;
        // Entering hover repaints, plays slot 0 and asks for WM_MOUSELEAVE, which WindowProc turns
        // into CancelHover.
        m_mouseOver = TRUE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        PlaySoundOf(0);
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, m_hWnd, 0};
        _TrackMouseEvent(&track);
    } else {
        // The pointer is over another window, so any hover is cancelled.
        CancelHover();
    }
}

void CStyleButton::OnClicked()
{
    ::SetFocus(m_hWnd);
    PlaySoundOf(1);
    // Check-box mode comes before a menu and a menu before a link; only one of the three acts per
    // click.
    if (m_checkBoxMode) {
        m_checked = !m_checked;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else if (m_menu.m_hMenu) {
        RECT window;
        ::GetWindowRect(m_hWnd, &window);
        // m_menuShown keeps DrawItem drawing the button pressed while the menu is open; it is
        // cleared and repainted once TrackPopupMenu returns.
        m_menuShown = TRUE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        UINT command = 0;
        if (HMENU popup = m_menu.GetSubMenu(0)) {
#ifndef ORV_STYLEBUTTON_BACKUP
            // The callback target gets the popup as a CMenu pointer before it opens, with the
            // stored value as lParam.
            if (m_menuCallback.target)
                ::SendMessageA(m_menuCallback.target, m_menuCallback.message, WPARAM(CMenu::FromHandle(popup)),
                               m_menuCallback.value);
#endif
            // TPM_RETURNCMD returns the chosen command instead of sending it, and TPM_NONOTIFY
            // keeps menu notifications away from the button; the menu drops from the button's
            // bottom-left corner.
            command = UINT(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, window.left,
                                            window.bottom, 0, m_hWnd, nullptr));
        }
        m_menuShown = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        // Zero means the menu was dismissed; a chosen command is posted to m_menuOwner with a zero
        // high word, as a menu command.
        if (command)
            ::PostMessageA(m_menuOwner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    } else if (m_link[0]) {
#ifndef ORV_STYLEBUTTON_BACKUP
        SHELLEXECUTEINFOA info = {};
        info.lpVerb = "open";
#else
        SHELLEXECUTEINFOW info = {};
        info.lpVerb = L"open";
#endif
        info.cbSize = sizeof info;
        // SEE_MASK_FLAG_NO_UI keeps the shell from showing error dialogs when the link cannot be
        // opened; the target opens maximised.
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpFile = m_link;
        info.nShow = SW_SHOWMAXIMIZED;
#ifndef ORV_STYLEBUTTON_BACKUP
        ::ShellExecuteExA(&info);
#else
        ::ShellExecuteExW(&info);
#endif
    }
}

bool CStyleButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            OnClicked();
        return false;  // the parent hears of the click too
    // Answering the reflected colour messages with the stock null brush leaves all background
    // painting to DrawItem.
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        *result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
        return true;
    }
    return CButton::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CStyleButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A loaded hover cursor replaces the class cursor; returning TRUE stops default handling from
    // setting another.
    case WM_SETCURSOR:
        if (m_hoverCursor) {
            ::SetCursor(m_hoverCursor);
            return TRUE;
        }
        break;
    case WM_KILLFOCUS:
    // Losing the focus or a cancel-mode request ends any hover, after the base class has handled
    // the message.
    case WM_CANCELMODE: {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        CancelHover();
        return result;
    }
    case WM_MOUSEMOVE:
        OnMouseMove(wParam, lParam);
        return 0;
    case WM_SYSCOLORCHANGE: {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        // The cached parent background is dropped, so PaintParentBackground copies it afresh on
        // the next paint; without ORV_STYLEBUTTON_BACKUP all six colour slots also return to the
        // new system colours, replacing any set earlier.
        if (m_bkDC.m_hDC && m_oldBkBitmap)
            ::SelectObject(m_bkDC.m_hDC, m_oldBkBitmap);
        m_oldBkBitmap = nullptr;
        m_bkBitmap.DeleteObject();
        m_bkDC.DeleteDC();
#ifndef ORV_STYLEBUTTON_BACKUP
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE), text = ::GetSysColor(COLOR_BTNTEXT);
        m_colors[BTNST_COLOR_BK_IN] = m_colors[BTNST_COLOR_BK_OUT] = m_colors[BTNST_COLOR_BK_FOCUS] = face;
        m_colors[BTNST_COLOR_FG_IN] = m_colors[BTNST_COLOR_FG_OUT] = m_colors[BTNST_COLOR_FG_FOCUS] = text;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
#endif
        return result;
    }
    case WM_ACTIVATE: {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) == WA_INACTIVE)
            CancelHover();
        return result;
    }
    case WM_ENABLE: {
        LRESULT result = CButton::WindowProc(message, wParam, lParam);
        // When the button is disabled, the focus moves to the parent's next tab stop, or to the
        // parent itself when there is none.
        if (!wParam) {
            HWND parent = ::GetParent(m_hWnd);
            HWND next = ::GetNextDlgTabItem(parent, m_hWnd, FALSE);
            ::SetFocus(next ? next : parent);
            CancelHover();
        }
        return result;
    }
    case WM_GETDLGCODE:
        // As an owner-drawn button the control no longer reports itself as a push button, so the
        // code from m_default is added for the dialog manager, which moves the default push button
        // through BM_SETSTYLE.
        return CButton::WindowProc(message, wParam, lParam) | (m_default ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_MENUCHAR: {
        CMenu* menu = CMenu::FromHandle(reinterpret_cast<HMENU>(lParam));
        // Keyboard shortcuts in an owner menu are looked up by COwnerMenu from the typed
        // character, the menu kind in the high word and the menu itself.
        if (COwnerMenu::IsMenuObject(menu))
            return COwnerMenu::FindMenuShortcut(StyleChar(LOWORD(wParam)), HIWORD(wParam), menu);
        break;
    }
    case WM_MEASUREITEM: {
        // Menu items carry their own records, so the drop-down menu measures any item of its popups.
        MEASUREITEMSTRUCT* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item && item->CtlType == ODT_MENU && m_menu.m_hMenu) {
            m_menu.MeasureItem(item);
            return TRUE;
        }
        break;
    }
    case BM_SETSTYLE: {
        // A push-button type updates m_default, and the type bits are replaced with BS_OWNERDRAW
        // before DefWindowProc so the control stays owner-drawn.
        UINT type = UINT(wParam) & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            m_default = type == BS_DEFPUSHBUTTON;
        return DefWindowProc(message, (wParam & ~WPARAM(BS_TYPEMASK)) | BS_OWNERDRAW, lParam);
    }
    case WM_MOUSELEAVE:
        CancelHover();
        return 0;
    case BM_SETCHECK:
        // Outside check-box mode the state is ignored; BST_INDETERMINATE counts as checked, and
        // BM_GETCHECK answers 1 or 0, the values of BST_CHECKED and BST_UNCHECKED.
        if (m_checkBoxMode) {
            m_checked = wParam == BST_CHECKED || wParam == BST_INDETERMINATE;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return 0;
    case BM_GETCHECK:
        return m_checked;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CStyleButton::PaintParentBackground(HDC dc)
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The parent's pixels under the button are copied once into m_bkDC, sized to the client area,
    // and reused by every later paint until WM_SYSCOLORCHANGE drops them.
    if (!m_bkDC.m_hDC) {
        HWND parent = ::GetParent(m_hWnd);
        // MapWindowPoints from the desktop turns the button's screen rectangle into the parent's
        // client coordinates, where the copy is taken.
        RECT window;
        ::GetWindowRect(m_hWnd, &window);
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
        CDC parentDC;
        parentDC.Attach(::GetDC(parent));
        m_bkDC.CreateCompatibleDC(&parentDC);
        m_bkBitmap.CreateCompatibleBitmap(&parentDC, client.right, client.bottom);
        m_oldBkBitmap = static_cast<HBITMAP>(::SelectObject(m_bkDC.m_hDC, m_bkBitmap.m_hObject));
        ::BitBlt(m_bkDC.m_hDC, 0, 0, client.right, client.bottom, parentDC.m_hDC, window.left, window.top, SRCCOPY);
        ::ReleaseDC(parent, parentDC.Detach());
    }
    ::BitBlt(dc, 0, 0, client.right, client.bottom, m_bkDC.m_hDC, 0, 0, SRCCOPY);
}

void CStyleButton::DrawItem(const DRAWITEMSTRUCT* item)
{
    CDC dc;
    dc.Attach(item->hDC);
    const bool menuHeld = m_menu.m_hMenu != nullptr;
    // m_pressed holds during a press, for a checked check box, or while the drop-down menu is
    // open; the face, image and caption painting below all read it.
    if (m_checkBoxMode)
        m_pressed = (item->itemState & ODS_SELECTED) || m_checked;
    else
        m_pressed = (item->itemState & ODS_SELECTED) || (m_menuShown && menuHeld);
    m_focused = (item->itemState & ODS_FOCUS) != 0;
    m_disabled = (item->itemState & ODS_DISABLED) != 0;
    RECT rect = item->rcItem;
    ::SetBkMode(dc.m_hDC, TRANSPARENT);

#ifndef ORV_STYLEBUTTON_BACKUP
    // PaintFace shrinks rect inside the frames it draws, so the focus rectangle later sits within
    // them.
    if (m_drawTransparent)
        PaintParentBackground(dc.m_hDC);
    else
        PaintFace(&dc, &rect);
    PaintBorder(&dc, &rect);
#else
    // A button that is not flat, with the focus or the default, gets a black frame and shrinks by
    // one pixel.
    if (!m_flat && (m_focused || m_default)) {
        ::FrameRect(dc.m_hDC, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::InflateRect(&rect, -1, -1);
    }
    if (m_drawTransparent)
        PaintParentBackground(dc.m_hDC);
    else
        PaintFace(&dc, &rect);
    if (m_pressed) {
        if (!m_flat)
            ::FrameRect(dc.m_hDC, &rect, ::GetSysColorBrush(COLOR_BTNSHADOW));
        else if (m_drawBorder)
            PaintBorder(&dc, &rect);
    } else if (!m_flat) {
        // Each stroke is two segments, left edge then top or bottom edge then right, in highlight,
        // light, dark shadow and shadow colours for a raised edge.
        struct Stroke {
            int colour;
            POINT a, b, c;
        } strokes[] = {
            {COLOR_BTNHIGHLIGHT, {rect.left, rect.bottom - 1}, {rect.left, rect.top}, {rect.right, rect.top}},
            {COLOR_3DLIGHT, {rect.left + 1, rect.bottom - 1}, {rect.left + 1, rect.top + 1}, {rect.right, rect.top + 1}},
            {COLOR_3DDKSHADOW, {rect.left, rect.bottom - 1}, {rect.right - 1, rect.bottom - 1}, {rect.right - 1, rect.top - 1}},
            {COLOR_BTNSHADOW, {rect.left + 1, rect.bottom - 2}, {rect.right - 2, rect.bottom - 2}, {rect.right - 2, rect.top}},
        };
        for (const Stroke& s : strokes) {
            HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(s.colour));
            HGDIOBJ old = ::SelectObject(dc.m_hDC, pen);
            ::MoveToEx(dc.m_hDC, s.a.x, s.a.y, nullptr);
            ::LineTo(dc.m_hDC, s.b.x, s.b.y);
            ::LineTo(dc.m_hDC, s.c.x, s.c.y);
            ::SelectObject(dc.m_hDC, old);
            ::DeleteObject(pen);
        }
    } else if (m_mouseOver && m_drawBorder) {
        PaintBorder(&dc, &rect);
    }
#endif

    // The caption is read as StyleChar, up to MAX_PATH characters; an empty one skips caption
    // drawing and lets the images centre.
    StyleChar caption[MAX_PATH] = {0};
#ifndef ORV_STYLEBUTTON_BACKUP
    ::GetWindowTextA(m_hWnd, caption, MAX_PATH);
#else
    ::GetWindowTextW(m_hWnd, caption, MAX_PATH);
#endif
    const BOOL hasCaption = caption[0] != 0;
    // captionRect starts as the whole item; PaintIcon and PaintBitmap move its edges aside for the
    // image before the caption is drawn in what is left.
    RECT captionRect = item->rcItem;
    if (m_icons[0].icon)
        PaintIcon(&dc, hasCaption, &item->rcItem, &captionRect, m_pressed, m_disabled);
    // With a white background colour the set bits of the monochrome mask come out white in the
    // colour DC, so the SRCAND pass leaves the background under them unchanged.
    if (m_bitmaps[0].bitmap) {
        ::SetBkColor(dc.m_hDC, RGB(255, 255, 255));
        PaintBitmap(&dc, hasCaption, &item->rcItem, &captionRect, m_pressed, m_disabled);
    }
    if (hasCaption) {
#ifndef ORV_STYLEBUTTON_BACKUP
        PaintCaption(&dc, caption, &item->rcItem, &captionRect, m_pressed, m_disabled);
#else
        DrawCaption(dc.m_hDC, caption, &captionRect, m_pressed, m_disabled, 1, 1, false);
#endif
    }
    // A flat button shows the focus rectangle only when m_flatFocus is set; it sits 3 pixels
    // inside rect, which PaintFace may already have shrunk.
    if ((!m_flat || m_flatFocus) && m_focused) {
        RECT focus = rect;
        ::InflateRect(&focus, -3, -3);
        ::DrawFocusRect(dc.m_hDC, &focus);
    }

#ifndef ORV_STYLEBUTTON_BACKUP
    // The main dialog's close and minimise buttons carry a white glyph.
    const UINT id = UINT(::GetDlgCtrlID(m_hWnd));
    if (id == kCloseButtonId || id == kMinimiseButtonId) {
        const RECT& r = item->rcItem;
        HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
        HGDIOBJ old = ::SelectObject(dc.m_hDC, pen);
        if (id == kCloseButtonId) {
            ::MoveToEx(dc.m_hDC, r.left + 6, r.top + 4, nullptr);
            ::LineTo(dc.m_hDC, r.right - 5, r.bottom - 4);
            ::MoveToEx(dc.m_hDC, r.left + 6, r.bottom - 4, nullptr);
            ::LineTo(dc.m_hDC, r.right - 5, r.top + 4);
        } else {
            ::MoveToEx(dc.m_hDC, r.left + 3, r.top + 10, nullptr);
            ::LineTo(dc.m_hDC, r.right - 8, r.bottom - 10);
            ::MoveToEx(dc.m_hDC, r.left + 3, r.bottom - 10, nullptr);
            ::LineTo(dc.m_hDC, r.right - 8, r.top + 10);
        }
        ::SelectObject(dc.m_hDC, old);
        ::DeleteObject(pen);
    }
#endif
    // The item's DC is detached so the local wrapper lets go of a handle it does not own.
    dc.Detach();
}

int CStyleButton::PaintFace(CDC* dc, RECT* rect)
{
#ifndef ORV_STYLEBUTTON_BACKUP
    HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    // Hover or press fills with the in colour inside a black outline; the frame and the one-pixel
    // shrink keep later drawing inside it.
    if (m_mouseOver || m_pressed) {
        HBRUSH brush = ::CreateSolidBrush(m_colors[BTNST_COLOR_BK_IN]);
        HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldBrush = ::SelectObject(dc->m_hDC, brush);
        HGDIOBJ oldPen = ::SelectObject(dc->m_hDC, pen);
        ::Rectangle(dc->m_hDC, rect->left, rect->top, rect->right, rect->bottom);
        ::FrameRect(dc->m_hDC, rect, black);
        ::InflateRect(rect, -1, -1);
        ::SelectObject(dc->m_hDC, oldPen);
        ::SelectObject(dc->m_hDC, oldBrush);
        ::DeleteObject(pen);
        ::DeleteObject(brush);
    } else {
        // At rest a focused or default button that is not flat gets a black frame first; the face
        // then takes the chosen colour slot and a light blue frame, each frame shrinking rect by
        // one pixel.
        if (!m_flat && (m_focused || m_default)) {
            ::FrameRect(dc->m_hDC, rect, black);
            ::InflateRect(rect, -1, -1);
        }
        // A slot outside the table paints the system face.
        COLORREF face = m_faceColorIndex >= 0 && m_faceColorIndex < 256 ? m_faceColors[m_faceColorIndex]
                                                                         : ::GetSysColor(COLOR_BTNFACE);
        dc->FillSolidRect(*rect, face);
        HBRUSH frame = ::CreateSolidBrush(RGB(166, 203, 245));
        ::FrameRect(dc->m_hDC, rect, frame);
        ::DeleteObject(frame);
        ::InflateRect(rect, -1, -1);
    }
#else
    COLORREF colour = (m_mouseOver || m_pressed) ? m_colors[BTNST_COLOR_BK_IN]
                      : m_focused               ? m_colors[BTNST_COLOR_BK_FOCUS]
                                                : m_colors[BTNST_COLOR_BK_OUT];
    dc->FillSolidRect(*rect, colour);
#endif
    return 0;
}

int CStyleButton::PaintBorder(CDC* dc, RECT* rect)
{
#ifdef ORV_STYLEBUTTON_BACKUP
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    // Pressing swaps the highlight and shadow colours so the edge looks sunken.
    if (m_pressed)
        dc->Draw3dRect(*rect, shadow, light);
    else
        dc->Draw3dRect(*rect, light, shadow);
#endif
    return 0;
}

RECT CStyleButton::PlaceImage(const RECT* item, RECT* caption, BOOL hasCaption, BOOL pressed, int w, int h) const
{
#ifndef ORV_STYLEBUTTON_BACKUP
    const int marginX = m_imageMarginX, marginY = m_imageMarginY;
    const int offsetX = m_pressedOffsetX, offsetY = m_pressedOffsetY;
#else
    const int marginX = kImageMarginX, marginY = kImageMarginY;
    const int offsetX = kPressedOffsetX, offsetY = kPressedOffsetY;
#endif
    RECT image = *item;
    const int width = item->right - item->left, height = item->bottom - item->top;
    // For example, a 100 x 30 item at 0,0 with a 16 x 16 image, a caption and a margin of 3:
    // ST_ALIGN_HORIZ puts the image at left 3, top (30 - 16) / 2 = 7, and moves the caption's left
    // edge to 19. Unknown alignments take the horizontal case.
    switch (m_imageAlign) {
    case ST_ALIGN_HORIZ:
    default:
        if (hasCaption) {
            image.left += marginX;
            caption->left += w + marginX;
        } else {
            image.left += (width - w) / 2;
        }
        image.top += (height - h) / 2;
        break;
    case ST_ALIGN_VERT:
        image.left += (width - w) / 2;
        if (hasCaption) {
            image.top = marginY;
            caption->top += h;
        } else {
            image.top += (height - h) / 2;
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        if (hasCaption) {
            caption->right -= caption->left + marginX + w;
            caption->left = marginX;
            image.left = item->right - marginX - w;
            image.top += (height - h) / 2;
        } else {
            image.left += (width - w) / 2;
        }
        break;
    }
    // Check boxes show their state through the face, so only other pressed buttons shift the
    // image; right and bottom are set last from the size, after any shift.
    if (pressed && !m_checkBoxMode)
        ::OffsetRect(&image, offsetX, offsetY);
    image.right = image.left + w;
    image.bottom = image.top + h;
    return image;
}

void CStyleButton::PaintIcon(CDC* dc, BOOL hasCaption, const RECT* item, RECT* caption, BOOL pressed, BOOL disabled)
{
    // Slot 1 is the resting image: shown when present, not pressed and, outside check-box mode,
    // not hovered; otherwise slot 0 shows.
    const int index = (m_icons[1].icon && !pressed && (m_checkBoxMode || !m_mouseOver)) ? 1 : 0;
    const IconImage& icon = m_icons[index];
    RECT image = PlaceImage(item, caption, hasCaption, pressed, icon.width, icon.height);
    ::DrawStateA(dc->m_hDC, nullptr, nullptr, LPARAM(icon.icon), 0, image.left, image.top, icon.width, icon.height,
                 DST_ICON | (disabled ? DSS_DISABLED : 0));
}

void CStyleButton::PaintBitmap(CDC* dc, BOOL hasCaption, const RECT* item, RECT* caption, BOOL pressed,
                               BOOL disabled)
{
    const int index = (m_bitmaps[1].bitmap && !pressed && (m_checkBoxMode || !m_mouseOver)) ? 1 : 0;
    const BitmapImage& bitmap = m_bitmaps[index];
    const int w = bitmap.width, h = bitmap.height;
    RECT image = PlaceImage(item, caption, hasCaption, pressed, w, h);

    // The bitmap and its mask each go into a memory DC: SRCAND with the mask blackens the opaque
    // area and keeps the rest, then SRCPAINT ORs the colours in.
    HDC bits = ::CreateCompatibleDC(dc->m_hDC);
    HGDIOBJ oldBits = ::SelectObject(bits, bitmap.bitmap);
    HDC mask = ::CreateCompatibleDC(dc->m_hDC);
    HGDIOBJ oldMask = ::SelectObject(mask, bitmap.mask);
    // A greyed bitmap is first composed over white in a temporary bitmap, which is deselected
    // before DrawState embosses it, since a bitmap can be selected into only one DC at a time.
    if (disabled && m_greyDisabledBitmap) {
        HDC temp = ::CreateCompatibleDC(dc->m_hDC);
        HBITMAP tempBitmap = ::CreateCompatibleBitmap(dc->m_hDC, w, h);
        HGDIOBJ oldTemp = ::SelectObject(temp, tempBitmap);
        RECT all = {0, 0, w, h};
        ::FillRect(temp, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::SetBkColor(temp, RGB(255, 255, 255));
        ::BitBlt(temp, 0, 0, w, h, mask, 0, 0, SRCAND);
        ::BitBlt(temp, 0, 0, w, h, bits, 0, 0, SRCPAINT);
        ::SelectObject(temp, oldTemp);
        ::DeleteDC(temp);
        ::DrawStateA(dc->m_hDC, nullptr, nullptr, LPARAM(tempBitmap), 0, image.left, image.top, w, h,
                     DST_BITMAP | DSS_DISABLED);
        ::DeleteObject(tempBitmap);
    } else {
        ::BitBlt(dc->m_hDC, image.left, image.top, w, h, mask, 0, 0, SRCAND);
        ::BitBlt(dc->m_hDC, image.left, image.top, w, h, bits, 0, 0, SRCPAINT);
    }
    ::SelectObject(mask, oldMask);
    ::DeleteDC(mask);
    ::SelectObject(bits, oldBits);
    ::DeleteDC(bits);
}

void CStyleButton::DrawCaption(HDC dc, const StyleChar* caption, RECT* captionRect, BOOL pressed, BOOL disabled,
                               int offsetX, int offsetY, bool focusColours)
{
#ifndef ORV_STYLEBUTTON_BACKUP
    auto draw = [&](RECT* r, UINT format) { ::DrawTextA(dc, caption, -1, r, format); };
#else
    auto draw = [&](RECT* r, UINT format) { ::DrawTextW(dc, caption, -1, r, format); };
#endif
    if (pressed && !m_checkBoxMode)
        ::OffsetRect(captionRect, offsetX, offsetY);
    // DT_CALCRECT shrinks captionRect to the wrapped text, which is then moved by half the
    // difference to centre it: a 40 x 14 text in an 80 x 30 area moves by 20 and 8.
    const RECT centre = *captionRect;
    draw(captionRect, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    ::OffsetRect(captionRect, ((centre.right - centre.left) - (captionRect->right - captionRect->left)) / 2,
                 ((centre.bottom - centre.top) - (captionRect->bottom - captionRect->top)) / 2);
    ::SetBkMode(dc, TRANSPARENT);
    // Disabled text is drawn twice, highlight one pixel down and right, then shadow over it, for
    // an engraved look.
    if (disabled) {
        ::OffsetRect(captionRect, 1, 1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        draw(captionRect, DT_WORDBREAK | DT_CENTER);
        ::OffsetRect(captionRect, -1, -1);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNSHADOW));
        draw(captionRect, DT_WORDBREAK | DT_CENTER);
        return;
    }
    // Hover or press takes the in colours; focus takes the focus colours only when focusColours is
    // set, which PaintCaption passes.
    int text = BTNST_COLOR_FG_OUT, back = BTNST_COLOR_BK_OUT;
    if (m_mouseOver || pressed) {
        text = BTNST_COLOR_FG_IN;
        back = BTNST_COLOR_BK_IN;
    } else if (m_focused && focusColours) {
        text = BTNST_COLOR_FG_FOCUS;
        back = BTNST_COLOR_BK_FOCUS;
    }
    ::SetTextColor(dc, m_colors[text]);
    ::SetBkColor(dc, m_colors[back]);
    draw(captionRect, DT_WORDBREAK | DT_CENTER);
}

#ifndef ORV_STYLEBUTTON_BACKUP
void CStyleButton::PaintCaption(CDC* dc, const char* caption, const RECT* item, RECT* captionRect, BOOL pressed,
                                BOOL disabled)
{
    DrawCaption(dc->m_hDC, caption, captionRect, pressed, disabled, m_pressedOffsetX, m_pressedOffsetY, true);
}

int CStyleButton::SetHoverCursor()
{
    // Any earlier cursor is destroyed before the kHoverCursorId resource is loaded; the result is
    // 0 on success and 1 when loading fails, and the repaint waits for a window.
    if (m_hoverCursor) {
        ::DestroyCursor(m_hoverCursor);
        m_hoverCursor = nullptr;
    }
    m_hoverCursor = static_cast<HCURSOR>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHoverCursorId),
                                                      IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return m_hoverCursor ? 0 : 1;
}
#else
namespace {
// The size an icon is drawn at: twice its hot spot, which lies at an icon's centre.
bool IconSize(HICON icon, int& width, int& height)
{
    ICONINFO info;
    if (!::GetIconInfo(icon, &info))
        return false;
    width = int(info.xHotspot * 2);
    height = int(info.yHotspot * 2);
    // GetIconInfo creates copies of both bitmaps, which the caller must delete.
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    return true;
}
}  // namespace

int CStyleButton::SetIcons(HICON in, HICON out)
{
    // FreeImages destroys the icons set before, so the button owns the handles passed in; a null
    // in leaves it without icons and still returns 0.
    FreeImages();
    if (in) {
        m_icons[0].icon = in;
        if (!IconSize(in, m_icons[0].width, m_icons[0].height)) {
            FreeImages();
            return 1;
        }
        // An out of -2 asks for a grey copy of in; a failed size lookup frees both icons and
        // returns 1.
        if (out == reinterpret_cast<HICON>(-2))
            out = CreateGrayIcon(in);
        if (out) {
            m_icons[1].icon = out;
            if (!IconSize(out, m_icons[1].width, m_icons[1].height)) {
                FreeImages();
                return 1;
            }
        }
    }
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 0;
}

int CStyleButton::SetIconResources(UINT in, UINT out)
{
    HINSTANCE module = AfxGetResourceHandle();
    HICON inIcon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(in), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    HICON outIcon = reinterpret_cast<HICON>(INT_PTR(int(out)));
    // Out values 0 and -2 pass through as handles, meaning no second icon or a grey copy; any
    // other value is a resource id.
    if (out != 0 && int(out) != -2)
        outIcon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(out), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    return SetIcons(inIcon, outIcon);
}

HICON CStyleButton::CreateGrayIcon(HICON icon)
{
    ICONINFO info;
    if (!::GetIconInfo(icon, &info))
        return nullptr;
    // The bitmap copies from GetIconInfo, the two memory DCs and the window DC are all freed at
    // the end, whether or not the grey icon was made.
    HDC windowDC = ::GetDC(m_hWnd);
    HDC source = windowDC ? ::CreateCompatibleDC(windowDC) : nullptr;
    HDC target = windowDC ? ::CreateCompatibleDC(windowDC) : nullptr;
    HICON grey = nullptr;
    if (source && target) {
        BITMAP bm = {};
        // The grey bitmap takes the colour bitmap's planes and depth and the size IconSize
        // measures, twice the hot spot.
        const int width = int(info.xHotspot * 2), height = int(info.yHotspot * 2);
        HBITMAP bitmap = nullptr;
        if (info.hbmColor && ::GetObjectW(info.hbmColor, sizeof bm, &bm))
            bitmap = ::CreateBitmap(width, height, bm.bmPlanes, bm.bmBitsPixel, nullptr);
        if (bitmap) {
            HGDIOBJ oldSource = ::SelectObject(source, info.hbmColor);
            HGDIOBJ oldTarget = ::SelectObject(target, bitmap);
            ::BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    COLORREF c = ::GetPixel(target, x, y);
                    // Black and unreadable pixels stay as they are; the rest become the luma 0.299
                    // R + 0.587 G + 0.114 B, so RGB(200, 100, 50) becomes grey 124.
                    if (c == 0 || c == CLR_INVALID)
                        continue;
                    int g = int(0.587 * GetGValue(c) + 0.299 * GetRValue(c) + 0.114 * GetBValue(c)) & 0xFF;
                    ::SetPixel(target, x, y, RGB(g, g, g));
                }
            }
            ::SelectObject(target, oldTarget);
            ::SelectObject(source, oldSource);
            // The grey icon reuses the original mask; CreateIconIndirect copies its bitmaps, so
            // the grey bitmap is deleted right after.
            ICONINFO greyInfo = {TRUE, 0, 0, info.hbmMask, bitmap};
            grey = ::CreateIconIndirect(&greyInfo);
            ::DeleteObject(bitmap);
        }
    }
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (target)
        ::DeleteDC(target);
    if (source)
        ::DeleteDC(source);
    if (windowDC)
        ::ReleaseDC(m_hWnd, windowDC);
    return grey;
}
#endif
