// CFoldingDialog: a dialog that collapses to the area of a divider control and expands to its full
// template size, switched by a toggle button whose caption shows the direction.
#pragma once
#include "Dialog.h"

#include <string>

class CFoldingDialog : public CDialog {
public:
    CFoldingDialog(UINT templateId, UINT dividerId, UINT toggleId, BOOL allowCollapse, CWnd* parent = nullptr);
    ~CFoldingDialog() override;

    // Switches to the expanded (true) or collapsed state.
    void Expand(BOOL expand);
    // Changes the state through OnDialogExpanding and OnDialogStateChanged; true when the dialog is now
    // in the requested state.
    BOOL ToggleExpand(BOOL expand);
    // Collapsed caption: base + ">>"; expanded caption: base + "<<".
    void SetToggleTexts(const wchar_t* base);
    BOOL IsExpanded() const { return m_expanded; }

protected:
    // Asked before a change from the current state; false keeps the state.
    virtual BOOL OnDialogExpanding(BOOL expanded);
    virtual void OnDialogStateChanged(BOOL expanded);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    std::wstring m_collapsedCaption;
    std::wstring m_expandedCaption;
    UINT m_dividerId;
    UINT m_toggleId;
    BOOL m_allowCollapse;
    SIZE* m_fullSize;  // allocated at the first collapse
    BOOL m_expanded;   // the template has the full size
};
