#include "AspiDialogs.h"

#include "Aspi.h"
#include "ChangePassword.h"
#include "DataExchange.h"
#include "Edit.h"
#include "Monitor.h"
#include "resource.h"

#include <initializer_list>

namespace {
constexpr int kPasswordLimit = 20;

// The enclosure a dialog is for is still there (its identification now to idNow); otherwise the user is told, and
// the dialog ends.
bool StillThere(CDialog& dialog, const hid::AspiTarget& target, uint8_t idNow[64])
{
    if (hid::Aspi().StillThere(target, idNow))
        return true;
    hid::PlainBox(dialog.m_hWnd, "The device is not connected any more.");
    dialog.EndDialog(IDCANCEL);
    return false;
}

// What became of a block whose answer did not come (a refusal is an answer: nothing to look at then): the
// identification read now tells, where the enclosure is still the dialog's.
hid::Outcome AfterFailedWrite(const hid::AspiTarget& target, hid::Operation op, hid::DeviceState before)
{
    uint8_t id[64];
    if (!hid::Aspi().StillThere(target, id))
        return hid::Outcome::kGone;
    return hid::JudgeNoAnswer(op, before, hid::StateOfIdentification(true, id[56]));
}

// A block that failed without an answer is judged by the identification read after it: *ok tells whether it took
// effect. Where nothing tells (the enclosure is gone, or its state says neither), the user learns that what was
// asked may have taken effect, the dialog ends, and false is returned.
bool JudgedAfterLostAnswer(CDialog& dialog, const hid::AspiTarget& target, hid::Operation op,
                           hid::DeviceState before, const char* what, bool* ok)
{
    const hid::Outcome outcome = AfterFailedWrite(target, op, before);
    if (outcome == hid::Outcome::kGone || outcome == hid::Outcome::kUnknown) {
        hid::PlainBox(dialog.m_hWnd, hid::MayHaveTakenEffect(what, outcome == hid::Outcome::kGone));
        dialog.EndDialog(IDCANCEL);
        return false;
    }
    *ok = outcome == hid::Outcome::kDone;
    return true;
}
}

CChangePasWd::CChangePasWd(CWnd* parent) : CDialog(IDD_CHANGE_PASWD_9X, parent)
{
    m_wipeEditsOnClose = true;
}

void CChangePasWd::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_CURRENT_PASSWORD, m_current);
    DDX_Text(dx, IDC_NEW_PASSWORD, m_new);
    DDX_Text(dx, IDC_REPEAT_PASSWORD, m_repeat);
}

BOOL CChangePasWd::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {IDC_CURRENT_PASSWORD, IDC_NEW_PASSWORD, IDC_REPEAT_PASSWORD})
        ::SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, kPasswordLimit, 0);
    const uint8_t byte56 = m_target.id[56];
    if (m_target.idRead && (byte56 & 1))
        ::EnableWindow(GetDlgItem(IDC_CURRENT_PASSWORD), (byte56 & 2) != 0);
    SetPasswordLabels(*this);
    return TRUE;
}

void CChangePasWd::OnOK()
{
    UpdateData(TRUE);
    const UINT error = MB_OK | MB_ICONERROR;
    if (::IsWindowEnabled(GetDlgItem(IDC_CURRENT_PASSWORD)) && m_current.IsEmpty()) {
        hid::PlainBox(m_hWnd, "<Current Password> can't be empty", error);
        ::SetFocus(GetDlgItem(IDC_CURRENT_PASSWORD));
        return;
    }
    if (m_new.IsEmpty()) {
        hid::PlainBox(m_hWnd, "<New Password> can't be empty", error);
        ::SetFocus(GetDlgItem(IDC_NEW_PASSWORD));
        return;
    }
    if (m_repeat.IsEmpty()) {
        hid::PlainBox(m_hWnd, "<Re-input New Password> can't be empty", error);
        ::SetFocus(GetDlgItem(IDC_REPEAT_PASSWORD));
        return;
    }
    if (!TextFitsCodePage(GetDlgItem(IDC_NEW_PASSWORD)) || !TextFitsCodePage(GetDlgItem(IDC_REPEAT_PASSWORD))) {
        hid::PlainBox(m_hWnd, hid::kPasswordOutsideCodePage, error);
        ::SetFocus(GetDlgItem(IDC_NEW_PASSWORD));
        return;
    }
    if (m_new != m_repeat.GetString()) {
        hid::PlainBox(m_hWnd, "<Re-input New Password> isn't same with <New Password>\r\nPlease input again", error);
        return;
    }
    uint8_t id[64];
    if (!StillThere(*this, m_target, id))
        return;
    const hid::DeviceState before = hid::StateOfIdentification(true, id[56]);
    uint8_t block[64];
    const bool sent = hid::PlainPasswordBlock(block, 0, m_new);
    bool ok = sent &&
              hid::Aspi().WriteTo(m_target, hid::VC_SET_PLAIN_PASSWORD, block, sizeof block, hid::kAspiPasswordWait);
    ::SecureZeroMemory(block, sizeof block);
    if (!ok && sent && !hid::Aspi().LastAnswered() &&
        !JudgedAfterLostAnswer(*this, m_target, hid::Operation::kSetPassword, before, "Set password", &ok))
        return;
    // The master password only after the user's: written after a refused one, its success would be told as the
    // success of a password that was never set.
    if (ok) {
        hid::PlainPasswordBlock(block, 1, hid::kMasterPassword);
        ok = hid::Aspi().WriteTo(m_target, hid::VC_SET_PLAIN_PASSWORD, block, sizeof block, hid::kAspiPasswordWait);
        ::SecureZeroMemory(block, sizeof block);
        if (!ok && !hid::Aspi().LastAnswered()) {
            // The user's password is set. Whether the master block took effect no state of the enclosure tells.
            const bool gone = !hid::Aspi().StillThere(m_target, id);
            CString text;
            text.Format("Set password OK!\r\n%s",
                        hid::MayHaveTakenEffect("Whether the master password was set cannot be read: it", gone)
                            .GetString());
            hid::PlainBox(m_hWnd, text);
            EndDialog(IDOK);
            return;
        }
    }
    hid::PlainBox(m_hWnd, ok ? "Set password OK!" : "Set password fail!");
    EndDialog(IDOK);
}

CPswd::CPswd(CWnd* parent) : CDialog(IDD_PSWD_9X, parent)
{
    m_wipeEditsOnClose = true;
}

void CPswd::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_PASSWORD, m_password);
}

BOOL CPswd::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The block has room for 61 characters; the template asks for at most 20.
    ::SendDlgItemMessageA(m_hWnd, IDC_PASSWORD, EM_LIMITTEXT, kPasswordLimit, 0);
    return TRUE;
}

void CPswd::OnOK()
{
    UpdateData(TRUE);
    if (!StillThere(*this, m_target, nullptr))
        return;
    uint8_t block[64];
    const bool sent = hid::PlainUnlockBlock(block, m_password);
    bool ok = sent &&
              hid::Aspi().WriteTo(m_target, hid::VC_UNLOCK_PLAIN, block, sizeof block, hid::kAspiPasswordWait);
    ::SecureZeroMemory(block, sizeof block);
    if (!ok && sent && !hid::Aspi().LastAnswered() &&
        !JudgedAfterLostAnswer(*this, m_target, hid::Operation::kUnlock, hid::DeviceState::kUnknown, "Unlock", &ok))
        return;
    hid::PlainBox(m_hWnd, ok ? "Unlock is OK!" : "Unlock is fail");
    if (!hid::Aspi().WriteTo(m_target, hid::VC_BUS_RESET, nullptr, 0, hid::kAspiLongWait))
        hid::PlainBox(m_hWnd, "USB Bus Reset Failed!");
    EndDialog(IDOK);
}
