// The "Scan Bus" dialog: shown, it retries the USB scan every second until the enclosure is there.
#include "ScanBusDlg.h"
#include "bench_device.h"
#include "internal.h"
#include "thread.h"
#include "window_driver.h"

namespace {

using ScanBusOnBench = orvtest::LibraryOnBench;

TEST_F(ScanBusOnBench, EndsWithTheCountOnceTheEnclosureIsFound)
{
    CScanBusDlg dialog;
    volatile int* tries = &dialog.m_Tries;
    std::vector<std::wstring> misfits;
    testkit::Thread plug([&] {
        // Plugged in after the first tick has found nothing.
        for (int i = 0; i < 1000 && *tries < 1; ++i)
            Sleep(10);
        misfits = testkit::Look(FindWindowA("#32770", "Scan Bus"), "orvcommon-en-scan-bus");
        B().AddEnclosure();
    });
    INT_PTR result = dialog.DoModal();
    plug.Join();
    for (const std::wstring& misfit : misfits)
        ADD_FAILURE() << misfit;
    EXPECT_EQ(result, 1);
    EXPECT_GE(dialog.m_Tries, 1);
    EXPECT_EQ(g_devices.count, 1);
    ASSERT_NE(g_devices.slot[0], nullptr);
    EXPECT_EQ(g_devices.slot[0]->m_UsbVendorId, 0x13FD);
}

}  // namespace
