// OrvCryptSetup.exe against a bench enclosure, driven through its windows as a user would.
#include <gtest/gtest.h>

TEST(OrvCryptSetupRun, Placeholder) {}
