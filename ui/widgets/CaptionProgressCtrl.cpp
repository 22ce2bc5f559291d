/*
 * Replaces a progress bar's painting with its own: the bar part is filled with m_barColor and the
 * rest with m_backColor, then a caption, either the window text or a percentage, is drawn twice,
 * clipped to each part, so letters crossing the edge of the bar change colour there. SetPos stores
 * the position and repaints only when the bar's pixel width changes. WM_SIZE clears the cached
 * width so the next SetPos repaints, and the window text is held in m_text through WM_SETTEXT and
 * WM_GETTEXT.
 */
#include "CaptionProgressCtrl.h"

#include "Dib.h"

#include <cstring>

// By default the colours cross over: text over the bar uses the window colour and text off the bar
// uses the highlight colour.
CCaptionProgressCtrl::CCaptionProgressCtrl()
    : m_barColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_backColor(::GetSysColor(COLOR_WINDOW)),
      m_textColor(::GetSysColor(COLOR_HIGHLIGHT)),
      m_textOnBarColor(::GetSysColor(COLOR_WINDOW))
{
}

int CCaptionProgressCtrl::SetPos(int position)
{
    if (!m_hWnd)
        return -1;
    int old = m_position;
    m_position = position;
    // With an empty or inverted range the position is still stored, but nothing is redrawn.
    if (m_min >= m_max)
        return old;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // For a range of 0 to 200, position 50 and a 400-pixel client, the width is 0.25 × 400 = 100,
    // truncated.
    int width = int(double(m_position - m_min) / double(m_max - m_min) * (client.right - client.left));
    if (width != m_barWidth) {
        m_barWidth = width;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    }
    return old;
}

void CCaptionProgressCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC paintDC = ::BeginPaint(m_hWnd, &ps);
    // With an empty or inverted range nothing is painted, and the background erase is suppressed
    // as well.
    if (m_min < m_max) {
        double fraction = double(m_position - m_min) / double(m_max - m_min);
        CDC target;
        target.Attach(paintDC);
        {
            COffscreenDC dc(&target);
            RECT client;
            ::GetClientRect(m_hWnd, &client);
            // With fraction 0.25 in a 400-pixel client the bar ends at client.left + 100.
            int barRight = client.left + int((client.right - client.left) * fraction);
            RECT bar = {client.left, client.top, barRight, client.bottom};
            RECT rest = {barRight, client.top, client.right, client.bottom};
            dc.FillSolidRect(bar, m_barColor);
            dc.FillSolidRect(rest, m_backColor);

            if (m_showText) {
                CString text = m_text;
                // With no caption set, the percentage is truncated: a fraction of 0.256 gives
                // "25%".
                if (text.IsEmpty())
                    text.Format("%d%%", int(fraction * 100));
                ::SetBkMode(dc.m_hDC, TRANSPARENT);
                HGDIOBJ oldFont = ::SelectObject(dc.m_hDC, HGDIOBJ(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
                // When WM_GETFONT returns no font, selecting it gives no previous object back, and
                // the stock GUI font is selected instead.
                if (!oldFont)
                    oldFont = ::SelectObject(dc.m_hDC, ::GetStockObject(DEFAULT_GUI_FONT));
                const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
                // The clip regions are in device units, the rectangles in the DC's logical ones.
                POINT origin;
                ::GetWindowOrgEx(dc.m_hDC, &origin);
                // Both passes centre the text over the whole client; only the clip decides which
                // part of it appears in which colour.
                HRGN clip = ::CreateRectRgn(bar.left - origin.x, bar.top - origin.y, bar.right - origin.x,
                                            bar.bottom - origin.y);
                ::SelectClipRgn(dc.m_hDC, clip);
                ::SetTextColor(dc.m_hDC, m_textOnBarColor);
                ::DrawTextA(dc.m_hDC, text, text.GetLength(), &client, format);
                ::SetRectRgn(clip, rest.left - origin.x, rest.top - origin.y, rest.right - origin.x,
                             rest.bottom - origin.y);
                ::SelectClipRgn(dc.m_hDC, clip);
                ::SetTextColor(dc.m_hDC, m_textColor);
                ::DrawTextA(dc.m_hDC, text, text.GetLength(), &client, format);
                ::SelectClipRgn(dc.m_hDC, nullptr);
                ::DeleteObject(clip);
                ::SelectObject(dc.m_hDC, oldFont);
            }
        }
        // Detached before EndPaint so target does not free the paint DC.
        target.Detach();
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CCaptionProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // The background is left unerased because OnPaint fills the whole client for any valid
        // range.
        return TRUE;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_SIZE: {
        LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
        // -1 differs from any width computed for a position inside the range, so the next SetPos
        // redraws at the new size.
        m_barWidth = -1;
        return result;
    }
    case WM_SETTEXT: {
        LRESULT result = CProgressCtrl::WindowProc(message, wParam, lParam);
        // A null text is stored as an empty string.
        const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // Compared first, so setting the same text does not repaint.
        if (!(m_text == text)) {
            m_text = text;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        return result;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        int size = int(wParam);
        if (!buffer || size <= 0)
            return 0;
        // Room is kept for the terminating zero.
        int n = m_text.GetLength() < size - 1 ? m_text.GetLength() : size - 1;
        // Copies at most size - 1 characters and returns that count, without the terminating zero.
        std::memcpy(buffer, m_text.GetString(), size_t(n));
        buffer[n] = 0;
        return n;
    }
    }
    return CProgressCtrl::WindowProc(message, wParam, lParam);
}
