// CBackdropDialog: a dialog that paints a bitmap read from a .bmp file behind its controls (tiled, stretched
// or centred), draws its static texts and buttons transparently over it and realises the bitmap's palette.
#pragma once
#include "Dialog.h"
#include "Dib.h"

class CBackdropDialog : public CDialog {
public:
    enum { MODE_TILE = 0, MODE_STRETCH = 1, MODE_CENTRE = 2 };

    CBackdropDialog(UINT templateId, CWnd* parent = nullptr);

    CDibImage m_background;
    int m_mode = MODE_TILE;
    CBrush m_transparentBrush;  // the stock NULL_BRUSH

protected:
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColorStatic(WPARAM wParam, LPARAM lParam);
    LRESULT OnCtlColorBtn(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryNewPalette(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaletteChanged(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Realises the background's palette on a client DC; true when entries changed.
    bool Realise(bool background);
};
