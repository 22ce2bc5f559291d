/*
 * Shrinks a dialog to the area of a divider control and grows it back to the size it had before
 * its first collapse, switched by a toggle button. OnInitDialog collapses at once: m_expanded
 * starts TRUE so that this first Expand(FALSE) is not skipped, and it records the full size and
 * hides the divider. ToggleExpand wraps Expand with the OnDialogExpanding and OnDialogStateChanged
 * hooks and moves the focus. OnCommand sends clicks of the toggle to ToggleExpand.
 */
#include "FoldingDialog.h"

CFoldingDialog::CFoldingDialog(UINT templateId, UINT dividerId, UINT toggleId, BOOL allowCollapse, CWnd* parent)
    : CDialog(templateId, parent),
      m_collapsedCaption(L">>"),
      m_expandedCaption(L"<<"),
      m_dividerId(dividerId),
      m_toggleId(toggleId),
      m_allowCollapse(allowCollapse),
      m_fullSize(nullptr),
      m_expanded(TRUE)
{
}

CFoldingDialog::~CFoldingDialog()
{
    delete m_fullSize;
}

void CFoldingDialog::SetToggleTexts(const wchar_t* base)
{
    m_collapsedCaption = std::wstring(base) + L">>";
    m_expandedCaption = std::wstring(base) + L"<<";
}

BOOL CFoldingDialog::OnDialogExpanding(BOOL)
{
    return TRUE;
}

void CFoldingDialog::OnDialogStateChanged(BOOL) {}

BOOL CFoldingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    Expand(FALSE);
    return TRUE;
}

void CFoldingDialog::Expand(BOOL expand)
{
    // Compared as truth values, so any nonzero BOOL counts as expanded: expand 2 with m_expanded
    // TRUE does nothing.
    if (!expand == !m_expanded)
        return;
    HWND toggle = GetDlgItem(m_toggleId);
    HWND divider = GetDlgItem(m_dividerId);
    if (!toggle || !divider)
        return;

    // Controls outside the divider are usable only while expanded.
    RECT dividerRect;
    ::GetWindowRect(divider, &dividerRect);
    // Rectangles are in screen coordinates. A child that does not overlap the divider is enabled
    // on expanding and disabled on collapsing.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r, overlap;
        ::GetWindowRect(child, &r);
        if (!::IntersectRect(&overlap, &r, &dividerRect))
            ::EnableWindow(child, expand);
    }

    const std::wstring* caption;
    if (expand) {
        // Before any collapse there is no recorded size, so expanding keeps the current size.
        if (m_fullSize)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_fullSize->cx, m_fullSize->cy, SWP_NOMOVE | SWP_NOZORDER);
        SendMessage(DM_REPOSITION);
        // Where collapsing is not allowed, the toggle is disabled and keeps its caption.
        if (!m_allowCollapse) {
            ::EnableWindow(toggle, FALSE);
            m_expanded = expand;
            return;
        }
        caption = &m_expandedCaption;
    } else {
        RECT window;
        ::GetWindowRect(m_hWnd, &window);
        // Only the first collapse records the full size and hides the divider.
        if (!m_fullSize) {
            m_fullSize = new SIZE{window.right - window.left, window.bottom - window.top};
            ::ShowWindow(divider, SW_HIDE);
        }
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, dividerRect.right - window.left, dividerRect.bottom - window.top,
                       SWP_NOMOVE | SWP_NOZORDER);
        caption = &m_collapsedCaption;
    }
    SetDlgItemText(m_toggleId, caption->c_str());
    m_expanded = expand;
}

BOOL CFoldingDialog::ToggleExpand(BOOL expand)
{
    if (!expand == !m_expanded)
        return TRUE;
    if (!OnDialogExpanding(m_expanded))
        return FALSE;
    Expand(expand);
    // The focus moves off the toggle, which may just have been disabled.
    HWND next = ::GetNextDlgTabItem(m_hWnd, GetDlgItem(m_toggleId), FALSE);
    if (next)
        ::SetFocus(next);
    OnDialogStateChanged(m_expanded);
    // Expand returns early when the toggle or divider is missing, and then this is FALSE.
    return !expand == !m_expanded;
}

BOOL CFoldingDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notification code 0 is a button click. The command still goes on to CDialog::OnCommand, so
    // message-map handlers also run.
    if (LOWORD(wParam) == m_toggleId && HIWORD(wParam) == 0)
        ToggleExpand(!m_expanded);
    return CDialog::OnCommand(wParam, lParam);
}
