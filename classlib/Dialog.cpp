/*
 * Runs a modal dialog from a template and routes its messages to a CDialog object. DoModal hands
 * the object over through WM_INITDIALOG, where DialogProc stores it in DWLP_USER; later messages
 * find it there until WM_NCDESTROY clears it. Each message goes first to OnMessage, then to the
 * fixed cases, then to the message map, and last to the control's own object by reflection.
 */
#include "Dialog.h"

#include "DataExchange.h"
#include "Edit.h"
#include "WinApp.h"

namespace {

BOOL CALLBACK WipeIfEdit(HWND child, LPARAM)
{
    char name[16] = "";
    // Returning TRUE keeps the enumeration going, so every edit child is wiped, not just the first
    // one found.
    if (::GetClassNameA(child, name, sizeof name) && ::lstrcmpiA(name, "Edit") == 0)
        WipeEditText(child);
    return TRUE;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

INT_PTR CDialog::DoModal()
{
    return ::DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), HandleOf(m_parent),
                             DialogProc, reinterpret_cast<LPARAM>(this));
}

void CDialog::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::UpdateData(BOOL save)
{
    CDataExchange dx(this, save != FALSE);
    DoDataExchange(&dx);
    // False when any DDX_ call named a control the dialog does not have.
    return !dx.m_failed;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A failed save leaves the dialog open.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The map's command entries are consulted only for notification code 0 (a click or a menu
    // command). OK and Cancel are handled whatever the code.
    if (HIWORD(wParam) == 0) {
        if (const MessageMapEntry* entry = FindEntry(WM_COMMAND, LOWORD(wParam))) {
            entry->handler(this, wParam, lParam);
            return TRUE;
        }
    }
    if (LOWORD(wParam) == IDOK) {
        OnOK();
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

bool CDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*)
{
    return false;
}

const MessageMap* CDialog::GetMessageMap() const
{
    // The entry with no handler ends FindEntry's inner loop, and the null base ends its outer
    // loop.
    static const MessageMapEntry none[] = {{0, 0, nullptr}};
    static const MessageMap root = {nullptr, none};
    return &root;
}

const MessageMapEntry* CDialog::FindEntry(UINT message, UINT id) const
{
    // WM_COMMAND entries must match the id as well. Other messages match on the message alone, and
    // the first match from the most derived map wins.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MessageMapEntry* e = map->entries; e->handler; ++e)
            if (e->message == message && (message != WM_COMMAND || e->id == id))
                return e;
    return nullptr;
}

INT_PTR CDialog::Dispatch(const MessageMapEntry* entry, UINT message, WPARAM wParam, LPARAM lParam)
{
    m_default = false;
    // The handle is taken before the handler runs because the handler may destroy the window;
    // IsWindow then keeps the result from going to a dead handle.
    HWND hwnd = m_hWnd;
    LRESULT result = entry->handler(this, wParam, lParam);
    // A handler that called Default gets FALSE here, so DialogProc goes on to the default
    // handling.
    if (m_default)
        return FALSE;
    // These messages return their result directly; the others through DWLP_MSGRESULT.
    if (message == WM_QUERYDRAGICON || IsCtlColorMessage(message))
        return INT_PTR(result);
    if (::IsWindow(hwnd))
        ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* self;
    if (message == WM_INITDIALOG) {
        // WM_INITDIALOG carries the object given to DialogBoxParamA. Messages that come before it
        // find nothing in DWLP_USER and return FALSE.
        self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->m_hWnd = hwnd;
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self)
        return FALSE;

    // Edits are wiped at WM_DESTROY, while the child controls still exist.
    if (message == WM_DESTROY && self->m_wipeEditsOnClose)
        ::EnumChildWindows(hwnd, WipeIfEdit, 0);
    INT_PTR result = 0;
    if (self->OnMessage(message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        return self->OnInitDialog();
    case WM_COMMAND: {
        // A control's own object sees its notification first and may let the dialog have it too.
        LRESULT reflected = 0;
        // When a control's object takes the notification, the dialog's commands never see it.
        // lParam 0 marks a menu or accelerator command, which has no control to reflect to.
        if (lParam && CWnd::ReflectChildNotify(message, wParam, lParam, &reflected))
            return TRUE;
        return self->OnCommand(wParam, lParam);
    }
    // Clearing both links lets the object outlive its window, and messages that come later are not
    // passed to it.
    case WM_NCDESTROY:
        ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        self->m_hWnd = nullptr;
        return FALSE;
    }
    if (const MessageMapEntry* entry = self->FindEntry(message, 0)) {
        INT_PTR handled = self->Dispatch(entry, message, wParam, lParam);
        if (!self->m_default)
            return handled;
    }
    // The dialog's default handling: colours and painting of a control go to the control's object first.
    LRESULT reflected = 0;
    if (CWnd::ReflectChildNotify(message, wParam, lParam, &reflected)) {
        // A reflected WM_DRAWITEM reports its result through DWLP_MSGRESULT; the other reflected
        // messages return theirs directly.
        if (message == WM_DRAWITEM) {
            ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, reflected);
            return TRUE;
        }
        return INT_PTR(reflected);
    }
    return FALSE;
}
