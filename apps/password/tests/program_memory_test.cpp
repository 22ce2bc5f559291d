// What a reader of OrvPassword's memory finds once the user is done with a password: none of the password
// typed (as 8-bit text, as UTF-16 either way round) and none of its digest, which unlocks the drive by itself.
#include "program_fixture.h"

#include "passhash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using bench::Bench;

struct Needle {
    std::string what;
    std::string bytes;
};

// The forms a typed password takes in memory. Each is searched in pieces of 8 characters (of the digest: bytes)
// from its start, middle and end, so that a copy whose first bytes were overwritten (an emptied string keeps
// all but its first character, a freed block has the heap's links at its start) is still found.
std::vector<Needle> NeedlesOf(const std::string& password)
{
    std::string le, be;
    for (char c : password) {
        le += c;
        le += '\0';
        be += '\0';
        be += c;
    }
    uint8_t digest[32];
    PasswordDigest(password.data(), password.size(), digest);
    const std::string d(reinterpret_cast<const char*>(digest), sizeof digest);
    const size_t n = password.size();
    std::vector<Needle> out;
    for (size_t at : {size_t(1), n / 2 - 4, n - 9}) {
        out.push_back({"8-bit text", password.substr(at, 8)});
        out.push_back({"UTF-16", le.substr(2 * at, 16)});
        out.push_back({"UTF-16 big-endian", be.substr(2 * at, 16)});
    }
    for (size_t at : {size_t(1), size_t(12), size_t(23)})
        out.push_back({"digest", d.substr(at, 8)});
    return out;
}

// Every place of the process's memory that holds a needle: its committed, readable private and image memory.
// Mapped files are left out: the one the program maps is the bench's state, the simulated bridge itself, which
// keeps the stored digest and the command log shared with this test.
std::vector<std::string> FoundIn(DWORD pid, const std::vector<Needle>& needles)
{
    std::vector<std::string> found;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return {"the process could not be opened"};
    MEMORY_BASIC_INFORMATION info;
    std::vector<char> data;
    for (uintptr_t at = 0x10000; at < 0x7FFF0000 && VirtualQueryEx(process, reinterpret_cast<void*>(at), &info,
                                                                    sizeof info) == sizeof info;
         at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize) {
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (info.State != MEM_COMMIT || info.Type == MEM_MAPPED || !(info.Protect & readable) ||
            (info.Protect & PAGE_GUARD))
            continue;
        data.resize(info.RegionSize);
        SIZE_T got = 0;
        if (!ReadProcessMemory(process, info.BaseAddress, data.data(), data.size(), &got))
            continue;
        for (const Needle& n : needles) {
            auto hit = std::search(data.begin(), data.begin() + got, n.bytes.begin(), n.bytes.end());
            for (; hit != data.begin() + got; hit = std::search(hit + 1, data.begin() + got, n.bytes.begin(),
                                                                n.bytes.end())) {
                char where[96];
                std::snprintf(where, sizeof where, " at %08lX (%s, protection %lX)",
                              static_cast<unsigned long>(at + (hit - data.begin())),
                              info.Type == MEM_IMAGE ? "image" : "private", info.Protect);
                found.push_back(n.what + where);
            }
        }
    }
    CloseHandle(process);
    return found;
}

// Types text into an edit the way a keyboard does, one character at a time.
void TypeKeys(HWND dialog, int id, const char* text)
{
    HWND edit = GetDlgItem(dialog, id);
    for (const char* c = text; *c; ++c)
        PostMessageW(edit, WM_CHAR, WPARAM(static_cast<unsigned char>(*c)), 1);
    const LRESULT length = LRESULT(std::strlen(text));
    WaitFor([&] { return SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0) == length; }, 5000);
}

class PasswordMemory : public OrvPasswordRun {
protected:
    // Once the program has gone back to its rest, its memory holds none of these passwords.
    void ExpectNoTraceOf(std::initializer_list<const char*> passwords)
    {
        SettledInTray();
        Quiet();
        std::vector<Needle> needles;
        for (const char* p : passwords)
            for (Needle& n : NeedlesOf(p))
                needles.push_back({std::string(p) + ": " + n.what, n.bytes});
        for (const std::string& place : FoundIn(app.Id(), needles))
            ADD_FAILURE() << place;
    }

    // The login, as an administrator (the plain commands) or a standard user (through the USB transport).
    void Unlock(bool standardUser)
    {
        const char password[] = "Quokka7-Marmalade*Tiber";
        AddEnclosure(bench::kLocked, password);
        Bench::Lock(B())->standardUser = standardUser;
        ASSERT_TRUE(app.Start());
        HWND login = app.WaitDialog(L"Login");
        ASSERT_NE(login, nullptr);
        TypeKeys(login, IDC_EDIT_PASSWORD, password);
        Click(login, IDC_BTN_UNLOCK);
        ASSERT_TRUE(WaitStatus(bench::kUnlocked));
        ExpectNoTraceOf({password});
    }
};

TEST_F(PasswordMemory, AfterAnUnlockNothingOfThePasswordIsLeft)
{
    Unlock(false);
}

TEST_F(PasswordMemory, AfterAStandardUsersUnlockNothingOfThePasswordIsLeft)
{
    Unlock(true);
}

TEST_F(PasswordMemory, AfterAPasswordIsSetNothingOfItIsLeft)
{
    const char password[] = "Wombat4-Crumpet?Lisbon";
    HWND set = StartAndAgreeToSetAPassword();
    ASSERT_NE(set, nullptr);
    TypeKeys(set, IDC_EDIT_NEWPSW, password);
    TypeKeys(set, IDC_EDIT_REPSW, password);
    Click(set, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Completed to set the password.");
    EXPECT_TRUE(app.WaitGone(L"Set Password:"));
    ExpectNoTraceOf({password});
}

TEST_F(PasswordMemory, AfterAChangeAndADisableNothingOfEitherPasswordIsLeft)
{
    const char current[] = "Pelican2-Rhubarb#Oslo", next[] = "Gannet9-Treacle%Lima";
    HWND main = StartInTray(current);
    ASSERT_NE(main, nullptr);
    HWND change = OpenChange(main);
    ASSERT_NE(change, nullptr);
    TypeKeys(change, IDC_EDIT_OLDPSW, current);
    TypeKeys(change, IDC_EDIT_NEWPSW, next);
    TypeKeys(change, IDC_EDIT_REPUT_PSW, next);
    Click(change, IDOK);
    EXPECT_EQ(app.Answer(IDOK), L"Change Password OK.");
    EXPECT_TRUE(app.WaitGone(L"Change Password:"));
    ExpectNoTraceOf({current, next});

    HWND manager = OpenManager(main);
    ASSERT_NE(manager, nullptr);
    Click(manager, IDC_BUTTON_DISABLEPSW);
    HWND disable = app.WaitDialog(L"Disable Password:");
    ASSERT_NE(disable, nullptr);
    TypeKeys(disable, IDC_EDIT_INPUT_PSW, next);
    Click(disable, IDOK);
    EXPECT_EQ(app.Answer(IDYES), L"Password protection will be disabled\r\nDo you want to continue?");
    EXPECT_EQ(app.Answer(IDOK), L"Disable Password OK!");
    ExpectNoTraceOf({current, next});
}

}  // namespace
