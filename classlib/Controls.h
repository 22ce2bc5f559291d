// Common controls of a dialog, subclassed by the objects of the widget classes: push buttons, static
// texts, progress bars and tooltips; and thin UTF-16 wrappers of the list view's and combo box's messages.
#pragma once
#include "Wnd.h"

#include <commctrl.h>

class CButton : public CWnd {
public:
    // The owner-draw hook: an owner-drawn button paints itself when its parent is asked to draw it.
    virtual void DrawItem(const DRAWITEMSTRUCT* item) {}

protected:
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CStatic : public CWnd {};

class CProgressCtrl : public CWnd {
public:
    CProgressCtrl() = default;
    explicit CProgressCtrl(HWND hwnd) : CWnd(hwnd) {}

    void SetRange32(int lower, int upper) { ::SendMessageW(m_hWnd, PBM_SETRANGE32, WPARAM(lower), LPARAM(upper)); }
    void SetStep(int step) { ::SendMessageW(m_hWnd, PBM_SETSTEP, WPARAM(step), 0); }
    int SetPos(int position) { return int(::SendMessageW(m_hWnd, PBM_SETPOS, WPARAM(position), 0)); }
    void StepIt() { ::SendMessageW(m_hWnd, PBM_STEPIT, 0, 0); }
};

// A report-style list view.
class CListCtrl : public CWnd {
public:
    CListCtrl() = default;
    explicit CListCtrl(HWND hwnd) : CWnd(hwnd) {}

    int InsertColumn(int column, const LVCOLUMNW& info)
    {
        return int(::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, WPARAM(column), LPARAM(&info)));
    }
    void SetExtendedStyle(DWORD style) { ::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style)); }
    // A new row at row with text in its first column; the row it got, or -1.
    int InsertItem(int row, const wchar_t* text)
    {
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<wchar_t*>(text);
        return int(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, LPARAM(&item)));
    }
    BOOL SetItemText(int row, int column, const wchar_t* text)
    {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = const_cast<wchar_t*>(text);
        return BOOL(::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, WPARAM(row), LPARAM(&item)));
    }
    // The text of a row's column, cut to units - 1 characters; its length.
    int GetItemText(int row, int column, wchar_t* text, int units) const
    {
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = units;
        return int(::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item)));
    }
    // The next row after row (-1: from the start) with the LVNI_ flags, or -1.
    int GetNextItem(int row, int flags) const
    {
        return int(::SendMessageW(m_hWnd, LVM_GETNEXTITEM, WPARAM(row), LPARAM(flags)));
    }
    BOOL DeleteAllItems() { return BOOL(::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0)); }
};

// A combo box's list.
class CComboBox : public CWnd {
public:
    int AddString(const wchar_t* text) { return int(::SendMessageW(m_hWnd, CB_ADDSTRING, 0, LPARAM(text))); }
    int GetCurSel() const { return int(::SendMessageW(m_hWnd, CB_GETCURSEL, 0, 0)); }
    int SetCurSel(int index) { return int(::SendMessageW(m_hWnd, CB_SETCURSEL, WPARAM(index), 0)); }
    int GetLBTextLen(int index) const { return int(::SendMessageW(m_hWnd, CB_GETLBTEXTLEN, WPARAM(index), 0)); }
    // Entry index's text into text, which must hold GetLBTextLen(index) + 1 characters.
    int GetLBText(int index, wchar_t* text) const
    {
        return int(::SendMessageW(m_hWnd, CB_GETLBTEXT, WPARAM(index), LPARAM(text)));
    }
};

class CToolTipCtrl : public CWnd {
public:
    // The tooltip window goes with the object.
    ~CToolTipCtrl() override;

    // A tooltip window (TOOLTIPS_CLASS, a popup owned by parent's window) with style added to WS_POPUP.
    BOOL Create(CWnd* parent, DWORD style = 0);
};
