// Unicode character properties asked of ICU through the foundation's own property indices. The
// indices follow ICU's order for the binary and enumerated properties; the tail (mask, numeric
// value, mappings, texts) has an order of its own, kept in one table. Text results live in buffers
// of this module: one for the single-character form, one block for a whole run's texts.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "unicode_private.h"

namespace {

// Indices run in three adjacent ranges: binary, enumerated, then the tail table. IcuProperty
// subtracts the start of a range to get an offset, so these bounds must stay in step with the
// public index order.
constexpr uint32_t kFirstEnumeratedIndex = kZRUnicodePropertyBidiClass;
constexpr uint32_t kLastEnumeratedIndex = kZRUnicodePropertyBidiPairedBracketType;

// ICU's property for each index from the general category mask on, in index order.
constexpr UProperty kTailProperties[] = {
    UCHAR_GENERAL_CATEGORY_MASK,    UCHAR_NUMERIC_VALUE,           UCHAR_BIDI_MIRRORING_GLYPH,
    UCHAR_SIMPLE_CASE_FOLDING,      UCHAR_SIMPLE_LOWERCASE_MAPPING, UCHAR_SIMPLE_TITLECASE_MAPPING,
    UCHAR_SIMPLE_UPPERCASE_MAPPING, UCHAR_BIDI_PAIRED_BRACKET,     UCHAR_AGE,
    UCHAR_CASE_FOLDING,             UCHAR_ISO_COMMENT,             UCHAR_LOWERCASE_MAPPING,
    UCHAR_NAME,                     UCHAR_TITLECASE_MAPPING,       UCHAR_UNICODE_1_NAME,
    UCHAR_UPPERCASE_MAPPING,
};
// Catches a missing or extra entry only; two swapped entries would still compile, so a new index
// needs its entry at the matching position.
static_assert(std::size(kTailProperties) == kZRUnicodePropertyUppercaseMapping - kZRUnicodePropertyGeneralCategoryMask + 1);

// The tests go in ascending order, and each subtraction relies on the earlier ones having ruled
// out smaller indices.
UProperty IcuProperty(uint32_t index)
{
    if (index <= kZRUnicodePropertyLastBinary)
        return UProperty(UCHAR_BINARY_START + index);
    if (index <= kLastEnumeratedIndex)
        return UProperty(UCHAR_INT_START + (index - kFirstEnumeratedIndex));
    if (index <= kZRUnicodePropertyUppercaseMapping)
        return kTailProperties[index - kZRUnicodePropertyGeneralCategoryMask];
    // ICU takes this code as no property: the binary query answers false, the integer query 0 and
    // the value name lookup null.
    return UCHAR_INVALID_CODE;
}

// Room for the longest character name and its terminator.
constexpr int32_t kTextCapacity = 256;
// Case mappings of one code point are at most three code points.
constexpr int32_t kCaseTextCapacity = 16;

// Overwritten by each ZRUnicodeGetStringProperty call, so a returned text lasts only until the
// next one.
char16_t s_text[kTextCapacity];
// Owned here; null until a run's texts are first stored and again after release.
char16_t* s_runTexts = nullptr;

// Other codes of the tail table, such as age or the full titlecase mapping, are not served as
// text: callers get null pointers for them.
bool IsTextCode(uint32_t code)
{
    return code == kZRUnicodePropertyCaseFolding || code == kZRUnicodePropertyLowercaseMapping ||
           code == kZRUnicodePropertyUppercaseMapping || code == kZRUnicodePropertyName ||
           code == kZRUnicodePropertyUnicode1Name;
}

// Writes the text of a text code (IsTextCode) for one code point, terminated, into buffer and
// returns its length; an ICU failure leaves the empty text.
int32_t MakeText(char32_t codepoint, uint32_t code, char16_t (&buffer)[kTextCapacity])
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    if (code == kZRUnicodePropertyName || code == kZRUnicodePropertyUnicode1Name) {
        char name[kTextCapacity];
        UCharNameChoice choice = code == kZRUnicodePropertyName ? U_UNICODE_CHAR_NAME : U_UNICODE_10_CHAR_NAME;
        length = u_charName(UChar32(codepoint), choice, name, kTextCapacity, &status);
        // ICU reports a name that exactly fills the array as a success with a warning, so the
        // length is tested too. Names are plain ASCII, which lets each byte widen to one unit.
        if (U_SUCCESS(status) && length < kTextCapacity)
            for (int32_t i = 0; i < length; ++i)
                buffer[i] = char16_t(uint8_t(name[i]));
    } else if (codepoint <= 0x10FFFF) {
        UChar source[2];
        int32_t sourceLength = 0;
        // The macro does no range check, hence the 0x10FFFF guard above. U+1F600 becomes D83D DE00
        // with sourceLength 2. The full mappings may lengthen the text: U+00DF uppercases to "SS",
        // length 2.
        U16_APPEND_UNSAFE(source, sourceLength, UChar32(codepoint));
        if (code == kZRUnicodePropertyCaseFolding)
            length = u_strFoldCase(buffer, kCaseTextCapacity, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
        else if (code == kZRUnicodePropertyLowercaseMapping)
            length = u_strToLower(buffer, kCaseTextCapacity, source, sourceLength, "", &status);
        else
            length = u_strToUpper(buffer, kCaseTextCapacity, source, sourceLength, "", &status);
    }
    // On overflow ICU returns the length it needed, not the length written; resetting it keeps the
    // terminator below inside the buffer.
    if (U_FAILURE(status) || length >= kTextCapacity)
        length = 0;
    buffer[length] = 0;
    return length;
}

// Results are indexed by UTF-16 unit, not by code point, so both halves of a surrogate pair get
// the same value. For the units 0041 D83D DE00, index 0 gets one value and indices 1 and 2 share
// the next. T must match the element type the caller's array has.
template <typename T>
void Store(void* out, uint32_t index, uint32_t length, T value)
{
    T* elements = static_cast<T*>(out);
    elements[index] = value;
    if (length == 2)
        elements[index + 1] = value;
}

// Fills out with pointers into one new block holding every code point's text. The block replaces
// the previous one only on success.
bool StoreTexts(const char16_t* units, uint32_t count, uint32_t code, void* out)
{
    // Two passes: the first adds up the lengths, the second writes. Uppercasing "a" and U+00DF
    // needs 2 + 3 = 5 units, with texts at offsets 0 and 2. Both passes must call MakeText with
    // the same arguments, or the block would be the wrong size.
    char16_t text[kTextCapacity];
    size_t total = 0;
    for (uint32_t i = 0, length; i < count; i += length)
        total += size_t(MakeText(ZRUnicodeCodepointAt(units, count, i, &length), code, text)) + 1;
    void* block;
    if (!ZRMemoryAllocate(total * sizeof(char16_t), &block))
        return false;
    // From here the pointers handed out for an earlier run are invalid.
    ZRUnicodeReleasePropertyTexts();
    s_runTexts = static_cast<char16_t*>(block);
    char16_t* next = s_runTexts;
    for (uint32_t i = 0, length; i < count; i += length) {
        int32_t textLength = MakeText(ZRUnicodeCodepointAt(units, count, i, &length), code, text);
        std::memcpy(next, text, (size_t(textLength) + 1) * sizeof(char16_t));
        Store<const char16_t*>(out, i, length, next);
        next += textLength + 1;
    }
    return true;
}

bool ThrowUnfitResult()
{
    return ZRUnicodeThrowICUError(U_ILLEGAL_ARGUMENT_ERROR);
}

}  // namespace

// Runs at finish and before each new block is kept; s_runTexts is null here if no run came before.
// Clearing it prevents a second free.
void ZRUnicodeReleasePropertyTexts()
{
    ZRMemoryDeallocate(s_runTexts);
    s_runTexts = nullptr;
}

bool ZRUnicodeHasProperty(char32_t codepoint, uint32_t property)
{
    return u_hasBinaryProperty(UChar32(codepoint), IcuProperty(property));
}

int32_t ZRUnicodeGetIntegerProperty(char32_t codepoint, uint32_t property)
{
    return u_getIntPropertyValue(UChar32(codepoint), IcuProperty(property));
}

// NaN marks a wrong code, not a character without a number: for that ICU returns its own marker,
// U_NO_NUMERIC_VALUE (-123456789).
double ZRUnicodeGetNumericProperty(char32_t codepoint, uint32_t code)
{
    if (code != kZRUnicodePropertyNumericValue)
        return std::numeric_limits<double>::quiet_NaN();
    return u_getNumericValue(UChar32(codepoint));
}

// A character without a mapping comes back unchanged; kZRUnicodeNoMapping answers only codes
// outside this switch. These mappings are one to one, so U+00DF stays itself in uppercase here.
char32_t ZRUnicodeGetCodepointMappingProperty(char32_t codepoint, uint32_t code)
{
    UChar32 c = UChar32(codepoint);
    switch (code) {
    case kZRUnicodePropertyBidiMirroringGlyph:
        return char32_t(u_charMirror(c));
    case kZRUnicodePropertySimpleCaseFolding:
        return char32_t(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    case kZRUnicodePropertySimpleLowercaseMapping:
        return char32_t(u_tolower(c));
    case kZRUnicodePropertySimpleTitlecaseMapping:
        return char32_t(u_totitle(c));
    case kZRUnicodePropertySimpleUppercaseMapping:
        return char32_t(u_toupper(c));
    case kZRUnicodePropertyBidiPairedBracket:
        return char32_t(u_getBidiPairedBracket(c));
    default:
        return kZRUnicodeNoMapping;
    }
}

// Null means the code is not a text code; a character without a text gives an empty string.
const char16_t* ZRUnicodeGetStringProperty(char32_t codepoint, uint32_t code)
{
    if (!IsTextCode(code))
        return nullptr;
    MakeText(codepoint, code, s_text);
    return s_text;
}

const char* ZRUnicodeGetPropertyValueName(uint32_t property, int32_t value)
{
    return u_getPropertyValueName(IcuProperty(property), value, U_LONG_PROPERTY_NAME);
}

// Needs room in out for count elements of the type resultType selects. When it fails midway,
// elements already stored stay written.
bool ZRUnicodeGetPropertyOfChars(const char16_t* units, uint32_t count, uint32_t code, uint32_t resultType,
                                 void* out)
{
    if (resultType == kZRUnicodeResultStringAsPointers) {
        if (IsTextCode(code))
            return StoreTexts(units, count, code, out);
        // A code without texts is not an error: every unit gets a null pointer.
        std::memset(out, 0, size_t(count) * sizeof(const char16_t*));
        return true;
    }
    for (uint32_t i = 0, length; i < count; i += length) {
        char32_t codepoint = ZRUnicodeCodepointAt(units, count, i, &length);
        switch (resultType) {
        case kZRUnicodeResultBinaryAsBytes:
            Store<uint8_t>(out, i, length, ZRUnicodeHasProperty(codepoint, code) ? 1 : 0);
            break;
        case kZRUnicodeResultIntegerAsBytes: {
            int32_t value = ZRUnicodeGetIntegerProperty(codepoint, code);
            // A value too large is refused rather than cut off. The category mask of a decimal
            // digit is 1 << 9 = 512, which fits 16 bits but not a byte.
            if (value < 0 || value > 0xFF)
                return ThrowUnfitResult();
            Store<uint8_t>(out, i, length, uint8_t(value));
            break;
        }
        case kZRUnicodeResultIntegerAs16Bits: {
            int32_t value = ZRUnicodeGetIntegerProperty(codepoint, code);
            if (value < 0 || value > 0xFFFF)
                return ThrowUnfitResult();
            Store<uint16_t>(out, i, length, uint16_t(value));
            break;
        }
        case kZRUnicodeResultIntegerAs32Bits: {
            int32_t value = ZRUnicodeGetIntegerProperty(codepoint, code);
            if (value < 0)
                return ThrowUnfitResult();
            Store<uint32_t>(out, i, length, uint32_t(value));
            break;
        }
        case kZRUnicodeResultNumericAsFloats:
            // Narrowing rounds ICU's no-value marker to -123456792, so it no longer equals
            // U_NO_NUMERIC_VALUE.
            Store<float>(out, i, length, float(ZRUnicodeGetNumericProperty(codepoint, code)));
            break;
        case kZRUnicodeResultNumericAsDoubles:
            Store<double>(out, i, length, ZRUnicodeGetNumericProperty(codepoint, code));
            break;
        case kZRUnicodeResultMappingAs32Bits:
            Store<char32_t>(out, i, length, ZRUnicodeGetCodepointMappingProperty(codepoint, code));
            break;
        // Reached only with at least one unit; an empty run succeeds whatever the result type.
        default:
            return ThrowUnfitResult();
        }
    }
    return true;
}

bool ZRUnicodeIsAlphabetic(char32_t codepoint)
{
    return u_hasBinaryProperty(UChar32(codepoint), UCHAR_ALPHABETIC);
}

// The White_Space property includes the no-break space U+00A0, which ICU's u_isWhitespace leaves
// out.
bool ZRUnicodeIsWhitespace(char32_t codepoint)
{
    return u_hasBinaryProperty(UChar32(codepoint), UCHAR_WHITE_SPACE);
}

// Tests the general category against all punctuation categories at once: "_" matches, while "+"
// and "$" are symbols and do not.
bool ZRUnicodeIsPunctuation(char32_t codepoint)
{
    return (U_GET_GC_MASK(UChar32(codepoint)) & U_GC_P_MASK) != 0;
}

// Accepts decimal digits of any script, such as U+0660, but not superscript two, whose category is
// other number.
bool ZRUnicodeIsDecimalDigit(char32_t codepoint)
{
    return u_charType(UChar32(codepoint)) == U_DECIMAL_DIGIT_NUMBER;
}

// "_" is not an identifier start by this property, though ZRUnicodeIsIdentifierPart accepts it; a
// syntax that allows it first must test for it separately.
bool ZRUnicodeIsIdentifierStart(char32_t codepoint)
{
    return u_hasBinaryProperty(UChar32(codepoint), UCHAR_ID_START);
}

bool ZRUnicodeIsIdentifierPart(char32_t codepoint)
{
    return u_hasBinaryProperty(UChar32(codepoint), UCHAR_ID_CONTINUE);
}
