/*
 * Moves values between a dialog's controls and its members, in the direction set by m_save. Every
 * lookup goes through Control, which records the id for DDV_MaxChars and marks the exchange failed
 * when the dialog has no such control.
 */
#include "DataExchange.h"

#include "Dialog.h"

namespace {

HWND Control(CDataExchange* dx, int id)
{
    dx->m_lastId = id;
    HWND control = dx->m_dialog->GetDlgItem(id);
    if (!control)
        dx->m_failed = true;
    return control;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = Control(dx, id);
    if (!control)
        return;
    if (dx->m_save)
        CWnd(control).GetWindowText(value);
    else
        ::SetWindowTextA(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = Control(dx, id);
    if (!control)
        return;
    if (dx->m_save)
        value = int(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, WPARAM(value), 0);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A control that is already bound keeps its handle and is not looked up again, so m_lastId is
    // not updated for it.
    if (control.m_hWnd)
        return;
    control.m_hWnd = Control(dx, id);
}

void DDV_MaxChars(CDataExchange* dx, const CString&, int maxChars)
{
    if (!dx->m_save && dx->m_lastId)
        ::SendDlgItemMessageA(dx->m_dialog->m_hWnd, dx->m_lastId, EM_LIMITTEXT, WPARAM(maxChars), 0);
}
