// The button monitor's logic that needs no window: menus, texts, the device list record.
#include "Aspi.h"
#include "Monitor.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace hid;

// Enabled flags of a device submenu, in order, as "1"/"0".
std::string Enabled(uint32_t flags)
{
    DeviceMenuItem items[5];
    std::string out;
    for (int i = 0, n = PlanDeviceMenu(flags, items); i < n; ++i)
        out += items[i].enabled ? '1' : '0';
    return out;
}

TEST(DeviceMenu, ItemsFollowTheCapabilityBits)
{
    const struct {
        uint32_t flags;
        const char* enabled;
    } cases[] = {
        {0, "00"},                                                       // no security: two rows, both grayed
        {CAP_SAFE_REMOVE | CAP_AUTO_BACKUP, "11"},
        {CAP_SAFE_REMOVE | CAP_SECURITY | CAP_UNLOCK, "10100"},
        {CAP_SAFE_REMOVE | CAP_AUTO_BACKUP | CAP_SECURITY | CAP_SET_PASSWORD | CAP_DISABLE_SECURITY, "11011"},
        {CAP_UNLOCK | CAP_SET_PASSWORD, "00"},                          // security bits without CAP_SECURITY
        {0x00010026, "11"},                                              // the two special flag words:
        {0x00010226, "11"},                                              // every present item enabled
        {0x00010026 | CAP_SECURITY, "10000"},                            // ... but only exactly those words
    };
    for (const auto& c : cases)
        EXPECT_EQ(Enabled(c.flags), c.enabled) << std::hex << c.flags;
}

TEST(DeviceMenu, RowsAndPositionsGiveTheTableCodes)
{
    DeviceMenuItem items[5];
    ASSERT_EQ(PlanDeviceMenu(CAP_SECURITY, items), 5);
    const uint32_t codes[5] = {EVT_SAFE_REMOVE, EVT_AUTO_BACKUP, EVT_UNLOCK, EVT_SET_PASSWORD, EVT_DISABLE_SECURITY};
    const UINT labels[5] = {IDS_SAFELY_REMOVE, IDS_AUTO_BACKUP, IDS_UNLOCK_DEVICE, IDS_SET_PASSWORD,
                            IDS_DISABLE_SECURITY};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].code, codes[i]);
        EXPECT_EQ(items[i].label, labels[i]);
        // Choosing the item at its position posts its own code.
        EXPECT_EQ(SubmenuEventCode(i), codes[i]);
    }
}

TEST(Texts, ElapsedTimeIsHoursMinutesSeconds)
{
    EXPECT_STREQ(ElapsedText(1), "Elapsed Time : 00:00:01");
    EXPECT_STREQ(ElapsedText(70), "Elapsed Time : 00:01:10");
    EXPECT_STREQ(ElapsedText(3600 + 59 * 60 + 59), "Elapsed Time : 01:59:59");
    EXPECT_STREQ(ElapsedText(100 * 3600), "Elapsed Time : 100:00:00");
}

TEST(Texts, TitleIsCutToFitTheNotificationTip)
{
    char title[kTitleLength + 1];
    MakeTitle(title, "Orvane Button Monitor", "2.1.0.7");
    EXPECT_STREQ(title, "Orvane Button Monitor v2.1.0.7");
    const std::string longName(80, 'N'), longVersion(30, '9');
    MakeTitle(title, longName.c_str(), longVersion.c_str());
    EXPECT_EQ(std::string(title), std::string(39, 'N') + " v" + std::string(11, '9'));
    EXPECT_LE(std::strlen(title), 63u);
}

TEST(DeviceList, CountIsKeptWithinTheRecord)
{
    EXPECT_EQ(KeptDeviceCount(-1), -1);
    EXPECT_EQ(KeptDeviceCount(-7), -1);
    EXPECT_EQ(KeptDeviceCount(0), 0);
    EXPECT_EQ(KeptDeviceCount(12), 12);
    EXPECT_EQ(KeptDeviceCount(20), 12);
}

TEST(DeviceList, DebugTextForEachAnswer)
{
    ChipDeviceList list = {};
    EXPECT_STREQ(DeviceListText(-1, list), "Error Happen");
    EXPECT_STREQ(DeviceListText(0, list), "No ORVANE External Storage Device Found");
    std::strcpy(list.entry[0].text, "first\r\n");
    std::memset(list.entry[1].text, 'x', sizeof list.entry[1].text);  // no terminator
    list.entry[2].flags = 0x41424344;                                  // must not show up
    const std::string text = DeviceListText(2, list).GetString();
    EXPECT_EQ(text, "Device count = 2\r\n\r\nDevice[0]\r\nfirst\r\n\r\nDevice[1]\r\n" + std::string(300, 'x'));
}

TEST(AspiMenu, StatesFollowIdentificationByte56)
{
    // Present / enabled / default of Automatic Backup, Set Password, Unlock Device, Disable Security.
    const struct {
        bool read;
        uint8_t byte56;
        const char* present;
        const char* enabled;
        const char* isDefault;
    } cases[] = {
        {false, 0xFF, "1000", "1", "0000"},
        {true, 0x00, "1111", "0000", "0000"},
        {true, 0x06, "1111", "0000", "0000"},
        {true, 0x03, "1111", "1100", "1100"},
        {true, 0x07, "1111", "1111", "0000"},
        {true, 0x01, "1111", "1111", "0000"},
        {true, 0x05, "1111", "1111", "0000"},
    };
    for (const auto& c : cases) {
        AspiMenuItem items[4];
        PlanAspiMenu(c.read, c.byte56, items);
        std::string present, enabled, isDefault;
        for (const AspiMenuItem& item : items) {
            present += item.present ? '1' : '0';
            if (item.present)
                enabled += item.enabled ? '1' : '0';
            isDefault += item.isDefault ? '1' : '0';
        }
        EXPECT_EQ(present, c.present) << int(c.byte56);
        EXPECT_EQ(enabled, c.enabled) << int(c.byte56);
        EXPECT_EQ(isDefault, c.isDefault) << int(c.byte56);
        EXPECT_EQ(items[0].label, 103u);
        EXPECT_EQ(items[3].label, 107u);
    }
}

// A sighting lasts from the look that finds a key to the first that does not: what comes back under the key, or is
// found again after its identity failed, is a new one.
TEST(Presence, ASightingEndsAtTheFirstLookWithoutItsKey)
{
    Sightings seen;
    const uint32_t both[] = {7, 9}, nine[] = {9};
    seen.Saw(both, 2);
    const uint32_t first7 = seen.Current(7), first9 = seen.Current(9);
    EXPECT_NE(first7, 0u);
    EXPECT_NE(first9, 0u);
    EXPECT_NE(first7, first9);
    seen.Saw(both, 2);
    EXPECT_EQ(seen.Current(7), first7);
    seen.Saw(nine, 1);
    EXPECT_EQ(seen.Current(7), 0u);
    EXPECT_EQ(seen.Current(9), first9);
    seen.Saw(both, 2);
    EXPECT_NE(seen.Current(7), 0u);
    EXPECT_NE(seen.Current(7), first7);
    const uint32_t second7 = seen.Current(7);
    seen.End(7);
    EXPECT_EQ(seen.Current(7), 0u);
    seen.Saw(both, 2);
    EXPECT_NE(seen.Current(7), second7);
    EXPECT_EQ(seen.Current(9), first9);
}

// A read-back believes only what a state means: a command whose answer did not come is done only where the state
// read after it means its effect, failed where the state is one it cannot have left, and unknown otherwise.
TEST(Presence, ANoAnswerIsJudgedOnlyByStatesThatMeanIt)
{
    using S = DeviceState;
    const uint32_t base = CAP_SAFE_REMOVE | CAP_AUTO_BACKUP | CAP_SECURITY;
    const struct {
        uint32_t capabilities;
        S state;
    } capabilities[] = {
        {0, S::kUnknown},
        {CAP_SET_PASSWORD | CAP_DISABLE_SECURITY, S::kUnknown},  // no security bit: nothing read
        {base | CAP_SET_PASSWORD, S::kNoPassword},
        {base | CAP_SET_PASSWORD | CAP_DISABLE_SECURITY, S::kUnlocked},
        {base | CAP_UNLOCK, S::kLocked},
        {base, S::kOther},
        {base | CAP_UNLOCK | CAP_SET_PASSWORD, S::kOther},
    };
    for (const auto& c : capabilities)
        EXPECT_EQ(StateOfCapabilities(c.capabilities), c.state) << std::hex << c.capabilities;
    const struct {
        bool read;
        uint8_t byte56;
        S state;
    } identifications[] = {
        {false, 0x03, S::kUnknown}, {true, 0x00, S::kUnknown}, {true, 0x01, S::kNoPassword},
        {true, 0x03, S::kUnlocked}, {true, 0x07, S::kLocked},  {true, 0x05, S::kOther},
        {true, 0xFB, S::kUnlocked},
    };
    for (const auto& c : identifications)
        EXPECT_EQ(StateOfIdentification(c.read, c.byte56), c.state) << int(c.byte56);

    using O = Outcome;
    using Op = Operation;
    const struct {
        Op op;
        S before, after;
        O outcome;
    } judged[] = {
        {Op::kUnlock, S::kUnknown, S::kUnlocked, O::kDone},
        {Op::kUnlock, S::kUnknown, S::kLocked, O::kFailed},
        {Op::kUnlock, S::kUnknown, S::kOther, O::kFailed},
        {Op::kUnlock, S::kLocked, S::kUnknown, O::kUnknown},
        {Op::kSetPassword, S::kNoPassword, S::kUnlocked, O::kDone},
        {Op::kSetPassword, S::kNoPassword, S::kNoPassword, O::kFailed},
        {Op::kSetPassword, S::kNoPassword, S::kOther, O::kFailed},  // not "a password set" for any state but 0, 4
        {Op::kSetPassword, S::kNoPassword, S::kLocked, O::kFailed},
        {Op::kSetPassword, S::kUnlocked, S::kUnlocked, O::kUnknown},  // a password over one: the state cannot tell
        {Op::kSetPassword, S::kUnknown, S::kUnlocked, O::kUnknown},
        {Op::kDisable, S::kUnknown, S::kNoPassword, O::kDone},
        {Op::kDisable, S::kUnknown, S::kUnlocked, O::kFailed},
        {Op::kDisable, S::kUnknown, S::kUnknown, O::kUnknown},
        {Op::kErase, S::kLocked, S::kNoPassword, O::kDone},
        {Op::kErase, S::kUnlocked, S::kNoPassword, O::kDone},
        {Op::kErase, S::kLocked, S::kLocked, O::kFailed},
        {Op::kErase, S::kNoPassword, S::kNoPassword, O::kUnknown},  // no password before: nothing to tell by
        {Op::kErase, S::kUnknown, S::kNoPassword, O::kUnknown},
    };
    for (size_t i = 0; i < sizeof judged / sizeof judged[0]; ++i)
        EXPECT_EQ(JudgeNoAnswer(judged[i].op, judged[i].before, judged[i].after), judged[i].outcome) << "row " << i;
}

}  // namespace
