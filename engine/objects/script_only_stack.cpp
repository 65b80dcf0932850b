// Reading and writing the text of script-only stacks. The header line is read with the script
// reader, so quoting and white space follow the language; parse errors of a text that is not a
// script-only stack are suppressed, since such a text is simply tried as something else.
#include "objects/script_only_stack.h"

#include "exec/error_list.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "foundation/value.h"
#include "storage/text_encoding.h"
#include "storage/text_utf8.h"
#include "syntax/keyword_table.h"
#include "syntax/property_code.h"
#include "syntax/script_point.h"

namespace {

constexpr uint8_t kUTF8Mark[3] = {0xEF, 0xBB, 0xBF};

// Raises error suppression for a scope.
struct SuppressErrors {
    SuppressErrors() { ++ZRsuppresserrors; }
    ~SuppressErrors() { --ZRsuppresserrors; }
};

bool TokenIsProperty(const ZRScriptPoint& point, ZRPropertyCode code)
{
    const ZRKeywordRow* row;
    return point.GetLastSymbol() != kZRScriptSymbolQuote &&
           point.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal && row->type == kZRTokenTypeProperty &&
           row->code == code;
}

// Reads the next token; true when it is a string literal, whose text goes to *out.
bool NextIsQuoted(ZRScriptPoint& point, ZRStringRef* out, bool* outFailed)
{
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(point, &symbol) != kZRParseNormal || point.GetLastSymbol() != kZRScriptSymbolQuote)
        return false;
    if (!ZRStringCreateWithChars(point.GetTokenChars(), point.GetTokenLength(), out)) {
        *outFailed = true;
        return false;
    }
    return true;
}

// Reads the header line from the normalised text. False with *outFailed when memory ran out.
bool ReadHeaderLine(ZRStringRef text, ZRScriptOnlyStackText* out, bool* outFailed)
{
    SuppressErrors suppress;
    ZRScriptPoint point;
    if (!ZRScriptPointInitWithText(point, text)) {
        *outFailed = true;
        return false;
    }
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(point, &symbol) != kZRParseNormal || !TokenIsProperty(point, kZRPropertyScript))
        return false;
    ZRAutoRef<ZRStringRef> name, behavior;
    if (!NextIsQuoted(point, name.Out(), outFailed))
        return false;
    ZRParseStatus status = ZRScriptPointNext(point, &symbol);
    if (status == kZRParseNormal) {
        if (point.GetLastSymbol() == kZRScriptSymbolQuote || !point.TokenIs("with"))
            return false;
        if (ZRScriptPointNext(point, &symbol) != kZRParseNormal || !TokenIsProperty(point, kZRPropertyBehavior))
            return false;
        if (!NextIsQuoted(point, behavior.Out(), outFailed))
            return false;
        status = ZRScriptPointNext(point, &symbol);
    }
    if (status != kZRParseEndOfLine && status != kZRParseEndOfScript)
        return false;
    out->name = name.Take();
    out->behavior = behavior.Take();
    return true;
}

// A quote or a line end would end the name early, and a zero ends the script reader's text.
bool HasUnwritableChar(ZRStringRef name)
{
    uint32_t length = ZRStringGetLength(name);
    for (uint32_t i = 0; i < length; ++i) {
        char16_t c = ZRStringGetCharAtIndex(name, i);
        if (c == '"' || c == '\r' || c == '\n' || c == 0)
            return true;
    }
    return false;
}

}  // namespace

ZRScriptOnlyStackText::~ZRScriptOnlyStackText()
{
    ZRValueRelease(name);
    ZRValueRelease(behavior);
    ZRValueRelease(script);
}

bool ZRScriptOnlyStackParseText(ZRStringRef text, ZRScriptOnlyStackText* out, bool* outIsStack)
{
    *outIsStack = false;
    ZRAutoRef<ZRStringRef> normalised;
    ZRLineEndingStyle style;
    if (!ZRStringNormalizeLineEndings(text, kZRLineEndingStyleLineFeed, 0, normalised.Out(), &style))
        return false;
    bool failed = false;
    if (!ReadHeaderLine(normalised.Get(), out, &failed))
        return !failed;

    uint32_t lineFeed;
    ZRAutoRef<ZRStringRef> script;
    uint32_t length = ZRStringGetLength(normalised.Get());
    if (!ZRStringFirstIndexOfChar(normalised.Get(), '\n', 0, kZRStringOptionExact, &lineFeed))
        lineFeed = length;
    ZRRange rest = {lineFeed + 1 > length ? length : lineFeed + 1, 0};
    rest.length = length - rest.offset;
    if (!ZRStringCopySubstring(normalised.Get(), rest, script.Out()))
        return false;
    out->script = script.Take();
    out->lineEnding = style;
    *outIsStack = true;
    return true;
}

bool ZRScriptOnlyStackDecodeBytes(const uint8_t* bytes, uint64_t length, ZRStringRef* out)
{
    uint32_t markLength;
    ZRTextEncoding detected = ZRTextDetectEncoding(bytes, length, &markLength);
    ZRStringEncoding encoding = kZRStringEncodingNative;
    // Editors mostly save UTF-8 without a mark; such text is read as what it is, while text in the
    // native encoding (which is almost never well-formed UTF-8 beyond ASCII) stays native.
    if (detected == kZRTextEncodingUTF8 || (markLength == 0 && ZRTextLooksLikeUTF8(bytes, size_t(length))))
        encoding = kZRStringEncodingUTF8;
    else if (detected == kZRTextEncodingUTF16LE)
        encoding = kZRStringEncodingUTF16LE;
    else if (detected == kZRTextEncodingUTF16BE)
        encoding = kZRStringEncodingUTF16BE;
    return ZRStringCreateWithBytes(bytes + markLength, size_t(length - markLength), encoding, false, out);
}

bool ZRScriptOnlyStackParseBytes(const uint8_t* bytes, uint64_t length, ZRScriptOnlyStackText* out, bool* outIsStack)
{
    *outIsStack = false;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRScriptOnlyStackDecodeBytes(bytes, length, text.Out()))
        return false;
    return ZRScriptOnlyStackParseText(text.Get(), out, outIsStack);
}

bool ZRScriptOnlyStackNameIsWritable(ZRStringRef name)
{
    return !HasUnwritableChar(name);
}

bool ZRScriptOnlyStackFormat(ZRStringRef name, ZRStringRef behavior, ZRStringRef script, ZRLineEndingStyle lineEnding,
                             ZRDataRef* out)
{
    ZRAutoRef<ZRStringRef> text, converted;
    bool made = behavior != nullptr ? ZRStringFormat(text.Out(), "script \"%@\" with behavior \"%@\"\n%@", name,
                                                     behavior, script)
                                    : ZRStringFormat(text.Out(), "script \"%@\"\n%@", name, script);
    if (!made)
        return false;
    if (!ZRStringNormalizeLineEndings(text.Get(), lineEnding, 0, converted.Out(), nullptr))
        return false;
    ZRAutoRef<ZRDataRef> encoded;
    if (!ZRStringEncode(converted.Get(), kZRStringEncodingUTF8, false, encoded.Out()))
        return false;
    ZRAutoRef<ZRDataRef> mark;
    if (!ZRDataCreateWithBytes(kUTF8Mark, sizeof kUTF8Mark, mark.Out()))
        return false;
    return ZRDataCreateWithData(out, mark.Get(), encoded.Get());
}
