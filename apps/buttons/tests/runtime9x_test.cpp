// The runtime's UTF-16 calls answered with their 8-bit forms (linked here as in OrvHid.exe): the program
// imports none of them, and each still does its job, names included.
#include "planted.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

// The names this module imports from dll, read from its own import table.
bool Imports(const char* dll, const char* function)
{
    auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), dll) != 0)
            continue;
        for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk); t->u1.AddressOfData;
             ++t) {
            if (IMAGE_SNAP_BY_ORDINAL32(t->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return true;
        }
    }
    return false;
}

TEST(Runtime9x, TheUtf16CallsAreAnsweredByTheirAnsiForms)
{
    for (const char* f : {"CreateSemaphoreW", "GetModuleHandleW", "LoadLibraryW"})
        EXPECT_FALSE(Imports("kernel32.dll", f)) << f;
    EXPECT_TRUE(Imports("kernel32.dll", "CreateSemaphoreA"));

    HANDLE named = CreateSemaphoreW(nullptr, 1, 2, L"OrvHidRuntime9xTest");
    ASSERT_NE(named, nullptr);
    HANDLE same = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "OrvHidRuntime9xTest");
    EXPECT_NE(same, nullptr);
    LONG before = -1;
    EXPECT_TRUE(ReleaseSemaphore(same, 1, &before));
    EXPECT_EQ(before, 1);
    CloseHandle(same);
    CloseHandle(named);
    HANDLE unnamed = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    EXPECT_NE(unnamed, nullptr);
    CloseHandle(unnamed);

    EXPECT_EQ(GetModuleHandleW(L"kernel32.dll"), GetModuleHandleA("kernel32.dll"));
    EXPECT_EQ(GetModuleHandleW(nullptr), GetModuleHandleA(nullptr));
    HMODULE user = LoadLibraryW(L"user32.dll");
    EXPECT_EQ(user, GetModuleHandleA("user32.dll"));
    FreeLibrary(user);
    EXPECT_EQ(LoadLibraryW(L"no-such-library.dll"), nullptr);
    EXPECT_EQ(LoadLibraryW(nullptr), nullptr);

    // A bare name is a system DLL's: a library of that name in the current folder is not loaded.
    testkit::PlantedFolder current("current");
    ASSERT_TRUE(current.Library("planted.dll"));
    char directory[MAX_PATH];
    GetCurrentDirectoryA(sizeof directory, directory);
    SetCurrentDirectoryA(current.Path().c_str());
    EXPECT_EQ(LoadLibraryW(L"planted.dll"), nullptr);
    SetCurrentDirectoryA(directory);
    EXPECT_EQ(current.Used(), "");
}

}  // namespace
