/*
 * Fills the OPENFILENAMEA for the common open or save dialog from the constructor's arguments and
 * shows it; the chosen path is left in m_file.
 */
#include "FileDialog.h"

#include <cstring>

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExtension, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog)
{
    std::memset(&m_ofn, 0, sizeof m_ofn);
    std::memset(m_file, 0, sizeof m_file);
    if (fileName)
        std::strncpy(m_file, fileName, sizeof m_file - 1);
    TranslateFilter(filter, m_filter, sizeof m_filter);
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.hwndOwner = HandleOf(parent);
    // An empty filter is passed as no filter at all, not as an empty list.
    m_ofn.lpstrFilter = m_filter[0] ? m_filter : nullptr;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = sizeof m_file;
    m_ofn.lpstrDefExt = defaultExtension;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

INT_PTR CFileDialog::DoModal()
{
    BOOL ok = m_open ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

void CFileDialog::TranslateFilter(const char* filter, char* out, size_t outSize)
{
    // Two terminating NULs always fit: the copy stops two bytes short of the end.
    std::memset(out, 0, outSize);
    if (!filter || outSize < 2)
        return;
    size_t n = 0;
    // Each '|' becomes a NUL, so "Text|*.txt|" turns into "Text\0*.txt\0" on top of the zero fill.
    // The test n + 2 < outSize keeps the last two bytes zero.
    for (; filter[n] && n + 2 < outSize; ++n)
        out[n] = filter[n] == '|' ? '\0' : filter[n];
}
