// The bench's shared state: a memory-mapped state file under a named mutex, sparse data files beside it.
#include "bench.h"
#include "model.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

// Impl holds every OS handle a Bench owns; the destructor closes each one that was opened, so
// construction may stop early at any step and leave the rest unset.
struct Bench::Impl {
    std::string path;
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE mapping = nullptr;
    HANDLE mutex = nullptr;
    HANDLE buttons = nullptr;  // signalled at every button press
    HANDLE pipes[kMaxEnclosures] = {};  // the enclosures' tunnel pipes, made on first use
    // Points into the mapped view of the state file. It stays null unless the file existed with
    // exactly sizeof(State) bytes and passed the header check, and Ok() tests it.
    State* state = nullptr;
};

namespace {

// Resolves a relative path against the current directory, so that processes naming one file in
// different ways derive the same mutex, event and data-file names. If the call fails or the result
// would not fit in MAX_PATH, the path is used as given.
std::string FullPath(const char* path)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return (n > 0 && n < sizeof full) ? std::string(full) : std::string(path);
}

// One mutex per state file, named after its full path.
std::string MutexName(const std::string& full)
{
    // A 32-bit FNV-1a hash of the lowercased full path, so paths differing only in case share one
    // mutex, and the name stays eight hex digits long whatever the path length.
    uint32_t h = 2166136261u;
    for (char c : full) {
        h ^= static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(c)));
        h *= 16777619u;
    }
    char name[64];
    // The "Local\" prefix places the mutex in the current session's object namespace.
    std::snprintf(name, sizeof name, "Local\\OrvBench_%08lx", static_cast<unsigned long>(h));
    return name;
}

// The event of the same state file that a button press signals (auto-reset: it wakes one waiter).
std::string ButtonEventName(const std::string& full)
{
    return MutexName(full) + "_Buttons";
}

// Counts every Lock taken in this process. It is only ever incremented, so LocksTaken reports a
// running total that callers can compare before and after an operation.
volatile LONG g_locksTaken = 0;

// Data files sit beside the state file as "<state>.<enclosure>.<kind>". For example, enclosure 2's
// hidden area for C:\b\state is C:\b\state.2.hidden.
std::string DataFile(const std::string& state, int enclosure, const char* kind)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d.%s", enclosure, kind);
    return state + suffix;
}

// Reads or writes a run of a sparse data file; bytes never written read as zero.
bool FileIo(const std::string& name, bool write, uint64_t offset, void* data, uint32_t length)
{
    // Writes open with OPEN_ALWAYS so that the first write creates the file. Reads use
    // OPEN_EXISTING, so a file never written is not created and instead reads as zeros.
    HANDLE f = CreateFileA(name.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, write ? OPEN_ALWAYS : OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        if (write)
            return false;
        std::memset(data, 0, length);  // nothing written yet
        return true;
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // The offset may lie past the file's end. A write there grows the file, and a read there comes
    // back short and is padded below.
    bool ok = SetFilePointerEx(f, at, nullptr, FILE_BEGIN) != 0;
    DWORD done = 0;
    if (ok && write) {
        ok = WriteFile(f, data, length, &done, nullptr) && done == length;
    } else if (ok) {
        ok = ReadFile(f, data, length, &done, nullptr) != 0;
        // A short read means the run reaches past the end of the file. For example, reading 512
        // bytes at offset 1024 from a 1200-byte file returns 176 file bytes and 336 zeros.
        if (ok && done < length)
            std::memset(static_cast<uint8_t*>(data) + done, 0, length - done);
    }
    CloseHandle(f);
    return ok;
}

}  // namespace

// ---- state file ------------------------------------------------------------------------------------------

bool Bench::Create(const char* path, uint32_t timeScale)
{
    std::string full = FullPath(path);
    // Create takes the same named mutex that every Lock on this path uses, so no Bench sees the
    // data files deleted or the state half rewritten.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, MutexName(full).c_str());
    if (!mutex)
        return false;
    WaitForSingleObject(mutex, INFINITE);
    // Deleting each enclosure's data files means a fresh state never inherits old disk, hidden or
    // VCD contents. A file that does not exist only makes DeleteFileA fail, and that result is
    // ignored.
    for (int i = 0; i < kMaxEnclosures; ++i)
        for (const char* kind : {"disk", "hidden", "vcd"})
            DeleteFileA(DataFile(full, i, kind).c_str());
    bool ok = false;
    HANDLE f = CreateFileA(full.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f != INVALID_HANDLE_VALUE) {
        // The State is zeroed and written in one call. SetEndOfFile then cuts off any longer old
        // file, so the size equals sizeof(State), which the constructor insists on.
        auto* s = new State();
        std::memset(s, 0, sizeof *s);
        s->magic = kStateMagic;
        s->version = kStateVersion;
        s->size = sizeof(State);
        // Wait divides by the time scale, so zero is turned into 1.
        s->timeScale = timeScale ? timeScale : 1;
        s->hubCount = 1;
        s->hubPorts = 4;
        DWORD done = 0;
        SetFilePointer(f, 0, nullptr, FILE_BEGIN);
        ok = WriteFile(f, s, sizeof *s, &done, nullptr) && done == sizeof *s && SetEndOfFile(f);
        delete s;
        CloseHandle(f);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return ok;
}

// With a null path the state file comes from ORV_BENCH. If that variable is unset or too long, the
// Bench keeps an empty path and a null state, and Ok() reports false.
Bench::Bench(const char* path) : impl_(new Impl)
{
    char env[MAX_PATH];
    if (!path) {
        DWORD n = GetEnvironmentVariableA("ORV_BENCH", env, sizeof env);
        if (n == 0 || n >= sizeof env)
            return;
        path = env;
    }
    impl_->path = FullPath(path);
    impl_->mutex = CreateMutexA(nullptr, FALSE, MutexName(impl_->path).c_str());
    // An auto-reset event shared by name with every Bench on this state file; PressButton signals
    // it and WaitButtonPress waits on it.
    impl_->buttons = CreateEventA(nullptr, FALSE, FALSE, ButtonEventName(impl_->path).c_str());
    impl_->file = CreateFileA(impl_->path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The file must already exist at exactly the size Create writes; a missing or resized file
    // leaves the Bench not Ok.
    if (impl_->file == INVALID_HANDLE_VALUE || GetFileSize(impl_->file, nullptr) != sizeof(State))
        return;
    impl_->mapping = CreateFileMappingA(impl_->file, nullptr, PAGE_READWRITE, 0, sizeof(State), nullptr);
    if (!impl_->mapping)
        return;
    auto* s = static_cast<State*>(MapViewOfFile(impl_->mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(State)));
    // A view whose header does not match is unmapped again, so a file of another layout is refused
    // instead of read as a State.
    if (s && (s->magic != kStateMagic || s->version != kStateVersion || s->size != sizeof(State))) {
        UnmapViewOfFile(s);
        s = nullptr;
    }
    impl_->state = s;
}

Bench::~Bench()
{
    // The view is unmapped before its mapping and file handles are closed.
    if (impl_->state)
        UnmapViewOfFile(impl_->state);
    if (impl_->mapping)
        CloseHandle(impl_->mapping);
    if (impl_->file != INVALID_HANDLE_VALUE)
        CloseHandle(impl_->file);
    if (impl_->mutex)
        CloseHandle(impl_->mutex);
    if (impl_->buttons)
        CloseHandle(impl_->buttons);
    for (HANDLE pipe : impl_->pipes)
        if (pipe)
            CloseHandle(pipe);
    delete impl_;
}

// Every state access goes through Lock, so a Bench is usable only with both the mapped state and
// the mutex.
bool Bench::Ok() const { return impl_->state != nullptr && impl_->mutex != nullptr; }
const char* Bench::Path() const { return impl_->path.c_str(); }

// Opens one process-wide Bench from ORV_BENCH on first use and keeps it for the life of the
// process. A failed open is not cached, so a later call tries again.
Bench* Bench::OfProcess()
{
    static Bench* volatile opened = nullptr;
    if (!opened) {
        auto* b = new Bench(nullptr);
        if (!b->Ok()) {
            delete b;
            return nullptr;
        }
        // When threads race, the compare-exchange publishes only the first Bench. Each loser
        // deletes its own copy, so every caller gets the same pointer.
        if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&opened), b, nullptr) != nullptr)
            delete b;  // another thread was first
    }
    return opened;
}

// Holds the state file's named mutex from construction to destruction. Windows mutexes are
// recursive for the owning thread, so a thread already holding a Lock can take another.
Bench::Lock::Lock(Bench& bench) : bench_(bench), state_(bench.impl_->state)
{
    if (bench_.impl_->mutex)
        WaitForSingleObject(bench_.impl_->mutex, INFINITE);
    InterlockedIncrement(&g_locksTaken);
}

uint32_t Bench::LocksTaken()
{
    return static_cast<uint32_t>(g_locksTaken);
}

Bench::Lock::~Lock()
{
    if (bench_.impl_->mutex)
        ReleaseMutex(bench_.impl_->mutex);
}

// A second named mutex per enclosure serialises that enclosure's tunnel across processes without
// holding the state mutex. An out-of-range enclosure or an unnamed bench leaves mutex_ null, and
// the destructor then releases nothing.
Bench::Pipe::Pipe(Bench& bench, int enclosure) : mutex_(nullptr)
{
    if (enclosure < 0 || enclosure >= kMaxEnclosures || bench.impl_->path.empty())
        return;
    HANDLE volatile& pipe = bench.impl_->pipes[enclosure];
    if (!pipe) {
        const std::string name = MutexName(bench.impl_->path) + "_Pipe" + std::to_string(enclosure);
        HANDLE made = CreateMutexA(nullptr, FALSE, name.c_str());
        // Two threads may both create the handle; only the first is stored and the other is
        // closed. Both name the same OS mutex either way.
        if (made && InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&pipe), made, nullptr))
            CloseHandle(made);  // another thread was first
    }
    mutex_ = pipe;
    if (mutex_)
        WaitForSingleObject(mutex_, INFINITE);
}

Bench::Pipe::~Pipe()
{
    if (mutex_)
        ReleaseMutex(mutex_);
}

// ---- enclosures ------------------------------------------------------------------------------------------

int Bench::AddEnclosure(const EnclosureSpec& spec)
{
    // Appends at index enclosureCount and returns that index, or -1 when the bench is not Ok or
    // already holds kMaxEnclosures. Enclosures are never removed, so an index stays valid.
    if (!Ok())
        return -1;
    Lock s(*this);
    int i = static_cast<int>(s->enclosureCount);
    if (i >= kMaxEnclosures)
        return -1;
    Enclosure& e = s->enc[i];
    // Zeroing first leaves every field that the spec does not set, including unused letters, at
    // zero.
    std::memset(&e, 0, sizeof e);
    e.used = 1;
    e.plugged = 1;
    e.diskSectors = spec.diskSectors;

    // Identification: chip key little-endian, revision digits at 30, 31, 28 (highest first), serial at 60-63;
    // byte 56, the security state, is the bridge's to answer.
    e.idBlock[0] = static_cast<uint8_t>(spec.chipKey);
    e.idBlock[1] = static_cast<uint8_t>(spec.chipKey >> 8);
    std::memcpy(e.idBlock + 2, "ORVANE  ORVC-2000 ", 18);
    e.idBlock[30] = static_cast<uint8_t>(spec.revision[0]);
    e.idBlock[31] = static_cast<uint8_t>(spec.revision[1]);
    e.idBlock[28] = static_cast<uint8_t>(spec.revision[2]);
    // The serial is stored big-endian, and its low bits are the slot index, so each enclosure in
    // one bench gets a different serial.
    PutBe(e.idBlock + 60, 0x4F520000u + static_cast<uint32_t>(i), 4);

    // NVRAM image.
    e.nvram[0] = 0x25;
    e.nvram[1] = 0xC9;
    PutBe(e.nvram + 6, spec.vendorId, 3);
    e.nvram[9] = spec.chipIdHi;
    PutBe(e.nvram + 11, spec.chipIdLo, 3);
    PutBe(e.nvram + 21, spec.modelId, 3);
    PutBe(e.nvram + 88, spec.usbVendor, 2);
    e.usbVendor = spec.usbVendor;

    // Presentation: the next free numbers and letters unless given.
    int phys = 1, cd = 0, port = 1;
    char letter = 'E';
    for (int k = 0; k < i; ++k) {
        const Enclosure& o = s->enc[k];
        if (o.physicalDrive + 2 > phys)
            phys = o.physicalDrive + 2;
        if (o.cdrom + 1 > cd)
            cd = o.cdrom + 1;
        if (o.hub == spec.hub && o.port + 1 > port)
            port = o.port + 1;
        for (char l : o.letters)
            if (l && l + 1 > letter)
                letter = static_cast<char>(l + 1);
    }
    e.physicalDrive = spec.physicalDrive >= 0 ? spec.physicalDrive : phys;
    e.cdrom = spec.cdrom >= 0 ? spec.cdrom : cd;
    e.hub = spec.hub;
    e.port = spec.port > 0 ? spec.port : port;
    if (spec.letters) {
        std::strncpy(e.letters, spec.letters, 3);
    } else {
        // At most three letters are given, and none past Z, so later enclosures can end up with
        // fewer letters.
        for (int k = 0; k < 3 && letter <= 'Z'; ++k)
            e.letters[k] = letter++;
    }

    e.status = spec.status;
    // Every status except kNoDek starts at key generation 1.
    if (spec.status != kNoDek)
        e.keyGeneration = 1;
    if (spec.partitioned)
        LayOutAreas(e);
    else
        ResetPartitionBlock(e);
    if (spec.password) {
        PasswordDigestOf(spec.password, e.digest);
        e.hasPassword = 1;
        // A password turns a status with no key or no password into kLocked.
        if (spec.status == kNoDek || spec.status == kNoPassword) {
            e.status = kLocked;
            e.keyGeneration = 1;
        }
    }
    // The count is raised last. FindByPath scans without the lock, and this keeps it from seeing a
    // slot before the slot is filled.
    s->enclosureCount = static_cast<uint32_t>(i + 1);
    return i;
}

// Bounds-checks an index against enclosureCount; callers hold a Lock.
static Enclosure* At(State& s, int i)
{
    return (i >= 0 && i < static_cast<int>(s.enclosureCount)) ? &s.enc[i] : nullptr;
}

void Bench::Unplug(int i)
{
    Lock s(*this);
    // Unplug only clears the flag, while Replug and PowerCycle also run PowerOn.
    if (Enclosure* e = At(*s, i))
        e->plugged = 0;
}

void Bench::Replug(int i)
{
    Lock s(*this);
    if (Enclosure* e = At(*s, i)) {
        e->plugged = 1;
        PowerOn(*e);
    }
}

bool Bench::Eject(int i)
{
    bool ok = false;
    {
        Lock s(*this);
        Enclosure* e = At(*s, i);
        ok = e && e->plugged;
        if (ok) {
            e->ejects++;
            e->plugged = 0;
        }
    }
    // The eject is logged after the lock scope with its outcome, so refused ejects are recorded
    // too.
    Note(i, kEject, 0, 0, false, ok, nullptr, 0, nullptr, 0);
    return ok;
}

void Bench::PowerCycle(int i)
{
    Lock s(*this);
    if (Enclosure* e = At(*s, i))
        PowerOn(*e);
}

void Bench::PressButton(int i, uint32_t event)
{
    {
        Lock s(*this);
        Enclosure* e = At(*s, i);
        // A full button queue drops the press and signals nothing.
        if (!e || e->buttonCount >= sizeof e->buttons / sizeof e->buttons[0])
            return;
        e->buttons[e->buttonCount++] = event;
    }
    // The event is set after the lock is released and wakes one waiter.
    if (impl_->buttons)
        SetEvent(impl_->buttons);
}

// Returns true when a press was signalled, or false on timeout. Without an event it sleeps at most
// 20 ms and reports true, so callers must inspect the queue themselves.
bool Bench::WaitButtonPress(uint32_t ms)
{
    if (!impl_->buttons) {
        Sleep(ms < 20 ? ms : 20);  // no event to wait for: the caller looks again soon
        return true;
    }
    return WaitForSingleObject(impl_->buttons, ms) == WAIT_OBJECT_0;
}

void Bench::SetStatus(int i, uint8_t status)
{
    Lock s(*this);
    if (Enclosure* e = At(*s, i))
        e->status = status;
}

// ---- log -------------------------------------------------------------------------------------------------

uint32_t Bench::Mark()
{
    // Returns the sequence number the next note will get. Passing it to Entry later reads what has
    // been logged since.
    Lock s(*this);
    return s->logSeq;
}

bool Bench::Entry(uint32_t seq, LogEntry* out)
{
    Lock s(*this);
    // The log is a ring of kLogEntries slots. If that were 64 and logSeq were 100, only seqs 36 to
    // 99 would still be readable.
    if (seq >= s->logSeq || s->logSeq - seq > static_cast<uint32_t>(kLogEntries))
        return false;
    *out = s->log[seq % kLogEntries];
    return true;
}

void Bench::Note(int enclosure, uint8_t transport, uint32_t code, uint32_t length, bool dataIn, bool ok,
                 const void* cdb, size_t cdbLength, const void* data, size_t dataLength)
{
    if (!Ok())
        return;
    Lock s(*this);
    // Each note overwrites the oldest slot. The CDB and data are truncated to the entry's fields.
    LogEntry& l = s->log[s->logSeq % kLogEntries];
    std::memset(&l, 0, sizeof l);
    l.seq = s->logSeq++;
    l.enclosure = enclosure;
    l.transport = transport;
    l.dataIn = dataIn;
    l.ok = ok;
    l.code = code;
    l.length = length;
    if (cdb)
        std::memcpy(l.cdb, cdb, cdbLength < sizeof l.cdb ? cdbLength : sizeof l.cdb);
    if (data)
        std::memcpy(l.data, data, dataLength < sizeof l.data ? dataLength : sizeof l.data);
}

// Sleeps for ms divided by the time scale, while the log keeps the unscaled ms. With integer
// division, 1000 ms at scale 10 sleeps 100 ms and 5 ms sleeps 0.
void Bench::Wait(uint32_t ms)
{
    uint32_t scale = 1;
    if (Ok()) {
        Lock s(*this);
        scale = s->timeScale ? s->timeScale : 1;
    }
    Note(-1, kWait, 0, ms, false, true, nullptr, 0, nullptr, 0);
    ::Sleep(ms / scale);
}

// ---- data ------------------------------------------------------------------------------------------------

bool Bench::ReadHidden(int i, uint32_t sector, void* out)
{
    Lock s(*this);
    // Hidden sectors are 512 bytes. The 64-bit multiply keeps offsets of large sector numbers from
    // wrapping.
    return At(*s, i) && sector < kHiddenSectors && FileIo(DataFile(impl_->path, i, "hidden"), false, sector * 512ull, out, 512);
}

bool Bench::WriteHidden(int i, uint32_t sector, const void* data)
{
    Lock s(*this);
    return At(*s, i) && sector < kHiddenSectors &&
           FileIo(DataFile(impl_->path, i, "hidden"), true, sector * 512ull, const_cast<void*>(data), 512);
}

bool Bench::ReadVcd(int i, uint64_t offset, uint32_t length, void* out)
{
    Lock s(*this);
    // The VCD range is checked as a whole against kVcdLimit before any file access.
    return At(*s, i) && offset + length <= kVcdLimit && FileIo(DataFile(impl_->path, i, "vcd"), false, offset, out, length);
}

bool Bench::WriteVcd(int i, uint64_t offset, uint32_t length, const void* data)
{
    Lock s(*this);
    return At(*s, i) && offset + length <= kVcdLimit &&
           FileIo(DataFile(impl_->path, i, "vcd"), true, offset, const_cast<void*>(data), length);
}

bool Bench::ReadDisk(int i, uint64_t lba, uint32_t count, void* out)
{
    Lock s(*this);
    Enclosure* e = At(*s, i);
    // The disk file holds data as Cipher leaves it. Reads apply Cipher to the file bytes, and
    // writes apply the same call before storing.
    if (!e || lba + count > e->diskSectors || !FileIo(DataFile(impl_->path, i, "disk"), false, lba * 512, out, count * 512))
        return false;
    Cipher(*e, lba, count, static_cast<uint8_t*>(out));
    return true;
}

bool Bench::WriteDisk(int i, uint64_t lba, uint32_t count, const void* data)
{
    Lock s(*this);
    Enclosure* e = At(*s, i);
    if (!e || lba + count > e->diskSectors)
        return false;
    // Cipher runs on a copy, so the caller's buffer is left unchanged.
    std::string buffer(static_cast<const char*>(data), count * 512u);
    Cipher(*e, lba, count, reinterpret_cast<uint8_t*>(&buffer[0]));
    return FileIo(DataFile(impl_->path, i, "disk"), true, lba * 512, &buffer[0], count * 512);
}

// ---- presentation ----------------------------------------------------------------------------------------

// The unit of enclosure e that path names, or -1; with present, only a unit the enclosure shows now.
static int UnitNamed(const Enclosure& e, const char* path, bool present)
{
    // Matches device paths and drive-letter volumes case-insensitively. For example, with
    // physicalDrive 3, unit u is \\.\PhysicalDrive(3+u). A zero letter never matches a volume.
    for (int u = kPublicDisk; u <= kVcd; ++u) {
        if (present && !Presents(e, u))
            continue;
        char name[32];
        if (u == kVcd)
            std::snprintf(name, sizeof name, "\\\\.\\CdRom%d", e.cdrom);
        else
            std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%d", e.physicalDrive + u);
        char volume[8] = "\\\\.\\X:";
        volume[4] = e.letters[u];
        if (lstrcmpiA(path, name) == 0 || (e.letters[u] && lstrcmpiA(path, volume) == 0))
            return u;
    }
    return -1;
}

int Bench::FindByPath(const char* path, int* unit)
{
    if (!Ok() || !path)
        return -1;
    // A device scan asks for a thousand names that no enclosure carries: those are answered without the
    // lock (enclosures are only ever added), as Windows answers them at once.
    {
        // A lockless prefilter that ignores presence. The kMaxEnclosures bound keeps the scan
        // inside the array whatever count it reads.
        const State& s = *impl_->state;
        bool candidate = false;
        for (int i = 0; i < static_cast<int>(s.enclosureCount) && i < kMaxEnclosures && !candidate; ++i)
            candidate = UnitNamed(s.enc[i], path, false) >= 0;
        if (!candidate)
            return -1;
    }
    Lock s(*this);
    // The locked pass counts only units the enclosure presents now, and returns the first match.
    for (int i = 0; i < static_cast<int>(s->enclosureCount); ++i) {
        int u = UnitNamed(s->enc[i], path, true);
        if (u >= 0) {
            if (unit)
                *unit = u;
            return i;
        }
    }
    return -1;
}

unsigned Bench::DriveType(const char* root)
{
    if (!Ok() || !root || !root[0])
        return DRIVE_NO_ROOT_DIR;
    Lock s(*this);
    // Compares the root's first character, uppercased, with each enclosure's letters. A VCD unit
    // reports as a CD-ROM and other units as fixed, and an unknown letter as no root directory.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
    for (int i = 0; i < static_cast<int>(s->enclosureCount); ++i)
        for (int u = kPublicDisk; u <= kVcd; ++u)
            if (s->enc[i].letters[u] == letter && Presents(s->enc[i], u))
                return u == kVcd ? DRIVE_CDROM : DRIVE_FIXED;
    return DRIVE_NO_ROOT_DIR;
}

bool Bench::Sectors(int i, int unit, bool write, uint32_t lba, uint32_t count, void* data)
{
    bool ok = false;
    uint64_t base = 0, size = 0;
    {
        Lock s(*this);
        Enclosure* e = At(*s, i);
        // The lock covers only the check and the extent lookup. ReadDisk and WriteDisk take it
        // again themselves.
        ok = e && Presents(*e, unit) && UnitExtent(*e, unit, &base, &size) && uint64_t(lba) + count <= size;
    }
    // VCD units go straight to the VCD file without Cipher. Disk units go through ReadDisk or
    // WriteDisk with the unit's base added to lba.
    if (ok && unit == kVcd)
        ok = FileIo(DataFile(impl_->path, i, "vcd"), write, (base + lba) * 512, data, count * 512);
    else if (ok)
        ok = write ? WriteDisk(i, base + lba, count, data) : ReadDisk(i, base + lba, count, data);
    // Logs lba and count with the buffer, which the entry truncates to its data field.
    Note(i, kSectors, lba, count, !write, ok, nullptr, 0, data, count * 512u);
    return ok;
}

}  // namespace bench
