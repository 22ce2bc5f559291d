// OrvCryptSetup.exe: the tools CD image that the set-up writes into the VCD, missing, invalid or refused.
#include "program_run.h"

#include <windows.h>
#include <dbt.h>

#include <cstdio>
#include <string>

namespace setuptest {
namespace {

TEST_F(OrvCryptSetupRun, AMissingOrInvalidToolsImageEndsTheSetupWithItsMessage)
{
    // The program beside no image, or beside a file that is none.
    const std::string image = programFolder_ + "\\ZEB_CryptKit.iso";
    ASSERT_TRUE(::DeleteFileA(image.c_str()));
    for (bool present : {false, true}) {
        SCOPED_TRACE(present ? "no ISO 9660 volume" : "no image");
        ASSERT_TRUE(Bench::Create(bench::TestStatePath().c_str(), 1000));
        bench_ = std::make_unique<Bench>(bench::TestStatePath().c_str());
        AddEnclosure();
        if (present) {
            std::string junk(65536, 'x');
            FILE* f = std::fopen(image.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(junk.data(), 1, junk.size(), f);
            std::fclose(f);
        }
        ASSERT_TRUE(Start());
        HWND main = WaitMain();
        ASSERT_NE(main, nullptr);
        TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
        EXPECT_EQ(SetUpAnsweringYes(main), Text(TXT_DOWNLOAD_ISO_FAIL));
        EXPECT_EQ(WaitExit(10000), 0);
        Bench::Lock s(B());
        EXPECT_FALSE(s->enc[0].vcdDone);
    }
}

TEST_F(OrvCryptSetupRun, AFailedDownloadLeavesTheDialogToTryAgain)
{
    HWND main = StartWithEnclosure();
    ASSERT_NE(main, nullptr);
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    {
        // Every write into the VCD fails.
        Bench::Lock s(B());
        s->enc[0].faults.failCodeOn = 1;
        s->enc[0].faults.failCode = 0x80000000;
        s->enc[0].faults.failMask = 0xFF000000;
    }
    EXPECT_EQ(SetUpAnsweringYes(main), Text(TXT_DOWNLOAD_ISO_FAIL));
    EXPECT_TRUE(WaitFor(5000, [&] { return WaitProgress(0) == nullptr; }));
    EXPECT_TRUE(::IsWindowVisible(main));
    {
        Bench::Lock s(B());
        EXPECT_EQ(bench::AreaSize(s->enc[0], 0), 500u * 2048);
        s->enc[0].faults.failCodeOn = 0;
    }

    // The window closer has stopped.
    StandIn launcher("Launcher.exe");
    EXPECT_FALSE(launcher.WaitEnd(700));

    // A device arrival is looked at again.
    const uint32_t mark = B().Mark();
    testkit::SendVolumeChange(main, DBT_DEVICEARRIVAL);
    EXPECT_GT(CountCommands(mark, 0x7E070000), 0);  // the security status read of the scan
    EXPECT_EQ(ItemText(main, IDC_EDIT_SCAN_STATUS), L"Scan Device OK!");

    // And Setup can be pressed again.
    TypeNow(main, IDC_EDIT_PUBLIC_SIZE, L"500");
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
    ExitByButton(main);
}

}  // namespace
}  // namespace setuptest
