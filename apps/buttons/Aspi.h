// The Windows 9x path: the enclosure reached through the ASPI library OrvASPI32.DLL with SCSI request
// blocks of our own, READ BUFFER and WRITE BUFFER at fixed buffer offsets of the enclosure.
#pragma once
#include "Presence.h"
#include "orvaspi32.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace hid {

// Buffer offsets of the enclosure's registers.
enum : uint32_t {
    VC_READ_ID_BLOCK = 0x000000,
    VC_READ_NVRAM = 0x00FF00,
    VC_READ_BUTTON_EVENT = 0x02000C,
    VC_ACK_BUTTON_EVENT = 0x020024,
    VC_SET_PLAIN_PASSWORD = 0x010040,
    VC_UNLOCK_PLAIN = 0x0100C0,
    VC_BUS_RESET = 0x000004,
};

// How long each request may take.
constexpr DWORD kAspiReadWait = 1500;
constexpr DWORD kAspiLongWait = 600000;
constexpr DWORD kAspiPasswordWait = 60000;

constexpr int kAspiHosts = 16, kAspiTargets = 16, kAspiLuns = 8;
// The master password of the plain password path.
extern const char kMasterPassword[];

struct AspiDeviceRecord {
    uint8_t present;     // INQUIRY answered
    uint32_t ordinal;    // 1 for the first device found
    uint8_t inquiry[36];
    uint8_t signature;   // the NVRAM starts with the signature
    uint32_t chipId;     // NVRAM bytes 11-13, big-endian
};

// Request blocks (pure: the tests check them byte by byte).
void BuildInquiry(SRB_ExecSCSICmd* srb, int host, int target, int lun, uint8_t* buffer, HANDLE event);
void BuildBufferCommand(SRB_ExecSCSICmd* srb, bool write, int host, int target, int lun, uint32_t offset,
                        uint8_t* buffer, uint32_t length, HANDLE event);
// "H%02d-T%02d-L%02d" and back; false for any other text.
void FormatAddress(char out[16], int host, int target, int lun);
bool ParseAddress(const char* text, int* host, int* target, int* lun);
// The 64-byte plain blocks: slot 0 user, slot 1 master (byte 34 = 1); false when the password does not
// fit (61 characters at most).
bool PlainPasswordBlock(uint8_t out[64], int slot, const char* password);
bool PlainUnlockBlock(uint8_t out[64], const char* password);
uint32_t ChipIdOf(const uint8_t* nvram);

// The four items of the enclosure's menu by identification-block byte 56.
struct AspiMenuItem {
    UINT label;      // string id
    bool present;
    bool enabled;
    bool isDefault;
};
// Menu order: Automatic Backup, Set Password, Unlock Device, Disable Security.
void PlanAspiMenu(bool idRead, uint8_t byte56, AspiMenuItem items[4]);

// An enclosure as a dialog keeps it while it is open (a rescan may make another the current one): where it
// answers, the identification block it answered with and the scans' sighting of it at that address. Byte 56 is its
// security state at that time.
struct AspiTarget {
    char address[16];
    bool idRead;
    uint8_t id[64];
    uint32_t sighting;  // 0: no scan found it there
};
// Whether two identification blocks are those of one enclosure (byte 56, the security state, aside).
bool SameIdentification(const uint8_t* a, const uint8_t* b);

class AspiContext {
public:
    AspiContext() = default;
    ~AspiContext();
    AspiContext(const AspiContext&) = delete;
    AspiContext& operator=(const AspiContext&) = delete;

    // Loads OrvASPI32.DLL and its two entries (program start, Windows 9x only).
    bool Bind();
    // Entries given directly (tests).
    void Use(AspiSupportInfo info, AspiSendCommand send);
    void Unbind();

    // Open (adapter count, completion event) and scan of every host, target and LUN.
    bool OpenAndScan();

    // Requests to the current device; a read zeroes buffer first.
    bool Read(uint32_t offset, void* buffer, uint32_t length, DWORD wait = kAspiReadWait);
    bool Write(uint32_t offset, const void* buffer, uint32_t length, DWORD wait);

    // The current device as a dialog keeps it, its identification read now.
    AspiTarget CurrentTarget();
    // Whether the enclosure a dialog keeps is still there: no scan since has found its address empty, and it
    // still answers there with its identification, which goes to idNow when asked for. Another that answers in its
    // place, however alike, ends that enclosure's sighting.
    bool StillThere(const AspiTarget& target, uint8_t idNow[64] = nullptr);
    // A request to that enclosure, wherever the current device is now.
    bool WriteTo(const AspiTarget& target, uint32_t offset, const void* buffer, uint32_t length, DWORD wait);

    // The Windows 9x button poll: one event code (0 = none), acknowledged when read.
    uint32_t PollButton();

    uint8_t Found() const { return found_; }
    const AspiDeviceRecord& Current() const { return table_[host_][target_][lun_]; }
    const char* CurrentAddress() const { return address_; }
    DWORD LastWait() const { return lastWait_; }
    // Whether the last read or write had an answer, done or refused: false when its wait ran out or the layer gave
    // it up, and the enclosure may have carried it out all the same.
    bool LastAnswered() const { return answered_; }
    // Request blocks whose wait ran out: kept until the library is unloaded.
    size_t Abandoned() const { return abandoned_.size(); }

private:
    struct Request;
    bool Inquiry(int host, int target, int lun);
    bool SignatureTest(int host, int target, int lun, uint32_t* chipId);
    bool Buffer(const char* address, bool write, uint32_t offset, uint8_t* buffer, uint32_t length, DWORD wait);
    bool Send(Request* request, DWORD wait);

    HMODULE module_ = nullptr;
    AspiSupportInfo info_ = nullptr;
    AspiSendCommand send_ = nullptr;
    uint8_t found_ = 0;
    AspiDeviceRecord table_[kAspiHosts][kAspiTargets][kAspiLuns] = {};
    uint32_t adapters_ = 0;
    HANDLE event_ = nullptr;
    DWORD lastWait_ = 0;
    bool answered_ = true;
    Sightings sightings_;  // by address
    uint8_t host_ = 0, target_ = 0, lun_ = 0;
    char address_[16] = "H00-T00-L00";
    std::vector<Request*> abandoned_;
};

// The program's one context.
AspiContext& Aspi();

}  // namespace hid
