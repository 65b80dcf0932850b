// UTF-8 over raw buffers: well-formed text both ways, what decoding skips, and capacities.
#include <gtest/gtest.h>

#include <vector>

#include "storage/text_utf8.h"

namespace {

// The capacity is in bytes: the default 64 is the whole buffer of 32 units. The result is in bytes
// too, hence the halving. A full-size call is also compared with a measuring call without a
// buffer; a tighter one can't be, as measuring ignores the capacity.
std::u16string Decoded(const std::vector<uint8_t>& bytes, size_t capacity = 64)
{
    char16_t out[32];
    size_t size = ZRTextDecodeUTF8(bytes.data(), bytes.size(), out, capacity);
    if (capacity == 64) {
        EXPECT_EQ(size, ZRTextDecodeUTF8(bytes.data(), bytes.size(), nullptr, 0)) << "measure differs";
    }
    return std::u16string(out, size / 2);
}

}  // namespace

TEST(TextUTF8, Decoding)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::u16string units;
    };
    // Ill-formed bytes vanish without a replacement character and decoding resumes at the next
    // usable byte: in E2 'x' 82 the lead byte goes, x survives and 82 is dropped as a stray.
    const Case kCases[] = {
        {"ascii", {'a', 'b'}, u"ab"},
        {"two and three bytes", {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, u"\u00E9\u20AC"},
        {"pair", {0xF0, 0x9F, 0x98, 0x80}, u"\xD83D\xDE00"},
        {"truncated at the end", {'a', 0xC3}, u"a"},
        {"stray continuation", {0x80, 'a'}, u"a"},
        {"overlong", {0xC0, 0xAF, 'a'}, u"a"},
        {"overlong three", {0xE0, 0x80, 0xAF}, u""},
        {"encoded surrogate", {0xED, 0xA0, 0x80, 'b'}, u"b"},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, u""},
        {"bad continuation", {0xE2, 'x', 0x82}, u"x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decoded(c.bytes), c.units);
    }
    // A pair that does not fit stops the decoding before it.
    EXPECT_EQ(Decoded({'a', 0xF0, 0x9F, 0x98, 0x80}, 4).size(), 1u);
}

TEST(TextUTF8, Encoding)
{
    struct Case {
        std::u16string units;
        std::vector<uint8_t> bytes;
    };
    // Lone surrogates are encoded as three bytes, D800 as ED A0 80, although decoding drops those
    // same bytes: such text does not survive a round trip.
    const Case kCases[] = {
        {u"a\u00E9", {'a', 0xC3, 0xA9}},
        {u"\xD83D\xDE00", {0xF0, 0x9F, 0x98, 0x80}},
        {u"\xD800", {0xED, 0xA0, 0x80}},
        {u"\xDC00x", {0xED, 0xB0, 0x80, 'x'}},
    };
    for (const Case& c : kCases) {
        uint8_t out[16];
        size_t count = ZRTextEncodeUTF8(c.units.data(), c.units.size() * 2, out, sizeof out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + count), c.bytes);
        EXPECT_EQ(ZRTextEncodeUTF8(c.units.data(), c.units.size() * 2, nullptr, 0), count);
    }
    uint8_t out[3];
    // The a takes one byte and the pair needs four where two are left, so the count stays at 1.
    EXPECT_EQ(ZRTextEncodeUTF8(u"a\xD83D\xDE00", 6, out, sizeof out), 1u);
}
