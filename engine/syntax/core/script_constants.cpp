// The language's built-in constants, sorted by name and searched by the keyword lookup's own
// comparison. "return" and "cr" are a line feed; the cursor names are cursor numbers.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "keyword_compare_private.h"
#include "syntax/script_point.h"

namespace {

// The value travels as a double and is cut to int32_t when the constant is created, so it must be
// a whole number within that range; 65535 passes through unchanged.
constexpr ZRScriptConstant Integer(const char* name, double value)
{
    return {name, kZRScriptConstantInteger, value, nullptr};
}
// The text's length is later taken with strlen, so it cannot hold a NUL character; that is why
// "null" has a kind of its own instead of a text.
constexpr ZRScriptConstant Text(const char* name, const char* text)
{
    return {name, kZRScriptConstantString, 0, text};
}
// The value counts only for the real and infinity kinds; the others made here ignore it and can
// leave it at 0.
constexpr ZRScriptConstant Kind(const char* name, ZRScriptConstantKind kind, double value = 0)
{
    return {name, kind, value, nullptr};
}

}  // namespace

constexpr const char* ZRKeywordTokenOf(const ZRScriptConstant& constant)
{
    return constant.name;
}

// A new row needs its place in the sort order and a larger array size. The index below refers to
// rows by position and is rebuilt from this table at compile time.
extern constexpr ZRScriptConstant ZRbuiltinconstants[49] = {
    Integer("arrow", 29),
    Text("backslash", "\\"),
    Integer("busy", 6),
    Integer("clock", 14),
    Text("colon", ":"),
    Text("comma", ","),
    Text("cr", "\n"),
    Text("crlf", "\r\n"),
    Integer("cross", 7),
    Text("done", "done"),
    Text("down", "down"),
    Integer("eight", 8),
    Kind("empty", kZRScriptConstantEmpty),
    Text("end", "\x04"),
    Text("endoffile", "\x04"),
    Text("eof", "\x04"),
    Kind("false", kZRScriptConstantFalse),
    Integer("five", 5),
    Text("formfeed", "\x0c"),
    Integer("four", 4),
    Integer("hand", 28),
    Integer("help", 15),
    Integer("ibeam", 9),
    Kind("infinity", kZRScriptConstantInfinity, std::numeric_limits<double>::infinity()),
    Text("left", "left"),
    Text("lf", "\n"),
    Text("linefeed", "\n"),
    Integer("nine", 9),
    Integer("none", 0),
    Kind("null", kZRScriptConstantNull),
    Integer("one", 1),
    Kind("pi", kZRScriptConstantReal, 3.141592653589793),
    Integer("plus", 13),
    Text("quote", "\""),
    Text("return", "\n"),
    Text("right", "right"),
    Integer("scrollbarfactor", 65535),
    Integer("seven", 7),
    Integer("six", 6),
    Text("slash", "/"),
    Text("space", " "),
    Text("tab", "\t"),
    Integer("ten", 10),
    Integer("three", 3),
    Kind("true", kZRScriptConstantTrue),
    Integer("two", 2),
    Text("up", "up"),
    Integer("watch", 14),
    Integer("zero", 0),
};
static_assert(ZRKeywordRowsAreStrictlySorted(std::span<const ZRScriptConstant>(ZRbuiltinconstants)),
              "the constants are sorted and unique under the keyword comparison");

// On success the caller owns one reference in *out. When making a number or name fails, the result
// is false.
bool ZRScriptConstantCreateValue(const ZRScriptConstant& constant, ZRValueRef* out)
{
    switch (constant.kind) {
    case kZRScriptConstantReal:
    case kZRScriptConstantInfinity:
    case kZRScriptConstantInteger: {
        ZRAutoRef<ZRNumberRef> number;
        bool made = constant.kind == kZRScriptConstantInteger
                        ? ZRNumberCreateWithInteger(int32_t(constant.number), number.Out())
                        : ZRNumberCreateWithReal(constant.number, number.Out());
        // The auto reference drops the local number on return, so the caller's reference has to
        // come from ZRValueInter.
        return made && ZRValueInter(number.Get(), out);
    }
    case kZRScriptConstantString:
    case kZRScriptConstantNull: {
        ZRNameRef name;
        constexpr char kNul[1] = {0};
        // The length is passed as 1 because strlen would stop at the NUL and give 0, turning the
        // constant into an empty string.
        bool made = constant.kind == kZRScriptConstantNull
                        ? ZRNameCreateWithNativeChars(kNul, 1, &name)
                        : ZRNameCreateWithNativeChars(constant.text, uint32_t(std::strlen(constant.text)), &name);
        if (made)
            *out = name;
        return made;
    }
    // This value and the two booleans are shared objects, so each is retained to balance the
    // caller's later release.
    case kZRScriptConstantEmpty:
        *out = ZRRetain(kZREmptyString);
        return true;
    case kZRScriptConstantTrue:
        *out = ZRRetain(kZRTrue);
        return true;
    case kZRScriptConstantFalse:
        *out = ZRRetain(kZRFalse);
        return true;
    }
    return false;
}

namespace {

// Gives 15, from "scrollbarfactor"; it sizes the lookup's buffer as well as bounding the token
// length.
constexpr size_t LongestName()
{
    size_t longest = 0;
    for (const ZRScriptConstant& constant : ZRbuiltinconstants)
        longest = std::max(longest, std::char_traits<char>::length(constant.name));
    return longest;
}
constexpr uint32_t kLongest = LongestName();

constexpr size_t ShortestName()
{
    // Starting from the longest length is safe as an upper bound; the result is 2, from names such
    // as "cr" and "pi".
    size_t shortest = kLongest;
    for (const ZRScriptConstant& constant : ZRbuiltinconstants)
        shortest = std::min(shortest, std::char_traits<char>::length(constant.name));
    return shortest;
}
constexpr uint32_t kShortest = ShortestName();  // one-letter words, the commonest names, are no constant

// The constants by the keyword hash of their names, open addressing: row number + 1, 0 for none.
// Most words a parser asks about are no constant and end at their first empty slot.
constexpr uint32_t kConstantSlots = 128;
// A collision moves on to the next slot, wrapping from 127 to 0. The mask works only while the
// slot count is a power of two. Row 0, "arrow", is stored as 1 so that 0 can mean an empty slot.
constexpr std::array<uint8_t, kConstantSlots> kConstantIndex = [] {
    std::array<uint8_t, kConstantSlots> index{};
    for (size_t row = 0; row < std::size(ZRbuiltinconstants); ++row) {
        char buffer[kZRKeywordMaxLength] = {};
        // The name is folded before hashing because the lookup hashes a folded token; both must
        // start probing at the same slot.
        uint32_t slot = ZRKeywordHash(ZRKeywordFoldToken(ZRbuiltinconstants[row].name, buffer)) & (kConstantSlots - 1);
        while (index[slot] != 0)
            slot = (slot + 1) & (kConstantSlots - 1);
        index[slot] = uint8_t(row + 1);
    }
    return index;
}();
// The lookup's probe loop has no other end for an unknown word than an empty slot. With 49 rows
// against a bound of 64, row + 1 also fits the byte it is stored in.
static_assert(std::size(ZRbuiltinconstants) < kConstantSlots / 2, "the constants' index keeps empty slots");

}  // namespace

const ZRScriptConstant* ZRScriptPoint::LookupBuiltinConstant() const
{
    // A quoted token is never a constant, even if it spells one. The upper length bound must come
    // before the folding, since the buffer holds just kLongest characters.
    if (m_lastSymbol == kZRScriptSymbolQuote || m_tokenLength < kShortest || m_tokenLength > kLongest)
        return nullptr;
    char folded[kLongest];
    if (!ZRKeywordFoldUnits(m_tokenText, m_tokenLength, folded))
        return nullptr;
    // The folded text has no terminator, so its length has to go with it.
    const std::string_view word(folded, m_tokenLength);
    for (uint32_t slot = ZRKeywordHash(word) & (kConstantSlots - 1);; slot = (slot + 1) & (kConstantSlots - 1)) {
        const uint8_t entry = kConstantIndex[slot];
        if (entry == 0)
            return nullptr;
        // Different words can share a slot or a probe run, so a filled slot proves nothing until
        // the names are compared.
        if (ZRKeywordCompare(ZRbuiltinconstants[entry - 1].name, word) == 0)
            return &ZRbuiltinconstants[entry - 1];
    }
}

// Tells whether the token is spelled exactly like the text it stands for. "down" qualifies;
// "comma" does not, its text "," being one character against five.
bool ZRScriptPoint::IsLiteralConstant() const
{
    const ZRScriptConstant* constant = LookupBuiltinConstant();
    if (constant == nullptr)
        return false;
    const char* word;
    // The second test relies on the order of the enum: kinds from kZRScriptConstantTrue upward are
    // judged by their name, and the remaining ones are not literal.
    if (constant->kind == kZRScriptConstantString)
        word = constant->text;
    else if (constant->kind >= kZRScriptConstantTrue)
        word = constant->name;
    else
        return false;
    if (std::strlen(word) != m_tokenLength)
        return false;
    // The comparison uses the token as written, not its folded form, so "Down" fails here even
    // when the lookup finds it. The cast through uint8_t keeps a byte above 127 from being
    // sign-extended.
    for (uint32_t i = 0; i < m_tokenLength; ++i)
        if (m_tokenText[i] != char16_t(uint8_t(word[i])))
            return false;
    return true;
}
