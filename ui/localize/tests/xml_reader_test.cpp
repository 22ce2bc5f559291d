/*
 * Checks the byte-range XML reader case by case. Each document is held in a GuardedBytes, and only
 * its begin() and end() are passed to XmlGetAttribute, XmlFindElement, XmlNextTag, XmlGetText and
 * XmlMatchPrefix. The checks cover both the returned pointer or flag and what is left in the
 * caller's buffer, which must be emptied whenever a value is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "guarded_bytes.h"
#include "xml_reader.h"

namespace {

// A null expected value means the call must return null and leave the buffer empty.
struct AttributeCase {
    const char* tag;
    const char* name;
    const char* expected;  // null: absent
};

TEST(XmlReader, AttributeForms)
{
    // Only a single space may sit before the name and on each side of "=". The "en-name" case
    // finds "name" first after a '-', skips it, and matches the later " name". Each unclosed case
    // fails because StartTagEnd meets a "<" or the end before a ">".
    const AttributeCase cases[] = {
        {"<a key=\"v\">", "key", "v"},
        {"<a key =\"v\">", "key", "v"},
        {"<a key= \"v\">", "key", "v"},
        {"<a key = \"v\">", "key", "v"},
        {"<a key=\"\">", "key", ""},
        {"<a key  =\"v\">", "key", nullptr},      // two blanks before "="
        {"<a key=  \"v\">", "key", nullptr},      // two blanks after "="
        {"<a\tkey=\"v\">", "key", nullptr},       // only a blank may precede the name
        {"<a xkey=\"v\">", "key", nullptr},
        {"<a en-name=\"E\" name=\"N\">", "name", "N"},
        {"<a key=\"v>", "key", nullptr},          // the closing quote lies past the tag's end
        {"<a key=\"v\" lang=\"en\"", "key", nullptr},  // the document ends inside the tag
        {"<a key=\"v\" <b>", "key", nullptr},          // the next tag comes before a ">"
        {"<a <b key=\"v\">", "key", nullptr},          // so the next tag's attributes are not a's
        {"<a note=\"x>y\" key=\"v\">", "key", nullptr},  // a tag ends at its first ">"
        {"a key=\"v\">", "key", nullptr},         // not a tag
        {"<a key=\"a b\" other=\"c\">", "other", "c"},
    };
    for (const auto& c : cases) {
        const std::string doc = c.tag;
        GuardedBytes bytes(doc);
        // The buffer starts as "junk" so that the absent cases prove it is emptied, not just left
        // alone.
        char buffer[kXmlValueBytes] = "junk";
        const char* got = XmlGetAttribute(bytes.begin(), bytes.end(), c.name, buffer, sizeof buffer);
        if (c.expected) {
            ASSERT_NE(got, nullptr) << c.tag;
            EXPECT_STREQ(got, c.expected) << c.tag;
        } else {
            EXPECT_EQ(got, nullptr) << c.tag;
            EXPECT_STREQ(buffer, "") << c.tag;
        }
    }
}

// The limit is len + 1 <= size: with kXmlValueBytes = 2048, a 2047-byte value is copied and a
// 2048-byte value is refused.
TEST(XmlReader, AttributeValueMustFitTheBufferWithItsTerminator)
{
    char buffer[kXmlValueBytes];
    const std::string fits = "<a key=\"" + std::string(kXmlValueBytes - 1, 'x') + "\">";
    GuardedBytes a(fits);
    ASSERT_NE(XmlGetAttribute(a.begin(), a.end(), "key", buffer, sizeof buffer), nullptr);
    EXPECT_EQ(std::string(buffer).size(), kXmlValueBytes - 1);

    const std::string tooLong = "<a key=\"" + std::string(kXmlValueBytes, 'x') + "\">";
    GuardedBytes b(tooLong);
    // A value that is too long gives null, the same result as an absent attribute.
    EXPECT_EQ(XmlGetAttribute(b.begin(), b.end(), "key", buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
}

// Traced: "<strings" fails because 's' follows the name; "</string>" is skipped as a closing tag;
// "<string\t" and "<string/" fail because a tab or '/' follows the name. "<string>t" is therefore
// the first match.
TEST(XmlReader, FindElementMatchesNameFollowedByBlankOrBracket)
{
    const std::string doc =
        "<?xml version=\"1.0\"?><r><strings key=\"1\"/></string><string\tkey=\"2\"/>"
        "<string/><string>t</string><string key=\"3\"/>";
    GuardedBytes bytes(doc);
    const char* first = XmlFindElement(bytes.begin(), bytes.end(), "string");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first, 9), "<string>t");
    // The search restarts at first + 1 because XmlFindElement tests its starting tag first and
    // would return the same match again.
    const char* second = XmlFindElement(first + 1, bytes.end(), "string");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(second, 14), "<string key=\"3");
    EXPECT_EQ(XmlFindElement(second + 1, bytes.end(), "string"), nullptr);
}

// XmlNextTag begins at from + 1, so "<a" itself is passed over, and "</a>" and "</b>" are skipped.
// Starting from "<c" nothing follows, so the second call returns null.
TEST(XmlReader, NextTagSkipsClosingTags)
{
    const std::string doc = "<a>x</a></b><c>";
    GuardedBytes bytes(doc);
    const char* next = XmlNextTag(bytes.begin(), bytes.end());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(*(next + 1), 'c');
    EXPECT_EQ(XmlNextTag(next, bytes.end()), nullptr);
}

// ok is XmlGetText's expected return and expected is the buffer afterwards.
struct TextCase {
    const char* doc;
    bool ok;
    const char* expected;
};

TEST(XmlReader, TextDecoding)
{
    // Entities are decoded before escapes in one pass, so "&amp;lt;" becomes "&lt;" and is not
    // decoded again, and "&quot;" and "&apos;" stay as written. An unknown escape or a lone
    // trailing backslash returns false with an empty buffer. Every other failure here still
    // returns true with an empty buffer.
    const TextCase cases[] = {
        {"<s>plain</s>", true, "plain"},
        {"<s>one\\ntwo</s>", true, "one\r\ntwo"},
        {"<s>a\\tb\\\\c</s>", true, "a\tb\\c"},
        {"<s>&lt;b&gt; &amp; x</s>", true, "<b> & x"},
        {"<s>say &quot;hi&quot; &apos;</s>", true, "say &quot;hi&quot; &apos;"},
        {"<s>&amp;lt;</s>", true, "&lt;"},
        {"<s>&amp;n</s>", true, "&n"},
        {"<s>bad\\x</s>", false, ""},
        {"<s>end\\</s>", false, ""},
        {"<s>runs to the end", true, "runs to the end"},
        {"<s", true, ""},   // the document ends inside the tag
        {"<s <t>x</t>", true, ""},  // the next tag comes before a ">": no text of its own
        {"s>x</s>", true, ""},  // not a tag
    };
    for (const auto& c : cases) {
        GuardedBytes bytes(c.doc);
        char buffer[kXmlValueBytes] = "junk";
        EXPECT_EQ(XmlGetText(bytes.begin(), bytes.end(), buffer, sizeof buffer), c.ok) << c.doc;
        EXPECT_STREQ(buffer, c.expected) << c.doc;
    }
}

// The limit matches the attribute test, but an oversized text still returns true, with an empty
// buffer.
TEST(XmlReader, TextMustFitTheBufferWithItsTerminator)
{
    char buffer[kXmlValueBytes];
    GuardedBytes fits("<s>" + std::string(kXmlValueBytes - 1, 'y') + "</s>");
    ASSERT_TRUE(XmlGetText(fits.begin(), fits.end(), buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer).size(), kXmlValueBytes - 1);

    GuardedBytes tooLong("<s>" + std::string(kXmlValueBytes, 'y') + "</s>");
    ASSERT_TRUE(XmlGetText(tooLong.begin(), tooLong.end(), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
}

// Each document stops partway through something the reader looks for. Only the prefix and element
// searches have their results checked; the other calls just have to return.
TEST(XmlReader, NothingReadsPastTheEnd)
{
    const char* docs[] = {"<", "<l", "<localization", "<language name", "<a key=", "<a key=\"", "<s>x\\", "</"};
    char buffer[kXmlValueBytes];
    for (const char* d : docs) {
        GuardedBytes bytes(d);
        // "<localization>" is longer than every document, so the prefix test always fails. "<l"
        // gives no match for "l" because XmlFindElement needs one more byte after the name.
        EXPECT_FALSE(XmlMatchPrefix(bytes.begin(), bytes.end(), "<localization>")) << d;
        EXPECT_EQ(XmlFindElement(bytes.begin(), bytes.end(), "localization"), nullptr) << d;
        EXPECT_EQ(XmlFindElement(bytes.begin(), bytes.end(), "l"), nullptr) << d;
        XmlNextTag(bytes.begin(), bytes.end());
        XmlGetAttribute(bytes.begin(), bytes.end(), "key", buffer, sizeof buffer);
        XmlGetText(bytes.begin(), bytes.end(), buffer, sizeof buffer);
    }
}

}  // namespace
