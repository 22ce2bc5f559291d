// The main of every test binary: GoogleTest and GoogleMock, plus a screenshot of the display when a
// test that opened windows fails, to see what the user would have seen.
#include "screenshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

BOOL CALLBACK CountVisibleWindows(HWND w, LPARAM count)
{
    if (IsWindowVisible(w))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

class ScreenshotOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (!info.result()->Failed())
            return;
        int visible = 0;
        EnumWindows(CountVisibleWindows, reinterpret_cast<LPARAM>(&visible));
        if (visible == 0)
            return;  // nothing on the display worth keeping
        std::string path = testkit::Screenshot(std::string("failed-") + info.test_suite_name() + "." + info.name());
        if (!path.empty())
            std::printf("screenshot of the display: %s\n", path.c_str());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
    return RUN_ALL_TESTS();
}
