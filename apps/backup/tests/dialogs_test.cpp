// The schedule's due test and input checks, disk names, and the dialogs on real windows.
#include "DiskDlg.h"
#include "Schedule.h"
#include "testing.h"

#include <gtest/gtest.h>

namespace {

SYSTEMTIME At(WORD dayOfWeek, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 11;
    t.wDayOfWeek = dayOfWeek;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

TEST(Schedule, HourAndMinuteTexts)
{
    for (const wchar_t* good : {L"0", L"7", L"10", L"23"})
        EXPECT_TRUE(ValidHourText(good)) << good;
    for (const wchar_t* bad : {L"", L"07", L" 7", L"24", L"-1", L"7a", L"100"})
        EXPECT_FALSE(ValidHourText(bad)) << bad;
    EXPECT_TRUE(ValidMinuteText(L"59"));
    EXPECT_FALSE(ValidMinuteText(L"60"));
    EXPECT_FALSE(ValidMinuteText(L"05"));
}

TEST(Schedule, DueOnTickedWeekdaysOrMonthDaysAtTheTime)
{
    StoredSchedule s = {};
    lstrcpyW(s.hour, L"7");
    lstrcpyW(s.minute, L"5");
    s.weekdays[1] = true;  // Monday
    EXPECT_TRUE(ScheduleDue(s, At(1, 9, 7, 5)));
    EXPECT_STREQ(s.hour, L" 7");
    EXPECT_STREQ(s.minute, L" 5");
    EXPECT_FALSE(ScheduleDue(s, At(1, 9, 7, 6)));
    EXPECT_FALSE(ScheduleDue(s, At(1, 9, 17, 5)));
    EXPECT_FALSE(ScheduleDue(s, At(0, 8, 7, 5)));  // Sunday

    StoredSchedule m = {};
    lstrcpyW(m.hour, L"23");
    lstrcpyW(m.minute, L"59");
    m.monthDays[1] = 15;
    EXPECT_TRUE(ScheduleDue(m, At(3, 15, 23, 59)));
    EXPECT_FALSE(ScheduleDue(m, At(3, 16, 23, 59)));
    EXPECT_STREQ(m.hour, L"23");
}

TEST(DiskNames, FromInstanceTexts)
{
    struct Case {
        const wchar_t* instance;
        const wchar_t* name;
        int usb;
    } cases[] = {
        {L"USBSTOR\\Disk&Ven_Orvane&Prod_AES_Enclosure&Rev_0100\\0001", L"[USB] Orvane", 1},
        {L"USBSTOR\\Disk&Ven_&Prod_Encrypted_Disk&Rev_0100\\0001", L"[USB] Encrypted_Disk", 1},
        {L"IDE\\DiskST3500418AS_____________________CC38\\5&1", L"[IDE] ST3500418AS", 0},
        {L"SCSI\\Disk&Ven_Vbox", L"", 0},
        {L"", L"", 0},
    };
    for (const Case& c : cases) {
        wchar_t name[kDiskNameUnits];
        int usb = -1;
        DiskNameOf(c.instance, name, kDiskNameUnits, &usb);
        EXPECT_STREQ(name, c.name) << c.instance;
        EXPECT_EQ(usb, c.usb) << c.instance;
    }
}

}  // namespace
