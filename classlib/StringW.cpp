/*
 * Implements the CStringW methods that search, load or format, and the UTF-16 reading of dialog
 * item text for GetDlgItemText and DDX_Text. ReadText, shared by both, asks the window for its
 * length first so the whole text is read.
 */
#include "StringW.h"

#include "DataExchange.h"
#include "Dialog.h"
#include "WinApp.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

int CStringW::Replace(const wchar_t* from, const wchar_t* to)
{
    std::wstring f(from ? from : L""), t(to ? to : L"");
    if (f.empty())
        return 0;
    int n = 0;
    // The next search starts after the inserted text, so a replacement that contains from is not
    // scanned again: "a" to "aa" in "aa" gives "aaaa" and 2.
    for (size_t at = s_.find(f); at != std::wstring::npos; at = s_.find(f, at + t.size())) {
        s_.replace(at, f.size(), t);
        ++n;
    }
    return n;
}

bool CStringW::LoadString(unsigned id)
{
    const wchar_t* text = nullptr;
    // A buffer size of 0 makes LoadStringW return a read-only pointer to the resource text and its
    // length; that text need not end in a terminator, hence the counted copy.
    int n = ::LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    s_ = n > 0 ? std::wstring(text, size_t(n)) : std::wstring();
    return n > 0;
}

void CStringW::Format(const wchar_t* format, ...)
{
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list args;
        va_start(args, format);
        // A negative n means the output did not fit, so the buffer doubles (256, 512, ...) and the
        // arguments are started afresh for each try.
        int n = _vsnwprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (n >= 0 && size_t(n) < buffer.size()) {
            s_.assign(buffer.data(), size_t(n));
            return;
        }
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

void ReadText(HWND window, CStringW& text)
{
    int n = window ? ::GetWindowTextLengthW(window) : 0;
    std::vector<wchar_t> buffer(size_t(n) + 1, 0);
    if (n > 0)
        ::GetWindowTextW(window, buffer.data(), n + 1);
    text = buffer.data();
}

}  // namespace

// Here rather than in Wnd.cpp: only the programs that read UTF-16 texts import the UTF-16 calls (Windows 98
// has them only as failing stubs).
void CWnd::GetDlgItemText(int id, CStringW& text) const
{
    ReadText(::GetDlgItem(m_hWnd, id), text);
}

void DDX_Text(CDataExchange* dx, int id, CStringW& value)
{
    dx->m_lastId = id;
    HWND control = dx->m_dialog->GetDlgItem(id);
    if (!control) {
        dx->m_failed = true;
        return;
    }
    if (dx->m_save)
        ReadText(control, value);
    else
        ::SetWindowTextW(control, value);
}
