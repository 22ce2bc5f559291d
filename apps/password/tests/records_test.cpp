// The hint record and the Disable marker as bytes, the password length rule, what a command did, and the
// administrator check through the seam.
#include "HintMSG.h"
#include "Security.h"
#include "Verdict.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::tm Date(int year, int month, int day)
{
    std::tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    return t;
}

TEST(HintRecord, TextTerminatedAndZeroFilledDateAtByte500)
{
    uint8_t record[kSectorSize];
    std::memset(record, 0xEE, sizeof record);
    std::tm when = Date(2010, 3, 7);
    ASSERT_TRUE(BuildHintRecord("my cat", &when, record));
    EXPECT_STREQ(reinterpret_cast<char*>(record), "my cat");
    for (int i = 6; i < 500; ++i)
        ASSERT_EQ(record[i], 0) << i;
    EXPECT_EQ(std::memcmp(record + 500, "3-7-2010", 8), 0);
    for (int i = 508; i < 512; ++i)
        EXPECT_EQ(record[i], 0) << i;

    // A two-digit month and day still fit the date field with its terminator.
    std::tm late = Date(2031, 12, 31);
    ASSERT_TRUE(BuildHintRecord("", &late, record));
    EXPECT_EQ(record[0], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(record + 500), "12-31-2031");
    // No local time: every part reads 0.
    ASSERT_TRUE(BuildHintRecord("x", nullptr, record));
    EXPECT_STREQ(reinterpret_cast<char*>(record + 500), "0-0-0");
}

TEST(HintRecord, Holds499CharactersAndRefuses500)
{
    uint8_t record[kSectorSize];
    std::tm when = Date(2010, 3, 7);
    std::string longest(499, 'h');
    ASSERT_TRUE(BuildHintRecord(longest.c_str(), &when, record));
    EXPECT_EQ(record[498], 'h');
    EXPECT_EQ(record[499], 0);
    EXPECT_EQ(HintTextOf(record), longest.c_str());

    std::memset(record, 0xEE, sizeof record);
    EXPECT_FALSE(BuildHintRecord(std::string(500, 'h').c_str(), &when, record));
    EXPECT_EQ(record[0], 0xEE);  // untouched
}

TEST(HintRecord, TextOfAForeignSectorStopsAtTheTextField)
{
    uint8_t record[kSectorSize];
    std::memset(record, 'A', sizeof record);  // no terminator anywhere
    EXPECT_EQ(HintTextOf(record).GetLength(), 500);
}

TEST(DisableMarker, IsTheWordFollowedByZeros)
{
    uint8_t sector[kSectorSize];
    std::memset(sector, 0xEE, sizeof sector);
    BuildDisableMarker(sector);
    EXPECT_EQ(std::memcmp(sector, "Disable", 7), 0);
    for (int i = 7; i < kSectorSize; ++i)
        ASSERT_EQ(sector[i], 0) << i;
}

TEST(DisableMarker, DetectedBeforeTheFirstZeroOnly)
{
    struct Case {
        const char* bytes;
        size_t length;
        bool marker;
    } cases[] = {
        {"Disable", 7, true},
        {"\x01\x02" "Disable", 9, true},        // after two other non-zero bytes
        {"", 0, false},                          // zeros
        {"Disabl", 6, false},
        {"\0Disable", 8, false},                 // behind the first zero
        {"disable", 7, false},                   // case matters
    };
    for (const Case& c : cases) {
        uint8_t sector[kSectorSize] = {};
        std::memcpy(sector, c.bytes, c.length);
        EXPECT_EQ(HasDisableWord(sector), c.marker) << c.bytes + (c.length && !c.bytes[0]);
    }
}

TEST(DisableMarker, ASectorWithoutAnyZeroIsReadWithinItsBounds)
{
    uint8_t sector[kSectorSize + 8];
    std::memset(sector, 'x', sizeof sector);
    std::memcpy(sector + kSectorSize, "Disable", 7);  // just past the sector
    EXPECT_FALSE(HasDisableWord(sector));
    std::memcpy(sector + kSectorSize - 7, "Disable", 7);  // its last bytes
    EXPECT_TRUE(HasDisableWord(sector));
}

TEST(PasswordLength, FourToThirtyTwoCharactersPass)
{
    struct Case {
        int length;
        const TextKey* problem;
    } cases[] = {
        {0, &TXT_TIP_PSW_EMPTY},   {1, &TXT_TIP_PSW_MININUM},  {3, &TXT_TIP_PSW_MININUM}, {4, nullptr},
        {32, nullptr},             {33, &TXT_TIP_PSW_MAXINUM}, {200, &TXT_TIP_PSW_MAXINUM},
    };
    for (const Case& c : cases) {
        const TextKey* problem = PasswordLengthProblem(CString(std::string(c.length, 'p').c_str()));
        EXPECT_STREQ(problem ? problem->Name() : nullptr, c.problem ? c.problem->Name() : nullptr) << c.length;
    }
}

TEST(CommandVerdict, ARefusalFailsAndWithoutAnswerTheLookAfterTheCommandDecides)
{
    using C = Command;
    using E = Ending;
    using R = ReadBack;
    using V = Verdict;
    constexpr int kUnknown = kStatusUnknown, kUndefined = 9;  // nothing read; a status the bridge does not define
    const struct {
        C command;
        E ending;
        int before, after;
        R readBack;
        V verdict;
    } rows[] = {
        // A refusal changed nothing, whatever is read after it (a status read that fails too, a state that
        // looks like the effect).
        {C::kNewKey, E::kRefused, SEC_LOCKED, kUnknown, R::kNone, V::kFailed},
        {C::kDisablePassword, E::kRefused, SEC_UNLOCKED, SEC_NO_PASSWORD, R::kNone, V::kFailed},
        {C::kHint, E::kRefused, kUnknown, kUnknown, R::kSame, V::kFailed},
        // Taken and nothing said against it: done; a status it cannot have left: failed all the same.
        {C::kSetPassword, E::kAccepted, SEC_NO_PASSWORD, kUnknown, R::kNone, V::kDone},
        {C::kNewKey, E::kAccepted, SEC_NO_PASSWORD, kUndefined, R::kNone, V::kDone},
        {C::kDisablePassword, E::kAccepted, SEC_UNLOCKED, SEC_UNLOCKED, R::kNone, V::kFailed},
        // No answer and nothing told after it: it may have taken effect, for every command alike.
        {C::kSetPassword, E::kNoAnswer, SEC_NO_PASSWORD, kUnknown, R::kNone, V::kMayHaveTakenEffect},
        {C::kSetPassword, E::kNoAnswer, SEC_NO_PASSWORD, kUndefined, R::kNone, V::kMayHaveTakenEffect},
        {C::kDisablePassword, E::kNoAnswer, SEC_UNLOCKED, kUndefined, R::kNone, V::kMayHaveTakenEffect},
        {C::kNewKey, E::kNoAnswer, SEC_LOCKED, kUnknown, R::kNone, V::kMayHaveTakenEffect},
        {C::kNewKey, E::kNoAnswer, SEC_LOCKED, kUndefined, R::kNone, V::kMayHaveTakenEffect},
        {C::kChangePassword, E::kNoAnswer, SEC_UNLOCKED, SEC_UNLOCKED, R::kNone, V::kMayHaveTakenEffect},
        {C::kHint, E::kNoAnswer, kUnknown, kUnknown, R::kNone, V::kMayHaveTakenEffect},
        // No answer, and the status after it tells: its effect, or a state it cannot have left.
        {C::kSetPassword, E::kNoAnswer, SEC_NO_PASSWORD, SEC_UNLOCKED, R::kNone, V::kDone},
        {C::kSetPassword, E::kNoAnswer, SEC_NO_PASSWORD, SEC_NO_PASSWORD, R::kNone, V::kFailed},
        {C::kDisablePassword, E::kNoAnswer, SEC_UNLOCKED, SEC_NO_PASSWORD, R::kNone, V::kDone},
        {C::kDisablePassword, E::kNoAnswer, SEC_UNLOCKED, SEC_UNLOCKED, R::kNone, V::kFailed},
        {C::kNewKey, E::kNoAnswer, SEC_LOCKED, SEC_NO_PASSWORD, R::kNone, V::kDone},
        {C::kNewKey, E::kNoAnswer, SEC_NO_DEK, SEC_NO_PASSWORD, R::kNone, V::kDone},
        {C::kNewKey, E::kNoAnswer, SEC_NO_DEK, SEC_NO_DEK, R::kNone, V::kFailed},
        {C::kChangePassword, E::kNoAnswer, SEC_UNLOCKED, SEC_NO_PASSWORD, R::kNone, V::kFailed},
        // ... where the state before was the effect's already, or unknown, the status tells nothing.
        {C::kSetPassword, E::kNoAnswer, SEC_UNLOCKED, SEC_UNLOCKED, R::kNone, V::kMayHaveTakenEffect},
        {C::kNewKey, E::kNoAnswer, SEC_NO_PASSWORD, SEC_NO_PASSWORD, R::kNone, V::kMayHaveTakenEffect},
        {C::kNewKey, E::kNoAnswer, kUnknown, SEC_NO_PASSWORD, R::kNone, V::kMayHaveTakenEffect},
        // No answer, and what it wrote read back: the hint record, the new password taken as the current one.
        {C::kHint, E::kNoAnswer, kUnknown, kUnknown, R::kSame, V::kDone},
        {C::kHint, E::kNoAnswer, kUnknown, kUnknown, R::kOther, V::kFailed},
        {C::kChangePassword, E::kNoAnswer, SEC_UNLOCKED, SEC_UNLOCKED, R::kSame, V::kDone},
        {C::kChangePassword, E::kNoAnswer, SEC_UNLOCKED, SEC_UNLOCKED, R::kOther, V::kFailed},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(JudgeCommand(r.command, r.ending, r.before, r.after, r.readBack), r.verdict) << "row " << i;
    }
}

class AdministratorCheck : public bench::BenchTest {};

TEST_F(AdministratorCheck, FollowsTheTokenGroups)
{
    EXPECT_TRUE(IsAdministrator());  // Wine's user is an administrator
    {
        bench::Bench::Lock s(B());
        s->standardUser = 1;
    }
    EXPECT_FALSE(IsAdministrator());
}

}  // namespace
