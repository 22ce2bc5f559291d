/*
 * Checks CString copying, assigning a tail of its own buffer, formatting output longer than a
 * short string and adopting a written buffer, and that CFileDialog::TranslateFilter turns a
 * '|'-separated filter list into a NUL-separated one that stays within the output size.
 */
#include "FileDialog.h"
#include "String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CString, CopiesAssignsFormatsAndAdoptsBuffers)
{
    CString a("secret");
    CString b = a;
    a = "other";
    EXPECT_EQ(b, "secret");
    EXPECT_EQ(a.GetLength(), 5);

    a = static_cast<const char*>(a) + 1;  // assigning a tail of itself
    EXPECT_EQ(a, "ther");

    CString f;
    f.Format("%s\r\n%d/%s", "T", 7, std::string(300, 'x').c_str());
    // 305 characters: "T", CR LF, "7", "/" and the 300 x's.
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

TEST(CFileDialog, FilterBarsBecomeNulsAndTheEndFitsTheBuffer)
{
    char out[64];
    CFileDialog::TranslateFilter("ISO File (*.ISO)|*.ISO||", out, sizeof out);
    EXPECT_EQ(std::memcmp(out, "ISO File (*.ISO)\0*.ISO\0\0", 25), 0);

    char small[8];
    std::memset(small, 'z', sizeof small);
    // Eight bytes cannot hold the filter, yet bytes 6 and 7 must both come back NUL, so the list
    // still ends in a double NUL.
    CFileDialog::TranslateFilter("Firmware File (*.UPD)|*.UPD||", small, sizeof small);
    EXPECT_EQ(small[6], '\0');
    EXPECT_EQ(small[7], '\0');
}

}  // namespace
