// CStringW: a UTF-16 string with value semantics, for the programs that are UTF-16 throughout.
#pragma once
#include <windows.h>

#include <string>

class CDataExchange;

class CStringW {
public:
    CStringW() = default;
    CStringW(const wchar_t* text) : s_(text ? text : L"") {}

    CStringW& operator=(const wchar_t* text)
    {
        s_ = text ? text : L"";
        return *this;
    }

    int GetLength() const { return int(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    operator const wchar_t*() const { return s_.c_str(); }
    const wchar_t* GetString() const { return s_.c_str(); }
    void Empty() { s_.clear(); }

    // The position of the first occurrence of text, or -1.
    int Find(const wchar_t* text) const
    {
        size_t at = s_.find(text);
        return at == std::wstring::npos ? -1 : int(at);
    }
    // Replaces every occurrence of from by to; the number replaced.
    int Replace(const wchar_t* from, const wchar_t* to);

    // The string resource id of the current resource module; false (and empty) when there is none.
    bool LoadString(unsigned id);
    // Formats like swprintf.
    void Format(const wchar_t* format, ...);

    friend bool operator==(const CStringW& a, const wchar_t* b) { return a.s_ == (b ? b : L""); }
    friend bool operator!=(const CStringW& a, const wchar_t* b) { return !(a == b); }

private:
    std::wstring s_;
};

// Edit, static or combo box text <-> UTF-16 string.
void DDX_Text(CDataExchange* dx, int id, CStringW& value);
