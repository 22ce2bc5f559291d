// The dialogs' texts come from the language files: each dialog has a table of its controls and their keys.
#pragma once
#include "TextKeys.h"
#include "Wnd.h"

#include <cstddef>

struct ControlText {
    int id;
    TextKey key;
};

// Sets each control of the table to its key's text in the current language.
template <size_t N>
void SetControlTexts(CWnd& dialog, const ControlText (&table)[N])
{
    for (const ControlText& t : table)
        dialog.SetDlgItemText(t.id, LookupText(t.key));
}
