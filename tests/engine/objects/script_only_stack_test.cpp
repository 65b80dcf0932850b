// The text of script-only stacks: which first lines make one, the encodings byte-order marks
// select, line endings kept through a round trip, and names that cannot be written.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/script_only_stack.h"

namespace {

// Gives a string in a form the expectations can compare and print. A null reference becomes a
// visible marker, so a missing behavior cannot be mistaken for an empty one.
std::string Utf8(ZRStringRef string)
{
    if (string == nullptr)
        return "<null>";
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRStringEncode(string, kZRStringEncodingUTF8, false, data.Out()));
    // The length is passed along, so a zero character inside the text does not end the copy. The
    // copy is made while the encoded data is still held.
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
}

// Takes a std::string and passes its size, which lets a name with a zero character in the middle
// reach the engine whole.
ZRAutoRef<ZRStringRef> FromUtf8(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

}  // namespace

TEST(ScriptOnlyStack, RecognisesHeaderLines)
{
    struct Case { const char* text; bool isStack; const char* name; const char* behavior; const char* script; };
    // The keyword may be in any case and have spaces before it, and a comment may follow the
    // header. The name must be in quotes, and the word behavior has one accepted spelling and
    // needs a quoted name after it. Other text left on the line makes it no header at all. The
    // script is what follows the first line break, so a header standing alone gives an empty one.
    static constexpr Case kCases[] = {
        {"script \"Main\"\non startUp\nend startUp\n", true, "Main", nullptr, "on startUp\nend startUp\n"},
        {"script \"Main\"", true, "Main", nullptr, ""},
        {"script \"Main\"\n", true, "Main", nullptr, ""},
        {"  SCRIPT   \"My Stack\"  -- note\nput 1", true, "My Stack", nullptr, "put 1"},
        {"script \"a\" with behavior \"b\"\nx", true, "a", "b", "x"},
        {"script \"a\" with behaviour \"b\"\nx", false, nullptr, nullptr, nullptr},
        {"script \"a\" with behavior\nx", false, nullptr, nullptr, nullptr},
        {"script \"a\" with \"b\"\nx", false, nullptr, nullptr, nullptr},
        {"script \"a\" extra\nx", false, nullptr, nullptr, nullptr},
        {"script Main\nx", false, nullptr, nullptr, nullptr},
        {"script \"unterminated\nx", false, nullptr, nullptr, nullptr},
        {"\"script\" \"a\"\nx", false, nullptr, nullptr, nullptr},
        {"on startUp\nend startUp", false, nullptr, nullptr, nullptr},
        {"", false, nullptr, nullptr, nullptr},
        {"script \"\"\nx", true, "", nullptr, "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRScriptOnlyStackText parsed;
        // Starting from the opposite of the expected answer makes a parser that never sets the
        // flag fail the case.
        bool isStack = !c.isStack;
        // The return value and the flag say different things: text that is not a stack is still
        // parsed with success, and only the flag turns false.
        ASSERT_TRUE(ZRScriptOnlyStackParseText(FromUtf8(c.text).Get(), &parsed, &isStack));
        ASSERT_EQ(isStack, c.isStack);
        // Refused cases have null expected strings, which must not be compared with a std::string.
        if (!c.isStack)
            continue;
        EXPECT_EQ(Utf8(parsed.name), c.name);
        EXPECT_EQ(Utf8(parsed.behavior), c.behavior != nullptr ? c.behavior : "<null>");
        EXPECT_EQ(Utf8(parsed.script), c.script);
    }
}

TEST(ScriptOnlyStack, ByteOrderMarksSelectEncoding)
{
    const std::string body = "script \"\xC3\xA9t\xC3\xA9\"\nput \"\xE2\x82\xAC\"";  // été, €
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    ZRAutoRef<ZRStringRef> decoded = FromUtf8(body);
    // Both UTF-16 forms are made from the same units, differing in byte order alone. The euro
    // sign, 0x20AC, becomes AC 20 in the little-endian text and 20 AC in the big-endian one.
    for (uint32_t i = 0; i < ZRStringGetLength(decoded.Get()); ++i) {
        char16_t unit = ZRStringGetCharAtIndex(decoded.Get(), i);
        utf16le += char(unit & 0xFF);
        utf16le += char(unit >> 8);
        utf16be += char(unit >> 8);
        utf16be += char(unit & 0xFF);
    }
    struct Case { const char* what; std::string bytes; const char* name; const char* script; };
    // The choice between UTF-8 and native text is made for the whole file. In the case cut short,
    // the broken sequence in the script also turns the well-formed name into native text, so C3 A9
    // reads as two characters. An encoded surrogate has the same effect, and its three bytes
    // become three characters. The UTF-32 mark begins with the UTF-16LE mark, so the longer one
    // has to be recognised first; its literal needs an explicit length because of its zero bytes.
    const Case kCases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + body, "\xC3\xA9t\xC3\xA9", "put \"\xE2\x82\xAC\""},
        {"UTF-16LE mark", utf16le, "\xC3\xA9t\xC3\xA9", "put \"\xE2\x82\xAC\""},
        {"UTF-16BE mark", utf16be, "\xC3\xA9t\xC3\xA9", "put \"\xE2\x82\xAC\""},
        // Without a mark the bytes are native (Windows-1252) text, unless they are well-formed
        // UTF-8 beyond ASCII.
        {"no mark", "script \"\xE9t\xE9\"\nput \"\x80\"", "\xC3\xA9t\xC3\xA9", "put \"\xE2\x82\xAC\""},
        {"no mark, UTF-8", body, "\xC3\xA9t\xC3\xA9", "put \"\xE2\x82\xAC\""},
        {"no mark, UTF-8 cut short", "script \"\xC3\xA9\"\nput \"\xE2\x82\"", "\xC3\x83\xC2\xA9",
         "put \"\xC3\xA2\xE2\x80\x9A\""},
        {"no mark, an encoded surrogate", "script \"a\"\nput \"\xED\xA0\x80\"", "a",
         "put \"\xC3\xAD\xC2\xA0\xE2\x82\xAC\""},
        {"UTF-32 mark skipped", std::string("\xFF\xFE\x00\x00", 4) + "script \"a\"\nb", "a", "b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRScriptOnlyStackText parsed;
        bool isStack = false;
        // The size comes from the string object, since the UTF-16 cases contain zero bytes.
        ASSERT_TRUE(ZRScriptOnlyStackParseBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                                &parsed, &isStack));
        ASSERT_TRUE(isStack);
        EXPECT_EQ(Utf8(parsed.name), c.name);
        EXPECT_EQ(Utf8(parsed.script), c.script);
    }
}

TEST(ScriptOnlyStack, RoundTripKeepsLineEndingsAndBehavior)
{
    struct Case { const char* text; ZRLineEndingStyle style; bool behavior; };
    // The headers use the plain form on purpose for a byte-for-byte comparison. Formatting
    // receives the name, behavior, script and line ending, so extra spaces or a comment in a
    // header would have no way back.
    static constexpr Case kCases[] = {
        {"script \"s\"\r\non a\r\n  put 1\r\nend a\r\n", kZRLineEndingStyleCarriageReturnLineFeed, false},
        {"script \"s\" with behavior \"lib\"\ron a\rend a", kZRLineEndingStyleCarriageReturn, true},
        {"script \"s\"\non a\nend a\n", kZRLineEndingStyleLineFeed, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The mark is part of the expected file, because the formatted text is compared with it
        // whole and so must begin with the same three bytes.
        std::string file = std::string("\xEF\xBB\xBF") + c.text;
        ZRScriptOnlyStackText parsed;
        bool isStack = false;
        ASSERT_TRUE(ZRScriptOnlyStackParseBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &parsed,
                                                &isStack));
        ASSERT_TRUE(isStack);
        EXPECT_EQ(parsed.lineEnding, c.style);
        EXPECT_EQ(parsed.behavior != nullptr, c.behavior);
        // In memory the script has no carriage returns, whichever style the file used. The style
        // found by the parser is then the record of the original endings, and saving without it
        // would change the file.
        EXPECT_EQ(Utf8(parsed.script).find('\r'), std::string::npos);

        ZRAutoRef<ZRDataRef> saved;
        ASSERT_TRUE(ZRScriptOnlyStackFormat(parsed.name, parsed.behavior, parsed.script, parsed.lineEnding,
                                            saved.Out()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(saved.Get())),
                              ZRDataGetLength(saved.Get())),
                  file);
    }
}

TEST(ScriptOnlyStack, NamesThatWouldNotReadBackAreUnwritable)
{
    struct Case { std::string name; bool writable; };
    // A quote would end the name early, and a line break would end the header line in the middle
    // of it. A zero character is refused as well, and its literal needs the explicit length 3 to
    // hold more than the first letter. An apostrophe or a tab does no harm between the quotes.
    const Case kCases[] = {
        {"Main", true},   {"", true},        {"it's", true},  {"a\tb", true},
        {"a\"b", false}, {"a\rb", false},  {"a\nb", false}, {std::string("a\0b", 3), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> name = FromUtf8(c.name);
        EXPECT_EQ(ZRScriptOnlyStackNameIsWritable(name.Get()), c.writable);
        // For a refused name there is no promise about what formatting would produce, so nothing
        // is written.
        if (!c.writable)
            continue;
        // What counts as writable must come back the same, as the stack's name and as a behavior.
        ZRAutoRef<ZRDataRef> saved;
        // One name fills both quoted places of the header, so a single pass checks the two ways it
        // can be read back.
        ASSERT_TRUE(ZRScriptOnlyStackFormat(name.Get(), name.Get(), kZREmptyString, kZRLineEndingStyleLineFeed,
                                            saved.Out()));
        ZRScriptOnlyStackText parsed;
        bool isStack = false;
        ASSERT_TRUE(ZRScriptOnlyStackParseBytes(ZRDataGetBytePtr(saved.Get()), ZRDataGetLength(saved.Get()), &parsed,
                                                &isStack));
        ASSERT_TRUE(isStack);
        EXPECT_EQ(Utf8(parsed.name), c.name);
        EXPECT_EQ(Utf8(parsed.behavior), c.name);
    }
}
