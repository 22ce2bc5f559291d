// OrvCommon.dll loaded and unloaded at run time, as a program that loads it by name would: unloading
// it must release the transport libraries that API_LOAD bound.
#include "OrvCommon.h"

#include <gtest/gtest.h>

namespace {

typedef int(__cdecl* ApiOrvCommonEntry)(int, void*);

bool Loaded(const char* name)
{
    return GetModuleHandleA(name) != nullptr;
}

TEST(Unload, ReleasesBothTransportLibraries)
{
    ASSERT_FALSE(Loaded("OrvCommon.dll"));
    HMODULE library = LoadLibraryA("OrvCommon.dll");
    ASSERT_NE(library, nullptr);
    auto api = reinterpret_cast<ApiOrvCommonEntry>(GetProcAddress(library, "API_ORVCOMMON"));
    ASSERT_NE(api, nullptr);
    ApiInitParam init = {};
    ASSERT_EQ(api(API_LOAD, &init), 1);
    ASSERT_EQ(api(API_LOAD, &init), 1);  // loaded twice: still one library each to release
    EXPECT_TRUE(Loaded("OrvScsiPass.DLL"));
    EXPECT_TRUE(Loaded("OrvPassUsb.dll"));

    ASSERT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(Loaded("OrvCommon.dll"));
    EXPECT_FALSE(Loaded("OrvScsiPass.DLL"));
    EXPECT_FALSE(Loaded("OrvPassUsb.dll"));
}

}  // namespace
