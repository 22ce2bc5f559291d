// CCaptionProgressCtrl: a progress bar that paints its own bar and a centred caption (its window text, or
// the percentage), the caption in one colour over the bar and in another beside it.
#pragma once
#include "Controls.h"
#include "String.h"

class CCaptionProgressCtrl : public CProgressCtrl {
public:
    CCaptionProgressCtrl();

    // Moves the bar; repaints only when its width in pixels changes. The previous position, -1 without a window.
    int SetPos(int position);

    int m_position = 0;
    int m_step = 1;
    int m_max = 100;
    int m_min = 0;
    CString m_text;
    BOOL m_showText = TRUE;
    int m_barWidth = -1;  // bar width at the last SetPos
    COLORREF m_barColor;
    COLORREF m_backColor;
    COLORREF m_textColor;         // beside the bar
    COLORREF m_textOnBarColor;    // over the bar

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaint();
};
