// Encoding names, encode/decode, normalisation and code point properties. The property names
// are one table in the order of the foundation's property indices (the binary properties skip
// Ideographic, which scripts cannot ask for).
#include "library/string_encodings.h"

#include <bit>
#include <string>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/code_page.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/unicode.h"
#include "storage/text_encoding.h"

namespace {

// Turns data into text and back by encoding name, normalises text and answers Unicode properties
// of a single code point. Encoding names are reduced to a plain form and looked up in one table;
// property names are looked up in another, whose row also says which foundation query to make and
// what type of value to answer. Decoding runs in a fixed order: find the encoding, take off a
// byte-order mark, check that no byte would be dropped, then convert. Bad arguments and failed
// conversions throw the codes below, while other foundation failures set the error status.
constexpr ZRScriptErrorCode kErrorDecodeEncoding = 833;
constexpr ZRScriptErrorCode kErrorDecodeFailed = 834;
constexpr ZRScriptErrorCode kErrorEncodeEncoding = 836;
constexpr ZRScriptErrorCode kErrorEncodeFailed = 837;
constexpr ZRScriptErrorCode kErrorNormalForm = 838;
constexpr ZRScriptErrorCode kErrorNotOneCodepoint = 840;
constexpr ZRScriptErrorCode kErrorPropertyName = 841;

// The two encodings the foundation's coder leaves out go through their code pages.
constexpr ZRStringEncoding kEncodingMacRoman = ZRStringEncoding(2);
constexpr ZRStringEncoding kEncodingISOLatin1 = ZRStringEncoding(3);

// Zero means the encoding has no code page here and belongs to the foundation's coder; the callers
// test the result as a condition, so a real code page must not be zero.
uint32_t CodePageOf(ZRStringEncoding encoding)
{
    return encoding == kEncodingMacRoman ? 10000 : encoding == kEncodingISOLatin1 ? 28591 : 0;
}

// The reduced name must be spelled as ZRStringsLookupTextEncoding builds it: lower-case letters
// and digits, no separators and no zero at the start of a number. A row written as "utf-8" would
// never match.
struct EncodingName {
    const char* reduced;
    ZRStringEncoding encoding;
};
// Several names may share an encoding, as "native" and "cp1252" do. The names are distinct, so the
// order of the rows does not affect the result.
constexpr EncodingName kEncodingNames[] = {
    {"ascii", kZRStringEncodingASCII},
    {"iso88591", kEncodingISOLatin1},
    {"macroman", kEncodingMacRoman},
    {"native", kZRStringEncodingNative},
    {"utf16", kZRStringEncodingUTF16},
    {"utf16be", kZRStringEncodingUTF16BE},
    {"utf16le", kZRStringEncodingUTF16LE},
    {"utf32", kZRStringEncodingUTF32},
    {"utf32be", kZRStringEncodingUTF32BE},
    {"utf32le", kZRStringEncodingUTF32LE},
    {"utf8", kZRStringEncodingUTF8},
    {"cp1252", kZRStringEncodingNative},
};

// The kind selects the branch in ZRStringsEvalCodepointProperty, and with it the foundation query
// and the type of the answer. Rows of kind kEmptyText are known names answered with empty text,
// without a query.
enum class PropertyKind : uint8_t { kBinary, kEnumerated, kNumber, kCharacter, kText, kEmptyText };

// The index is handed to the foundation unchanged, so it must agree with the foundation's
// numbering and the kind must suit the query made for it.
struct PropertyName {
    const char* name;
    uint32_t index;
    PropertyKind kind;
};
// Index 17 has no row, so from "IDS Binary Operator" on a row's position is one less than its
// index. Code must use the index field, never the position in the array.
constexpr PropertyName kPropertyNames[] = {
    {"Alphabetic", 0, PropertyKind::kBinary},
    {"ASCII Hex Digit", 1, PropertyKind::kBinary},
    {"Bidi Control", 2, PropertyKind::kBinary},
    {"Bidi Mirrored", 3, PropertyKind::kBinary},
    {"Dash", 4, PropertyKind::kBinary},
    {"Default Ignorable Codepoint", 5, PropertyKind::kBinary},
    {"Deprecated", 6, PropertyKind::kBinary},
    {"Diacritic", 7, PropertyKind::kBinary},
    {"Extender", 8, PropertyKind::kBinary},
    {"Full Composition Exclusion", 9, PropertyKind::kBinary},
    {"Grapheme Base", 10, PropertyKind::kBinary},
    {"Grapheme Extend", 11, PropertyKind::kBinary},
    {"Grapheme Link", 12, PropertyKind::kBinary},
    {"Hex Digit", 13, PropertyKind::kBinary},
    {"Hyphen", 14, PropertyKind::kBinary},
    {"ID Continue", 15, PropertyKind::kBinary},
    {"ID Start", 16, PropertyKind::kBinary},
    {"IDS Binary Operator", 18, PropertyKind::kBinary},
    {"IDS Trinary Operator", 19, PropertyKind::kBinary},
    {"Join Control", 20, PropertyKind::kBinary},
    {"Logical Order Exception", 21, PropertyKind::kBinary},
    {"Lowercase", 22, PropertyKind::kBinary},
    {"Math", 23, PropertyKind::kBinary},
    {"Noncharacter Codepoint", 24, PropertyKind::kBinary},
    {"Quotation Mark", 25, PropertyKind::kBinary},
    {"Radical", 26, PropertyKind::kBinary},
    {"Soft Dotted", 27, PropertyKind::kBinary},
    {"Terminal Punctuation", 28, PropertyKind::kBinary},
    {"Unified Ideograph", 29, PropertyKind::kBinary},
    {"Uppercase", 30, PropertyKind::kBinary},
    {"White Space", 31, PropertyKind::kBinary},
    {"XID Continue", 32, PropertyKind::kBinary},
    {"XID Start", 33, PropertyKind::kBinary},
    {"CASE SENSITIVE", 34, PropertyKind::kBinary},
    {"STerm", 35, PropertyKind::kBinary},
    {"Variation Selector", 36, PropertyKind::kBinary},
    {"NFD INERT", 37, PropertyKind::kBinary},
    {"NFKD INERT", 38, PropertyKind::kBinary},
    {"NFC INERT", 39, PropertyKind::kBinary},
    {"NFKC INERT", 40, PropertyKind::kBinary},
    {"SEGMENT STARTER", 41, PropertyKind::kBinary},
    {"Pattern Syntax", 42, PropertyKind::kBinary},
    {"Pattern White Space", 43, PropertyKind::kBinary},
    {"POSIX ALNUM", 44, PropertyKind::kBinary},
    {"POSIX BLANK", 45, PropertyKind::kBinary},
    {"POSIX GRAPH", 46, PropertyKind::kBinary},
    {"POSIX PRINT", 47, PropertyKind::kBinary},
    {"POSIX HEX DIGIT", 48, PropertyKind::kBinary},
    {"Cased", 49, PropertyKind::kBinary},
    {"Case Ignorable", 50, PropertyKind::kBinary},
    {"Changes When Lowercased", 51, PropertyKind::kBinary},
    {"Changes When Uppercased", 52, PropertyKind::kBinary},
    {"Changes When Titlecased", 53, PropertyKind::kBinary},
    {"Changes When Casefolded", 54, PropertyKind::kBinary},
    {"Changes When Casemapped", 55, PropertyKind::kBinary},
    {"Changes When NFKC Casefolded", 56, PropertyKind::kBinary},
    {"Bidi Class", 57, PropertyKind::kEnumerated},
    {"Block", 58, PropertyKind::kEnumerated},
    {"Canonical Combining Class", 59, PropertyKind::kEnumerated},
    {"Decomposition Type", 60, PropertyKind::kEnumerated},
    {"East Asian Width", 61, PropertyKind::kEnumerated},
    {"General Category", 62, PropertyKind::kEnumerated},
    {"Joining Group", 63, PropertyKind::kEnumerated},
    {"Joining Type", 64, PropertyKind::kEnumerated},
    {"Line Break", 65, PropertyKind::kEnumerated},
    {"Numeric Type", 66, PropertyKind::kEnumerated},
    {"Script", 67, PropertyKind::kEnumerated},
    {"Hangul Syllable Type", 68, PropertyKind::kEnumerated},
    {"NFD Quick Check", 69, PropertyKind::kEnumerated},
    {"NFKD Quick Check", 70, PropertyKind::kEnumerated},
    {"NFC Quick Check", 71, PropertyKind::kEnumerated},
    {"NFKC Quick Check", 72, PropertyKind::kEnumerated},
    {"LEAD CANONICAL COMBINING CLASS", 73, PropertyKind::kEnumerated},
    {"TRAIL CANONICAL COMBINING CLASS", 74, PropertyKind::kEnumerated},
    {"Grapheme Cluster Break", 75, PropertyKind::kEnumerated},
    {"Sentence Break", 76, PropertyKind::kEnumerated},
    {"Word Break", 77, PropertyKind::kEnumerated},
    {"Bidi Paired Bracket Type", 78, PropertyKind::kEnumerated},
    {"GENERAL CATEGORY MASK", 79, PropertyKind::kEnumerated},
    {"Numeric Value", 80, PropertyKind::kNumber},
    {"Bidi Mirroring Glyph", 81, PropertyKind::kCharacter},
    {"Simple Case Folding", 82, PropertyKind::kCharacter},
    {"Simple Lowercase Mapping", 83, PropertyKind::kCharacter},
    {"Simple Titlecase Mapping", 84, PropertyKind::kCharacter},
    {"Simple Uppercase Mapping", 85, PropertyKind::kCharacter},
    {"Bidi Paired Bracket", 86, PropertyKind::kCharacter},
    {"Age", 87, PropertyKind::kEmptyText},
    {"Case Folding", 88, PropertyKind::kText},
    {"ISO Comment", 89, PropertyKind::kEmptyText},
    {"Lowercase Mapping", 90, PropertyKind::kText},
    {"Name", 91, PropertyKind::kText},
    {"Titlecase Mapping", 92, PropertyKind::kEmptyText},
    {"Unicode 1 Name", 93, PropertyKind::kText},
    {"Uppercase Mapping", 94, PropertyKind::kText},
};

// Returns false so that a helper with a bool result can fail in one statement. The pending
// foundation error is cleared, leaving the context's status as the sign of failure.
bool FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

bool EqualIgnoringAsciiCase(const char* a, const std::string& b)
{
    // The index is declared outside the loop because the final test needs to know where the
    // comparison stopped.
    size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        // Folds A to Z alone, independent of the locale; setting bit 0x20 turns 'A' (0x41) into
        // 'a' (0x61).
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    // Both strings must end together. "Dash" against "dashes" stops at 4 with letters left over,
    // so a mere prefix is no match.
    return a[i] == 0 && i == b.size();
}

// The property row of a name, or null.
const PropertyName* FindProperty(ZRStringRef property)
{
    // The name is copied into single bytes first, so each row can be compared without going back
    // to the script string.
    std::string name;
    for (uint32_t i = 0, n = ZRStringGetLength(property); i < n; ++i) {
        const char16_t unit = ZRStringGetCharAtIndex(property, i);
        if (unit >= 0x80)
            return nullptr;  // every known name is ASCII
        // Underscores count as spaces, so "white_space" finds "White Space". The narrowing loses
        // nothing, as the unit is below 0x80 by now.
        name.push_back(unit == u'_' ? ' ' : char(unit));
    }
    for (const PropertyName& row : kPropertyNames)
        if (EqualIgnoringAsciiCase(row.name, name))
            return &row;
    return nullptr;
}

// On failure out is left unset and the context already carries the error status, so the callers
// here can ignore the returned value.
bool MakeText(ZRExecContext& ctxt, const char* text, ZRValueRef* out)
{
    ZRStringRef string;
    if (!ZRStringCreateWithCString(text, &string))
        return FailSilently(ctxt);
    *out = string;
    return true;
}

// The length of the byte-order mark that begins data when encoding is host-order UTF-16 or UTF-32,
// with *encoding then the order the mark names; 0 otherwise.
uint32_t TakeByteOrderMark(ZRDataRef data, ZRStringEncoding* encoding)
{
    const bool utf16 = *encoding == kZRStringEncodingUTF16;
    // An encoding named with its order, such as "utf16le", is left alone: a mark at the start of
    // such data is not removed.
    if (!utf16 && *encoding != kZRStringEncodingUTF32)
        return 0;
    uint32_t length;
    ZRTextEncoding marked = ZRTextDetectEncoding(ZRDataGetBytePtr(data), ZRDataGetLength(data), &length);
    // FF FE 00 00 also begins little-endian UTF-16 whose first character is a NUL.
    if (utf16 && marked == kZRTextEncodingUTF32LE) {
        // For example, FF FE 00 00 read as UTF-16 loses two bytes and keeps 00 00, a single NUL
        // character. Without this step the mark would be refused below as belonging to UTF-32.
        marked = kZRTextEncodingUTF16LE;
        length = 2;
    }
    // The mark must belong to the same family as the named encoding. A UTF-8 mark on data named
    // "utf16" takes nothing off and leaves the encoding as it was.
    const bool fits = utf16 ? marked == kZRTextEncodingUTF16LE || marked == kZRTextEncodingUTF16BE
                            : marked == kZRTextEncodingUTF32LE || marked == kZRTextEncodingUTF32BE;
    if (!fits)
        return 0;
    *encoding = ZRTextEncodingToStringEncoding(marked);
    return length;
}

}  // namespace

// Whether the decoder keeps every byte: it drops ill-formed UTF-8 (stray, truncated, overlong,
// encoded surrogates, past U+10FFFF), UTF-32 units past U+10FFFF and a partial last unit, which
// for a script asking for text is a failed conversion, not text with pieces missing.
bool ZRStringsDecodesWhole(ZRDataRef data, ZRStringEncoding encoding)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint32_t count = ZRDataGetLength(data);
    switch (encoding) {
    case kZRStringEncodingUTF8:
        for (uint32_t i = 0; i < count;) {
            const uint8_t lead = bytes[i];
            uint32_t length;
            // These limits are for the second byte only. Some lead bytes narrow them below; later
            // bytes have the full range 80 to BF.
            uint8_t low = 0x80, high = 0xBF;
            if (lead < 0x80) {
                ++i;
                continue;
            }
            // C0 and C1 are left out because they could only begin overlong forms of ASCII.
            // Together with stray bytes 80 to BF and leads above F4 they reach the final else and
            // fail.
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                // After E0 a second byte below A0 would be an overlong form of a character that
                // fits in two bytes.
                low = lead == 0xE0 ? 0xA0 : 0x80;
                // After ED a second byte above 9F would encode a surrogate: ED A0 80 stands for
                // U+D800.
                high = lead == 0xED ? 0x9F : 0xBF;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                // After F0 a second byte below 90 would be an overlong form of a character that
                // fits in three bytes.
                low = lead == 0xF0 ? 0x90 : 0x80;
                // After F4 the limit is 8F, since F4 90 80 80 would be 0x110000, one past the last
                // code point.
                high = lead == 0xF4 ? 0x8F : 0xBF;
            } else {
                return false;
            }
            // The length test comes first so that bytes[i + 1] is not read past the end of a
            // truncated sequence. The subtraction cannot wrap, because i is below count here.
            if (count - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
                return false;
            // The second byte was tested above, so this starts at 2 and does nothing for a
            // two-byte sequence.
            for (uint32_t k = 2; k < length; ++k)
                if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                    return false;
            i += length;
        }
        return true;
    case kZRStringEncodingUTF16:
    case kZRStringEncodingUTF16LE:
    case kZRStringEncodingUTF16BE:
        // Only a partial last unit is looked for here; the pairing of surrogates is not examined.
        return count % 2 == 0;
    case kZRStringEncodingUTF32:
    case kZRStringEncodingUTF32LE:
    case kZRStringEncodingUTF32BE: {
        if (count % 4 != 0)
            return false;
        // UTF-32 named without an order is read in the machine's own order. If the data had a
        // mark, ZRStringsEvalTextDecode has already replaced the encoding by one with an explicit
        // order.
        const bool big = encoding == kZRStringEncodingUTF32BE ||
                         (encoding == kZRStringEncodingUTF32 && std::endian::native == std::endian::big);
        for (uint32_t i = 0; i < count; i += 4) {
            uint32_t value = 0;
            // Builds the value from its most significant byte down. Little-endian data is
            // therefore read from the unit's last byte: 41 00 00 00 gives 0x41.
            for (uint32_t k = 0; k < 4; ++k)
                value = value << 8 | bytes[i + (big ? k : 3 - k)];
            if (value > 0x10FFFF)
                return false;
        }
        return true;
    }
    // The remaining encodings have no partial or ill-formed units to look for here, so they go on
    // to the decoder.
    default:
        return true;
    }
}

// Whether the text holds a surrogate that is not half of a pair: UTF-8 and UTF-32 have no form
// for it (the UTF-8 coder would write the surrogate's own three bytes, which no decoder reads).
bool ZRStringsHasLoneSurrogate(ZRStringRef text)
{
    // Native text is stored as single bytes and cannot contain surrogates, so it needs no scan.
    if (ZRStringIsNative(text))
        return false;
    const char16_t* units = ZRStringGetCharPtr(text);
    const uint32_t length = ZRStringGetLength(text);
    for (uint32_t i = 0; units != nullptr && i < length; ++i) {
        if (units[i] < 0xD800 || units[i] > 0xDFFF)
            continue;
        // Three cases fail: a low surrogate with no high one before it, a high one at the end of
        // the text, and a high one not followed by a low one. The end test comes before the read
        // of units[i + 1]. DE00 D83D fails at its first unit.
        if (units[i] > 0xDBFF || i + 1 == length || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            return true;
        // Steps over the low half of a good pair, which would otherwise be taken for a lone one on
        // the next turn.
        ++i;
    }
    return false;
}

bool ZRStringsDecodeText(ZRDataRef data, ZRStringEncoding encoding, ZRStringRef* out)
{
    // A non-zero code page takes this path; the others fall through to the foundation's coder. No
    // check for dropped bytes is made here, so a caller that needs one runs ZRStringsDecodesWhole
    // first.
    if (const uint32_t codePage = CodePageOf(encoding))
        return ZRCodePageDecode(data, codePage, out);
    return ZRStringDecode(data, encoding, false, out);
}

bool ZRStringsEncodeText(ZRStringRef text, ZRStringEncoding encoding, ZRDataRef* out)
{
    // Makes the same choice as ZRStringsDecodeText, so that both directions use the same coder for
    // an encoding.
    if (const uint32_t codePage = CodePageOf(encoding))
        return ZRCodePageEncode(text, codePage, out);
    return ZRStringEncode(text, encoding, false, out);
}

bool ZRStringsLookupTextEncoding(ZRStringRef name, ZRStringEncoding* out)
{
    std::string reduced;
    // Tells whether a zero is part of a number already begun or stands at its start. Leading zeros
    // are dropped, so "UTF-08" reduces to "utf8".
    bool inDigits = false;
    for (uint32_t i = 0, n = ZRStringGetLength(name); i < n; ++i) {
        const char16_t unit = ZRStringGetCharAtIndex(name, i);
        // Letters and digits are kept; hyphens, spaces and other ASCII signs match no branch and
        // vanish. "ISO-8859-1" becomes "iso88591" and "UTF-16 LE" becomes "utf16le".
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) {
            reduced.push_back(char(unit | 0x20));
            inDigits = false;
        } else if ((unit >= u'1' && unit <= u'9') || (unit == u'0' && inDigits)) {
            reduced.push_back(char(unit));
            inDigits = true;
        } else if (unit > 0x80) {
            // Such a character is left out of the reduced name but ends the number, so a zero
            // after it counts as leading.
            inDigits = false;
        }
    }
    for (const EncodingName& row : kEncodingNames)
        if (reduced == row.reduced) {
            *out = row.encoding;
            return true;
        }
    // An unknown name leaves *out unset, so callers must test the result before using the
    // encoding.
    return false;
}

void ZRStringsEvalTextDecode(ZRExecContext& ctxt, ZRStringRef encoding, ZRDataRef data, ZRStringRef* out)
{
    ZRStringEncoding found;
    if (!ZRStringsLookupTextEncoding(encoding, &found)) {
        ctxt.ThrowError(kErrorDecodeEncoding);
        return;
    }
    // UTF-16 or UTF-32 named without an order: a leading byte-order mark says which, and is no
    // part of the text; host order read over the other order's mark would make every character
    // another.
    ZRAutoRef<ZRDataRef> unmarked;
    // The call also changes found to the order the mark names. FE FF 00 41 named "utf16" gives a
    // mark of 2 bytes, big-endian order and the data 00 41, which is "A".
    if (const uint32_t mark = TakeByteOrderMark(data, &found); mark != 0) {
        if (!ZRDataCreateWithBytes(ZRDataGetBytePtr(data) + mark, ZRDataGetLength(data) - mark, unmarked.Out())) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        // From here data is borrowed from unmarked, which is declared outside this block so that
        // the copy lives until the decoding is done. The caller's own data is not changed.
        data = unmarked.Get();
    }
    // This must follow the mark's removal, because the check depends on the byte order now in
    // found. UTF-32 data checked in the wrong order would show values far past U+10FFFF.
    if (!ZRStringsDecodesWhole(data, found)) {
        ctxt.ThrowError(kErrorDecodeFailed);
        return;
    }
    if (!ZRStringsDecodeText(data, found, out)) {
        // The foundation's own error is cleared first, and the script gets the decode error in its
        // place.
        ZRErrorReset();
        ctxt.ThrowError(kErrorDecodeFailed);
    }
}

void ZRStringsEvalTextEncode(ZRExecContext& ctxt, ZRStringRef encoding, ZRStringRef text, ZRDataRef* out)
{
    ZRStringEncoding found;
    if (!ZRStringsLookupTextEncoding(encoding, &found)) {
        ctxt.ThrowError(kErrorEncodeEncoding);
        return;
    }
    // Stopped before the coder runs, since its output could not be read back: U+D800 would become
    // ED A0 80, which ZRStringsDecodesWhole refuses.
    if (found == kZRStringEncodingUTF8 && ZRStringsHasLoneSurrogate(text)) {
        ctxt.ThrowError(kErrorEncodeFailed);
        return;
    }
    if (!ZRStringsEncodeText(text, found, out)) {
        // As in decoding, the foundation's error gives way to the script error.
        ZRErrorReset();
        ctxt.ThrowError(kErrorEncodeFailed);
    }
}

void ZRStringsEvalNormalizeText(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef form, ZRStringRef* out)
{
    // Null stands for a form not recognised. The four functions share one signature, so the choice
    // is made once and the call below is the same for each.
    bool (*normalise)(ZRStringRef, ZRStringRef*) = nullptr;
    if (ZRStringIsEqualToCString(form, "NFC", kZRStringOptionCaseless))
        normalise = ZRStringNormalizedCopyNFC;
    else if (ZRStringIsEqualToCString(form, "NFD", kZRStringOptionCaseless))
        normalise = ZRStringNormalizedCopyNFD;
    else if (ZRStringIsEqualToCString(form, "NFKC", kZRStringOptionCaseless))
        normalise = ZRStringNormalizedCopyNFKC;
    else if (ZRStringIsEqualToCString(form, "NFKD", kZRStringOptionCaseless))
        normalise = ZRStringNormalizedCopyNFKD;
    if (normalise == nullptr) {
        ctxt.ThrowError(kErrorNormalForm);
        return;
    }
    // The decomposing forms widen their argument's storage in place: native text goes to them as a
    // UTF-16 copy, since the text may be a literal's constant or a variable's value, which stays
    // native for its holders.
    ZRAutoRef<ZRStringRef> widened;
    // The composing forms, and text that is already UTF-16, skip the copy.
    if ((normalise == ZRStringNormalizedCopyNFD || normalise == ZRStringNormalizedCopyNFKD) && ZRStringIsNative(text)) {
        if (!ZRStringUnicodeCopy(text, widened.Out())) {
            FailSilently(ctxt);
            return;
        }
        // The local parameter now points at the copy, which widened keeps alive through the call
        // below.
        text = widened.Get();
    }
    if (!normalise(text, out))
        FailSilently(ctxt);
}

void ZRStringsEvalCodepointProperty(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef property, ZRValueRef* out)
{
    const uint32_t length = ZRStringGetLength(text);
    // Accepts one unit or one surrogate pair. Empty text and a letter with a separate accent are
    // both refused. This test precedes the name lookup, so when both arguments are wrong the code
    // point error is the one thrown.
    if (!(length == 1 || (length == 2 && ZRStringIsValidSurrogatePair(text, 0)))) {
        ctxt.ThrowError(kErrorNotOneCodepoint);
        return;
    }
    const char32_t codepoint = ZRStringGetCodepointAtIndex(text, 0);
    const PropertyName* row = FindProperty(property);
    if (row == nullptr) {
        ctxt.ThrowError(kErrorPropertyName);
        return;
    }
    switch (row->kind) {
    case PropertyKind::kBinary:
        // The answer is the text "true" or "false", not a boolean value.
        MakeText(ctxt, ZRUnicodeHasProperty(codepoint, row->index) ? "true" : "false", out);
        return;
    case PropertyKind::kEnumerated: {
        const int32_t value = ZRUnicodeGetIntegerProperty(codepoint, row->index);
        // The value's name is preferred; a value for which the foundation returns no name is
        // answered as its number, so scripts may get either type.
        if (const char* name = ZRUnicodeGetPropertyValueName(row->index, value)) {
            MakeText(ctxt, name, out);
            return;
        }
        ZRNumberRef number;
        if (!ZRNumberCreateWithInteger(value, &number)) {
            FailSilently(ctxt);
            return;
        }
        *out = number;
        return;
    }
    case PropertyKind::kNumber: {
        ZRNumberRef number;
        // A real number is needed because numeric values may be fractions: U+00BD, one half, is
        // 0.5.
        if (!ZRNumberCreateWithReal(ZRUnicodeGetNumericProperty(codepoint, row->index), &number)) {
            FailSilently(ctxt);
            return;
        }
        *out = number;
        return;
    }
    case PropertyKind::kCharacter: {
        const char32_t mapped = ZRUnicodeGetCodepointMappingProperty(codepoint, row->index);
        char16_t units[2];
        // A code point without a mapping gives a count of 0 and so an empty string, with units
        // left unread. A mapping above U+FFFF needs both units.
        const uint32_t count = mapped == kZRUnicodeNoMapping ? 0 : ZRStringCodepointToSurrogates(mapped, units);
        ZRStringRef string;
        if (!ZRStringCreateWithChars(units, count, &string)) {
            FailSilently(ctxt);
            return;
        }
        *out = string;
        return;
    }
    case PropertyKind::kText: {
        // Text mappings may be longer than one character, so they come as a string rather than as
        // a code point.
        const char16_t* units = ZRUnicodeGetStringProperty(codepoint, row->index);
        ZRStringRef string;
        if (!ZRStringCreateWithWString(units, &string)) {
            FailSilently(ctxt);
            return;
        }
        *out = string;
        return;
    }
    // Age, ISO Comment and Titlecase Mapping end here: the answer is empty for every code point,
    // yet the names count as known and throw no error.
    case PropertyKind::kEmptyText:
        MakeText(ctxt, "", out);
        return;
    }
}
