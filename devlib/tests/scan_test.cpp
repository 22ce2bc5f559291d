// Finding enclosures through API_SCAN in both modes, the letter lists and safe removal, against the
// bench's presentation (physical drives, CD-ROMs, drive letters, USB devices), through OrvCommon.dll.
#include "Sync.h"
#include "bench_device.h"
#include "thread.h"

#include <atomic>
#include <string>

namespace orvtest {
namespace {

using bench::LogEntry;

// Answers the library's message boxes (caption "OrvCommon") from a second thread and keeps their texts,
// so a test sees every box and none can hang it.
class BoxAnswerer {
public:
    BoxAnswerer()
        : thread_([this] {
              while (!stop_) {
                  HWND box = OwnBox();
                  if (!box) {
                      Sleep(5);
                      continue;
                  }
                  char text[200] = "";
                  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                  {
                      CSingleLock g(&lock_, TRUE);
                      texts_.push_back(text);
                  }
                  SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
                  while (IsWindow(box) && !stop_)
                      Sleep(5);
              }
          })
    {
    }
    ~BoxAnswerer()
    {
        stop_ = true;
        thread_.Join();
    }
    std::vector<std::string> Texts()
    {
        CSingleLock g(&lock_, TRUE);
        return texts_;
    }

private:
    // Tests run side by side in one Wine session: only this process's boxes count.
    static BOOL CALLBACK Match(HWND window, LPARAM found)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char title[32] = "", kind[16] = "";
        GetWindowTextA(window, title, sizeof title);
        GetClassNameA(window, kind, sizeof kind);
        if (process == GetCurrentProcessId() && std::string(title) == "OrvCommon" && std::string(kind) == "#32770") {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static HWND OwnBox()
    {
        HWND found = nullptr;
        EnumWindows(Match, reinterpret_cast<LPARAM>(&found));
        return found;
    }

    std::atomic<bool> stop_{false};
    CCriticalSection lock_;
    std::vector<std::string> texts_;
    testkit::Thread thread_;
};

class ScanOnBench : public DeviceOnBench {
protected:
    int Scan(uint8_t mode)
    {
        list = ApiScanList();
        list.mode = mode;
        return API_ORVCOMMON(API_SCAN, &list);
    }

    // An enclosure at \\.\PhysicalDriveN with the given letters (public, secure, VCD).
    int Add(int physicalDrive, const char* letters, const bench::EnclosureSpec& spec = bench::EnclosureSpec())
    {
        return AddEnclosure(bench::NewEnclosure(spec).Drive(physicalDrive).Letters(letters));
    }

    bench::Enclosure& At(bench::Bench::Lock& s, int i) { return s->enc[i]; }

    ApiScanList list;
    BoxAnswerer boxes;
};

TEST_F(ScanOnBench, NothingAttachedFindsNothingQuickly)
{
    DWORD start = GetTickCount();
    EXPECT_EQ(Scan(1), 0);
    DWORD spent = GetTickCount() - start;
    EXPECT_LT(spent, 100u);
    EXPECT_EQ(list.count, 0);
    for (COrvaneDevice* d : list.device)
        EXPECT_EQ(d, nullptr);
    EXPECT_EQ(Scan(0), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.device[0], nullptr);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ScanOnBench, OneEnclosureAsPhysicalDriveAndLetterIsOneEntry)
{
    Add(1, "E");
    ASSERT_EQ(Scan(1), 1);
    COrvaneDevice* d = list.device[0];
    EXPECT_STREQ(d->GetDevName(), "\\\\.\\PhysicalDrive1");
    EXPECT_STREQ(d->GetDriveLetter(), "E");
    EXPECT_EQ(d->m_SecurityStatus[0], SEC_NO_DEK);
    EXPECT_STREQ(d->GetCurrentStatus(), "No DEK");
    EXPECT_EQ(d->GetBaseNVRAM()->GetVendorID(), 0x0013FDu);
    EXPECT_EQ(list.device[1], nullptr);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ScanOnBench, UnlockedEnclosureGivesEveryUnitAndTheLastReadsItsLayout)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;  // with the VCD mounted
    spec.password = "1234";
    spec.status = bench::kUnlocked;
    Add(1, "EFG", spec);
    ASSERT_EQ(Scan(1), 3);
    EXPECT_STREQ(list.device[0]->GetDevName(), "\\\\.\\PhysicalDrive1");
    EXPECT_STREQ(list.device[1]->GetDevName(), "\\\\.\\PhysicalDrive2");
    EXPECT_STREQ(list.device[2]->GetDevName(), "\\\\.\\CdRom0");
    COrvaneDevice* last = list.device[2];
    for (COrvaneDevice* d : {list.device[0], list.device[1], last})
        EXPECT_STREQ(d->GetDriveLetter(), "EFG");
    EXPECT_STREQ(last->GetCurrentStatus(), "Unlock");
    EXPECT_STREQ(list.device[0]->GetCurrentStatus(), "");  // only the last device's status is read
    {
        bench::Bench::Lock s(B());
        EXPECT_EQ(std::memcmp(last->m_PartitionBlock, s->enc[0].partition, 128), 0);
        EXPECT_EQ(last->GetPhysicalHDDsize(), s->enc[0].diskSectors);
    }
    EXPECT_GT(last->GetPartitionSize1(), 0u);
    EXPECT_TRUE(boxes.Texts().empty());

    // Locked, the secure disk is gone and the layout is not read.
    B().SetStatus(0, bench::kLocked);
    ASSERT_EQ(Scan(1), 2);
    EXPECT_STREQ(list.device[1]->GetCurrentStatus(), "Lock");
    EXPECT_STREQ(list.device[1]->GetDriveLetter(), "EG");
    EXPECT_EQ(list.device[1]->GetPhysicalHDDsize(), 0u);
}

TEST_F(ScanOnBench, LettersGoToEveryDeviceOfEqualNvramIds)
{
    Add(1, "E");
    Add(3, "F");
    bench::EnclosureSpec different;
    different.chipIdLo = 0x000602;
    Add(5, "G", different);
    ASSERT_EQ(Scan(1), 3);
    EXPECT_STREQ(list.device[0]->GetDriveLetter(), "EF");
    EXPECT_STREQ(list.device[1]->GetDriveLetter(), "EF");
    EXPECT_STREQ(list.device[2]->GetDriveLetter(), "G");
    EXPECT_STREQ(list.device[2]->GetDevName(), "\\\\.\\PhysicalDrive5");
}

TEST_F(ScanOnBench, TableHoldsSixteenAndTheScanStopsThere)
{
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(Add(i, ""), i);
    bench::EnclosureSpec vcd;
    vcd.partitioned = true;
    vcd.letters = "";
    vcd.cdrom = 0;
    ASSERT_EQ(B().AddEnclosure(vcd), 16);  // reached only as \\.\CdRom0
    bench::Bench::Lock(B())->enc[16].vcdMounted = 1;
    ASSERT_EQ(B().FindByPath("\\\\.\\CdRom0"), 16);

    uint32_t mark = B().Mark();
    EXPECT_EQ(Scan(1), 16);
    EXPECT_EQ(list.count, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_STREQ(list.device[i]->GetDevName(), ("\\\\.\\PhysicalDrive" + std::to_string(i)).c_str());
    for (const LogEntry& e : Since(mark))
        EXPECT_NE(e.enclosure, 16);
}

TEST_F(ScanOnBench, LetterListsFollowTheDriveTypes)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.password = "1234";
    spec.status = bench::kLocked;  // no secure disk
    Add(1, "EXF", spec);
    {
        bench::Bench::Lock s(B());
        s->enc[0].letters[1] = 0;
        s->enc[0].vcdMounted = 1;
    }
    ASSERT_EQ(Scan(1), 2);  // the public disk and the VCD at \\.\CdRom0
    COrvaneDevice* d = list.device[0];
    EXPECT_STREQ(d->GetDriveLetter(), "EF");
    EXPECT_STREQ(d->CheckVCDDriveLetter(), "F");
    EXPECT_STREQ(d->CheckHDDDriveLetter(), "E");
    EXPECT_EQ(d->CheckVCDDriveLetter(), d->m_VcdLetter);
    EXPECT_STREQ(list.device[1]->GetDevName(), "\\\\.\\CdRom0");

    // Once the VCD is gone its letter is no CD-ROM drive any more, and the list says so.
    bench::Bench::Lock(B())->enc[0].vcdMounted = 0;
    EXPECT_STREQ(d->CheckVCDDriveLetter(), "");
    EXPECT_STREQ(d->CheckHDDDriveLetter(), "EF");
}

TEST_F(ScanOnBench, FailedReadsOfTheLastDeviceAreReportedAndKept)
{
    Add(1, "E");
    {
        bench::Bench::Lock s(B());
        bench::Faults& f = s->enc[0].faults;
        f.failCodeOn = 1;  // the status read and the partition read
        f.failCode = 0x7E000000;
        f.failMask = 0xFFF0FFFF;
    }
    ASSERT_EQ(Scan(1), 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Get Security Status FAIL!", "Get Partition information FAIL!"}));
    EXPECT_STREQ(list.device[0]->GetCurrentStatus(), "No Password");
}

TEST_F(ScanOnBench, UsbScanFindsTheEnclosureWithStatusNvramAndLayout)
{
    bench::EnclosureSpec spec;
    spec.partitioned = true;
    spec.password = "1234";
    spec.status = bench::kUnlocked;
    Add(1, "EF", spec);
    ASSERT_EQ(Scan(0), 1);
    COrvaneDevice* d = list.device[0];
    EXPECT_STREQ(d->GetDevName(), "");
    EXPECT_STREQ(d->GetDriveLetter(), "");
    EXPECT_EQ(d->IsFlagSet(0x05), 1);
    EXPECT_EQ(d->m_UsbVendorId, 0x13FD);
    EXPECT_STREQ(d->GetCurrentStatus(), "Unlock");
    {
        bench::Bench::Lock s(B());
        EXPECT_EQ(std::memcmp(d->m_PartitionBlock, s->enc[0].partition, 128), 0);
    }
    EXPECT_TRUE(boxes.Texts().empty());

    // A failed partition read is reported; the device stays.
    {
        bench::Bench::Lock s(B());
        s->enc[0].faults.failCodeOn = 1;
        s->enc[0].faults.failCode = VC_READ_PARTITION;
        s->enc[0].faults.failMask = 0xFFFFFFFF;
    }
    ASSERT_EQ(Scan(0), 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Get Partition information FAIL!"});

    // Gone from the hub: nothing.
    B().Unplug(0);
    EXPECT_EQ(Scan(0), 0);
    EXPECT_EQ(list.device[0], nullptr);
}

// The table owns what a scan found: the next scan and API_CLOSE delete it, and with it the hub handle a
// device found over USB holds.
TEST_F(ScanOnBench, ANewScanDeletesTheDevicesOfTheLastOne)
{
    using Count = int(__cdecl*)();
    auto openDevices = reinterpret_cast<Count>(GetProcAddress(GetModuleHandleA("OrvBench.dll"), "OrvBench_OpenDevices"));
    ASSERT_NE(openDevices, nullptr);
    Add(1, "E");
    ASSERT_EQ(Scan(0), 1);
    EXPECT_EQ(openDevices(), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Scan(0), 1);
        EXPECT_EQ(openDevices(), 1);
    }
    ASSERT_EQ(Scan(1), 1);
    EXPECT_EQ(openDevices(), 0);
    EXPECT_EQ(API_ORVCOMMON(API_CLOSE, nullptr), 1);
    EXPECT_EQ(openDevices(), 0);
}

TEST_F(ScanOnBench, UsbScanOfABusyBridgeKeepsTheDeviceWithoutNvram)
{
    Add(1, "E");
    {
        bench::Bench::Lock s(B());
        bench::Faults& f = s->enc[0].faults;
        f.busy = 1;
        // The search's own status read fails, so the search takes the port without seeing busy.
        f.tunnelFault = bench::kTunnelFailRequest;
        f.tunnelArg = 0xB0 | 1 << 8;
    }
    uint32_t mark = B().Mark();
    ASSERT_EQ(Scan(0), 1);
    COrvaneDevice* d = list.device[0];
    EXPECT_EQ(d->IsFlagSet(0x04), 0);
    EXPECT_EQ(d->GetBaseNVRAM()->GetNvramSize(), 0u);
    EXPECT_EQ(d->m_SecurityStatus[5] & 0x80, 0x80);
    EXPECT_STREQ(d->GetCurrentStatus(), "No DEK");
    EXPECT_TRUE(Commands(mark).empty());
}

TEST_F(ScanOnBench, SafeRemovalEjectsTheEnclosuresOfItsVendor)
{
    Add(1, "E");
    bench::EnclosureSpec otherVendor;
    otherVendor.usbVendor = 0x0BC2;
    otherVendor.chipIdLo = 0x000777;
    Add(3, "F", otherVendor);
    ASSERT_EQ(Scan(1), 2);
    COrvaneDevice* ours = list.device[0];
    ASSERT_EQ(ours->m_UsbVendorId, 0x13FD);

    uint32_t mark = B().Mark();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ours->StopStorDevice());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "OK - CM_Get_DevNode_Status()[0]\n"
              "OK - CM_Get_DevNode_Status() sts [180600a]\n"
              "OK - CM_Get_DevNode_Status() pro [0]\n"
              "OK - CM_Request_Device_Eject()[0]\n");
    std::vector<LogEntry> ejects;
    for (const LogEntry& e : Since(mark))
        if (e.transport == bench::kEject)
            ejects.push_back(e);
    ASSERT_EQ(ejects.size(), 1u);  // not the other vendor's enclosure, not the unrelated device
    EXPECT_EQ(ejects[0].enclosure, 0);
    {
        bench::Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].ejects, 1u);
        EXPECT_EQ(s->enc[0].plugged, 0);
        EXPECT_EQ(s->enc[1].ejects, 0u);
    }

    // Ejected, it is gone until plugged in again.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ours->StopStorDevice());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(Scan(1), 1);
    EXPECT_STREQ(list.device[0]->GetDevName(), "\\\\.\\PhysicalDrive3");
    B().Replug(0);
    EXPECT_EQ(Scan(1), 2);
}

}  // namespace
}  // namespace orvtest
