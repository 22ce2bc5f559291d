// orvbench: creates and drives a bench enclosure from the command line.
#include "bench.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: orvbench [--file STATE] COMMAND [ARGS]\n"
    "  STATE defaults to the file named by ORV_BENCH.\n"
    "commands:\n"
    "  create [--scale N] [--count K] [ENCLOSURE OPTIONS]   fresh state with K enclosures (default 1)\n"
    "  add [ENCLOSURE OPTIONS]                              one more enclosure\n"
    "  show                                                 every enclosure's state\n"
    "  log [--from SEQ]                                     the command log\n"
    "  status N CODE | unplug N | replug N | powercycle N | button N EVENT\n"
    "  busy N 0|1 | busy N nth K | fail N nth K | fail N code HEX [MASK] | fail N off\n"
    "      busy from the Kth vendor command from now on (until busy N 0)\n"
    "  short N BYTES | short N off   SCSI pass-through data-in moves at most BYTES bytes\n"
    "  tunnel N lose TYPE [NTH] | tunnel N fail TYPE [NTH] | tunnel N csw [K] | tunnel N off\n"
    "      USB tunnel faults: the bridge ignores, or the hub fails, descriptor requests of TYPE (hex, 0 = any),\n"
    "      every one or only the NTH from now; the command status does not pass (K times, or always)\n"
    "  hubs COUNT [PORTS] | hub-noex 0|1 | usbdev HUB PORT KEY   USB hubs, their connection requests,\n"
    "      another device on a hub port whose identification begins with the chip key KEY (hex)\n"
    "enclosure options:\n"
    "  --status S  --password P  --partitioned  --disk-mb MB  --letters EFG  --chip HEX\n"
    "  --physical N  --cdrom N  --hub N  --port N\n";

int Usage(const char* why)
{
    if (why)
        std::fprintf(stderr, "orvbench: %s\n", why);
    std::fputs(kUsage, stderr);
    return 2;
}

const char* kStatusText[] = {"No Password", "Unlock Expire", "Unlock", "Lock", "No DEK"};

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
        keep = v;
        spec.password = keep.c_str();
    } else if (a == "--disk-mb" && (v = value())) {
        spec.diskSectors = std::strtoull(v, nullptr, 10) * 2048;
    } else if (a == "--letters" && (v = value())) {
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

void Show(bench::Bench& b)
{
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
        for (int k = 0; k < 4; ++k) {
            sizes[k] = 0;
            for (int j = 0; j < 8; ++j)
                sizes[k] = (sizes[k] << 8) | e.partition[36 + 24 * k + j];
        }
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
    }
}

void PrintLog(bench::Bench& b, uint32_t from)
{
    static const char* kinds[] = {"?", "scsi", "tunnel", "sectors", "wait", "eject", "request"};
    uint32_t end = b.Mark();
    bench::LogEntry l;
    for (uint32_t seq = from; seq < end; ++seq) {
        if (!b.Entry(seq, &l))
            continue;
        const char* kind = l.transport < 7 ? kinds[l.transport] : "?";
        if (l.transport == bench::kWait) {
            std::printf("%6u wait %u ms\n", l.seq, l.length);
            continue;
        }
        if (l.transport == bench::kTunnelRequest) {  // the descriptor request header is kept in cdb
            std::printf("%6u enc %d request type %02X wValue %02X%02X wIndex %02X%02X wLength %u %s", l.seq, l.enclosure,
                        l.code, l.cdb[7], l.cdb[6], l.cdb[9], l.cdb[8], l.length, l.ok ? "OK" : "FAIL");
            if (l.dataIn) {
                std::printf("  answer");
                for (uint32_t k = 0; k < l.length && k < 8; ++k)
                    std::printf(" %02X", l.data[k]);
            }
            std::printf("\n");
            continue;
        }
        std::printf("%6u enc %d %-7s %s code %08X len %u %s", l.seq, l.enclosure, kind, l.dataIn ? "in " : "out",
                    l.code, l.length, l.ok ? "OK" : "FAIL");
        uint32_t shown = l.length < 16 ? l.length : 16;
        if (shown)
            std::printf("  data");
        for (uint32_t k = 0; k < shown; ++k)
            std::printf(" %02X", l.data[k]);
        std::printf("%s\n", l.length > 16 ? " ..." : "");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string file;
    if (args.size() >= 2 && args[0] == "--file") {
        file = args[1];
        args.erase(args.begin(), args.begin() + 2);
    } else {
        char env[MAX_PATH];
        DWORD n = GetEnvironmentVariableA("ORV_BENCH", env, sizeof env);
        if (n > 0 && n < sizeof env)
            file = env;
    }
    if (args.empty() || args[0] == "help" || args[0] == "--help")
        return Usage(nullptr);
    if (file.empty())
        return Usage("no state file: give --file STATE or set ORV_BENCH");
    const std::string cmd = args[0];

    if (cmd == "create" || cmd == "add") {
        bench::EnclosureSpec spec;
        std::string password;
        unsigned scale = 100, count = 1;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--scale" && i + 1 < args.size())
                scale = static_cast<unsigned>(std::atoi(args[++i].c_str()));
            else if (args[i] == "--count" && i + 1 < args.size())
                count = static_cast<unsigned>(std::atoi(args[++i].c_str()));
            else if (!ParseSpec(args, i, spec, password))
                return Usage(("unknown option " + args[i]).c_str());
        }
        if (cmd == "create" && !bench::Bench::Create(file.c_str(), scale)) {
            std::fprintf(stderr, "orvbench: cannot create %s\n", file.c_str());
            return 1;
        }
        bench::Bench b(file.c_str());
        if (!b.Ok()) {
            std::fprintf(stderr, "orvbench: %s is no bench state file\n", file.c_str());
            return 1;
        }
        for (unsigned k = 0; k < (cmd == "add" ? 1u : count); ++k)
            if (b.AddEnclosure(spec) < 0) {
                std::fprintf(stderr, "orvbench: the bench is full\n");
                return 1;
            }
        Show(b);
        return 0;
    }

    bench::Bench b(file.c_str());
    if (!b.Ok()) {
        std::fprintf(stderr, "orvbench: %s is no bench state file (create one first)\n", file.c_str());
        return 1;
    }
    auto arg = [&](size_t i) { return i < args.size() ? args[i].c_str() : nullptr; };
    auto hex = [&](size_t i) { return arg(i) ? static_cast<uint32_t>(std::strtoul(arg(i), nullptr, 16)) : 0u; };
    if (cmd == "hubs" && arg(1)) {
        bench::Bench::Lock s(b);
        s->hubCount = static_cast<uint32_t>(std::atoi(arg(1)));
        if (arg(2))
            s->hubPorts = static_cast<uint32_t>(std::atoi(arg(2)));
        return 0;
    }
    if (cmd == "hub-noex" && arg(1)) {
        bench::Bench::Lock s(b);
        s->hubFlags = static_cast<uint8_t>(std::atoi(arg(1)) ? s->hubFlags | bench::kHubNoConnectionEx
                                                             : s->hubFlags & ~bench::kHubNoConnectionEx);
        return 0;
    }
    if (cmd == "usbdev" && arg(3)) {
        bench::Bench::Lock s(b);
        for (bench::OtherUsbDevice& o : s->other)
            if (!o.used) {
                std::memset(&o, 0, sizeof o);
                o.used = 1;
                o.hub = std::atoi(arg(1));
                o.port = std::atoi(arg(2));
                o.idAnswer[0] = static_cast<uint8_t>(hex(3));
                o.idAnswer[1] = static_cast<uint8_t>(hex(3) >> 8);
                return 0;
            }
        std::fprintf(stderr, "orvbench: no room for another device\n");
        return 1;
    }
    int n = arg(1) ? std::atoi(arg(1)) : -1;
    {
        bench::Bench::Lock s(b);
        if (cmd != "show" && cmd != "log" && (n < 0 || n >= static_cast<int>(s->enclosureCount)))
            return Usage("no such enclosure");
    }
    if (cmd == "show") {
        Show(b);
    } else if (cmd == "log") {
        PrintLog(b, args.size() >= 3 && args[1] == "--from" ? static_cast<uint32_t>(std::atoi(args[2].c_str())) : 0);
    } else if (cmd == "status" && arg(2)) {
        b.SetStatus(n, static_cast<uint8_t>(std::atoi(arg(2))));
    } else if (cmd == "unplug") {
        b.Unplug(n);
    } else if (cmd == "replug") {
        b.Replug(n);
    } else if (cmd == "powercycle") {
        b.PowerCycle(n);
    } else if (cmd == "button" && arg(2)) {
        b.PressButton(n, static_cast<uint32_t>(std::strtoul(arg(2), nullptr, 0)));
    } else if (cmd == "busy" && arg(2)) {
        bench::Bench::Lock s(b);
        bench::Faults& f = s->enc[n].faults;
        if (std::strcmp(arg(2), "nth") == 0) {
            if (!arg(3) || std::atoi(arg(3)) < 1)
                return Usage("busy takes 0, 1 or nth K (K from 1)");
            f.busyNth = static_cast<uint32_t>(std::atoi(arg(3)));
        } else {
            f.busy = static_cast<uint8_t>(std::atoi(arg(2)) != 0);
            f.busyNth = 0;
        }
    } else if (cmd == "short" && arg(2)) {
        bench::Bench::Lock s(b);
        bench::Faults& f = s->enc[n].faults;
        char* end = nullptr;
        const unsigned long bytes = std::strtoul(arg(2), &end, 10);
        const bool off = std::strcmp(arg(2), "off") == 0;
        if (!off && (end == arg(2) || *end))
            return Usage("short takes BYTES or off");
        f.shortOn = !off;
        f.shortBytes = off ? 0 : static_cast<uint32_t>(bytes);
    } else if (cmd == "fail" && arg(2)) {
        bench::Bench::Lock s(b);
        bench::Faults& f = s->enc[n].faults;
        if (std::strcmp(arg(2), "nth") == 0 && arg(3)) {
            f.failNth = static_cast<uint32_t>(std::atoi(arg(3)));
        } else if (std::strcmp(arg(2), "code") == 0 && arg(3)) {
            f.failCode = static_cast<uint32_t>(std::strtoul(arg(3), nullptr, 16));
            f.failMask = arg(4) ? static_cast<uint32_t>(std::strtoul(arg(4), nullptr, 16)) : 0xFFFFFFFFu;
            f.failCodeOn = 1;
        } else if (std::strcmp(arg(2), "off") == 0) {
            f.failNth = 0;
            f.failCodeOn = 0;
        } else {
            return Usage("fail takes nth K, code HEX [MASK] or off");
        }
    } else if (cmd == "tunnel" && arg(2)) {
        bench::Bench::Lock s(b);
        bench::Faults& f = s->enc[n].faults;
        const std::string what = arg(2);
        const uint32_t nth = arg(4) ? static_cast<uint32_t>(std::atoi(arg(4))) & 0xFF : 0;
        if ((what == "lose" || what == "fail") && arg(3)) {
            f.tunnelFault = what == "lose" ? bench::kTunnelLoseRequest : bench::kTunnelFailRequest;
            f.tunnelArg = (hex(3) & 0xFF) | nth << 8;
        } else if (what == "csw") {
            f.tunnelFault = bench::kTunnelCswNotPassed;
            f.tunnelArg = arg(3) ? static_cast<uint32_t>(std::atoi(arg(3))) : 0;
        } else if (what == "off") {
            f.tunnelFault = bench::kTunnelNoFault;
            f.tunnelArg = 0;
        } else {
            return Usage("tunnel takes lose TYPE [NTH], fail TYPE [NTH], csw [K] or off");
        }
    } else {
        return Usage(("unknown command " + cmd).c_str());
    }
    return 0;
}
