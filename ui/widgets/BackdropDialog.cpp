/*
 * Paints the loaded bitmap behind the dialog on erase, stretched to the client, centred over the
 * dialog's own background, or tiled from the top left. Static texts and buttons get a transparent
 * background mode and the stock null brush, so they draw over the picture without filling it. The
 * bitmap's palette is realised when the dialog gains focus and again, as a background palette,
 * when another window changes the system palette. Each handler falls back to Default() when there
 * is no bitmap or no palette.
 */
#include "BackdropDialog.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CBackdropDialog, CDialog)
    ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    ON_MESSAGE(WM_CTLCOLORBTN, OnCtlColorBtn)
    ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
    ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
END_MESSAGE_MAP()

CBackdropDialog::CBackdropDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    // The ctl-colour handlers return this null brush, so controls fill nothing behind their text.
    m_transparentBrush.CreateStockObject(NULL_BRUSH);
}

LRESULT CBackdropDialog::OnEraseBkgnd(WPARAM wParam, LPARAM)
{
    if (!m_background.m_bits) {
        Default();
        return 0;
    }
    CDC dc;
    // The erase DC is only borrowed; it is detached before returning so the CDC does not release
    // it.
    dc.Attach(reinterpret_cast<HDC>(wParam));
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int W = client.right - client.left, H = client.bottom - client.top;
    // A top-down bitmap (negative height) has as many rows as its height's magnitude.
    const int w = m_background.Header()->biWidth, h = std::abs(int(m_background.Header()->biHeight));
    if (m_mode == MODE_STRETCH) {
        m_background.Stretch(&dc, 0, 0, W, H);
    } else if (m_mode == MODE_CENTRE) {
        // The dialog's own background first, as the default erase paints it.
        HBRUSH brush = reinterpret_cast<HBRUSH>(::SendMessageA(m_hWnd, WM_CTLCOLORDLG, wParam, LPARAM(m_hWnd)));
        ::FillRect(dc.m_hDC, &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
        // A 100-pixel bitmap in a 300-pixel client starts at x = 100; a bitmap wider than the
        // client gets a negative offset and is cropped equally on both sides.
        m_background.DrawAt(&dc, (W - w) / 2, (H - h) / 2);
    } else if (w > 0 && h > 0) {
        for (int y = 0; y < H; y += h)
            for (int x = 0; x < W; x += w)
                m_background.DrawAt(&dc, x, y);
    }
    dc.Detach();
    return TRUE;
}

LRESULT CBackdropDialog::OnCtlColorStatic(WPARAM wParam, LPARAM lParam)
{
    char className[32] = "";
    ::GetClassNameA(reinterpret_cast<HWND>(lParam), className, sizeof className);
    // Trackbars keep their default colouring even over a bitmap.
    if (!m_background.m_bits || lstrcmpiA(className, "msctls_trackbar32") == 0) {
        Default();
        return 0;
    }
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_transparentBrush.m_hObject);
}

LRESULT CBackdropDialog::OnCtlColorBtn(WPARAM wParam, LPARAM)
{
    if (!m_background.m_bits) {
        Default();
        return 0;
    }
    ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_transparentBrush.m_hObject);
}

bool CBackdropDialog::Realise(bool background)
{
    HDC dc = ::GetDC(m_hWnd);
    // The flag is passed as the force-background argument of SelectPalette.
    HPALETTE previous = ::SelectPalette(dc, m_background.m_palette->m_hObject, background);
    UINT changed = ::RealizePalette(dc);
    ::SelectPalette(dc, previous, TRUE);
    ::ReleaseDC(m_hWnd, dc);
    // Zero entries changed, or an error, means no repaint is needed.
    if (changed == 0 || changed == GDI_ERROR)
        return false;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return true;
}

LRESULT CBackdropDialog::OnQueryNewPalette(WPARAM, LPARAM)
{
    if (!m_background.m_palette || !m_hWnd) {
        Default();
        return 0;
    }
    return Realise(false) ? TRUE : FALSE;
}

LRESULT CBackdropDialog::OnPaletteChanged(WPARAM wParam, LPARAM)
{
    HWND changer = reinterpret_cast<HWND>(wParam);
    // A change made by this dialog or one of its children is not answered, so the dialog does not
    // re-realise after its own change.
    if (!m_background.m_palette || !m_hWnd || changer == m_hWnd || ::IsChild(m_hWnd, changer)) {
        Default();
        return 0;
    }
    Realise(true);
    return 0;
}
