// Common controls of a dialog, subclassed by the objects of the widget classes: push buttons, static
// texts, progress bars and tooltips.
#pragma once
#include "Wnd.h"

class CButton : public CWnd {
public:
    // The owner-draw hook: an owner-drawn button paints itself when its parent is asked to draw it.
    virtual void DrawItem(const DRAWITEMSTRUCT* item) {}

protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CWnd {};

class CProgressCtrl : public CWnd {};

class CToolTipCtrl : public CWnd {
public:
    // The tooltip window goes with the object.
    ~CToolTipCtrl() override;

    // A tooltip window (TOOLTIPS_CLASS, a popup owned by parent's window) with style added to WS_POPUP.
    BOOL Create(CWnd* parent, DWORD style = 0);
};
