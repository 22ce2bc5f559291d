// CFileDialog: the common Open and Save As dialogs, with filters written as "Text|*.ext||".
#pragma once
#include "Wnd.h"

#include <commdlg.h>

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                const char* filter, CWnd* parent);

    // IDOK or IDCANCEL.
    INT_PTR DoModal();
    // The full path the user chose.
    CString GetPathName() const { return CString(m_file); }

    // "Text|*.a;*.b||" in the common dialogs' form: pairs separated by NULs, ended by two NULs.
    static void TranslateFilter(const char* filter, char* out, size_t outSize);

    OPENFILENAMEA m_ofn;

private:
    BOOL m_open;
    char m_file[MAX_PATH];
    char m_filter[512];
};
