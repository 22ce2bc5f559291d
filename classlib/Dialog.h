// CDialog: a modal dialog box from a dialog template of the current resource module.
#pragma once
#include "MessageMap.h"
#include "Wnd.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    CDialog(UINT templateId, CWnd* parent = nullptr);

    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // Moves data between the controls and the members named in DoDataExchange: save = true reads the
    // controls, false fills them. False when an exchange failed.
    BOOL UpdateData(BOOL save = TRUE);

protected:
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    // A WM_COMMAND: the message map's command entries (notification code 0), then OK and Cancel.
    // True when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Every message reaches here first; return true when handled (result in *result).
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);
    // The class's message map; the root map has no entries.
    virtual const MessageMap* GetMessageMap() const;
    // Called by a message-map handler: the dialog's default handling runs as well, after the handler.
    void Default() { m_default = true; }

    UINT m_templateId;
    CWnd* m_parent;
    // The dialog takes passwords: when it closes, its edits are emptied without a trace (WipeEditText).
    bool m_wipeEditsOnClose = false;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    const MessageMapEntry* FindEntry(UINT message, UINT id) const;
    INT_PTR Dispatch(const MessageMapEntry* entry, UINT message, WPARAM wParam, LPARAM lParam);

    bool m_default = false;
};
