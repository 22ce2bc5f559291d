// The small XML reader of the localisation engine.
//
// Documents are byte ranges [begin, end) that need not be zero-terminated;
// no function reads at or past end. A start tag ends at its first ">"; one
// that meets another "<" or the document's end first is unclosed, and has
// neither attributes nor text. The reader understands just what the
// language documents use: start tags found by name, attributes written as
// name="value" (with at most one blank on each side of "="), element text up
// to the next "<" with three entities and backslash escapes.
#pragma once

#include <cstddef>

constexpr size_t kXmlValueBytes = 2048;  // attribute and text buffers of the engine

// True when text begins with every character of prefix.
bool XmlMatchPrefix(const char* text, const char* end, const char* prefix);

// The next "<" after from that does not open a closing tag, or null.
const char* XmlNextTag(const char* from, const char* end);

// The first start tag <name followed by ">" or a blank, testing from itself
// first; continue a search from one character past the last match. Null when
// there is none.
const char* XmlFindElement(const char* from, const char* end, const char* name);

// Copies the value of attribute name of the tag into buffer and returns
// buffer; null (buffer emptied) when the attribute is absent, unterminated or
// does not fit size bytes with its terminating zero.
char* XmlGetAttribute(const char* tag, const char* end, const char* name, char* buffer, size_t size);

// Copies the tag's text (from its ">" to the next "<") into buffer, decoding
// "&lt;", "&gt;", "&amp;" and then "\\", "\n" (CR LF) and "\t". A text that
// does not fit size bytes with its terminator gives an empty buffer. Returns
// false only for any other backslash sequence (the buffer is then emptied).
bool XmlGetText(const char* tag, const char* end, char* buffer, size_t size);
