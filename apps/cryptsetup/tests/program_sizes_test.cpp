// OrvCryptSetup.exe: the sizes of the two areas, as typed and as Setup takes them.
#include "program_run.h"

#include <cstdint>
#include <cstring>

namespace setuptest {
namespace {

// Each step types into one field of the same running dialog, so it starts from what the step
// before left. The 924 MB checked first is the base that every expected pair sums to: for example,
// 300 secure leaves 624 public.
TEST_F(OrvCryptSetupRun, TheTwoAreasShareWhatTheVcdLeaves)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ItemText(main, IDC_ET_CP), L"924");

    // Typed one after the other into the same dialog: what each typing answers, and the fields after it
    // (nullptr: not looked at). The VCD field is hidden; its message comes under the program's own name.
    const struct {
        const char* what;
        int field;
        const wchar_t* typed;
        const wchar_t* message;  // the message box it answers with; nullptr: none
        const wchar_t* secure;
        const wchar_t* publicSize;
        const wchar_t* available;
        const wchar_t* vcd;
    } steps[] = {
        {"a secure size: public takes the rest", IDC_EDIT_SECURITY_SIZE, L"300", nullptr, nullptr, L"624", nullptr,
         nullptr},
        {"a public size: secure takes the rest", IDC_EDIT_PUBLIC_SIZE, L"200", nullptr, L"724", nullptr, nullptr,
         nullptr},
        {"an emptied field counts as 0 while the user types anew", IDC_EDIT_SECURITY_SIZE, L"", nullptr, nullptr,
         L"924", nullptr, nullptr},
        {"more than there is: refused, public takes everything", IDC_EDIT_SECURITY_SIZE, L"925", Text(TXT_SIZE_ERROR),
         L"0", L"924", nullptr, nullptr},
        {"more than a number holds: refused, secure takes everything", IDC_EDIT_PUBLIC_SIZE,
         L"99999999999999999999999", Text(TXT_SIZE_ERROR), L"924", L"0", nullptr, nullptr},
        {"one digit", IDC_EDIT_SECURITY_SIZE, L"1", nullptr, nullptr, nullptr, nullptr, nullptr},
        {"two digits", IDC_EDIT_SECURITY_SIZE, L"12", nullptr, nullptr, nullptr, nullptr, nullptr},
        {"then a letter: one message, secure 0 and public everything", IDC_EDIT_SECURITY_SIZE, L"12a",
         Text(TXT_INTEGER_ERROR), L"0", L"924", nullptr, nullptr},
        {"a minus sign: public 0 and secure everything", IDC_EDIT_PUBLIC_SIZE, L"-5", Text(TXT_INTEGER_ERROR), L"924",
         L"0", nullptr, nullptr},
        {"a VCD size that fits empties both areas", IDC_EDIT_VCD_SIZE, L"50", nullptr, L"0", L"0", L"974", nullptr},
        {"a VCD size that does not fit is refused", IDC_EDIT_VCD_SIZE, L"975", L"VCD Size Error !", nullptr, nullptr,
         L"924", L"100"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.message) {
            // Messages about the VCD field are expected under the caption "OrvCryptSetup". All
            // other messages are expected under the application name from the texts.
            const wchar_t* caption = step.field == IDC_EDIT_VCD_SIZE ? L"OrvCryptSetup" : Text(TXT_APP_NAME);
            // TypeAndAnswer closes the box with OK, waiting up to 15 seconds, and the text it
            // returns must equal the step's message.
            EXPECT_EQ(TypeAndAnswer(main, step.field, step.typed, IDOK, 15000, caption), step.message);
        } else {
            TypeNow(main, step.field, step.typed);
        }
        // A second box within 300 ms would mean that one typing raised two messages, which "12a"
        // must not do.
        EXPECT_TRUE(NoMessageBox(300));
        const struct {
            const char* name;
            int id;
            const wchar_t* expected;
        } fields[] = {{"secure", IDC_EDIT_SECURITY_SIZE, step.secure},
                      {"public", IDC_EDIT_PUBLIC_SIZE, step.publicSize},
                      {"available", IDC_ET_CP, step.available},
                      {"VCD", IDC_EDIT_VCD_SIZE, step.vcd}};
        // Fields whose expectation is nullptr are skipped. With a VCD of 50, available becomes 974
        // (1024 − 50), and refusing 975 brings back 924 with a VCD of 100.
        for (const auto& f : fields) {
            if (f.expected) {
                EXPECT_EQ(ItemText(main, f.id), f.expected) << f.name;
            }
        }
    }
}

TEST_F(OrvCryptSetupRun, AreasOf8MbOrLessAreRefusedAndNoAtTheWarningWritesNothing)
{
    AddEnclosure(bench::kNoPassword);
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    // The counts below ignore every command logged before this mark.
    const uint32_t mark = B().Mark();
    const RefusedSize refused[] = {
        {"a secure area of 8 MB", L"8"},
        {"a public area of 8 MB", L"916"},
    };
    ExpectSetupRefuses(main, refused);
    // Here 9 secure gives 924 − 9 = 915 public, and Setup then reaches its warning.
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"9");
    EXPECT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"915");
    Click(main, IDC_BTN_SETUP_);
    EXPECT_EQ(Answer(IDNO), Text(TXT_SETUP_WARNING));
    EXPECT_TRUE(NoMessageBox(300));
    EXPECT_EQ(CountCommands(mark, kWritePartition), 0);
    // Only the upper 16 bits of each logged code are compared, so a hidden-sector command counts
    // whatever its lower half holds.
    for (const bench::LogEntry& e : Commands(mark))
        EXPECT_NE(e.code & 0xFFFF0000u, kHiddenSector) << "hidden sector written";
}

TEST_F(OrvCryptSetupRun, AnAreaThatNoPartitionTableCanHoldIsRefusedBeforeAnythingIsWritten)
{
    // 3 TiB: 3,145,628 MB beside the VCD; one MBR partition holds at most 2^32 - 1 sectors (2,097,151 MB).
    AddEnclosure(bench::NewEnclosure(bench::kNoPassword).Sectors(3ull << 31));
    ASSERT_TRUE(Start());
    HWND main = WaitMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(ItemText(main, IDC_ET_CP), L"3145628");
    const uint32_t mark = B().Mark();
    const RefusedSize refused[] = {
        {"a secure area of 2,097,152 MB", L"2097152"},
        {"a public area of 2,097,152 MB", L"1048476"},
    };
    ExpectSetupRefuses(main, refused);
    EXPECT_EQ(CountCommands(mark, kWritePartition), 0);
    // The mask makes this count match on the upper 16 bits alone, as in the loop of the previous
    // test.
    EXPECT_EQ(CountCommands(mark, kHiddenSector, 0xFFFF0000), 0);

    // The largest area that fits gets its partition.
    TypeNow(main, IDC_EDIT_SECURITY_SIZE, L"2097151");
    EXPECT_EQ(ItemText(main, IDC_EDIT_PUBLIC_SIZE), L"1048477");
    EXPECT_EQ(SetUpAnsweringYes(main), Text(TXT_SETUP_OK));
    EXPECT_EQ(WaitExit(10000), 0);
    uint8_t mbr[512];
    // The sector read lies 1048477 MB × 2048 sectors per MB into the disk, just past the public
    // area, and is checked as a partition table.
    ASSERT_TRUE(B().ReadDisk(0, 1048477ull * 2048, 1, mbr));
    uint32_t count = 0;
    // In the first partition entry, which starts at byte 446, bytes 458 to 461 hold the sector
    // count and byte 450 holds the type.
    std::memcpy(&count, mbr + 458, 4);
    EXPECT_EQ(mbr[450], 7);
    // The count is rounded down to whole cylinders of 255 × 63 sectors, less one 63-sector track.
    // For example, 4,294,965,248 / 16065 = 267,349 cylinders, which is 4,294,961,685 sectors, and
    // minus 63 gives 4,294,961,622.
    EXPECT_EQ(count, 2097151ull * 2048 / (255 * 63) * (255 * 63) - 63);
}

}  // namespace
}  // namespace setuptest
