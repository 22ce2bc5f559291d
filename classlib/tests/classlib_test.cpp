/*
 * Exercises the class library against the real system: CString storage, CFile positions and
 * lengths past 32 bits, CWnd control text in both encodings, TextFitsCodePage across several code
 * pages, the list view and combo box wrappers, and CFileDialog filter translation. Each test makes
 * its own temporary file or windows and removes them before it ends.
 */
#include "Controls.h"
#include "Edit.h"
#include "File.h"
#include "FileDialog.h"
#include "String.h"
#include "Wnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

TEST(CString, CopiesAssignsFormatsAndAdoptsBuffers)
{
    CString a("secret");
    CString b = a;
    a = "other";
    EXPECT_EQ(b, "secret");
    EXPECT_EQ(a.GetLength(), 5);

    // The source points into a's own buffer, so the assignment has to read it before replacing the
    // contents: "other" + 1 gives "ther".
    a = static_cast<const char*>(a) + 1;  // assigning a tail of itself
    EXPECT_EQ(a, "ther");

    CString f;
    f.Format("%s\r\n%d/%s", "T", 7, std::string(300, 'x').c_str());
    EXPECT_EQ(f.GetLength(), 1 + 2 + 1 + 1 + 300);
    EXPECT_EQ(std::strncmp(f, "T\r\n7/x", 6), 0);

    CString g;
    std::strcpy(g.GetBuffer(10), "abc");
    g.ReleaseBuffer();
    EXPECT_EQ(g.GetLength(), 3);
    g.Empty();
    EXPECT_TRUE(g.IsEmpty());
    EXPECT_EQ(CString(nullptr), "");
}

// Positions and lengths past 4 GiB carry their high part (a sparse file: nothing but the last byte is written).
TEST(CFile, SeeksAndMeasuresPastFourGigabytes)
{
    char dir[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameA(dir, "cfl", 0, path), 0u);
    // 5 GiB + 3 is 5368709123; its high DWORD is 1, so a seek or length that dropped it would show
    // 1073741827.
    const LONGLONG beyond = (5LL << 30) + 3;
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        DWORD sparse = 0;
        // The result is ignored: where sparse files are not supported, the write past the end
        // still extends the file, only not sparsely.
        DeviceIoControl(f.m_hFile, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &sparse, nullptr);
        EXPECT_EQ(f.Seek(beyond, CFile::begin), beyond);
        EXPECT_TRUE(f.Write("x", 1));
        // One byte written at beyond moves both the position and the length to beyond + 1.
        EXPECT_EQ(f.GetPosition(), beyond + 1);
        EXPECT_EQ(f.GetLength(), beyond + 1);
        // From the end, -2 is (beyond + 1) - 2 = beyond - 1, one byte before the 'x'.
        EXPECT_EQ(f.Seek(-2, CFile::end), beyond - 1);
        EXPECT_EQ(f.Seek(1, CFile::current), beyond);
        char c = 0;
        EXPECT_EQ(f.Read(&c, 1), 1u);
        EXPECT_EQ(c, 'x');
        // A negative absolute position fails, and Seek reports -1 instead of a wrapped value.
        EXPECT_EQ(f.Seek(-1, CFile::begin), -1);
    }
    // The delete comes after f's block has ended.
    DeleteFileA(path);
}

TEST(CWnd, ControlTextsGoInAndComeBackIn8BitAndUtf16)
{
    // Both windows are made through the UTF-16 API, so the edit control keeps UTF-16 text and
    // characters outside any one 8-bit code page come back unchanged.
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(::CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 180, 20, parent, HMENU(101), nullptr, nullptr));
    CWnd wnd(parent);
    CStringW wide;
    CString narrow;

    wnd.SetDlgItemText(101, L"Gr\u00FC\u00DFe \u4E2D\u6587");
    wnd.GetDlgItemText(101, wide);
    EXPECT_EQ(wide, L"Gr\u00FC\u00DFe \u4E2D\u6587");

    wnd.SetDlgItemText(101, "plain");
    wnd.GetDlgItemText(101, narrow);
    EXPECT_EQ(narrow, "plain");
    // Text set through the 8-bit overload is read back through the UTF-16 one, so the two
    // overloads meet in one stored text.
    wnd.GetDlgItemText(101, wide);
    EXPECT_EQ(wide, L"plain");

    wnd.SetDlgItemText(101, L"");
    wnd.GetDlgItemText(101, wide);
    EXPECT_EQ(wide, L"");
    // narrow still held "plain"; a missing control must leave it empty, not untouched.
    wnd.GetDlgItemText(999, narrow);  // no such control
    EXPECT_EQ(narrow, "");
    ::DestroyWindow(parent);
}

// A password or hint is taken only when it comes back from the code page as typed; the check works on every code
// page, UTF-8 (65001, a setting of current Windows) included, which refuses the "default character used" flag.
TEST(TextFitsCodePage, TakesWhatComesBackAsTypedOnEveryCodePage)
{
    // Each case: a code page, a text, and whether that text comes back unchanged from the round
    // trip through it.
    const struct {
        UINT codePage;
        const wchar_t* text;
        bool fits;
    } cases[] = {
        {65001, L"plain-pw", true},
        {65001, L"\u0416\u0416\u0416\u0416-\u00FC", true},  // UTF-8 holds every character,
        {65001, L"\u4E2D\u6587\u5BC6\u7801", true},        // three bytes each for these
        {65001, L"\U0001F511key", true},                   // and four beyond 16 bits,
        {65001, L"a\xD800" L"b", false},                   // but no half of a surrogate pair
        {1252, L"J\u00FCrgen", true},
        {1252, L"\u0416\u0416\u0416\u0416", false},  // '?'
        {1252, L"M\u0101ori", false},               // a look-alike ('a') is not the same
        {1251, L"\u0416\u0416\u0416\u0416", true},
        {936, L"\u4E2D\u6587", true},
        {932, L"\uAC00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(TextFitsCodePage(c.text, int(std::wcslen(c.text)), c.codePage), c.fits);
    }
    // Empty text of length 0 counts as fitting.
    EXPECT_TRUE(TextFitsCodePage(L"", 0, 65001));
}

TEST(CListCtrlAndCComboBox, RowsColumnsAndEntriesGoInAndComeBack)
{
    // The list view window class must be registered before a WC_LISTVIEWW window can be created.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&classes);
    HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    CListCtrl list(::CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 280, 100, parent, HMENU(1),
                                     nullptr, nullptr));
    ASSERT_TRUE(list.m_hWnd);
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW column = {};
        column.mask = LVCF_WIDTH | LVCF_SUBITEM;
        column.cx = 100;
        column.iSubItem = c;
        // InsertColumn returns the new column's index: 0, then 1.
        EXPECT_EQ(list.InsertColumn(c, column), c);
    }
    EXPECT_EQ(list.InsertItem(0, L"a0"), 0);
    EXPECT_EQ(list.InsertItem(1, L"b0"), 1);
    EXPECT_TRUE(list.SetItemText(1, 1, L"b1"));
    EXPECT_TRUE(list.SetItemText(0, 0, L"A0"));
    wchar_t text[8] = {};
    // The return is the number of characters copied, 2, without the NUL.
    EXPECT_EQ(list.GetItemText(1, 1, text, 8), 2);
    EXPECT_STREQ(text, L"b1");
    list.GetItemText(0, 0, text, 8);
    EXPECT_STREQ(text, L"A0");
    // A buffer of 2 holds one character and the NUL, so "b0" comes back as "b".
    list.GetItemText(1, 0, text, 2);  // cut to one character
    EXPECT_STREQ(text, L"b");

    // -1 starts the search at the top; no row is selected yet, so none is found.
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    LVITEMW selected = {};
    selected.stateMask = selected.state = LVIS_SELECTED;
    ::SendMessageW(list.m_hWnd, LVM_SETITEMSTATE, 1, LPARAM(&selected));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    // The search starts after the given row, so nothing below row 1 is found.
    EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(::SendMessageW(list.m_hWnd, LVM_GETITEMCOUNT, 0, 0), 0);

    CComboBox combo;
    // With CBS_SORT, AddString returns the index where each entry landed, not the count.
    combo.m_hWnd = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, 0, 120, 100, 80,
                                     parent, HMENU(2), nullptr, nullptr);
    ASSERT_TRUE(combo.m_hWnd);
    EXPECT_EQ(combo.AddString(L"\u6D4F\u89C8"), 0);
    // The second entry takes index 0 and pushes the first to index 1.
    EXPECT_EQ(combo.AddString(L"Browse"), 0);  // sorted before
    // A drop-down list starts with nothing selected: CB_ERR.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    // The length is in characters, without the NUL; entry holds 3 so the NUL fits.
    ASSERT_EQ(combo.GetLBTextLen(1), 2);
    wchar_t entry[3] = {};
    EXPECT_EQ(combo.GetLBText(1, entry), 2);
    EXPECT_STREQ(entry, L"\u6D4F\u89C8");
    ::DestroyWindow(parent);
}

TEST(CFileDialog, FilterBarsBecomeNulsAndTheEndFitsTheBuffer)
{
    char out[64];
    CFileDialog::TranslateFilter("ISO File (*.ISO)|*.ISO||", out, sizeof out);
    // The 25 compared bytes are the 24 written in the literal plus its own NUL, so bytes 22 to 24
    // of the output are all NUL.
    EXPECT_EQ(std::memcmp(out, "ISO File (*.ISO)\0*.ISO\0\0", 25), 0);

    char small[8];
    std::memset(small, 'z', sizeof small);
    CFileDialog::TranslateFilter("Firmware File (*.UPD)|*.UPD||", small, sizeof small);
    // Whatever part of the filter fits, the last two bytes are NUL, so the list is still
    // double-NUL terminated.
    EXPECT_EQ(small[6], '\0');
    EXPECT_EQ(small[7], '\0');
}

}  // namespace
