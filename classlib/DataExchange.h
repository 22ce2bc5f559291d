// Dialog data exchange: the DDX_ functions move a value between a member and a control of the dialog
// in the direction of the exchange; DDV_MaxChars limits what the user can type into the last edit.
#pragma once
#include "String.h"
#include "Wnd.h"

class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool save) : m_dialog(dialog), m_save(save) {}

    CDialog* m_dialog;
    bool m_save;          // true: controls to members
    bool m_failed = false;
    int m_lastId = 0;     // the control of the last DDX_ call
};

// Edit or static text <-> string.
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Check box state (BST_UNCHECKED, BST_CHECKED) <-> int.
void DDX_Check(CDataExchange* dx, int id, int& value);
// Binds control to the dialog's control id (on the first exchange in either direction).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// On loading, limits the last exchanged edit to maxChars characters.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
