// orvbench: creates and drives a bench enclosure from the command line.
//
// Every command is one row of kCommands: its name, its arguments, its help and the function that runs it.
// The parser and "orvbench help" both read the table. The row of a fault knob also says how "show" prints
// the knob's current setting, in the syntax that sets it; a new knob is one row and its functions.
#include "bench.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One run of the program: the state file and the command's words (args[0] is its name). For a command
// on the bench, the opened bench; for one on an enclosure, its number too.
struct Call {
    // Parses an optional state file and one command from the command line, looks the command up in
    // kCommands and runs it on a bench state opened from that file. main takes the file from
    // --file or ORV_BENCH, Find picks the row, and Run checks in order the state file, the opened
    // bench, the word count and the enclosure number before calling the row's function with a Call
    // holding all of them. Front-panel and power commands call the bench's own methods, while
    // fault-knob commands edit an enclosure's Faults under a Bench::Lock. Each knob's setting
    // function renders it back in the syntax that sets it, and show joins these through
    // KnobSettings. Runtime errors go to standard error with status 1; bad usage prints the whole
    // help and returns 2.
    std::string file;
    std::vector<std::string> args;
    bench::Bench* bench = nullptr;
    int n = -1;

    // Gives null past the last word, so optional arguments can be tested with Arg(i) before they
    // are read.
    const char* Arg(size_t i) const { return i < args.size() ? args[i].c_str() : nullptr; }
    // Number and Hex give 0 for a missing word; Hex reads base 16, so "2A" and "0x2A" give the
    // same value.
    uint32_t Number(size_t i) const { return Arg(i) ? static_cast<uint32_t>(std::atoi(Arg(i))) : 0u; }
    uint32_t Hex(size_t i) const { return Arg(i) ? static_cast<uint32_t>(std::strtoul(Arg(i), nullptr, 16)) : 0u; }
    // Valid only after Run has checked n against enclosureCount, and the State passed in comes
    // from a held Lock.
    bench::Faults& Faults(bench::State& s) const { return s.enc[n].faults; }
};

// What a command needs before it runs.
enum Needs {
    kNothing,    // runs without a state file
    kStateFile,  // a state file name (it may not exist yet)
    kTheBench,   // an opened bench
    kEnclosure,  // an opened bench and, as the first argument, one of its enclosures
};

struct Command {
    const char* name;
    const char* syntax;  // every form of the command, as help shows it
    const char* help;    // lines of help under the syntax ("" for none)
    Needs needs;
    size_t words;        // the fewest words after the name
    // Returns the program's exit status: 0 on success, 1 on a runtime failure, 2 through Usage.
    int (*run)(Call&);
    std::string (*setting)(const bench::Faults&);  // a fault knob's current setting for "show"; null otherwise
};

// Declared ahead because Usage, KnobSettings and Find read the table, which is defined after every
// function it names.
extern const Command kCommands[];
extern const size_t kCommandCount;

// Each line of text on standard error, indented.
void PrintLines(const char* indent, const char* text)
{
    // Stops at the terminating null, so an empty help string prints nothing and a trailing newline
    // adds no blank line.
    for (const char* line = text; *line;) {
        const char* end = std::strchr(line, '\n');
        const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
        std::fprintf(stderr, "%s%.*s\n", indent, static_cast<int>(length), line);
        // Steps past the newline only when one was found; on the last line the pointer lands on
        // the null and ends the loop.
        line += length + (end ? 1 : 0);
    }
}

// The usage text: the program's line, then every command of the table with its help.
int Usage(const char* why)
{
    // why is null for plain help, so only errors print the "orvbench:" line before the usage text.
    if (why)
        std::fprintf(stderr, "orvbench: %s\n", why);
    std::fputs("usage: orvbench [--file STATE] COMMAND [ARGS]\n"
               "  STATE defaults to the file named by ORV_BENCH.\n"
               "commands:\n",
               stderr);
    // Walks the table in order, so help lists the commands just as kCommands does.
    for (size_t i = 0; i < kCommandCount; ++i) {
        PrintLines("  ", kCommands[i].syntax);
        PrintLines("      ", kCommands[i].help);
    }
    std::fputs("enclosure options:\n"
               "  --status S  --password P  --partitioned  --disk-mb MB  --letters EFG  --chip HEX\n"
               "  --physical N  --cdrom N  --hub N  --port N\n",
               stderr);
    // 2 is the status for every usage error and for help itself.
    return 2;
}

// ---- create, add, show, log ------------------------------------------------------------------------------

const char* kStatusText[] = {"No Password", "Unlock Expire", "Unlock", "Lock", "No DEK"};

// Reads one enclosure option at args[i]. When the option takes a value, value() advances i past
// it, so the caller's loop resumes after the pair. An option with no value left leaves v null,
// falls to the last branch and returns false, which the caller reports as an unknown option.
bool ParseSpec(std::vector<std::string>& args, size_t& i, bench::EnclosureSpec& spec, std::string& keep)
{
    const std::string& a = args[i];
    auto value = [&]() -> const char* { return i + 1 < args.size() ? args[++i].c_str() : nullptr; };
    const char* v = nullptr;
    if (a == "--partitioned") {
        spec.partitioned = true;
    } else if (a == "--status" && (v = value())) {
        spec.status = static_cast<uint8_t>(std::atoi(v));
    } else if (a == "--password" && (v = value())) {
        // spec.password points into keep, so the caller's string must outlive spec.
        keep = v;
        spec.password = keep.c_str();
    } else if (a == "--disk-mb" && (v = value())) {
        // Converts MB to sectors at 2048 per MB: --disk-mb 100 gives 204800 sectors.
        spec.diskSectors = std::strtoull(v, nullptr, 10) * 2048;
    } else if (a == "--letters" && (v = value())) {
        // Static, so spec.letters still points at live text after this call returns.
        static std::string letters;
        letters = v;
        spec.letters = letters.c_str();
    } else if (a == "--chip" && (v = value())) {
        spec.chipKey = static_cast<uint16_t>(std::strtoul(v, nullptr, 16));
    } else if (a == "--physical" && (v = value())) {
        spec.physicalDrive = std::atoi(v);
    } else if (a == "--cdrom" && (v = value())) {
        spec.cdrom = std::atoi(v);
    } else if (a == "--hub" && (v = value())) {
        spec.hub = std::atoi(v);
    } else if (a == "--port" && (v = value())) {
        spec.port = std::atoi(v);
    } else {
        return false;
    }
    return true;
}

// Every fault knob of an enclosure as its row prints it.
std::string KnobSettings(const bench::Faults& f)
{
    std::string out;
    // Follows table order and skips rows with no setting function, so show lists busy, fail, lose,
    // short and tunnel, joined by commas.
    for (size_t i = 0; i < kCommandCount; ++i)
        if (kCommands[i].setting)
            out += (out.empty() ? "" : ", ") + kCommands[i].setting(f);
    return out;
}

void Show(bench::Bench& b)
{
    // Reads the header, the other USB devices and every enclosure while this one Lock is held.
    bench::Bench::Lock s(b);
    std::printf("bench %s: %u enclosure(s), time scale %u\n", b.Path(), s->enclosureCount, s->timeScale);
    std::printf("USB: %u hub(s) of %u ports%s\n", s->hubCount, s->hubPorts,
                (s->hubFlags & bench::kHubNoConnectionEx) ? ", without the EX connection request" : "");
    for (const bench::OtherUsbDevice& o : s->other)
        if (o.used)
            std::printf("  other device on hub %d port %d, identification %02X %02X\n", o.hub, o.port, o.idAnswer[0],
                        o.idAnswer[1]);
    for (uint32_t i = 0; i < s->enclosureCount; ++i) {
        const bench::Enclosure& e = s->enc[i];
        uint64_t sizes[4];
        // Each area size is an 8-byte big-endian field at offset 36 + 24*k of the partition block;
        // for example, k = 2 reads bytes 84 to 91. Only the first three sizes are printed.
        for (int k = 0; k < 4; ++k) {
            sizes[k] = 0;
            for (int j = 0; j < 8; ++j)
                sizes[k] = (sizes[k] << 8) | e.partition[36 + 24 * k + j];
        }
        // Prints the chip key high byte first (idBlock[1], then idBlock[0]). Status 5 and above
        // prints as Unknown, and tries left is kUnlockTries minus wrongTries.
        std::printf("enclosure %u: %s, status %u (%s), tries left %u, chip %02X%02X, PhysicalDrive%d, CdRom%d, "
                    "letters \"%.3s\", hub %d port %d\n",
                    i, e.plugged ? "plugged" : "unplugged", e.status, e.status < 5 ? kStatusText[e.status] : "Unknown",
                    bench::kUnlockTries - e.wrongTries, e.idBlock[1], e.idBlock[0], e.physicalDrive, e.cdrom, e.letters,
                    e.hub, e.port);
        std::printf("  disk %llu sectors; areas %llu / %llu / %llu sectors; VCD %s%s; power cycles %u; ejects %u\n",
                    static_cast<unsigned long long>(e.diskSectors), static_cast<unsigned long long>(sizes[0]),
                    static_cast<unsigned long long>(sizes[1]), static_cast<unsigned long long>(sizes[2]),
                    e.vcdMounted ? "mounted" : "not mounted", e.vcdDone ? ", image complete" : "", e.powerCycles,
                    e.ejects);
        std::printf("  faults: %s\n", KnobSettings(e.faults).c_str());
    }
}

// create and add: a fresh state file with enclosures, or one more enclosure.
int CreateOrAdd(Call& c)
{
    // create and add share this function; args[0] tells them apart.
    const bool create = c.args[0] == "create";
    bench::EnclosureSpec spec;
    std::string password;
    // --count only matters for create; add always adds exactly one enclosure.
    unsigned scale = 100, count = 1;
    for (size_t i = 1; i < c.args.size(); ++i) {
        if (c.args[i] == "--scale" && i + 1 < c.args.size())
            scale = static_cast<unsigned>(std::atoi(c.args[++i].c_str()));
        else if (c.args[i] == "--count" && i + 1 < c.args.size())
            count = static_cast<unsigned>(std::atoi(c.args[++i].c_str()));
        else if (!ParseSpec(c.args, i, spec, password))
            return Usage(("unknown option " + c.args[i]).c_str());
    }
    // Only create writes a fresh file with the time scale; add opens whatever file already exists.
    if (create && !bench::Bench::Create(c.file.c_str(), scale)) {
        std::fprintf(stderr, "orvbench: cannot create %s\n", c.file.c_str());
        return 1;
    }
    bench::Bench b(c.file.c_str());
    if (!b.Ok()) {
        std::fprintf(stderr, "orvbench: %s is no bench state file\n", c.file.c_str());
        return 1;
    }
    // Stops at the first enclosure the bench refuses, leaving the ones already added in place.
    for (unsigned k = 0; k < (create ? count : 1u); ++k)
        if (b.AddEnclosure(spec) < 0) {
            std::fprintf(stderr, "orvbench: the bench is full\n");
            return 1;
        }
    Show(b);
    return 0;
}

int ShowCommand(Call& c)
{
    Show(*c.bench);
    return 0;
}

int LogCommand(Call& c)
{
    static const char* kinds[] = {"?", "scsi", "tunnel", "sectors", "wait", "eject", "request"};
    bench::Bench& b = *c.bench;
    // --from SEQ starts the listing at that sequence number; without it, the log is read from 0 up
    // to Mark.
    const uint32_t from = c.args.size() >= 3 && c.args[1] == "--from" ? c.Number(2) : 0;
    const uint32_t end = b.Mark();
    bench::LogEntry l;
    for (uint32_t seq = from; seq < end; ++seq) {
        // Sequence numbers that Entry cannot return are skipped silently.
        if (!b.Entry(seq, &l))
            continue;
        // Transport codes beyond the kinds table print as "?".
        const char* kind = l.transport < 7 ? kinds[l.transport] : "?";
        if (l.transport == bench::kWait) {
            std::printf("%6u wait %u ms\n", l.seq, l.length);
            continue;
        }
        if (l.transport == bench::kTunnelRequest) {  // the descriptor request header is kept in cdb
            // Prints wValue and wIndex high byte first, from cdb bytes 7 and 6 and bytes 9 and 8;
            // cdb[6]=00 and cdb[7]=03 print as wValue 0300.
            std::printf("%6u enc %d request type %02X wValue %02X%02X wIndex %02X%02X wLength %u %s", l.seq, l.enclosure,
                        l.code, l.cdb[7], l.cdb[6], l.cdb[9], l.cdb[8], l.length, l.ok ? "OK" : "FAIL");
            if (l.dataIn) {
                std::printf("  answer");
                // Only an answer (data in) is dumped, and at most its first 8 bytes.
                for (uint32_t k = 0; k < l.length && k < 8; ++k)
                    std::printf(" %02X", l.data[k]);
            }
            std::printf("\n");
            continue;
        }
        std::printf("%6u enc %d %-7s %s code %08X len %u %s", l.seq, l.enclosure, kind, l.dataIn ? "in " : "out",
                    l.code, l.length, l.ok ? "OK" : "FAIL");
        // Prints at most 16 data bytes: a 20-byte transfer shows 16 of them, then " ...".
        uint32_t shown = l.length < 16 ? l.length : 16;
        if (shown)
            std::printf("  data");
        for (uint32_t k = 0; k < shown; ++k)
            std::printf(" %02X", l.data[k]);
        std::printf("%s\n", l.length > 16 ? " ..." : "");
    }
    return 0;
}

int HelpCommand(Call&)
{
    return Usage(nullptr);
}

// ---- the enclosure's front panel and power ---------------------------------------------------------------

int StatusCommand(Call& c)
{
    // Stores CODE in the status byte as given; a number above 255 keeps only its low byte.
    c.bench->SetStatus(c.n, static_cast<uint8_t>(c.Number(2)));
    return 0;
}

int UnplugCommand(Call& c)
{
    c.bench->Unplug(c.n);
    return 0;
}

int ReplugCommand(Call& c)
{
    c.bench->Replug(c.n);
    return 0;
}

int PowerCycleCommand(Call& c)
{
    c.bench->PowerCycle(c.n);
    return 0;
}

int ButtonCommand(Call& c)
{
    // Reads EVENT in base 0, so it may be decimal, 0x hex or octal with a leading 0.
    c.bench->PressButton(c.n, static_cast<uint32_t>(std::strtoul(c.Arg(2), nullptr, 0)));
    return 0;
}

// ---- fault knobs of an enclosure -------------------------------------------------------------------------

int BusyCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    bench::Faults& f = c.Faults(*s);
    // Arg(2) exists because the row requires two words after the name.
    if (std::strcmp(c.Arg(2), "nth") == 0) {
        if (!c.Arg(3) || std::atoi(c.Arg(3)) < 1)
            return Usage("busy takes 0, 1 or nth K (K from 1)");
        // busy nth leaves the busy flag as it is; only busy N 0 or 1 clears busyNth.
        f.busyNth = c.Number(3);
    } else {
        // Any nonzero number counts as 1; a word that is not a number counts as 0.
        f.busy = static_cast<uint8_t>(std::atoi(c.Arg(2)) != 0);
        f.busyNth = 0;
    }
    return 0;
}

std::string BusySetting(const bench::Faults& f)
{
    // Prints both parts when both are set, for example "busy 0, busy nth 3".
    std::string s = f.busy ? "busy 1" : "busy 0";
    if (f.busyNth)
        s += ", busy nth " + std::to_string(f.busyNth);
    return s;
}

int FailCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    bench::Faults& f = c.Faults(*s);
    // nth and code are independent triggers, and setting one leaves the other alone. off clears
    // both switches but keeps failCode and failMask.
    if (std::strcmp(c.Arg(2), "nth") == 0 && c.Arg(3)) {
        f.failNth = c.Number(3);
    } else if (std::strcmp(c.Arg(2), "code") == 0 && c.Arg(3)) {
        f.failCode = c.Hex(3);
        // Without MASK all 32 bits must match, so fail 0 code 2A matches only code 0000002A.
        f.failMask = c.Arg(4) ? c.Hex(4) : 0xFFFFFFFFu;
        f.failCodeOn = 1;
    } else if (std::strcmp(c.Arg(2), "off") == 0) {
        f.failNth = 0;
        f.failCodeOn = 0;
    } else {
        return Usage("fail takes nth K, code HEX [MASK] or off");
    }
    return 0;
}

std::string FailSetting(const bench::Faults& f)
{
    std::string s;
    if (f.failNth)
        s = "fail nth " + std::to_string(f.failNth);
    if (f.failCodeOn) {
        char code[40];
        // Prints code and mask as eight hex digits each, so the text can be typed back as a fail
        // command.
        std::snprintf(code, sizeof code, "fail code %08lX %08lX", static_cast<unsigned long>(f.failCode),
                      static_cast<unsigned long>(f.failMask));
        s += (s.empty() ? "" : ", ") + std::string(code);
    }
    return s.empty() ? "fail off" : s;
}

int LoseCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    bench::Faults& f = c.Faults(*s);
    const std::string how = c.Arg(2);
    // "after K" (code only), then "unplug", each optional.
    size_t next = 4;
    const bool after = how == "code" && c.Arg(next) && std::strcmp(c.Arg(next), "after") == 0;
    if (after && (!c.Arg(next + 1) || std::atoi(c.Arg(next + 1)) < 0 || std::atoi(c.Arg(next + 1)) > 255))
        return Usage("lose code HEX after K takes K from 0 to 255");
    const uint8_t passFirst = after ? static_cast<uint8_t>(c.Number(next + 1)) : 0;
    if (after)
        next += 2;
    const bool unplug = c.Arg(next) && std::strcmp(c.Arg(next), "unplug") == 0;
    // rest is true if any word is left after the recognised ones, and then the command is refused.
    const bool rest = c.Arg(next + (unplug ? 1 : 0)) != nullptr;
    // nth and code exclude each other: each branch clears the other trigger's settings.
    if (how == "nth" && c.Arg(3) && std::atoi(c.Arg(3)) >= 1 && !rest) {
        f.loseNth = c.Number(3);
        f.loseCodeOn = 0;
        f.loseCodeAfter = 0;
    } else if (how == "code" && c.Arg(3) && !rest) {
        f.loseCode = c.Hex(3);
        f.loseCodeOn = 1;
        f.loseCodeAfter = passFirst;
        f.loseNth = 0;
    } else if (how == "off") {
        f.loseNth = 0;
        f.loseCodeOn = 0;
        f.loseCodeAfter = 0;
        f.loseUnplugs = 0;
        // Returns here because off clears loseUnplugs itself.
        return 0;
    } else {
        return Usage("lose takes nth K [unplug] (K from 1), code HEX [after K] [unplug] or off");
    }
    // unplug applies to whichever trigger was just set.
    f.loseUnplugs = unplug;
    return 0;
}

std::string LoseSetting(const bench::Faults& f)
{
    std::string s;
    // Checks nth first, so it is printed in preference to a code trigger.
    if (f.loseNth) {
        s = "lose nth " + std::to_string(f.loseNth);
    } else if (f.loseCodeOn) {
        char code[32];
        std::snprintf(code, sizeof code, "lose code %08lX", static_cast<unsigned long>(f.loseCode));
        s = code;
        // after 0 prints nothing, the same as a command given without after.
        if (f.loseCodeAfter)
            s += " after " + std::to_string(f.loseCodeAfter);
    } else {
        return "lose off";
    }
    return f.loseUnplugs ? s + " unplug" : s;
}

int ShortCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    bench::Faults& f = c.Faults(*s);
    char* end = nullptr;
    // end equal to Arg(2) means no digits were read, and a nonzero *end means trailing text. So
    // "short 0 12x" is refused, while "short 0 off" passes through the off test.
    const unsigned long bytes = std::strtoul(c.Arg(2), &end, 10);
    const bool off = std::strcmp(c.Arg(2), "off") == 0;
    if (!off && (end == c.Arg(2) || *end))
        return Usage("short takes BYTES or off");
    f.shortOn = !off;
    // Resets shortBytes to 0 when the knob is off.
    f.shortBytes = off ? 0 : static_cast<uint32_t>(bytes);
    return 0;
}

std::string ShortSetting(const bench::Faults& f)
{
    return f.shortOn ? "short " + std::to_string(f.shortBytes) : "short off";
}

// The USB tunnel's knob: one fault at a time, its argument packed as TunnelFault says.
int TunnelCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    bench::Faults& f = c.Faults(*s);
    const std::string what = c.Arg(2);
    if ((what == "lose" || what == "fail") && c.Arg(3)) {
        f.tunnelFault = what == "lose" ? bench::kTunnelLoseRequest : bench::kTunnelFailRequest;
        // Packs TYPE into bits 0-7 and NTH into bits 8-15; a missing NTH packs as 0.
        f.tunnelArg = (c.Hex(3) & 0xFF) | (c.Number(4) & 0xFF) << 8;
    } else if (what == "short" && c.Arg(4)) {
        char* end = nullptr;
        const unsigned long bytes = std::strtoul(c.Arg(4), &end, 10);
        if (end == c.Arg(4) || *end || bytes > 0xFF)
            return Usage("tunnel short takes TYPE BYTES [NTH], BYTES from 0 to 255");
        f.tunnelFault = bench::kTunnelShortAnswer;
        // Packs BYTES into bits 16-23: "tunnel 0 short 22 18 2" gives 0x00120222.
        f.tunnelArg = (c.Hex(3) & 0xFF) | (c.Number(5) & 0xFF) << 8 | static_cast<uint32_t>(bytes) << 16;
    } else if (what == "csw") {
        f.tunnelFault = bench::kTunnelCswNotPassed;
        // Keeps csw's K whole in tunnelArg; a missing K is 0, which prints as plain "tunnel csw".
        f.tunnelArg = c.Number(3);
    } else if (what == "off") {
        f.tunnelFault = bench::kTunnelNoFault;
        f.tunnelArg = 0;
    } else {
        return Usage("tunnel takes lose TYPE [NTH], fail TYPE [NTH], short TYPE BYTES [NTH], csw [K] or off");
    }
    return 0;
}

std::string TunnelSetting(const bench::Faults& f)
{
    // Unpacks the same fields TunnelCommand packs; bytes is used only for short.
    const unsigned type = f.tunnelArg & 0xFF, nth = (f.tunnelArg >> 8) & 0xFF, bytes = (f.tunnelArg >> 16) & 0xFF;
    char s[64];
    switch (f.tunnelFault) {
    case bench::kTunnelNoFault:
        return "tunnel off";
    case bench::kTunnelLoseRequest:
    case bench::kTunnelFailRequest:
        std::snprintf(s, sizeof s, "tunnel %s %X", f.tunnelFault == bench::kTunnelLoseRequest ? "lose" : "fail", type);
        break;
    case bench::kTunnelShortAnswer:
        std::snprintf(s, sizeof s, "tunnel short %X %u", type, bytes);
        break;
    case bench::kTunnelCswNotPassed:
        return f.tunnelArg ? "tunnel csw " + std::to_string(f.tunnelArg) : "tunnel csw";
    default:
        // Prints a fault code this switch does not know in raw form, so show still reports it.
        std::snprintf(s, sizeof s, "tunnel fault %u argument %08lX", f.tunnelFault,
                      static_cast<unsigned long>(f.tunnelArg));
        return s;
    }
    // Appends NTH only when it is nonzero, so the text matches the command that set it.
    return nth ? std::string(s) + " " + std::to_string(nth) : std::string(s);
}

// ---- USB hubs --------------------------------------------------------------------------------------------

int HubsCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    // Keeps the current port count when PORTS is not given.
    s->hubCount = c.Number(1);
    if (c.Arg(2))
        s->hubPorts = c.Number(2);
    return 0;
}

int HubNoExCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    // Sets or clears only the kHubNoConnectionEx bit; the other flag bits stay as they are.
    s->hubFlags = static_cast<uint8_t>(c.Number(1) ? s->hubFlags | bench::kHubNoConnectionEx
                                                   : s->hubFlags & ~bench::kHubNoConnectionEx);
    return 0;
}

int UsbDevCommand(Call& c)
{
    bench::Bench::Lock s(*c.bench);
    // Takes the first free slot and zeroes it before marking it used.
    for (bench::OtherUsbDevice& o : s->other)
        if (!o.used) {
            std::memset(&o, 0, sizeof o);
            o.used = 1;
            o.hub = std::atoi(c.Arg(1));
            o.port = std::atoi(c.Arg(2));
            // Stores KEY's low byte first: KEY 1A2B gives idAnswer 2B, then 1A.
            o.idAnswer[0] = static_cast<uint8_t>(c.Hex(3));
            o.idAnswer[1] = static_cast<uint8_t>(c.Hex(3) >> 8);
            return 0;
        }
    std::fprintf(stderr, "orvbench: no room for another device\n");
    return 1;
}

// ---- the table -------------------------------------------------------------------------------------------

const Command kCommands[] = {
    {"create", "create [--scale N] [--count K] [ENCLOSURE OPTIONS]", "fresh state with K enclosures (default 1)",
     kStateFile, 0, CreateOrAdd, nullptr},
    {"add", "add [ENCLOSURE OPTIONS]", "one more enclosure", kStateFile, 0, CreateOrAdd, nullptr},
    {"show", "show", "every enclosure's state and fault knobs", kTheBench, 0, ShowCommand, nullptr},
    {"log", "log [--from SEQ]", "the command log", kTheBench, 0, LogCommand, nullptr},
    {"help", "help", "this text", kNothing, 0, HelpCommand, nullptr},
    {"status", "status N CODE",
     "the bridge's security status: 0 no password, 1 unlock expired (locked out), 2 unlocked, 3 locked,\n"
     "4 no key",
     kEnclosure, 2, StatusCommand, nullptr},
    {"unplug", "unplug N", "the enclosure's cable is pulled", kEnclosure, 1, UnplugCommand, nullptr},
    {"replug", "replug N", "plugged in again, and powered on", kEnclosure, 1, ReplugCommand, nullptr},
    {"powercycle", "powercycle N", "powered off and on", kEnclosure, 1, PowerCycleCommand, nullptr},
    {"button", "button N EVENT", "a front-panel button press", kEnclosure, 2, ButtonCommand, nullptr},
    {"busy", "busy N 0|1 | busy N nth K",
     "the bridge is busy; or busy from the Kth vendor command from now on (until busy N 0)", kEnclosure, 2,
     BusyCommand, BusySetting},
    {"fail", "fail N nth K | fail N code HEX [MASK] | fail N off",
     "the Kth vendor command from now fails; or every one whose code & MASK is HEX", kEnclosure, 2, FailCommand,
     FailSetting},
    {"lose", "lose N nth K [unplug] | lose N code HEX [after K] [unplug] | lose N off",
     "the Kth vendor command from now, or the next one of code HEX (after K of that code have passed),\n"
     "takes effect, but its answer never reaches the host, which sees it fail; with unplug, the cable is\n"
     "pulled right after it",
     kEnclosure, 2, LoseCommand, LoseSetting},
    {"short", "short N BYTES | short N off", "SCSI pass-through data-in moves at most BYTES bytes", kEnclosure, 2,
     ShortCommand, ShortSetting},
    {"tunnel", "tunnel N lose TYPE [NTH] | tunnel N fail TYPE [NTH] | tunnel N short TYPE BYTES [NTH]\n"
               "tunnel N csw [K] | tunnel N off",
     "USB tunnel faults on descriptor requests of TYPE (hex, 0 = any), every one or only the NTH from now:\n"
     "the bridge ignores them (lose), the hub fails them (fail), or only BYTES (0-255) of the bridge's\n"
     "answer reach the host (short); or the command status does not pass (K times, or always)",
     kEnclosure, 2, TunnelCommand, TunnelSetting},
    {"hubs", "hubs COUNT [PORTS]", "USB hubs and ports per hub", kTheBench, 1, HubsCommand, nullptr},
    {"hub-noex", "hub-noex 0|1", "the hubs refuse the EX connection request", kTheBench, 1, HubNoExCommand, nullptr},
    {"usbdev", "usbdev HUB PORT KEY",
     "another device on a hub port whose identification begins with the chip key KEY (hex)", kTheBench, 3,
     UsbDevCommand, nullptr},
};
// Derives the count from the array, so a new row needs no other change.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

const Command* Find(const std::string& name)
{
    for (const Command& c : kCommands)
        if (name == c.name || (name == "--help" && std::strcmp(c.name, "help") == 0))
            return &c;
    return nullptr;
}

// Runs a command once what it needs is there: the state file, the bench, the enclosure.
int Run(const Command& command, Call& c)
{
    // help needs nothing, so it runs even without a state file.
    if (command.needs == kNothing)
        return command.run(c);
    if (c.file.empty())
        return Usage("no state file: give --file STATE or set ORV_BENCH");
    // create and add get only the file name; they open or make the bench themselves.
    if (command.needs == kStateFile)
        return command.run(c);
    // The bench lives in this stack frame, so c.bench is valid only while run executes.
    bench::Bench b(c.file.c_str());
    if (!b.Ok()) {
        std::fprintf(stderr, "orvbench: %s is no bench state file (create one first)\n", c.file.c_str());
        return 1;
    }
    c.bench = &b;
    // args[0] is the name, so args.size() - 1 counts the words after it. An unreadable file is
    // reported before missing arguments.
    if (c.args.size() - 1 < command.words)
        return Usage((std::string("missing arguments: ") + command.syntax).c_str());
    if (command.needs == kEnclosure) {
        c.n = std::atoi(c.Arg(1));
        // Reads enclosureCount through a temporary Lock; an N that is not a number reads as
        // enclosure 0.
        if (c.n < 0 || c.n >= static_cast<int>(bench::Bench::Lock(b)->enclosureCount))
            return Usage("no such enclosure");
    }
    return command.run(c);
}

// The state file: --file STATE before the command, or the one ORV_BENCH names.
std::string StateFile(std::vector<std::string>& args)
{
    // Recognises --file only as the first two words, and removes them so args[0] becomes the
    // command.
    if (args.size() >= 2 && args[0] == "--file") {
        std::string file = args[1];
        args.erase(args.begin(), args.begin() + 2);
        return file;
    }
    char env[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ORV_BENCH", env, sizeof env);
    // GetEnvironmentVariableA returns 0 when ORV_BENCH is unset and the needed size when the value
    // does not fit; both give an empty name.
    return n > 0 && n < sizeof env ? env : "";
}

}  // namespace

int main(int argc, char** argv)
{
    Call c;
    // args leaves out the program name, so args[0] is the command or --file.
    c.args.assign(argv + 1, argv + argc);
    c.file = StateFile(c.args);
    // A bare orvbench, or one with only --file STATE, prints help with status 2.
    if (c.args.empty())
        return Usage(nullptr);
    const Command* command = Find(c.args[0]);
    if (!command)
        return Usage(("unknown command " + c.args[0]).c_str());
    return Run(*command, c);
}
