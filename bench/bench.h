// The bench: a simulated Orvane enclosure (bridge chip, disk, hub port, buttons) for tests and demos.
//
// Its state lives in a memory-mapped file guarded by a named mutex, so a test and the program it
// drives see one enclosure; a named event of the same file wakes a thread that waits for button presses. The environment variable ORV_BENCH names that file; the hardware seam
// (hw/hw.h) then sends every hardware-facing call here. Bulk data (disk, hidden sectors, VCD image)
// lives in sparse files beside the state file.
#pragma once
#include <cstddef>
#include <cstdint>

#ifdef ORVBENCH_BUILD
#define ORVBENCH_API __declspec(dllexport)
#else
#define ORVBENCH_API __declspec(dllimport)
#endif

namespace bench {

constexpr int kMaxEnclosures = 24;
constexpr int kLogEntries = 1024;
constexpr int kLogData = 544;        // bytes of a command's data kept in the log
constexpr int kTunnelState = 1024;   // opaque room for the USB tunnel's per-enclosure state
constexpr uint32_t kHiddenSectors = 65536;
constexpr uint32_t kVcdLimit = 104857600;

// Security status codes of the bridge.
enum : uint8_t { kNoPassword = 0, kUnlockExpired = 1, kUnlocked = 2, kLocked = 3, kNoDek = 4 };
// What an enclosure shows Windows: the public disk, the secure disk (while unlocked), the VCD.
enum Unit : int { kPublicDisk = 0, kSecureDisk = 1, kVcd = 2 };
// Wrong unlock passwords in a row that lock the bridge out until a power cycle.
constexpr uint8_t kUnlockTries = 5;

// How a logged event reached the bench.
enum Transport : uint8_t {
    kScsi = 1,     // READ/WRITE BUFFER vendor command through SCSI pass-through (the plain path)
    kTunnel = 2,   // vendor command carried through the USB hub descriptor tunnel
    kSectors = 3,  // READ(10)/WRITE(10) of disk sectors
    kWait = 4,     // a protocol wait through the seam (length = requested milliseconds)
    kEject = 5,    // a safe-removal request
    kTunnelRequest = 6,  // one raw descriptor request of the tunnel (code = descriptor type)
};

#pragma pack(push, 4)
struct LogEntry {
    uint32_t seq;
    int32_t enclosure;  // -1 when the event belongs to no enclosure (waits)
    uint8_t transport;  // Transport
    uint8_t dataIn;     // 1 = the bridge answered data, 0 = data sent or none
    uint8_t ok;         // the bridge's verdict
    uint8_t reserved;
    uint32_t code;      // vendor command code; LBA for sectors; descriptor type for tunnel requests
    uint32_t length;    // data length; milliseconds for waits; sector count for sectors
    uint8_t cdb[16];    // the command block as it arrived (SCSI, tunnel), zero otherwise
    uint8_t data[kLogData];  // the first bytes of the data sent or answered
};

// USB tunnel faults (Faults.tunnelFault) and their argument (Faults.tunnelArg). Where the argument is a
// request match, bits 0-7 are the descriptor type (0 = any type) and bits 8-15 pick the matching requests:
// 0 = every one; N = only the Nth from now, after which the knob turns itself off.
enum TunnelFault : uint8_t {
    kTunnelNoFault = 0,
    kTunnelLoseRequest = 1,   // request match: the hub delivers the request but the bridge ignores it
                              // (a lost wrapper piece shows as a stage mismatch, a lost data piece as data pending)
    kTunnelCswNotPassed = 2,  // the command status answers "not passed": argument 0 every time, N the next N asks
    kTunnelFailRequest = 3,   // request match: the request fails at the hub and never reaches the bridge
    kTunnelShortAnswer = 4,   // request match: the bridge takes the request, but of its answer only as many
                              // bytes as bits 16-23 of the argument say reach the host
};

// State.hubFlags.
enum : uint8_t {
    kHubNoConnectionEx = 1,  // the hubs refuse IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, as Windows 2000's do
};

// Fault knobs of one enclosure.
struct Faults {
    uint32_t failNth;       // 0 = off; otherwise the Nth vendor command from now fails (counts down)
    uint32_t failCode;      // with failCodeOn: every vendor command whose code & failMask == failCode fails
    uint32_t failMask;
    uint8_t failCodeOn;
    uint8_t busy;           // the bridge reports busy (status byte 5 bit 7) and refuses commands
    uint8_t tunnelFault;    // TunnelFault
    uint8_t shortOn;        // SCSI pass-through data-in moves at most shortBytes bytes (the rest never arrives)
    uint32_t tunnelArg;     // argument of tunnelFault
    uint32_t shortBytes;    // with shortOn
    uint32_t busyNth;       // 0 = off; otherwise the bridge turns busy at the Nth vendor command from now
                            // (that command is refused) and stays busy until busy is cleared
    uint32_t loseNth;       // 0 = off; otherwise the Nth vendor command from now takes effect, but its answer never
                            // reaches the host, which sees the command fail (counts down)
    uint32_t loseCode;      // with loseCodeOn: the same for the next vendor command of this code, once
    uint8_t loseCodeOn;
    uint8_t loseUnplugs;    // with either: the cable is pulled right after that command, before its answer
    uint8_t loseCodeAfter;  // with loseCodeOn: this many commands of the code pass first (counts down)
    uint8_t reserved;
};

struct Enclosure {
    uint8_t used;
    uint8_t plugged;
    uint8_t status;          // security status code
    uint8_t wrongTries;      // wrong unlock passwords since the last good one or power cycle
    uint8_t hasPassword;
    uint8_t vcdMounted;
    uint8_t vcdDone;         // a VCD image was completed with the VCD-done command
    uint8_t reserved0;
    uint8_t digest[32];      // stored password digest
    uint8_t keyCharacters[32];  // key material of the last key command
    uint32_t keyGeneration;  // bumped by every new or erased key; data written under another key reads as noise
    // The identification block, the answer to READ BUFFER code 0, as AddEnclosure makes it (the rest is zero):
    //   0-1          the chip key, little-endian (EnclosureSpec::chipKey)
    //   2-19         "ORVANE  ORVC-2000 "
    //   30, 31, 28   the firmware revision's three digits in ASCII, highest first (EnclosureSpec::revision)
    //   56           kept 0 here: the bridge answers the security state in it (Identification in model.h)
    //   60-63        the unit's serial number, 0x4F520000 + the enclosure's index, big-endian: the only bytes that
    //                differ between enclosures made from one spec (copy them to make a look-alike)
    // Every transport shows the one block the bridge answers, byte 56 the state at the time of the read:
    //   SCSI pass-through (the plain path)  the whole block
    //   USB tunnel                          the identification request (0x90) answers bytes 0-31 only: none of
    //                                       56-63, which the device library keeps zero on that path
    //   ASPI (the Windows 9x stand-in)      the whole block, through the bridge as on the plain path
    uint8_t idBlock[64];
    uint8_t nvram[128];      // NVRAM image
    uint8_t partition[128];  // partition block
    uint64_t diskSectors;
    // Presentation to Windows.
    int32_t physicalDrive;   // N of \\.\PhysicalDriveN of the first disk; the secure disk is N+1
    int32_t cdrom;           // N of \\.\CdRomN of the VCD
    char letters[4];         // drive letters of the public disk, the secure disk, the VCD ('\0' = none)
    // USB: the hub port the enclosure sits behind.
    int32_t hub;             // 0-based hub number
    int32_t port;            // 1-based connection index
    uint16_t usbVendor;
    uint16_t reserved1;
    uint32_t powerCycles;
    uint32_t ejects;
    uint32_t leds;
    uint32_t buttons[16];    // pending front-panel button events (FIFO)
    uint32_t buttonCount;
    Faults faults;
    uint8_t tunnel[kTunnelState];
};

// A device on another hub port that is not an enclosure.
struct OtherUsbDevice {
    int32_t hub;
    int32_t port;
    uint8_t idAnswer[32];    // what it answers to the identification descriptor request
    uint8_t used;
    uint8_t reserved[3];
};

// The state file holds one State, laid out as below. A process opens the file only when magic, version and
// size are these, so a bench of another build never misreads it: any change to a struct of the layout
// (State, Enclosure, Faults, OtherUsbDevice, LogEntry) bumps kStateVersion and mends the size check below.
constexpr uint32_t kStateMagic = 0x42565230;  // "0RVB"
constexpr uint32_t kStateVersion = 3;

struct State {
    uint32_t magic;          // kStateMagic
    uint32_t version;        // kStateVersion
    uint32_t size;
    uint32_t timeScale;      // protocol waits are divided by this (1 = real time)
    uint32_t enclosureCount;
    uint32_t hubCount;       // USB hubs shown to the SetupAPI enumeration
    uint32_t hubPorts;       // ports per hub
    uint32_t logSeq;         // events logged so far; entry seq lives at log[seq % kLogEntries]
    uint8_t standardUser;    // 1: the process token is not in the Administrators group
    uint8_t hubFlags;        // kHubNoConnectionEx
    uint8_t generatorFails;  // 1: the system's random generator fails (hw::RtlGenRandom)
    uint8_t reserved;
    Enclosure enc[kMaxEnclosures];
    OtherUsbDevice other[8];
    LogEntry log[kLogEntries];
};
#pragma pack(pop)
static_assert(sizeof(State) == 632036, "the state layout changed: bump kStateVersion, then the size here");

// What a new enclosure looks like. The defaults are a fresh enclosure of chip 0x601E that has never
// been set up: no key yet, no partition layout, one 1 GiB disk.
struct EnclosureSpec {
    uint64_t diskSectors = 2097152;
    uint8_t status = kNoDek;
    const char* password = nullptr;  // set a password (status becomes kLocked unless status says otherwise)
    uint16_t chipKey = 0x601E;
    char revision[4] = "112";        // firmware revision digits, highest first
    uint32_t vendorId = 0x0013FD;    // NVRAM vendor id (24 bits)
    uint8_t chipIdHi = 0x16;
    uint32_t chipIdLo = 0x000601;    // 24 bits
    uint32_t modelId = 0x000001;     // 24 bits
    uint16_t usbVendor = 0x13FD;
    bool partitioned = false;        // lay out public, secure and VCD areas as the set-up program does
    int physicalDrive = -1;          // -1: the next free number from 1
    int cdrom = -1;                  // -1: the next free number from 0
    const char* letters = nullptr;   // up to three letters: public, secure, VCD; nullptr: the next free from E
    int hub = 0;
    int port = -1;                   // -1: the next free port of the hub
};

class ORVBENCH_API Bench {
public:
    // Makes a fresh state file at path (replacing one that is there) with the given time scale.
    static bool Create(const char* path, uint32_t timeScale = 100);

    // Opens the state file at path, or the one ORV_BENCH names when path is null.
    explicit Bench(const char* path = nullptr);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    bool Ok() const;
    const char* Path() const;

    // The bench ORV_BENCH names, opened on first use and kept for the life of the process, for code that has
    // no place of its own to keep one (the stand-ins of outside libraries); null while there is none (a later
    // call tries again).
    static Bench* OfProcess();

    // Exclusive access to the shared state while the lock lives; one lock for every process on the bench, and
    // re-entrant on a thread. It is held only while the state is read or changed, each time in one go: a command's
    // effect on its enclosure (the knobs counted, the bridge's answer worked out), one step of the USB tunnel's
    // exchange, one read or write of the data files beside the state, a knob set, an enclosure added or unplugged.
    // It is never held while a command's answer is on its way back to the host, on any transport (see
    // SetAnswerHook), so that a slow answer holds up no other user of the bench.
    class ORVBENCH_API Lock {
    public:
        explicit Lock(Bench& bench);
        ~Lock();
        State* operator->() const { return state_; }
        State& operator*() const { return *state_; }
    private:
        Bench& bench_;
        State* state_;
    };
    // Locks taken in this process so far, by every bench object in it.
    static uint32_t LocksTaken();

    // The control pipe of one enclosure's USB tunnel, for the bench's own use: its descriptor requests go one at a
    // time, each from its arrival to its answer, as over a real device's pipe (a slow answer holds up only the
    // next request to the same enclosure's tunnel). Taken before the lock, never while holding it.
    class Pipe {
    public:
        Pipe(Bench& bench, int enclosure);
        ~Pipe();
        Pipe(const Pipe&) = delete;
        Pipe& operator=(const Pipe&) = delete;
    private:
        void* mutex_;  // the pipe's named mutex (a HANDLE), kept by the bench
    };

    // Adds an enclosure; returns its index, or -1 when the bench is full.
    int AddEnclosure(const EnclosureSpec& spec = EnclosureSpec());

    // Front panel and power.
    void Unplug(int enclosure);
    void Replug(int enclosure);
    // Safe removal asked by Windows: counted, logged (kEject) and the enclosure unplugged until replugged.
    // False when there is no such enclosure or it is not plugged in.
    bool Eject(int enclosure);
    void PowerCycle(int enclosure);
    void PressButton(int enclosure, uint32_t event);
    // Waits until a button is pressed on any enclosure of this bench (true) or ms pass (false); a press
    // wakes one waiter. Where the press event cannot be had it returns soon, as if a button had been pressed.
    bool WaitButtonPress(uint32_t ms);
    void SetStatus(int enclosure, uint8_t status);

    // The command log. Mark() is the seq of the next event; Entry() copies an event still in the ring.
    uint32_t Mark();
    bool Entry(uint32_t seq, LogEntry* out);
    void Note(int enclosure, uint8_t transport, uint32_t code, uint32_t length, bool dataIn, bool ok,
              const void* cdb, size_t cdbLength, const void* data, size_t dataLength);

    // The disk's data as the bridge keeps it. Disk sectors come back decrypted with the current key.
    bool ReadHidden(int enclosure, uint32_t sector, void* out512);
    bool WriteHidden(int enclosure, uint32_t sector, const void* data512);
    bool ReadDisk(int enclosure, uint64_t lba, uint32_t count, void* out);
    bool WriteDisk(int enclosure, uint64_t lba, uint32_t count, const void* data);
    bool ReadVcd(int enclosure, uint64_t offset, uint32_t length, void* out);
    bool WriteVcd(int enclosure, uint64_t offset, uint32_t length, const void* data);

    // The bridge: one vendor command (code, direction, data) as it arrives over either transport.
    // Returns the bridge's verdict as the host hears it; data in is written to data. answerLost, when given: the
    // answer never reaches the host (the lose knobs), so that the transport can show no answer rather than a refusal.
    bool Execute(int enclosure, uint8_t transport, const uint8_t* cdb, uint32_t code, bool dataIn, uint8_t* data,
                 uint32_t length, bool* answerLost = nullptr);

    // A vendor command of the bridge's older interface, whose registers the ASPI stand-in answers: effect carries it
    // out on the enclosure under the lock. Everything else is as for Execute: the fault knobs count it and may refuse
    // it or lose its answer, the log keeps it (cdbLength bytes of cdb) and its answer goes back without the lock.
    typedef bool (*Effect)(Enclosure& e, uint32_t code, bool dataIn, uint8_t* data, uint32_t length);
    bool Execute(int enclosure, uint8_t transport, const uint8_t* cdb, size_t cdbLength, uint32_t code, bool dataIn,
                 uint8_t* data, uint32_t length, Effect effect);

    // For tests: a function called on the thread of every vendor command once the bridge has taken it and before
    // its answer goes back, where a bridge that is slow to answer spends its time (null: none; one per process).
    // No lock of the bench is held there.
    typedef void (*AnswerHook)(int enclosure, uint32_t code);
    static void SetAnswerHook(AnswerHook hook);

    // The 6-byte status the USB tunnel hands back (security status, tries left, busy in byte 5 bit 7).
    void TunnelStatus(int enclosure, uint8_t out[6]);

    // Presentation: which enclosure answers at a device path ("\\.\PhysicalDrive1", "\\.\CdRom0", "\\.\E:"),
    // -1 when none, and which of its units (Unit) that path reaches; and the drive type Windows would
    // report for a root path ("E:\"): DRIVE_NO_ROOT_DIR for a letter the bench does not present.
    int FindByPath(const char* path, int* unit = nullptr);
    unsigned DriveType(const char* root);

    // READ(10)/WRITE(10) of count 512-byte sectors on one unit of an enclosure.
    bool Sectors(int enclosure, int unit, bool write, uint32_t lba, uint32_t count, void* data);

    // Protocol waits: logged with the requested milliseconds, slept divided by the time scale.
    void Wait(uint32_t ms);

private:
    bool Run(int enclosure, uint8_t transport, const uint8_t* cdb, size_t cdbLength, uint32_t code, bool dataIn,
             uint8_t* data, uint32_t length, Effect effect, bool* answerLost = nullptr);

    struct Impl;
    Impl* impl_;
};

}  // namespace bench
