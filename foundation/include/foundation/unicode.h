// Unicode services over code points and runs of UTF-16 code units: character properties asked of
// ICU, normalisation and case mapping, the foundation's own small range tables, and the grapheme
// cluster boundary rule. Texts cross this layer as char16_t arrays with a count; an array result
// is a new block the caller frees with ZRMemoryDeallocate. No ICU type appears here, so callers
// never depend on ICU's headers.
#pragma once
#include <cstdint>

using ZRLocaleRef = struct ZRLocaleRecord*;

// Property indices: 0-56 are ICU's binary properties in ICU's order, 57-78 its enumerated
// properties from Bidi_Class on, then the general category mask, the numeric value, the code point
// mappings and the string properties. Callers may pass any index in 0-94 as a small integer; the
// letter codes of the mapping and string operations are the characters of these numbers ('P' is 80).
enum ZRUnicodeProperty : uint32_t {
    kZRUnicodePropertyAlphabetic = 0,
    kZRUnicodePropertyGraphemeBase = 10,
    kZRUnicodePropertyIdContinue = 15,
    kZRUnicodePropertyIdStart = 16,
    kZRUnicodePropertyLowercase = 22,
    kZRUnicodePropertyUppercase = 30,
    kZRUnicodePropertyWhiteSpace = 31,
    kZRUnicodePropertyLastBinary = 56,
    kZRUnicodePropertyBidiClass = 57,
    kZRUnicodePropertyBlock = 58,
    kZRUnicodePropertyCanonicalCombiningClass = 59,
    kZRUnicodePropertyGeneralCategory = 62,
    kZRUnicodePropertyLineBreak = 65,
    kZRUnicodePropertyScript = 67,
    kZRUnicodePropertyGraphemeClusterBreak = 75,
    kZRUnicodePropertySentenceBreak = 76,
    kZRUnicodePropertyWordBreak = 77,
    kZRUnicodePropertyBidiPairedBracketType = 78,
    kZRUnicodePropertyGeneralCategoryMask = 79,
    kZRUnicodePropertyNumericValue = 80,              // 'P'
    kZRUnicodePropertyBidiMirroringGlyph = 81,        // 'Q'
    kZRUnicodePropertySimpleCaseFolding = 82,         // 'R'
    kZRUnicodePropertySimpleLowercaseMapping = 83,    // 'S'
    kZRUnicodePropertySimpleTitlecaseMapping = 84,    // 'T'
    kZRUnicodePropertySimpleUppercaseMapping = 85,    // 'U'
    kZRUnicodePropertyBidiPairedBracket = 86,         // 'V'
    kZRUnicodePropertyAge = 87,                       // 'W'
    kZRUnicodePropertyCaseFolding = 88,               // 'X'
    kZRUnicodePropertyIsoComment = 89,                // 'Y'
    kZRUnicodePropertyLowercaseMapping = 90,          // 'Z'
    kZRUnicodePropertyName = 91,                      // '['
    kZRUnicodePropertyTitlecaseMapping = 92,          // '\'
    kZRUnicodePropertyUnicode1Name = 93,              // ']'
    kZRUnicodePropertyUppercaseMapping = 94,          // '^'
};

// How ZRUnicodeGetPropertyOfChars writes one element per code unit.
enum ZRUnicodePropertyResultType : uint32_t {
    kZRUnicodeResultBinaryAsBytes = 0,     // uint8_t 0 or 1
    kZRUnicodeResultIntegerAsBytes = 1,    // uint8_t; a value outside 0-255 fails
    kZRUnicodeResultIntegerAs16Bits = 2,   // uint16_t; a value outside 0-65535 fails
    kZRUnicodeResultIntegerAs32Bits = 3,   // uint32_t; a negative value fails
    kZRUnicodeResultNumericAsFloats = 4,   // float
    kZRUnicodeResultNumericAsDoubles = 5,  // double
    kZRUnicodeResultMappingAs32Bits = 6,   // char32_t, kZRUnicodeNoMapping for a code without one
    kZRUnicodeResultStringAsPointers = 7,  // const char16_t*, null for a code without texts
};

// The answer of ZRUnicodeGetCodepointMappingProperty for a code that is not a mapping.
constexpr char32_t kZRUnicodeNoMapping = 0xFFFFFFFF;

// Values of ZRUnicodeGetLineBreakRestriction.
enum ZRLineBreakRestriction : uint32_t {
    kZRLineBreakFree = 0,
    kZRLineBreakNotBefore = 1,
    kZRLineBreakNotAfter = 2,
    kZRLineBreakNeither = 3,
};

extern "C" {

// Properties -----------------------------------------------------------------------------------

// True when the code point has the binary property of the index; false for any other index.
bool ZRUnicodeHasProperty(char32_t codepoint, uint32_t property);
// The value of an enumerated or binary property (ICU's numbering of the values); 0 for an index
// without integer values.
int32_t ZRUnicodeGetIntegerProperty(char32_t codepoint, uint32_t property);
// The numeric value for kZRUnicodePropertyNumericValue ('P'), ICU's no-value number -123456789 for
// a character without one; NaN for any other code.
double ZRUnicodeGetNumericProperty(char32_t codepoint, uint32_t code);
// The code point mapping of code 'Q' to 'V'; kZRUnicodeNoMapping for any other code.
char32_t ZRUnicodeGetCodepointMappingProperty(char32_t codepoint, uint32_t code);
// A zero-terminated text for code 'X' (full case folding), 'Z' (full lowercase), '^' (full
// uppercase), '[' (the name) or ']' (the Unicode 1 name, empty in current Unicode); null for any
// other code. The text lives in a buffer of this module that the next call replaces.
const char16_t* ZRUnicodeGetStringProperty(char32_t codepoint, uint32_t code);
// The long name of a value of an enumerated property (ICU's static text), or null.
const char* ZRUnicodeGetPropertyValueName(uint32_t property, int32_t value);
// Evaluates one property for every code unit of a text into out, which holds count elements of
// the result type's size; both units of a surrogate pair get the pair's result. For
// kZRUnicodeResultStringAsPointers the texts all live in one block of this module, valid until the
// next such call. False, with an error pending, when a value does
// not fit the result type, the type is unknown or memory runs out; out is then partly written.
bool ZRUnicodeGetPropertyOfChars(const char16_t* units, uint32_t count, uint32_t code, uint32_t resultType,
                                 void* out);

// Alphabetic.
bool ZRUnicodeIsAlphabetic(char32_t codepoint);
// White_Space.
bool ZRUnicodeIsWhitespace(char32_t codepoint);
// General category Pc, Pd, Ps, Pe, Pi, Pf or Po.
bool ZRUnicodeIsPunctuation(char32_t codepoint);
// General category Nd.
bool ZRUnicodeIsDecimalDigit(char32_t codepoint);
// ID_Start and ID_Continue: the script tokenizer's identifier rules.
bool ZRUnicodeIsIdentifierStart(char32_t codepoint);
bool ZRUnicodeIsIdentifierPart(char32_t codepoint);

// Normalisation and case ----------------------------------------------------------------------

// The text in the named normalisation form. On success *out is a new array (no terminator) the
// caller frees with ZRMemoryDeallocate and *outCount its length. False with an error pending when
// ICU or memory fails.
bool ZRUnicodeNormaliseNFC(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount);
bool ZRUnicodeNormaliseNFKC(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount);
bool ZRUnicodeNormaliseNFD(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount);
bool ZRUnicodeNormaliseNFKD(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount);
// True when text on either side of the code point normalises to NFC independently: the code
// point starts a new normalisation segment (every code point below U+0300 does).
bool ZRUnicodeHasNFCBoundaryBefore(char32_t codepoint);
// The NFC form of units written into buffer (room for capacity units, no terminator), without
// allocating; *outCount receives its length. False, with no error pending, when the form does
// not fit or ICU fails; the buffer's content is then unspecified. Three times the input's length
// always fits.
bool ZRUnicodeNormaliseNFCIntoBuffer(const char16_t* units, uint32_t count, char16_t* buffer, uint32_t capacity,
                                     uint32_t* outCount);
// The NFD form the same way; four times the input's length always fits.
bool ZRUnicodeNormaliseNFDIntoBuffer(const char16_t* units, uint32_t count, char16_t* buffer, uint32_t capacity,
                                     uint32_t* outCount);
// Full case mapping by the locale's rules (ß uppercases to SS; Turkish and Lithuanian rules apply
// to their locales). *out is a new array with a NUL terminator that *outCount excludes.
bool ZRUnicodeLowercase(ZRLocaleRef locale, const char16_t* units, uint32_t count, char16_t** out,
                        uint32_t* outCount);
bool ZRUnicodeUppercase(ZRLocaleRef locale, const char16_t* units, uint32_t count, char16_t** out,
                        uint32_t* outCount);
// Replaces every code point by its simple lowercase mapping: the string library's fold (İ gives i,
// ß stays). *out is a new array with a NUL terminator that *outCount excludes.
bool ZRUnicodeFold(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount);

// The foundation's own tables ------------------------------------------------------------------

// True inside one of the combining-mark ranges. Meant for code points from U+0300 on.
bool ZRUnicodeIsCombiningMark(char32_t codepoint);
// True, with the Windows-1252 byte in *out, when base followed by mark is the canonical
// decomposition of a native character; false (no error) otherwise.
bool ZRUnicodeComposeToNative(char32_t base, char32_t mark, uint8_t* out);
// True inside a script written without spaces, where a line may break between any two
// characters. Meant for code points above U+0E00.
bool ZRUnicodeIsBreakAnywhere(char32_t codepoint);
// Whether a line may not break before, after, or on either side of the code point.
ZRLineBreakRestriction ZRUnicodeGetLineBreakRestriction(char32_t codepoint);

// Grapheme clusters ----------------------------------------------------------------------------

// True when a character (grapheme cluster) boundary lies between two adjacent code points. The
// rule looks at the pair alone: CR and LF are two characters, any run of regional indicators stays
// together, and an emoji joined by ZWJ breaks before the second pictograph.
bool ZRUnicodeIsGraphemeBreakBetween(char32_t left, char32_t right);
// The first character boundary after index in a UTF-16 text (surrogate pairs joined; a lone
// surrogate is a code point of its own): a value in index + 1 .. count, count when the character
// at index runs to the end. index must be below count.
uint32_t ZRUnicodeNextGraphemeBoundary(const char16_t* units, uint32_t count, uint32_t index);
// The last character boundary before index in a UTF-16 text (index above 0 and at most the text's
// length): a value in 0 .. index - 1.
uint32_t ZRUnicodePreviousGraphemeBoundary(const char16_t* units, uint32_t index);

}  // extern "C"
