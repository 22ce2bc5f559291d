// The "Scan Bus" dialog: shown, it retries the USB scan every second until the enclosure is there.
#include "ScanBusDlg.h"
#include "internal.h"
#include "testing.h"

#include <thread>

namespace {

class ScanBusOnBench : public bench::BenchTest {
protected:
    void SetUp() override
    {
        bench::BenchTest::SetUp();
        ApiInitParam init = {};
        ASSERT_EQ(API_ORVCOMMON(API_LOAD, &init), 1);
    }
    void TearDown() override { API_ORVCOMMON(API_CLOSE, nullptr); }
};

TEST_F(ScanBusOnBench, EndsWithTheCountOnceTheEnclosureIsFound)
{
    CScanBusDlg dialog;
    volatile int* tries = &dialog.m_Tries;
    std::thread plug([&] {
        // Plugged in after the first tick has found nothing.
        for (int i = 0; i < 1000 && *tries < 1; ++i)
            Sleep(10);
        B().AddEnclosure();
    });
    INT_PTR result = dialog.DoModal();
    plug.join();
    EXPECT_EQ(result, 1);
    EXPECT_GE(dialog.m_Tries, 1);
    EXPECT_EQ(g_devices.count, 1);
    ASSERT_NE(g_devices.slot[0], nullptr);
    EXPECT_EQ(g_devices.slot[0]->m_UsbVendorId, 0x13FD);
}

}  // namespace
