// The UTF-16 string and user-interface threads.
#include "StringW.h"
#include "WinThread.h"

#include <gtest/gtest.h>

namespace {

TEST(CStringW, FormatFindReplace)
{
    CStringW s;
    // Non-ASCII wide text passes through %s because the format string is wide.
    s.Format(L"%s %d", L"备份", 12);
    EXPECT_STREQ(s, L"备份 12");
    std::wstring longer(1000, L'x');
    // 1000 characters plus two brackets makes 1002.
    s.Format(L"[%s]", longer.c_str());
    EXPECT_EQ(s.GetLength(), 1002);

    CStringW path = L"E:\\bk\\E:\\bk";
    EXPECT_EQ(path.Find(L"bk"), 3);
    EXPECT_EQ(path.Find(L".bac"), -1);
    // Both occurrences are removed and the count 2 is returned, leaving the backslash that stood
    // between them.
    EXPECT_EQ(path.Replace(L"E:\\bk", L""), 2);
    EXPECT_STREQ(path, L"\\");
}

class CountingThread : public CWinThread {
public:
    static LONG inits, exits, deleted;
    ~CountingThread() override { InterlockedIncrement(&deleted); }
    BOOL InitInstance() override
    {
        InterlockedIncrement(&inits);
        ::PostQuitMessage(0);  // a message loop runs: it ends at once
        return TRUE;
    }
    int ExitInstance() override
    {
        InterlockedIncrement(&exits);
        return 0;
    }
};
LONG CountingThread::inits = 0, CountingThread::exits = 0, CountingThread::deleted = 0;

TEST(CWinThread, RunsInitLoopExitAndDeletesItself)
{
    // Starts the thread and returns at once; the loop below polls for up to 5 seconds until the
    // destructor has run.
    ASSERT_NE(AfxBeginThread<CountingThread>(), nullptr);
    for (DWORD start = ::GetTickCount(); CountingThread::deleted == 0 && ::GetTickCount() - start < 5000;)
        ::Sleep(10);
    // Each hook runs once: InitInstance, then ExitInstance after the loop quits, then the object
    // deletes itself.
    EXPECT_EQ(CountingThread::inits, 1);
    EXPECT_EQ(CountingThread::exits, 1);
    EXPECT_EQ(CountingThread::deleted, 1);
}

}  // namespace
