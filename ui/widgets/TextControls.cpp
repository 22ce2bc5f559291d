/*
 * Colours and hover behaviour for edit and static controls. CTintControl owns three heap brushes
 * (normal, hover, disabled) that its subclasses return from reflected
 * WM_CTLCOLOREDIT/WM_CTLCOLORSTATIC in OnChildNotify. CTintEdit chooses among them by enabled
 * state and a hover flag that a mouse move sets and a polling timer clears. CHoverEdit draws its
 * own frame on the window DC after painting, focus changes and hover changes, clearing hover the
 * same polling way. CTextLabel colours a static in its own font, toggles its text or background on
 * each WM_TIMER, opens its text with the shell on a click and can show a hover cursor.
 */
#include "TextControls.h"

#include <shellapi.h>

#include <cstring>

namespace {

// Returns a brush allocated with new, which the caller owns and must delete.
CBrush* SolidBrush(COLORREF colour)
{
    CBrush* brush = new CBrush;
    brush->CreateSolidBrush(colour);
    return brush;
}

// Edits send WM_CTLCOLOREDIT, and read-only or disabled edits and statics send WM_CTLCOLORSTATIC;
// the controls that use this test ignore every other message.
bool IsColourMessage(UINT message)
{
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC;
}

}  // namespace

// ---- CTintControl ----

CTintControl::CTintControl()
    : m_backColor(::GetSysColor(COLOR_BTNFACE)), m_hoverBackColor(::GetSysColor(COLOR_BTNFACE))
{
    // Both brushes start in the button-face colour until SetColors replaces them.
    m_backBrush = SolidBrush(m_backColor);
    m_hoverBrush = SolidBrush(m_hoverBackColor);
    // Also creates m_disabledBrush: grey text on the button face.
    SetDisabledColors(::GetSysColor(COLOR_GRAYTEXT), ::GetSysColor(COLOR_BTNFACE));
}

CTintControl::~CTintControl()
{
    // Each brush came from SolidBrush's new, so delete, not DeleteObject, frees it.
    delete m_backBrush;
    delete m_hoverBrush;
    delete m_disabledBrush;
}

void CTintControl::SetColors(COLORREF text, COLORREF background, COLORREF hoverText, COLORREF hoverBackground)
{
    m_textColor = text;
    m_backColor = background;
    m_hoverTextColor = hoverText;
    m_hoverBackColor = hoverBackground;
    // The old brushes are freed before being replaced, so repeated calls do not leak; nothing is
    // invalidated here, so the new colours appear only at the next repaint.
    delete m_backBrush;
    delete m_hoverBrush;
    m_backBrush = SolidBrush(background);
    m_hoverBrush = SolidBrush(hoverBackground);
}

void CTintControl::SetDisabledColors(COLORREF text, COLORREF background)
{
    m_disabledTextColor = text;
    m_disabledBackColor = background;
    delete m_disabledBrush;
    m_disabledBrush = SolidBrush(background);
}

// Sets the DC's colours and returns the brush handle as the message result; a null brush yields 0.
LRESULT CTintControl::Colour(HDC dc, COLORREF text, COLORREF background, const CBrush* brush)
{
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, background);
    return reinterpret_cast<LRESULT>(brush ? brush->m_hObject : nullptr);
}

// ---- CTintStatic ----

bool CTintStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (!IsColourMessage(message))
        return false;
    *result = Colour(reinterpret_cast<HDC>(wParam), m_textColor, m_backColor, m_backBrush);
    // Handled only when a brush came back, so a 0 result lets default colouring run.
    return *result != 0;
}

// ---- CTintEdit ----

bool CTintEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (!IsColourMessage(message))
        return false;
    HDC dc = reinterpret_cast<HDC>(wParam);
    // Disabled wins over hover, and hover over normal; hover colours also need m_hoverEnabled.
    if (!::IsWindowEnabled(m_hWnd))
        *result = Colour(dc, m_disabledTextColor, m_disabledBackColor, m_disabledBrush);
    else if (m_hovering && m_hoverEnabled)
        *result = Colour(dc, m_hoverTextColor, m_hoverBackColor, m_hoverBrush);
    else
        *result = Colour(dc, m_textColor, m_backColor, m_backBrush);
    return true;
}

LRESULT CTintEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the first move while not hovering repaints in hover colours and starts a timer that
    // polls for the pointer leaving.
    if (message == WM_MOUSEMOVE && !m_hovering && m_hoverEnabled) {
        m_hovering = TRUE;
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        SetTimer(m_hoverTimerId, m_hoverTimerPeriod);
    } else if (message == WM_TIMER && wParam == m_hoverTimerId) {
        // Screen coordinates packed as two signed 16-bit halves; the short casts keep negative
        // positions, e.g. 0xFFF6 becomes -10.
        DWORD pos = ::GetMessagePos();
        POINT pt = {short(LOWORD(pos)), short(HIWORD(pos))};
        ::ScreenToClient(m_hWnd, &pt);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        // Tested against the client area, so a pointer over the border counts as gone.
        if (!::PtInRect(&client, pt)) {
            m_hovering = FALSE;
            KillTimer(m_hoverTimerId);
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        // Not passed to CEdit, so the edit never sees this timer.
        return 0;  // our own timer: the edit has nothing to do with it
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---- CHoverEdit ----

namespace {
const UINT_PTR kHoverTimer = 1;
const UINT kHoverPeriod = 10;  // ms
}

CHoverEdit::CHoverEdit()
    : m_frameColor(::GetSysColor(COLOR_BTNSHADOW)),
      m_hotFrameColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_backColor(::GetSysColor(COLOR_WINDOW))
{
    m_backBrush.CreateSolidBrush(m_backColor);
}

void CHoverEdit::PaintFrame(BOOL hot)
{
    // The frame lies on the control's outermost border pixels, which the client area does not reach.
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    // Window-relative rectangle from (0,0), e.g. a window at (100,50)-(220,72) gives 120 x 22.
    RECT frame = {0, 0, window.right - window.left, window.bottom - window.top};
    CDC cdc;
    cdc.Attach(dc);
    // A plain frame first, overdrawn in the hot colour when disabled or hot.
    cdc.Draw3dRect(frame, m_frameColor, m_frameColor);
    if (!::IsWindowEnabled(m_hWnd) || hot) {
        HBRUSH brush = ::CreateSolidBrush(m_hotFrameColor);
        ::FrameRect(dc, &frame, brush);
        ::DeleteObject(brush);
    }
    // Detached before ReleaseDC so the CDC does not also dispose of the handle.
    cdc.Detach();
    ::ReleaseDC(m_hWnd, dc);
}

bool CHoverEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (!IsColourMessage(message))
        return false;
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, m_textColor);
    ::SetBkColor(dc, m_backColor);
    *result = reinterpret_cast<LRESULT>(m_backBrush.m_hObject);
    return *result != 0;
}

LRESULT CHoverEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        // Frame drawn after the edit's own painting so it stays on top.
        LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        PaintFrame(m_focused);
        return result;
    }
    case WM_SETFOCUS: {
        LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        // While focused the frame stays hot; the timer repaints it plain only when unfocused.
        m_focused = 1;
        PaintFrame(TRUE);
        return result;
    }
    case WM_KILLFOCUS: {
        LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        m_focused = 0;
        PaintFrame(FALSE);
        return result;
    }
    case WM_MOUSEMOVE:
        // Client-area moves start hover only when unfocused; non-client moves over the border
        // start it regardless.
        if (!m_focused && !m_hot) {
            PaintFrame(TRUE);
            SetTimer(kHoverTimer, kHoverPeriod);
            m_hot = 1;
        }
        break;
    case WM_NCMOUSEMOVE:
        if (!m_hot) {
            PaintFrame(TRUE);
            SetTimer(kHoverTimer, kHoverPeriod);
            m_hot = 1;
        }
        break;
    case WM_TIMER: {
        if (wParam != kHoverTimer)
            break;
        POINT pt;
        RECT window;
        ::GetCursorPos(&pt);
        ::GetWindowRect(m_hWnd, &window);
        // Still inside the whole window rectangle, border included: keep polling.
        if (::PtInRect(&window, pt))
            break;
        KillTimer(kHoverTimer);
        m_hot = 0;
        if (!m_focused)
            PaintFrame(FALSE);
        return 0;
    }
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---- CTextLabel ----

CTextLabel::CTextLabel()
    : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)),
      m_backBrush(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))),
      m_flashBrush(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)))
{
    // The label's font begins as a copy of the default GUI font's description; SetFontName later
    // changes only the face name.
    std::memset(&m_logFont, 0, sizeof m_logFont);
    ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof m_logFont, &m_logFont);
    m_font.CreateFontIndirect(&m_logFont);
}

CTextLabel::~CTextLabel()
{
    ::DeleteObject(m_backBrush);
    ::DeleteObject(m_flashBrush);
}

CTextLabel& CTextLabel::SetFontName(const char* face)
{
    // A null face becomes an empty string; longer names are cut to LF_FACESIZE - 1 characters.
    lstrcpynA(m_logFont.lfFaceName, face ? face : "", LF_FACESIZE);
    m_font.CreateFontIndirect(&m_logFont);
    // The static control paints with the font it was given, so it is given the new one.
    if (m_hWnd)
        ::SendMessageA(m_hWnd, WM_SETFONT, WPARAM(m_font.m_hObject), FALSE);
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    return *this;
}

bool CTextLabel::OnChildNotify(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    if (message != WM_CTLCOLORSTATIC)
        return false;
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SelectObject(dc, m_font.m_hObject);
    ::SetTextColor(dc, m_textColor);
    ::SetBkMode(dc, TRANSPARENT);
    *result = reinterpret_cast<LRESULT>(m_flashKind == FLASH_BACKGROUND && !m_flashPhase ? m_flashBrush : m_backBrush);
    return true;
}

LRESULT CTextLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER: {
        // In text mode each tick alternates: a set phase restores m_savedText, a clear one blanks
        // it. In background mode the repaint makes OnChildNotify pick the other brush.
        BOOL wasSet = m_flashPhase;
        m_flashPhase = !m_flashPhase;
        if (m_flashKind == FLASH_TEXT) {
            ::SetWindowTextA(m_hWnd, wasSet ? m_savedText.GetString() : "");
        } else if (m_flashKind == FLASH_BACKGROUND) {
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            ::UpdateWindow(m_hWnd);
        }
        // Falls through to CStatic, so the default procedure also sees the timer.
        break;
    }
    case WM_LBUTTONDOWN: {
        // The label's own text is opened with the shell's "open" verb; the click still reaches the
        // static afterwards.
        CString text;
        GetWindowText(text);
        ::ShellExecuteA(nullptr, "open", text, nullptr, nullptr, SW_SHOWNORMAL);
        break;
    }
    case WM_SETCURSOR:
        // Without a hover cursor the static's default cursor handling applies.
        if (m_hoverCursor) {
            ::SetCursor(m_hoverCursor);
            return TRUE;
        }
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
