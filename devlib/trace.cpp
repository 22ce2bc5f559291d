// The command trace: while the program's command line ends in "Debug", every vendor command of the
// plain path is appended to a fixed text file with its command block and data.
#include "internal.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char kTracePath[] = "C:\\Documents and Settings\\User\\Debug.txt";

#ifdef ORVCOMMON_TESTING
std::string g_tracePathForTest;
#endif

const char* TracePath()
{
#ifdef ORVCOMMON_TESTING
    if (!g_tracePathForTest.empty())
        return g_tracePathForTest.c_str();
#endif
    return kTracePath;
}

// One open-append-close per piece of text; the text-mode stream turns every LF into CR LF.
void Append(const std::string& text)
{
    FILE* f = std::fopen(TracePath(), "at");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// A byte as two hex digits and the column's three spaces.
void AppendHex(std::string& out, unsigned value)
{
    char piece[16];
    std::snprintf(piece, sizeof piece, "%02X   ", value);
    out += piece;
}

// The blocks that carry a password's digest or key material: a digest unlocks the drive by itself.
bool SecretBlock(uint32_t code)
{
    return code == VC_SET_PASSWORD || code == VC_UNLOCK || code == VC_DISABLE_PASSWORD ||
           code == VC_CHANGE_PASSWORD || code == VC_SET_DEK;
}

const uint32_t kSecretHeader = 6;  // signature, two reserved bytes, the lengths of the two fields

}  // namespace

#ifdef ORVCOMMON_TESTING
void SetTracePathForTest(const char* path)
{
    g_tracePathForTest = path ? path : "";
}
#endif

bool CommandLineWantsTrace(const char* commandLine)
{
    if (!commandLine)
        return false;
    size_t n = std::strlen(commandLine);
    return std::strcmp(n < 5 ? commandLine : commandLine + n - 5, "Debug") == 0;
}

bool TraceOn()
{
    return CommandLineWantsTrace(::GetCommandLineA());
}

void TraceHeader(const char* text)
{
    if (TraceOn())
        Append(text);
}

std::string TraceEntry(const char* stamp, const char* path, const void* data, uint32_t length, uint32_t code,
                       bool read, bool result)
{
    std::string out = stamp;
    out += "Device Name = ";
    out += path ? path : "";
    out += "\r\nCDB:   ";

    const uint8_t cdb[12] = {uint8_t(read ? 0x3C : 0x3B), uint8_t(read ? 0x01 : 0x05), uint8_t(code >> 24),
                             uint8_t(code >> 16), uint8_t(code >> 8), uint8_t(code), uint8_t(length >> 16),
                             uint8_t(length >> 8), uint8_t(length), 0x00, 0x25, 0xC9};
    for (uint8_t b : cdb)
        AppendHex(out, b);

    if (!result) {
        out += "\r\nRTN:   FAIL\r\n";
    } else if (length == 0 || !data) {
        out += "\r\nRTN:   OK\r\n";
    } else if (!read && SecretBlock(code) && length >= kSecretHeader + 2) {
        // Only what tells whether the block was well formed: its header, its length and its checksum.
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out += "\r\nDATA:  ";
        for (uint32_t i = 0; i < kSecretHeader; ++i)
            AppendHex(out, p[i]);
        char rest[64];
        std::snprintf(rest, sizeof rest, "...   length %u   checksum %02X%02X", unsigned(length), p[length - 2],
                      p[length - 1]);
        out += rest;
    } else {
        out += read ? "\r\nRTN:   " : "\r\nDATA:  ";
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (uint32_t offset = 0, row = 0; offset < length; offset += 16, ++row) {
            if (row)
                out += "\r\n       ";
            out += "0x";
            AppendHex(out, row);
            for (uint32_t i = offset; i < length && i < offset + 16; ++i)
                AppendHex(out, p[i]);
        }
    }
    out += "\r\n\r\n";
    return out;
}

void TraceCommand(const char* path, const void* data, uint32_t length, uint32_t code, bool read, bool result)
{
    if (!TraceOn())
        return;
    char stamp[64] = "";
    std::time_t now = std::time(nullptr);
    if (const std::tm* local = std::localtime(&now))
        if (!std::strftime(stamp, sizeof stamp, "%Y-%m-%d   %H:%M:%S    ", local))
            stamp[0] = 0;
    Append(TraceEntry(stamp, path, data, length, code, read, result));
}
