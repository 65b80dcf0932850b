// Parse and format callbacks of the object model's custom property types. None of the native
// values owns anything, so the four share one free that does nothing.
#include "objects/property_custom_types.h"

#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "objects/number_format.h"
#include "objects/text_style.h"

namespace {

// Converts four kinds of property value between script text and native storage that the caller
// supplies as an untyped pointer. A parse callback reports unusable text by throwing a script
// error on the context; a format callback hands out a string reference that the caller then holds.
// The descriptors at the end tie each pair to a value size, which must be that of the type both
// callbacks cast to.
void FreeNothing(ZRExecContext&, void*) {}

// Hands a new string to *out, or fails the context when memory ran out. text is read only after
// made, the formatter of the same call, has run.
void FormatResult(ZRExecContext& context, bool made, const ZRStringRef& text, ZRStringRef* out)
{
    // text comes by reference because arguments are evaluated in no fixed order: by value it could
    // be copied before the formatter had filled it.
    if (made) {
        *out = text;
        return;
    }
    // The pending foundation error is dropped and the context's status carries the failure; *out
    // is not written.
    ZRErrorReset();
    context.SetStatus(kZRExecStatusError);
}

void ParseLayer(ZRExecContext& context, ZRStringRef text, void* value)
{
    int32_t layer;
    if (ZRStringIsEqualToCString(text, "top", kZRStringOptionCaseless))
        layer = kZRLayerTop;
    else if (ZRStringIsEqualToCString(text, "bottom", kZRStringOptionCaseless))
        layer = kZRLayerBottom;
    else if (!ZRStringToInteger(text, &layer)) {
        // Returning here keeps the unset layer from being stored.
        context.ThrowError(kZRScriptErrorPropertyLayer);
        return;
    }
    *static_cast<int32_t*>(value) = layer;
}

void FormatLayer(ZRExecContext& context, const void* value, ZRStringRef* out)
{
    // The words are not restored: a layer set as "top" is written as the decimal value of
    // kZRLayerTop.
    ZRStringRef text;
    FormatResult(context, ZRStringFormat(&text, "%d", int(*static_cast<const int32_t*>(value))), text, out);
}

void ParseTriState(ZRExecContext& context, ZRStringRef text, void* value)
{
    bool flag;
    // Stored as 0 for false, 1 for true and 2 for mixed; FormatTriState relies on the same
    // numbers.
    if (ZRStringIsEqualToCString(text, "mixed", kZRStringOptionCaseless))
        *static_cast<uint32_t*>(value) = 2;
    else if (ZRTypeConvertStringToBool(text, &flag))
        *static_cast<uint32_t*>(value) = flag ? 1 : 0;
    else
        context.ThrowError(kZRScriptErrorPropertyBooleanOrShadow);
}

void FormatTriState(ZRExecContext&, const void* value, ZRStringRef* out)
{
    uint32_t state = *static_cast<const uint32_t*>(value);
    // The three strings are shared constants, so the chosen one is retained to give the caller a
    // reference of its own.
    ZRStringRef text = state == 2 ? kZRMixedString : state != 0 ? kZRTrueString : kZRFalseString;
    *out = static_cast<ZRStringRef>(ZRValueRetain(text));
}

void ParseTextStyle(ZRExecContext& context, ZRStringRef text, void* value)
{
    if (!ZRTextStyleParse(text, static_cast<ZRTextStyle*>(value)))
        context.ThrowError(kZRScriptErrorPropertyTextStyle, text);
}

void FormatTextStyle(ZRExecContext& context, const void* value, ZRStringRef* out)
{
    ZRStringRef text;
    FormatResult(context, ZRTextStyleFormat(*static_cast<const ZRTextStyle*>(value), &text), text, out);
}

void ParseShadow(ZRExecContext& context, ZRStringRef text, void* value)
{
    bool flag;
    int16_t offset;
    auto* shadow = static_cast<ZRShadowValue*>(value);
    // The boolean reading is tried first and isFlag records which one applied: "true" is stored as
    // {true, 1}, an offset of 5 as {false, 5}.
    if (ZRTypeConvertStringToBool(text, &flag))
        *shadow = {true, int16_t(flag ? 1 : 0)};
    else if (ZRStringToInt16(text, &offset))
        *shadow = {false, offset};
    else
        context.ThrowError(kZRScriptErrorPropertyBooleanOrShadow);
}

void FormatShadow(ZRExecContext& context, const void* value, ZRStringRef* out)
{
    const auto* shadow = static_cast<const ZRShadowValue*>(value);
    // {true, 1} reads back as the word for true, while {false, 1} reads back as "1".
    if (shadow->isFlag) {
        *out = static_cast<ZRStringRef>(ZRValueRetain(shadow->value != 0 ? kZRTrueString : kZRFalseString));
        return;
    }
    ZRStringRef text;
    FormatResult(context, ZRStringFormat(&text, "%d", int(shadow->value)), text, out);
}

}  // namespace

// ZRPropertyRowIsWellFormed refuses a row whose descriptor has a value size above
// kZRPropertyCustomValueMaxSize, so check that limit before enlarging a native type.
constexpr ZRPropertyCustomDescriptor kZRPropertyCustomLayer = {"Interface.Layer", sizeof(int32_t), ParseLayer,
                                                               FormatLayer, FreeNothing};
constexpr ZRPropertyCustomDescriptor kZRPropertyCustomTriState = {"Interface.TriState", sizeof(uint32_t),
                                                                  ParseTriState, FormatTriState, FreeNothing};
constexpr ZRPropertyCustomDescriptor kZRPropertyCustomTextStyle = {"Interface.TextStyle", sizeof(ZRTextStyle),
                                                                   ParseTextStyle, FormatTextStyle, FreeNothing};
constexpr ZRPropertyCustomDescriptor kZRPropertyCustomShadow = {"Interface.Shadow", sizeof(ZRShadowValue),
                                                                ParseShadow, FormatShadow, FreeNothing};
