// The chip library stand-in's button thread, loaded into the test process as the button monitor loads it.
#include "orvchipapi.h"
#include "testing.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

class ChipButtons : public bench::BenchTest {
protected:
    void SetUp() override
    {
        BenchTest::SetUp();
        bench::EnclosureSpec spec;
        spec.status = bench::kUnlocked;
        spec.password = "pw";
        ASSERT_EQ(B().AddEnclosure(spec), 0);
        window_ = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        if (window_)
            DestroyWindow(window_);
    }

    // The library as the button monitor loads it, and its entry.
    OrvchipApiRun Load()
    {
        chip_ = LoadLibraryA("Orvchipapi_XP.DLL");
        EXPECT_NE(chip_, nullptr);
        return chip_ ? reinterpret_cast<OrvchipApiRun>(reinterpret_cast<void*>(GetProcAddress(chip_, "OrvchipAPI_Run")))
                     : nullptr;
    }

    bool Enclosure0Plugged()
    {
        bench::Bench::Lock s(B());
        return s->enc[0].plugged != 0;
    }

    // The button events that reach the window within ms, in order.
    std::vector<LPARAM> Events(DWORD ms)
    {
        std::vector<LPARAM> events;
        MSG msg;
        for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(5))
            while (PeekMessageA(&msg, window_, WM_DEVICE_EVENT, WM_DEVICE_EVENT, PM_REMOVE))
                events.push_back(msg.lParam);
        return events;
    }

    HWND window_ = nullptr;
    HMODULE chip_ = nullptr;
};

TEST_F(ChipButtons, AnIdleThreadLeavesTheBenchAloneAndEveryPressReachesTheWindow)
{
    B().PressButton(0, 16);  // pressed before start-up: delivered once the thread runs
    const OrvchipApiRun run = Load();
    ASSERT_NE(run, nullptr);
    ChipStartup start = {window_, 1017, 132, 1};
    ASSERT_NE(run(0, RUN_STARTUP, &start), 0);
    EXPECT_EQ(Events(300), std::vector<LPARAM>{16});

    // Idle: nobody takes the bench's lock, however long nothing happens.
    const uint32_t locks = bench::Bench::LocksTaken();
    Sleep(600);
    EXPECT_EQ(bench::Bench::LocksTaken() - locks, 0u);

    // Presses come at once and in order, a burst too; one on an unplugged enclosure is dropped.
    B().PressButton(0, 2);
    EXPECT_EQ(Events(150), std::vector<LPARAM>{2});
    for (LPARAM code : {1, 2, 8})
        B().PressButton(0, uint32_t(code));
    EXPECT_EQ(Events(400), (std::vector<LPARAM>{1, 2, 8}));
    B().Unplug(0);
    B().PressButton(0, 8);
    Sleep(200);
    B().Replug(0);
    B().PressButton(0, 1);
    EXPECT_EQ(Events(300), std::vector<LPARAM>{1});
    {
        bench::Bench::Lock s(B());
        EXPECT_EQ(s->enc[0].buttonCount, 0u);
    }
}

}  // namespace

namespace {

// The erase's new key comes from the system's generator: keys made in a row all differ, and without the
// generator no key command is sent and the erase fails.
TEST_F(ChipButtons, EraseKeysComeFromTheSystemsGenerator)
{
    const OrvchipApiRun run = Load();
    ASSERT_NE(run, nullptr);
    ChipDeviceList list = {};
    ASSERT_EQ(run(0, RUN_LIST_DEVICES, &list), 1);
    const int device = static_cast<int>(list.handle[0]);

    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(run(device, RUN_ERASE, nullptr), CHIP_OK);
        bench::Bench::Lock s(B());
        keys.insert(std::string(reinterpret_cast<const char*>(s->enc[0].keyCharacters), 32));
    }
    EXPECT_EQ(keys.size(), 50u);

    bench::Bench::Lock(B())->generatorFails = 1;
    const uint32_t mark = B().Mark();
    EXPECT_EQ(run(device, RUN_ERASE, nullptr), CHIP_FAILED);
    EXPECT_EQ(B().Mark(), mark);
    FreeLibrary(chip_);
}

// A change's verdict is what the bridge did with it: "current wrong" only when the bridge refused the current
// password, never when the change took effect and only its answer was lost (with the cable pulled after it or not).
TEST_F(ChipButtons, ChangeIsCurrentWrongOnlyWhenTheBridgeRefusedTheCurrentPassword)
{
    const OrvchipApiRun run = Load();
    ASSERT_NE(run, nullptr);
    const int device = 0x4F520100;
    const struct {
        const char* name;
        const char* current;
        void (*knob)(bench::Faults& f);
        int result;
        bool changed;
    } cases[] = {
        {"changed", "pw", [](bench::Faults&) {}, CHIP_OK, true},
        {"wrong current password", "nope", [](bench::Faults&) {}, CHIP_CURRENT_WRONG, false},
        {"refused", "pw", [](bench::Faults& f) { f.failNth = 1; }, CHIP_FAILED, false},
        {"answer lost", "pw", [](bench::Faults& f) { f.loseNth = 1; }, CHIP_FAILED, true},
        {"answer lost, unplugged", "pw", [](bench::Faults& f) { f.loseNth = 1, f.loseUnplugs = 1; }, CHIP_FAILED,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t before[32], fresh[32];
        PasswordDigest("pw", 2, before);
        PasswordDigest("next", 4, fresh);
        {
            bench::Bench::Lock s(B());
            std::memcpy(s->enc[0].digest, before, 32);
            s->enc[0].status = bench::kUnlocked;
            s->enc[0].plugged = 1;
            s->enc[0].faults = bench::Faults();
            c.knob(s->enc[0].faults);
        }
        ChipChangePassword change = {const_cast<char*>(c.current), const_cast<char*>("next")};
        EXPECT_EQ(run(device, RUN_CHANGE_PASSWORD, &change), c.result);
        bench::Bench::Lock s(B());
        EXPECT_EQ(std::memcmp(s->enc[0].digest, c.changed ? fresh : before, 32), 0);
    }
    FreeLibrary(chip_);
}

}  // namespace

namespace {

// A handle names the port: an enclosure put in another's place is listed under that one's handle. The device
// information is the bridge's status as it answers now, read by a command the bench logs, and nothing when the
// bridge does not answer.
TEST_F(ChipButtons, HandlesNameThePortAndDeviceInfoIsAStatusReadOfTheBridge)
{
    const OrvchipApiRun run = Load();
    ASSERT_NE(run, nullptr);
    bench::EnclosureSpec second;
    second.status = bench::kNoPassword;
    ASSERT_EQ(B().AddEnclosure(second), 1);
    ChipDeviceList list = {};
    ASSERT_EQ(run(0, RUN_LIST_DEVICES, &list), 2);
    EXPECT_EQ(list.handle[0], 0x4F520100u);
    EXPECT_EQ(list.handle[1], 0x4F520101u);

    const struct {
        const char* name;
        void (*knob)(bench::Enclosure& e);
        uint32_t capabilities;
    } cases[] = {
        {"unlocked", [](bench::Enclosure&) {},
         CAP_SAFE_REMOVE | CAP_AUTO_BACKUP | CAP_SECURITY | CAP_SET_PASSWORD | CAP_DISABLE_SECURITY},
        {"locked", [](bench::Enclosure& e) { e.status = bench::kLocked; },
         CAP_SAFE_REMOVE | CAP_AUTO_BACKUP | CAP_SECURITY | CAP_UNLOCK},
        {"busy", [](bench::Enclosure& e) { e.faults.busy = 1; }, 0},
        {"answer lost", [](bench::Enclosure& e) { e.faults.loseNth = 1; }, 0},
        {"unplugged", [](bench::Enclosure& e) { e.plugged = 0; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            bench::Bench::Lock s(B());
            s->enc[0].faults = bench::Faults();
            s->enc[0].status = bench::kUnlocked;
            s->enc[0].plugged = 1;
            c.knob(s->enc[0]);
        }
        const uint32_t mark = B().Mark();
        uint32_t info[80] = {};
        EXPECT_EQ(run(0x4F520100, RUN_DEVICE_INFO, info), c.capabilities ? 1 : 0);
        EXPECT_EQ(info[0], c.capabilities);
        const std::vector<bench::LogEntry> log = Commands(mark);
        if (Enclosure0Plugged()) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].code, 0x7E070000u);
            EXPECT_EQ(log[0].enclosure, 0);
        } else {
            EXPECT_TRUE(log.empty());
        }
    }

    // Enclosure 0 gone, and another put in its place: listed under the same handle, which now reaches it.
    bench::EnclosureSpec lookAlike;
    lookAlike.status = bench::kLocked;
    lookAlike.password = "other";
    lookAlike.port = 1;
    ASSERT_EQ(B().AddEnclosure(lookAlike), 2);
    ASSERT_EQ(run(0, RUN_LIST_DEVICES, &list), 2);
    EXPECT_EQ(list.handle[0], 0x4F520101u);
    EXPECT_EQ(list.handle[1], 0x4F520100u);
    const uint32_t mark = B().Mark();
    uint32_t info[80] = {};
    run(0x4F520100, RUN_DEVICE_INFO, info);
    EXPECT_EQ(info[0] & CAP_UNLOCK, CAP_UNLOCK);
    ASSERT_EQ(Commands(mark).size(), 1u);
    EXPECT_EQ(Commands(mark)[0].enclosure, 2);
    FreeLibrary(chip_);
}

}  // namespace
