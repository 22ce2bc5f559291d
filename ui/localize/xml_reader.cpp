#include "xml_reader.h"

#include <cstring>

namespace {

// Bounded prefix test over [text, end).
bool StartsWith(const char* text, const char* end, const char* prefix, size_t n)
{
    return text <= end && static_cast<size_t>(end - text) >= n && std::memcmp(text, prefix, n) == 0;
}

const char* FindByte(const char* from, const char* end, char c)
{
    if (!from || from >= end)
        return nullptr;
    return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
}

// "&lt;", "&gt;" and "&amp;" in place; every other "&" stays as written.
void DecodeEntities(char* s)
{
    char* out = s;
    for (const char* in = s; *in;) {
        if (std::strncmp(in, "&lt;", 4) == 0) {
            *out++ = '<';
            in += 4;
        } else if (std::strncmp(in, "&gt;", 4) == 0) {
            *out++ = '>';
            in += 4;
        } else if (std::strncmp(in, "&amp;", 5) == 0) {
            *out++ = '&';
            in += 5;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

// "\\", "\n" (CR LF) and "\t" in place; the result is never longer. False for
// any other backslash sequence, a lone backslash at the end included.
bool DecodeEscapes(char* s)
{
    char* out = s;
    for (const char* in = s; *in;) {
        if (*in != '\\') {
            *out++ = *in++;
            continue;
        }
        switch (in[1]) {
        case '\\': *out++ = '\\'; break;
        case 'n': *out++ = '\r'; *out++ = '\n'; break;
        case 't': *out++ = '\t'; break;
        default: return false;
        }
        in += 2;
    }
    *out = '\0';
    return true;
}

// The ">" that closes the start tag at tag, or null when the tag is unclosed: a "<" comes first or
// the document ends. Stopping at the next "<" keeps every search inside its own tag, so reading all
// the tags of a document costs one pass over it, however many of them never close.
const char* StartTagEnd(const char* tag, const char* end)
{
    for (const char* p = tag + 1; p < end; ++p) {
        if (*p == '>')
            return p;
        if (*p == '<')
            return nullptr;
    }
    return nullptr;
}

}  // namespace

bool XmlMatchPrefix(const char* text, const char* end, const char* prefix)
{
    return text && StartsWith(text, end, prefix, std::strlen(prefix));
}

const char* XmlNextTag(const char* from, const char* end)
{
    if (!from)
        return nullptr;
    // A plain loop: the tags of a language file lie a few bytes apart, nearer than a call pays for.
    for (const char* p = from + 1; p < end; ++p) {
        if (*p == '<' && (p + 1 >= end || p[1] != '/'))
            return p;
    }
    return nullptr;
}

const char* XmlFindElement(const char* from, const char* end, const char* name)
{
    const size_t n = std::strlen(name);
    for (const char* p = from; p && p < end; p = XmlNextTag(p, end)) {
        // The first letter turns most other tags away before a comparison is called.
        if (*p != '<' || p + 1 + n >= end || (n && p[1] != name[0]) || std::memcmp(p + 1, name, n) != 0)
            continue;
        const char after = p[1 + n];
        if (after == '>' || after == ' ')
            return p;
    }
    return nullptr;
}

char* XmlGetAttribute(const char* tag, const char* end, const char* name, char* buffer, size_t size)
{
    if (size == 0)
        return nullptr;
    buffer[0] = '\0';
    if (!tag || tag >= end || *tag != '<')
        return nullptr;
    const char* tagEnd = StartTagEnd(tag, end);
    if (!tagEnd)
        return nullptr;  // unclosed: the next tag or the document's end comes first
    const size_t n = std::strlen(name);
    if (n == 0)
        return nullptr;
    for (const char* q = tag + 1; q + n <= tagEnd; ++q) {
        if (q[-1] != ' ' || std::memcmp(q, name, n) != 0)
            continue;
        const char* after = q + n;
        if (!(StartsWith(after, tagEnd, "=\"", 2) || StartsWith(after, tagEnd, "= \"", 3) ||
              StartsWith(after, tagEnd, " =\"", 3) || StartsWith(after, tagEnd, " = \"", 4)))
            continue;
        const char* open = FindByte(after, tagEnd, '"');
        const char* close = FindByte(open + 1, tagEnd, '"');
        if (!close)
            return nullptr;
        const size_t len = static_cast<size_t>(close - open - 1);
        if (len + 1 > size)
            return nullptr;
        std::memcpy(buffer, open + 1, len);
        buffer[len] = '\0';
        return buffer;
    }
    return nullptr;
}

bool XmlGetText(const char* tag, const char* end, char* buffer, size_t size)
{
    if (size == 0)
        return true;
    buffer[0] = '\0';
    if (!tag || tag >= end || *tag != '<')
        return true;
    const char* tagEnd = StartTagEnd(tag, end);
    if (!tagEnd)
        return true;  // an unclosed tag has no text
    const char* text = tagEnd + 1;
    const char* textEnd = FindByte(text, end, '<');
    if (!textEnd)
        textEnd = end;
    const size_t len = static_cast<size_t>(textEnd - text);
    if (len + 1 > size)
        return true;
    std::memcpy(buffer, text, len);
    buffer[len] = '\0';
    DecodeEntities(buffer);
    if (!DecodeEscapes(buffer)) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}
