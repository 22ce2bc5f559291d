// Stand-in for the outside chip library (Orvchipapi_XP.DLL, Orvchipapi_9X.DLL) on the bench.
//
// The enclosures are the bench's (the state file ORV_BENCH names). A device handle names the hub port the
// enclosure sits behind, 0x4F520100 + 0x100 x hub + port - 1, as a library that knows its devices by where they
// are attached: an enclosure put in another's place gets that one's handle. After RUN_STARTUP a thread takes the front-panel button events from the
// enclosures' button queues and posts them to the start-up window as WM_DEVICE_EVENT; between presses it
// sleeps on the bench's button event. Password operations reach the bridge as the vendor commands of the
// device protocol (136-byte password blocks with SHA-256 digests), so the bench logs and checks them like
// any other command; so does RUN_DEVICE_INFO, whose capability bits come from a status read of the bridge (none
// when it does not answer).
//
// The Windows 9x build (CHIPAPI_9X) stands for the older library that knows no enclosure of this kind:
// it lists no device, which leaves the monitor to find the enclosure itself through ASPI.
#include "orvchipapi.h"

#include "bench.h"
#include "hw.h"
#include "passhash.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kHandleBase = 0x4F520100;
#ifdef CHIPAPI_9X
constexpr bool kOlderLibrary = true;
#else
constexpr bool kOlderLibrary = false;
#endif

enum : uint32_t {
    kDisablePassword = 0x7E010000,
    kSetDek = 0x7E030000,
    kSetPassword = 0x7E050000,
    kUnlock = 0x7E060000,
    kChangePassword = 0x7E000000,
    kReadStatus = 0x7E070000,
    kRestart = 0x7E0A0000,
};

HWND g_window = nullptr;
HANDLE g_poller = nullptr;
uint32_t g_listed = 0;          // signature of the last device list
char g_captions[kChipMaxDevices][64];

// The bench ORV_BENCH names; null while there is none.
bench::Bench* Bench()
{
    return bench::Bench::OfProcess();
}

uint32_t Handle(const bench::Enclosure& e)
{
    return kHandleBase + 0x100u * static_cast<uint32_t>(e.hub) + static_cast<uint32_t>(e.port - 1);
}

// The enclosure plugged in behind a handle's port, -1 when there is none.
int Enclosure(int device)
{
    bench::Bench* b = Bench();
    if (!b)
        return -1;
    bench::Bench::Lock s(*b);
    for (uint32_t i = 0; i < s->enclosureCount; ++i)
        if (s->enc[i].used && s->enc[i].plugged && Handle(s->enc[i]) == static_cast<uint32_t>(device))
            return static_cast<int>(i);
    return -1;
}

bool Plugged(int i)
{
    bench::Bench::Lock s(*Bench());
    return s->enc[i].plugged != 0;
}

uint8_t Status(int i)
{
    bench::Bench::Lock s(*Bench());
    return s->enc[i].status;
}

uint32_t Capabilities(uint8_t status)
{
    uint32_t caps = CAP_SAFE_REMOVE | CAP_AUTO_BACKUP | CAP_SECURITY;
    switch (status) {
    case bench::kNoPassword:
        return caps | CAP_SET_PASSWORD;
    case bench::kUnlocked:
        return caps | CAP_SET_PASSWORD | CAP_DISABLE_SECURITY;
    case bench::kLocked:
        return caps | CAP_UNLOCK;
    default:
        return caps;
    }
}

const char* StatusText(uint8_t status)
{
    static const char* const texts[] = {"No Password", "Unlock Expire", "Unlock", "Lock", "No DEK"};
    return status < 5 ? texts[status] : "Unknown";
}

void PutBe(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        p[i] = static_cast<uint8_t>(v);
}

// One vendor command to the bridge, as the pass-through would carry it: WRITE BUFFER, or READ BUFFER for data in.
bool Command(int i, uint32_t code, uint8_t* data, uint32_t length, bool dataIn = false)
{
    uint8_t cdb[12] = {uint8_t(dataIn ? 0x3C : 0x3B), uint8_t(dataIn ? 0x01 : 0x05)};
    PutBe(cdb + 2, code, 4);
    PutBe(cdb + 6, length, 3);
    cdb[10] = 0x25;
    cdb[11] = 0xC9;
    return Bench()->Execute(i, bench::kScsi, cdb, code, dataIn, data, length);
}

// The capability bits of the bridge's status as it answers now; 0 when it does not.
uint32_t ReadCapabilities(int i)
{
    uint8_t status[4] = {};
    return Command(i, kReadStatus, status, sizeof status, true) ? Capabilities(status[0]) : 0;
}

// The 136-byte password block: signature, field length, digests at 6 and 70, checksum.
void PasswordBlock(uint8_t block[136], const uint8_t* first, const uint8_t* second, bool change)
{
    std::memset(block, 0, 136);
    block[0] = 0x25;
    block[1] = 0xC9;
    block[4] = 0x20;
    block[5] = change ? 0x20 : 0x00;
    std::memcpy(block + 6, first, 32);
    if (second)
        std::memcpy(block + 70, second, 32);
    uint32_t sum = 0;
    for (int k = 0; k < 134; k += 2)
        sum += static_cast<uint32_t>(block[k] << 8 | block[k + 1]);
    PutBe(block + 134, sum & 0xFFFF, 2);
}

void Digest(const char* password, uint8_t out[32])
{
    PasswordDigest(password ? password : "", password ? std::strlen(password) : 0, out);
}

bool PasswordCommand(int i, uint32_t code, const char* password)
{
    uint8_t digest[32], block[136];
    Digest(password, digest);
    PasswordBlock(block, digest, nullptr, false);
    const bool ok = Command(i, code, block, sizeof block);
    SecureZero(digest, sizeof digest);
    SecureZero(block, sizeof block);
    return ok;
}

int ChangePassword(int i, const ChipChangePassword* p)
{
    if (!p || !p->newPassword)
        return CHIP_FAILED;
    if (!Plugged(i))
        return CHIP_NO_PHYSICAL_DRIVE;
    const uint8_t status = Status(i);
    if (status == bench::kNoPassword)
        return PasswordCommand(i, kSetPassword, p->newPassword) ? CHIP_OK : CHIP_FAILED;
    if (status != bench::kUnlocked)
        return CHIP_FAILED;
    uint8_t current[32], fresh[32], block[136];
    Digest(p->current, current);
    Digest(p->newPassword, fresh);
    PasswordBlock(block, current, fresh, true);
    // The one refusal the library tells apart is the bridge's of a current password not its own, so it is judged
    // by the password the bridge holds as it takes the command: a change whose answer is lost on the way back has
    // taken effect, and is no wrong password.
    bool currentWrong;
    {
        bench::Bench::Lock s(*Bench());
        currentWrong = std::memcmp(s->enc[i].digest, current, 32) != 0;
    }
    const bool changed = Command(i, kChangePassword, block, sizeof block);
    SecureZero(current, sizeof current);
    SecureZero(fresh, sizeof fresh);
    SecureZero(block, sizeof block);
    return changed ? CHIP_OK : currentWrong ? CHIP_CURRENT_WRONG : CHIP_FAILED;
}

int Unlock(int i, const ChipPassword* p)
{
    if (!p || !PasswordCommand(i, kUnlock, p->password))
        return CHIP_FAILED;
    Bench()->Wait(1000);
    Command(i, kRestart, nullptr, 0);
    return CHIP_OK;
}

// A new key: the secure area's data is gone and the drive has no password. The key's 16 bytes come from the
// system's cryptographic generator, as 32 hexadecimal characters (the low digit of each byte first); without
// them no key command is sent.
int Erase(int i)
{
    uint8_t bytes[16], key[32], block[136];
    if (!hw::RtlGenRandom(bytes, sizeof bytes))
        return CHIP_FAILED;
    const char hex[] = "0123456789ABCDEF";
    for (int k = 0; k < 16; ++k) {
        key[2 * k] = static_cast<uint8_t>(hex[bytes[k] & 0xF]);
        key[2 * k + 1] = static_cast<uint8_t>(hex[bytes[k] >> 4]);
    }
    PasswordBlock(block, key, nullptr, false);
    SecureZero(bytes, sizeof bytes);
    SecureZero(key, sizeof key);
    bool ok = Command(i, kSetDek, block, sizeof block);
    SecureZero(block, sizeof block);
    Bench()->Wait(1000);
    return ok ? CHIP_OK : CHIP_FAILED;
}

// Signature of what the list would show: plugged enclosures and their status.
uint32_t ListSignature()
{
    bench::Bench::Lock s(*Bench());
    uint32_t sig = 0x811C9DC5u;
    for (uint32_t i = 0; i < s->enclosureCount; ++i) {
        const bench::Enclosure& e = s->enc[i];
        uint32_t v = e.used && e.plugged ? 0x100u | e.status : 0;
        sig = (sig ^ v) * 16777619u;
    }
    return sig;
}

int ListDevices(ChipDeviceList* list)
{
    if (!list)
        return -1;
    std::memset(list, 0, sizeof *list);
    g_listed = ListSignature();
    if (kOlderLibrary)
        return 0;
    bench::Bench::Lock s(*Bench());
    int count = 0;
    for (uint32_t i = 0; i < s->enclosureCount; ++i) {
        const bench::Enclosure& e = s->enc[i];
        if (!e.used || !e.plugged)
            continue;
        if (count < kChipMaxDevices) {
            ChipDeviceEntry& entry = list->entry[count];
            list->handle[count] = Handle(e);
            entry.flags = Capabilities(e.status);
            std::string letters;
            for (char l : e.letters)
                if (l) {
                    letters += letters.empty() ? "" : " ";
                    letters += l;
                    letters += ':';
                }
            std::snprintf(entry.text, sizeof entry.text,
                          "Vendor : ORVANE\r\nModel : AES Enclosure\r\nStatus : %s\r\nDrives : %s\r\n",
                          StatusText(e.status), letters.empty() ? "-" : letters.c_str());
            std::snprintf(g_captions[count], sizeof g_captions[count], "ORVANE AES Drive %c%s",
                          e.letters[0] ? e.letters[0] : '#', e.letters[0] ? ":" : "");
            entry.caption = g_captions[count];
        }
        ++count;  // the true count, also beyond what the list holds
    }
    list->count = count;
    return count;
}

// Takes the pending button events off the queues, one per enclosure every 20 ms, and once they are all
// taken sleeps until the next press: an idle monitor costs nothing. Events of an enclosure that is not
// plugged in are dropped.
DWORD WINAPI PollButtons(LPVOID)
{
    for (;;) {
        bool more = false;
        {
            bench::Bench::Lock s(*Bench());
            for (uint32_t i = 0; i < s->enclosureCount; ++i) {
                bench::Enclosure& e = s->enc[i];
                if (!e.used || !e.buttonCount)
                    continue;
                const uint32_t event = e.buttons[0];
                std::memmove(e.buttons, e.buttons + 1, (e.buttonCount - 1) * sizeof e.buttons[0]);
                --e.buttonCount;
                more = more || e.buttonCount > 0;
                if (e.plugged && g_window)
                    PostMessageA(g_window, WM_DEVICE_EVENT, Handle(e), event);
            }
        }
        if (more)
            Sleep(20);
        else
            Bench()->WaitButtonPress(INFINITE);
    }
    return 0;
}

int Startup(const ChipStartup* p)
{
    if (!p || !p->window || !Bench())
        return 0;
    g_window = p->window;
    if (kOlderLibrary)
        return 1;  // the enclosure's buttons are the monitor's own to poll
    if (!g_poller) {
        // The poller runs until the process ends, so the library stays loaded (pinned) from here on.
        HMODULE self = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCSTR>(&PollButtons), &self);
        g_poller = CreateThread(nullptr, 0, PollButtons, nullptr, 0, nullptr);
    }
    return g_poller != nullptr;
}

int ReadRegistry(const ChipRegistryRead* p)
{
    if (!p || !p->subkey || !p->valueName || !p->out || p->outSize <= 0)
        return 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, p->subkey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, size = static_cast<DWORD>(p->outSize);
    std::memset(p->out, 0, p->outSize);
    LONG r = RegQueryValueExA(key, p->valueName, nullptr, &type, reinterpret_cast<BYTE*>(p->out), &size);
    RegCloseKey(key);
    p->out[p->outSize - 1] = 0;
    return r == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
}

// The caption of the library's boxes: the start-up window's title.
std::string Caption()
{
    char title[128] = {};
    if (g_window)
        GetWindowTextA(g_window, title, sizeof title);
    return title[0] ? title : "OrvHid";
}

int SafeRemove(int i, const ChipSafeRemove* p)
{
    if (!p)
        return 0;
    if (p->mode == 1)
        return 1;  // re-attach after a Windows 9x unlock: the bench shows the new state at once
    bool ok = Bench()->Eject(i);
    if (ok && p->text)
        MessageBoxA(g_window, p->text, Caption().c_str(), MB_OK | MB_ICONINFORMATION);
    return ok;
}

// The file is read by its UTF-16 path, so that a program in a folder named outside the code page has its
// version too.
int VersionInfo(ChipVersionInfo* p)
{
    if (!p)
        return 0;
    wchar_t path[MAX_PATH] = {};
    if (p->file) {
        HMODULE loaded = GetModuleHandleA(p->file);
        if (!loaded || !GetModuleFileNameW(loaded, path, MAX_PATH))
            MultiByteToWideChar(CP_ACP, 0, p->file, -1, path, MAX_PATH);
    } else if (!GetModuleFileNameW(p->module, path, MAX_PATH)) {
        return 0;
    }
    DWORD ignored = 0, size = GetFileVersionInfoSizeW(path, &ignored);
    if (!size)
        return 0;
    std::unique_ptr<char[]> data(new char[size]);
    if (!GetFileVersionInfoW(path, 0, size, data.get()))
        return 0;
    if (p->file) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT n = 0;
        if (!VerQueryValueW(data.get(), L"\\", reinterpret_cast<void**>(&fixed), &n) || !fixed)
            return 0;
        std::snprintf(p->version, sizeof p->version, "%u.%u.%u.%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
                      unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                      unsigned(LOWORD(fixed->dwFileVersionLS)));
        return 1;
    }
    if (!p->languageCodepage || !p->valueName)
        return 0;
    std::string query = std::string("\\StringFileInfo\\") + p->languageCodepage + "\\" + p->valueName;
    wchar_t* text = nullptr;
    UINT n = 0;
    if (!VerQueryValueW(data.get(), std::wstring(query.begin(), query.end()).c_str(), reinterpret_cast<void**>(&text),
                        &n) || !text)
        return 0;
    char value[256] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, value, sizeof value - 1, nullptr, nullptr);
    std::snprintf(p->value, sizeof p->value, "%s", value);
    return 1;
}

}  // namespace

extern "C" __declspec(dllexport) int __cdecl OrvchipAPI_Run(int device, int op, void* block)
{
    if (op != RUN_STARTUP && op != RUN_VERSION_INFO && op != RUN_MESSAGE_BOX && op != RUN_READ_REGISTRY &&
        !Bench())
        return op == RUN_LIST_DEVICES ? -1 : 0;
    switch (op) {
    case RUN_STARTUP:
        return Startup(static_cast<ChipStartup*>(block));
    case RUN_LIST_DEVICES:
        return ListDevices(static_cast<ChipDeviceList*>(block));
    case RUN_READ_REGISTRY:
        return ReadRegistry(static_cast<ChipRegistryRead*>(block));
    case RUN_DEVICE_CHANGE:
        return ListSignature() != g_listed;
    case RUN_MESSAGE_BOX: {
        const ChipMessageBox* p = static_cast<ChipMessageBox*>(block);
        return p ? MessageBoxA(p->owner, p->text ? p->text : "", Caption().c_str(), p->flags) : 0;
    }
    case RUN_VERSION_INFO:
        return VersionInfo(static_cast<ChipVersionInfo*>(block));
    }
    const int i = Enclosure(device);
    if (i < 0)
        return op == RUN_CHANGE_PASSWORD ? CHIP_NO_PHYSICAL_DRIVE : (op >= RUN_CHANGE_PASSWORD ? CHIP_FAILED : 0);
    switch (op) {
    case RUN_DEVICE_INFO: {
        const uint32_t capabilities = ReadCapabilities(i);
        if (block)
            *static_cast<uint32_t*>(block) = capabilities;
        return capabilities != 0;
    }
    case RUN_SET_LED: {
        const ChipLed* p = static_cast<ChipLed*>(block);
        if (!p)
            return 0;
        bench::Bench::Lock s(*Bench());
        if (p->on)
            s->enc[i].leds |= p->selector;
        else
            s->enc[i].leds &= ~p->selector;
        return 1;
    }
    case RUN_SAFE_REMOVE:
        return SafeRemove(i, static_cast<ChipSafeRemove*>(block));
    case RUN_CHANGE_PASSWORD:
        return ChangePassword(i, static_cast<ChipChangePassword*>(block));
    case RUN_UNLOCK:
        return Unlock(i, static_cast<ChipPassword*>(block));
    case RUN_DISABLE_SECURITY: {
        const ChipPassword* p = static_cast<ChipPassword*>(block);
        return p && PasswordCommand(i, kDisablePassword, p->password) ? CHIP_OK : CHIP_FAILED;
    }
    case RUN_ERASE:
        return Erase(i);
    case RUN_AFTER_UNLOCK_9X:
        return 1;
    default:
        return 0;
    }
}
