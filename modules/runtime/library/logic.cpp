// The logic module's natives: booleans compared, negated, and turned into text and back. Parsing
// takes "true" and "false" in any case and nothing else, white space included.
#include "foundation/string.h"
#include "foundation/value.h"
#include "modules/standard_library.h"

namespace {

ZRValueRef ParseBool(ZRStringRef text)
{
    if (ZRStringIsEqualTo(text, kZRTrueString, kZRStringOptionFolded))
        return ZRValueRetain(kZRTrue);
    if (ZRStringIsEqualTo(text, kZRFalseString, kZRStringOptionFolded))
        return ZRValueRetain(kZRFalse);
    return ZRValueRetain(kZRNull);
}

}  // namespace

void ZRLogicEvalNot(bool operand, bool* outValue)
{
    *outValue = !operand;
}

void ZRLogicEvalIsEqualTo(bool left, bool right, bool* outValue)
{
    *outValue = left == right;
}

void ZRLogicEvalIsNotEqualTo(bool left, bool right, bool* outValue)
{
    *outValue = left != right;
}

ZRStringRef ZRLogicExecFormatBoolAsString(bool target)
{
    return ZRRetain(target ? kZRTrueString : kZRFalseString);
}

void ZRLogicEvalBoolFormattedAsString(bool target, ZRStringRef* outValue)
{
    *outValue = ZRLogicExecFormatBoolAsString(target);
}

ZRValueRef ZRLogicExecParseStringAsBool(ZRStringRef target)
{
    return ParseBool(target);
}

void ZRLogicEvalStringParsedAsBool(ZRStringRef target, ZRValueRef* outValue)
{
    *outValue = ParseBool(target);
}
