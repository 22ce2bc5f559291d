// Message maps, data exchange and menus on real windows (templates in classlib_test.rc).
#include "DataExchange.h"
#include "Dialog.h"
#include "Edit.h"
#include "Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A private message posted to the dialog; only the base class's map has an entry for it.
constexpr UINT kPing = WM_APP + 1;

class CBaseTestDlg : public CDialog {
public:
    CBaseTestDlg() : CDialog(100) {}
    std::vector<std::string> calls;

protected:
    LRESULT OnPing(WPARAM wParam, LPARAM) { calls.push_back("base ping " + std::to_string(wParam)); return 0; }
    void OnRun() { calls.push_back("base run"); }

    DECLARE_MESSAGE_MAP()
};

// The base map holds kPing and command 300; the derived map adds its own 300 and 302, so one id
// exists at both levels.
BEGIN_MESSAGE_MAP(CBaseTestDlg, CDialog)
    ON_MESSAGE(kPing, OnPing)
    ON_COMMAND(300, OnRun)
END_MESSAGE_MAP()

class CTestDlg : public CBaseTestDlg {
public:
    CString text = "abcdefgh";
    int checked = BST_CHECKED;
    UINT limit = 0;
    CString readBack;

protected:
    BOOL OnInitDialog() override
    {
        CBaseTestDlg::OnInitDialog();
        // The base OnInitDialog has already run the data exchange, so DDV_MaxChars has set the
        // edit's limit, and 4 is expected.
        limit = UINT(::SendDlgItemMessageA(m_hWnd, 101, EM_GETLIMITTEXT, 0, 0));
        // Posted, not sent: they arrive in this order once the modal loop runs, and calls records
        // that order.
        PostMessage(kPing, 7);
        PostMessage(WM_COMMAND, 300);               // the derived entry wins
        PostMessage(WM_COMMAND, MAKEWPARAM(301, 0)); // no entry: nothing
        PostMessage(WM_COMMAND, MAKEWPARAM(300, EN_CHANGE));  // not a click: nothing
        PostMessage(WM_COMMAND, 302);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 101, text);
        // The 8-character start text is only loaded into the control here; on saving, "wxyz" has 4
        // characters and passes.
        DDV_MaxChars(dx, text, 4);
        DDX_Check(dx, 102, checked);
    }
    void OnRun() { calls.push_back("derived run"); }
    void OnFinish()
    {
        ::SetDlgItemTextA(m_hWnd, 101, "wxyz");
        ::CheckDlgButton(m_hWnd, 102, BST_UNCHECKED);
        // The controls are changed directly, then UpdateData(TRUE) copies them into text and
        // checked before the dialog closes.
        UpdateData(TRUE);
        EndDialog(IDOK);
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CBaseTestDlg)
    ON_COMMAND(300, OnRun)
    ON_COMMAND(302, OnFinish)
END_MESSAGE_MAP()

TEST(CDialog, MessageMapsReachDerivedThenBaseHandlersAndDataMovesBothWays)
{
    CTestDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Two calls only: 301 has no entry, the EN_CHANGE code matches no ON_COMMAND, and 302 ends the
    // dialog without logging.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"base ping 7", "derived run"}));
    EXPECT_EQ(dialog.limit, 4u);
    EXPECT_EQ(dialog.text, "wxyz");
    EXPECT_EQ(dialog.checked, BST_UNCHECKED);
}

TEST(CMenu, LoadsAndRelabelsByCommand)
{
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(200));
    // Relabelling by command finds item 202 inside the first popup, where GetMenuStringW then
    // reads the new label.
    EXPECT_TRUE(menu.ModifyMenuW(202, MF_BYCOMMAND | MF_STRING, 202, L"Zweite"));
    wchar_t text[32] = {};
    ::GetMenuStringW(menu.GetSubMenu(0), 202, text, 32, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Zweite");
    EXPECT_EQ(::GetMenuItemID(menu.GetSubMenu(0), 0), 201u);
}

}  // namespace
