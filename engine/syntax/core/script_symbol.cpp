// Character classes of the script reader. Latin-1 code points come from a 256-entry table; above
// it, the characters of the upper half of the Mac Roman set that Latin-1 lacks are identifier
// characters (three are operator characters) by a sorted table of 48 rows. Everything else is
// class 0, which the reader resolves through the Unicode identifier properties.
#include <algorithm>
#include <array>

#include "foundation/unicode.h"
#include "script_symbol_private.h"
#include "syntax/script_point.h"

namespace {

// Sorts characters into reader classes in two stages. LatinClass is evaluated at compile time for
// each code point below 256 and its answers fill kZRScriptLatinClasses, so the inline
// ZRScriptClassify needs one array read for those and a binary search of kUpperRows for higher
// ones. ZRScriptPointIsIdentifierChar builds on that class and asks for Unicode properties only
// when it is kZRScriptSymbolOther. The tables are constant, so calls may come in any order.
constexpr bool IsIn(const char* set, uint32_t c)
{
    // The terminator ends the scan, so a zero never matches. The cast stops a signed char with its
    // high bit set from widening to a huge value.
    for (; *set != 0; ++set)
        if (uint8_t(*set) == c)
            return true;
    return false;
}

// The first matching test wins, so order matters: tab, line feed and carriage return must be taken
// before the c < 0x20 test below, which makes the remaining control characters identifier
// characters.
constexpr ZRScriptSymbol LatinClass(uint32_t c)
{
    if (c == 0)
        return kZRScriptSymbolEndOfScript;
    if (c == 0x0A || c == 0x0D)
        return kZRScriptSymbolEndOfLine;
    if (c == 0x09 || c == 0x20 || c == 0xA0)
        return kZRScriptSymbolSpace;
    if (c == '#')
        return kZRScriptSymbolComment;
    if (IsIn("!%&*+/:<=>^|~", c))
        return kZRScriptSymbolOperator;
    if (c == '-')
        return kZRScriptSymbolMinus;
    if (c == '.' || (c >= '0' && c <= '9'))
        return kZRScriptSymbolNumber;
    switch (c) {
    case '(': return kZRScriptSymbolOpenParenthesis;
    case ')': return kZRScriptSymbolCloseParenthesis;
    case '[': return kZRScriptSymbolOpenBracket;
    case ']': return kZRScriptSymbolCloseBracket;
    case ',': return kZRScriptSymbolComma;
    case ';': return kZRScriptSymbolSemicolon;
    case '\\': case 0xA8: case 0xAC: return kZRScriptSymbolContinuation;
    case '"': return kZRScriptSymbolQuote;
    case '{': return kZRScriptSymbolOpenBrace;
    case '}': return kZRScriptSymbolCloseBrace;
    case '?': return kZRScriptSymbolQuestion;
    default: break;
    }
    if (c < 0x20 || IsIn("$'@_`", c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0x7F)
        return kZRScriptSymbolIdentifier;
    // The Latin-1 letters and signs that read as identifier characters; the rest of the upper half
    // (C1 controls, the soft hyphen, superscripts, fractions, eth, thorn, multiplication sign ...)
    // is class 0.
    constexpr uint8_t kOther[] = {0xA4, 0xA6, 0xAD, 0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE, 0xD0,
                                  0xD7, 0xDD, 0xDE, 0xF0, 0xFD, 0xFE};
    // ASCII is used up by now and 0xA0 was taken as a space, so this catches just 0x80 to 0x9F.
    if (c < 0xA0)
        return kZRScriptSymbolOther;
    for (uint8_t other : kOther)
        if (other == c)
            return kZRScriptSymbolOther;
    return kZRScriptSymbolIdentifier;
}

struct ClassRow {
    char32_t codepoint;
    ZRScriptSymbol symbol;
};

constexpr ZRScriptSymbol kId = kZRScriptSymbolIdentifier;
constexpr ZRScriptSymbol kOp = kZRScriptSymbolOperator;
constexpr ClassRow kUpperRows[] = {
    {0x0131, kId}, {0x0152, kId}, {0x0153, kId}, {0x0178, kId}, {0x0192, kId}, {0x02C6, kId},
    {0x02C7, kId}, {0x02D8, kId}, {0x02D9, kId}, {0x02DA, kId}, {0x02DB, kId}, {0x02DC, kId},
    {0x02DD, kId}, {0x03A9, kId}, {0x03C0, kId}, {0x2013, kId}, {0x2014, kId}, {0x2018, kId},
    {0x2019, kId}, {0x201A, kId}, {0x201C, kId}, {0x201D, kId}, {0x201E, kId}, {0x2020, kId},
    {0x2021, kId}, {0x2022, kId}, {0x2026, kId}, {0x2030, kId}, {0x2039, kId}, {0x203A, kId},
    {0x2044, kId}, {0x20AC, kId}, {0x2122, kId}, {0x2202, kId}, {0x2206, kId}, {0x220F, kId},
    {0x2211, kId}, {0x221A, kId}, {0x221E, kId}, {0x222B, kId}, {0x2248, kId}, {0x2260, kOp},
    {0x2264, kOp}, {0x2265, kOp}, {0x25CA, kId}, {0xF8FF, kId}, {0xFB01, kId}, {0xFB02, kId},
};
static_assert(std::size(kUpperRows) == 48);
// Comparing with <= makes equal neighbours count as out of order, so a duplicate row also stops
// the build. The binary search below depends on this order.
static_assert(std::is_sorted(std::begin(kUpperRows), std::end(kUpperRows),
                             [](const ClassRow& a, const ClassRow& b) { return a.codepoint <= b.codepoint; }),
              "the rows above Latin-1 are sorted and unique");

}  // namespace

// The extern is needed because a constexpr variable at namespace scope is otherwise local to its
// file, and the header's inline classifier links to this one.
extern constexpr std::array<uint8_t, 256> kZRScriptLatinClasses = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t c = 0; c < 256; ++c)
        table[c] = uint8_t(LatinClass(c));
    return table;
}();

ZRScriptSymbol ZRScriptSymbolOfUpperCodepoint(char32_t codepoint)
{
    const ClassRow* row =
        std::lower_bound(std::begin(kUpperRows), std::end(kUpperRows), codepoint,
                         [](const ClassRow& r, char32_t key) { return r.codepoint < key; });
    // The search gives the first row not below the key, so an exact match must still be checked,
    // after the end test. 0x2260 finds its own row; 0x2261 lands on 0x2264 and falls through to
    // class 0.
    if (row != std::end(kUpperRows) && row->codepoint == codepoint)
        return row->symbol;
    return kZRScriptSymbolOther;
}

ZRScriptSymbol ZRScriptSymbolOfCodepoint(char32_t codepoint)
{
    return ZRScriptClassify(codepoint);
}

bool ZRScriptPointIsIdentifierChar(char32_t codepoint, bool start)
{
    switch (ZRScriptSymbolOfCodepoint(codepoint)) {
    case kZRScriptSymbolIdentifier:
        return true;
    case kZRScriptSymbolOther:
        // Some characters may continue a name but not begin one: the combining accent U+0301 has
        // no row, so it gets here and passes only when start is false.
        return ZRUnicodeHasProperty(codepoint, start ? kZRUnicodePropertyIdStart : kZRUnicodePropertyIdContinue);
    case kZRScriptSymbolNumber:
        return !start;
    default:
        return false;
    }
}
