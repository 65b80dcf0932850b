// Conversions between script values and module values. Script to module is driven by the target
// type: the named type it resolves to picks the rule, records and foreign types recurse through
// their fields and bridge types. Every nested step works on new values and hands the caller's
// value over only at the end, so a failure half way leaves the caller's value as it was.
#include "widgets/module_values.h"

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/text_to_number.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "storage/value_serialiser.h"

namespace {

// Converts values in both directions by recursion over their structure, and moves module errors
// into a script's context. Going to script, ToScript picks a rule by the value's own type code;
// going to module, Convert resolves the target type and picks a rule from that, often by way of
// the value's text form. Both carry a depth that starts at 0 and grows with each container or
// bridge, and both hand back a new reference on success. The public functions swap that reference
// into the caller's variable only once the whole conversion has succeeded.
constexpr ZRScriptErrorCode kErrorModuleDomain = 863;
constexpr ZRScriptErrorCode kErrorModuleMessage = 864;
constexpr ZRScriptErrorCode kErrorModuleTarget = 865;
constexpr ZRScriptErrorCode kErrorModuleRow = 866;
constexpr ZRScriptErrorCode kErrorModuleColumn = 897;

// The cast is unchecked and takes no reference: the type code must have been tested, or be certain
// from how the value was made, before this is used.
template <typename T>
T As(ZRValueRef value)
{
    return reinterpret_cast<T>(value);
}

// Callers pass on the false that throwing gives as their own result, and TooDeep negates it, so
// this must not return true.
bool ThrowReason(const char* reason)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithCString(reason, text.Out()))
        return false;
    return ZRErrorThrowGeneric(text.Get());
}

// Each level of nesting is a level of recursion: a value built deeper than stack files can hold
// would otherwise run the engine out of stack.
bool TooDeep(uint32_t depth)
{
    // True means that the error is pending and the caller must fail. The outermost value has depth
    // 0, so a value at depth kZRValueNestingLimit still passes and the next level down is turned
    // away.
    return depth > kZRValueNestingLimit && !ThrowReason("value nested too deeply");
}

// --- Module to script ---

bool ToScript(ZRValueRef value, uint32_t depth, ZRValueRef* out);

// Copies only on the first change, which shows as a different reference. For an array with a = 1
// and b = a list of 2 and 3, a comes back as the same value and is skipped; b comes back as a new
// array, so the whole array is copied and b is replaced in the copy. With no change the original
// is returned with one more reference.
bool ArrayToScript(ZRArrayRef array, uint32_t depth, ZRValueRef* out)
{
    ZRAutoRef<ZRArrayRef> copy;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    while (ZRArrayIterate(array, &iterator, &key, &element)) {
        ZRAutoRef<ZRValueRef> converted;
        if (!ToScript(element, depth + 1, converted.Out()))
            return false;
        if (converted.Get() == element)
            continue;
        if (!copy && !ZRArrayMutableCopy(array, copy.Out()))
            return false;
        if (!ZRArrayStoreValue(copy.Get(), true, key, converted.Get()))
            return false;
    }
    if (!copy) {
        *out = ZRValueRetain(array);
        return true;
    }
    ZRArrayRef frozen;
    if (!ZRArrayCopyAndRelease(copy.Get(), &frozen))
        return false;
    // The call above used up the copy's reference when it succeeded, so the auto ref must let go
    // of it without releasing; after a failure the auto ref still releases it.
    static_cast<void>(copy.Take());
    *out = frozen;
    return true;
}

bool ListToScript(ZRProperListRef list, uint32_t depth, ZRValueRef* out)
{
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i) {
        ZRAutoRef<ZRValueRef> converted;
        // List indexes start at 0 and the array's keys at 1: the element at i = 0 is stored under
        // 1. An empty list gives an empty array.
        if (!ToScript(ZRProperListFetchElementAtIndex(list, i), depth + 1, converted.Out()) ||
            !ZRArrayStoreValueAtIndex(array.Get(), int32_t(i + 1), converted.Get()))
            return false;
    }
    ZRArrayRef frozen;
    if (!ZRArrayCopy(array.Get(), &frozen))
        return false;
    *out = frozen;
    return true;
}

bool RecordToScript(ZRRecordRef record, uint32_t depth, ZRValueRef* out)
{
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    uintptr_t iterator = 0;
    ZRNameRef field;
    ZRValueRef element;
    while (ZRRecordIterate(record, &iterator, &field, &element)) {
        ZRAutoRef<ZRValueRef> converted;
        if (!ToScript(element, depth + 1, converted.Out()) ||
            !ZRArrayStoreValue(array.Get(), false, field, converted.Get()))
            return false;
    }
    ZRArrayRef frozen;
    if (!ZRArrayCopy(array.Get(), &frozen))
        return false;
    *out = frozen;
    return true;
}

bool ForeignToScript(ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(ZRValueGetTypeInfo(value));
    if (descriptor == nullptr || descriptor->importValue == nullptr || descriptor->bridgeType == kZRNullTypeInfo)
        return ThrowReason("unrepresentable value");
    ZRAutoRef<ZRValueRef> imported;
    if (!descriptor->importValue(descriptor, ZRForeignValueGetContentsPtr(As<ZRForeignValueRef>(value)), false,
                                 imported.Out()))
        return false;
    // The imported value may itself be a list, a record or another foreign value, so it goes
    // through the rules again; counting the step as a level bounds a chain of bridges too.
    return ToScript(imported.Get(), depth + 1, out);
}

bool ToScript(ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (TooDeep(depth))
        return false;
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
    case kZRValueTypeCodeBoolean:
    case kZRValueTypeCodeNumber:
    case kZRValueTypeCodeName:
    case kZRValueTypeCodeString:
    case kZRValueTypeCodeData:
        *out = ZRValueRetain(value);
        return true;
    case kZRValueTypeCodeArray:
        return ArrayToScript(As<ZRArrayRef>(value), depth, out);
    case kZRValueTypeCodeProperList:
        return ListToScript(As<ZRProperListRef>(value), depth, out);
    case kZRValueTypeCodeRecord:
        return RecordToScript(As<ZRRecordRef>(value), depth, out);
    case kZRValueTypeCodeForeignValue:
        return ForeignToScript(value, depth, out);
    default:
        return ThrowReason("unrepresentable value");
    }
}

// --- Script to module ---

// The outcome of one conversion: a hard failure, a value that does not convert, or the new value.
enum class Outcome { kFailed, kRefused, kConverted };

// A hard failure goes out with an error pending for the caller, while kRefused only says that the
// value has no form in the target type. *out is to be read after kConverted alone.
Outcome Fail()
{
    return Outcome::kFailed;
}

// Names become their strings, inside nested arrays too; the same value when none is inside.
Outcome NamesToStrings(ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (TooDeep(depth))
        return Fail();
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeName) {
        *out = ZRValueRetain(ZRNameGetString(As<ZRNameRef>(value)));
        return Outcome::kConverted;
    }
    // Only arrays are opened: a list or record is passed on as it is, with names inside it left
    // alone.
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        *out = ZRValueRetain(value);
        return Outcome::kConverted;
    }
    ZRArrayRef array = As<ZRArrayRef>(value);
    ZRAutoRef<ZRArrayRef> copy;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    while (ZRArrayIterate(array, &iterator, &key, &element)) {
        ZRAutoRef<ZRValueRef> converted;
        // This function never refuses, so failure is the one outcome to test for.
        if (NamesToStrings(element, depth + 1, converted.Out()) == Outcome::kFailed)
            return Fail();
        if (converted.Get() == element)
            continue;
        if ((!copy && !ZRArrayMutableCopy(array, copy.Out())) ||
            !ZRArrayStoreValue(copy.Get(), true, key, converted.Get()))
            return Fail();
    }
    if (!copy) {
        *out = ZRValueRetain(value);
        return Outcome::kConverted;
    }
    ZRArrayRef frozen;
    if (!ZRArrayCopy(copy.Get(), &frozen))
        return Fail();
    *out = frozen;
    return Outcome::kConverted;
}

// The text form of a value as module strings see it.
Outcome ToString(ZRExecContext& ctxt, ZRValueRef value, ZRStringRef* out)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeString:
        *out = ZRRetain(As<ZRStringRef>(value));
        return Outcome::kConverted;
    case kZRValueTypeCodeName:
        *out = ZRRetain(ZRNameGetString(As<ZRNameRef>(value)));
        return Outcome::kConverted;
    case kZRValueTypeCodeData: {
        // Decoding consumes a reference, and the value still belongs to the caller, so one is
        // taken for it.
        ZRDataRef data = ZRRetain(As<ZRDataRef>(value));
        return ZRStringDecodeAndRelease(data, kZRStringEncodingNative, false, out) ? Outcome::kConverted : Fail();
    }
    case kZRValueTypeCodeBoolean:
        *out = ZRRetain(value == kZRTrue ? kZRTrueString : kZRFalseString);
        return Outcome::kConverted;
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = As<ZRNumberRef>(value);
        // Reals take their text from the context's formatting; integers are written plainly and
        // keep their number with the string, so 12 becomes "12" with 12.0 attached.
        if (!ZRNumberIsInteger(number))
            return ctxt.FormatReal(ZRNumberFetchAsReal(number), out) ? Outcome::kConverted : Fail();
        ZRAutoRef<ZRStringRef> text;
        int32_t integer = ZRNumberFetchAsInteger(number);
        if (!ZRStringFormat(text.Out(), "%d", integer) || !ZRStringSetNumericValue(text.Get(), double(integer)))
            return Fail();
        *out = text.Take();
        return Outcome::kConverted;
    }
    // Both count as empty text, which lets them become null for an optional number or boolean, and
    // lets null become the empty array where an array is wanted.
    case kZRValueTypeCodeNull:
    case kZRValueTypeCodeArray:
        *out = ZRRetain(kZREmptyString);
        return Outcome::kConverted;
    default:
        return Outcome::kRefused;
    }
}

Outcome Convert(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef value, uint32_t depth, ZRValueRef* out);

Outcome ToArray(ZRExecContext& ctxt, ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray)
        return NamesToStrings(value, depth, out);
    ZRAutoRef<ZRStringRef> ignored;
    // The text is thrown away; only the outcome matters. A value with a text form becomes the
    // empty array, so "abc" gives an empty array, while a proper list is refused.
    Outcome outcome = ToString(ctxt, value, ignored.Out());
    if (outcome != Outcome::kConverted)
        return outcome;
    *out = ZRValueRetain(kZREmptyArray);
    return Outcome::kConverted;
}

Outcome ToProperList(ZRExecContext& ctxt, ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeProperList) {
        *out = ZRValueRetain(value);
        return Outcome::kConverted;
    }
    ZRAutoRef<ZRValueRef> array;
    Outcome outcome = ToArray(ctxt, value, depth, array.Out());
    if (outcome != Outcome::kConverted)
        return outcome;
    ZRProperListRef list = nullptr;
    if (!ZRArrayConvertToProperList(As<ZRArrayRef>(array.Get()), &list))
        return Fail();
    // Success with a null list means that the array has no list form, which is a refusal and not
    // an error.
    if (list == nullptr)
        return Outcome::kRefused;
    *out = list;
    return Outcome::kConverted;
}

Outcome ToRecord(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeRecord && ZRValueGetTypeInfo(value) == type) {
        *out = ZRValueRetain(value);
        return Outcome::kConverted;
    }
    ZRAutoRef<ZRValueRef> array;
    Outcome outcome = ToArray(ctxt, value, depth, array.Out());
    if (outcome != Outcome::kConverted)
        return outcome;
    // The count is compared first so that surplus keys are noticed, which the field loop alone
    // would pass over. For fields x and y, an array with x, y and z is refused by its count of 3,
    // and one with x and z by the failed lookup of y.
    uint32_t count = ZRRecordTypeInfoGetFieldCount(type);
    if (ZRArrayGetCount(As<ZRArrayRef>(array.Get())) != count)
        return Outcome::kRefused;
    ZRAutoRef<ZRRecordRef> record;
    if (!ZRRecordCreateMutable(type, record.Out()))
        return Fail();
    for (uint32_t i = 0; i < count; ++i) {
        ZRNameRef field = ZRRecordTypeInfoGetFieldName(type, i);
        ZRValueRef element;
        if (!ZRArrayFetchValue(As<ZRArrayRef>(array.Get()), false, field, &element))
            return Outcome::kRefused;
        ZRAutoRef<ZRValueRef> converted;
        // A field is converted to its own declared type, and one refusal refuses the whole record;
        // the half-filled record is then released by its auto ref.
        outcome = Convert(ctxt, ZRRecordTypeInfoGetFieldType(type, i), element, depth + 1, converted.Out());
        if (outcome != Outcome::kConverted)
            return outcome;
        if (!ZRRecordStoreValue(record.Get(), field, converted.Get()))
            return Fail();
    }
    ZRRecordRef frozen;
    if (!ZRRecordCopy(record.Get(), &frozen))
        return Fail();
    *out = frozen;
    return Outcome::kConverted;
}

Outcome ToForeign(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (ZRValueGetTypeInfo(value) == type) {
        *out = ZRValueRetain(value);
        return Outcome::kConverted;
    }
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(type);
    if (descriptor == nullptr || descriptor->bridgeType == kZRNullTypeInfo || descriptor->exportValue == nullptr)
        return Outcome::kRefused;
    ZRAutoRef<ZRValueRef> bridged;
    // The value is first brought to the bridge type and then exported from it. For a type that
    // bridges to number, the text "12" becomes the number 12 before the export. A value that
    // converts but cannot be exported is a hard failure, not a refusal.
    Outcome outcome = Convert(ctxt, descriptor->bridgeType, value, depth + 1, bridged.Out());
    if (outcome != Outcome::kConverted)
        return outcome;
    ZRForeignValueRef exported;
    if (!ZRForeignValueExport(type, bridged.Get(), &exported))
        return Fail();
    *out = exported;
    return Outcome::kConverted;
}

// An empty string given to an optional boolean or number is nothing.
bool IsEmptyString(ZRStringRef string)
{
    return ZRStringGetLength(string) == 0;
}

Outcome Convert(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef value, uint32_t depth, ZRValueRef* out)
{
    if (TooDeep(depth))
        return Fail();
    ZRResolvedTypeInfo resolved;
    if (!ZRTypeInfoResolve(type, &resolved))
        return Fail();
    // Built-in types are recognised by the named type, with the resolved type standing in when
    // there is none; the record and foreign tests further down look at the resolved type itself.
    ZRTypeInfoRef named = resolved.namedType != nullptr ? resolved.namedType : resolved.type;
    if (named == kZRAnyTypeInfo)
        return NamesToStrings(value, depth, out);
    if (named == kZRBooleanTypeInfo || named == kZRNumberTypeInfo) {
        if (ZRValueGetTypeCode(value) ==
            (named == kZRBooleanTypeInfo ? kZRValueTypeCodeBoolean : kZRValueTypeCodeNumber)) {
            *out = ZRValueRetain(value);
            return Outcome::kConverted;
        }
        ZRAutoRef<ZRStringRef> text;
        Outcome outcome = ToString(ctxt, value, text.Out());
        if (outcome != Outcome::kConverted)
            return outcome;
        // This must come before parsing: empty text is neither true nor false, so an optional
        // boolean would be refused instead of becoming null. A boolean that is not optional does
        // refuse it.
        if (resolved.isOptional && IsEmptyString(text.Get())) {
            *out = ZRValueRetain(kZRNull);
            return Outcome::kConverted;
        }
        if (named == kZRBooleanTypeInfo) {
            // Case is ignored, so "TRUE" is accepted, but there is no numeric reading: the number
            // 1 has the text "1" and is refused.
            for (ZRBooleanRef boolean : {kZRTrue, kZRFalse}) {
                if (ZRStringIsEqualTo(text.Get(), boolean == kZRTrue ? kZRTrueString : kZRFalseString,
                                      kZRStringOptionFolded)) {
                    *out = ZRValueRetain(boolean);
                    return Outcome::kConverted;
                }
            }
            return Outcome::kRefused;
        }
        double real;
        if (!ZRTypeConvertStringToReal(text.Get(), &real, ctxt.GetConvertOctals()))
            return Outcome::kRefused;
        ZRNumberRef number;
        if (!ZRNumberCreateWithReal(real, &number))
            return Fail();
        *out = number;
        return Outcome::kConverted;
    }
    // Whether the type is optional is not looked at here: null becomes the empty string either
    // way.
    if (named == kZRStringTypeInfo) {
        ZRStringRef text;
        Outcome outcome = ToString(ctxt, value, &text);
        if (outcome == Outcome::kConverted)
            *out = text;
        return outcome;
    }
    if (named == kZRDataTypeInfo) {
        if (ZRValueGetTypeCode(value) == kZRValueTypeCodeData) {
            *out = ZRValueRetain(value);
            return Outcome::kConverted;
        }
        ZRAutoRef<ZRStringRef> text;
        Outcome outcome = ToString(ctxt, value, text.Out());
        if (outcome != Outcome::kConverted)
            return outcome;
        ZRDataRef data;
        if (!ZRDataConvertStringToData(text.Get(), &data))
            return Fail();
        *out = data;
        return Outcome::kConverted;
    }
    if (named == kZRArrayTypeInfo)
        return ToArray(ctxt, value, depth, out);
    if (named == kZRProperListTypeInfo)
        return ToProperList(ctxt, value, depth, out);
    if (ZRTypeInfoIsRecord(resolved.type))
        return ToRecord(ctxt, resolved.type, value, depth, out);
    if (ZRTypeInfoIsForeign(resolved.type))
        return ToForeign(ctxt, resolved.type, value, depth, out);
    return Outcome::kRefused;
}

}  // namespace

bool ZRExtensionConvertToScriptValue(ZRExecContext&, ZRValueRef* value)
{
    ZRValueRef converted;
    if (!ToScript(*value, 0, &converted))
        return false;
    // A value that needed no change comes back as the same object with an extra reference, so
    // releasing the old one leaves it alive. The caller must own the reference in *value, since it
    // is given up here.
    ZRValueRelease(*value);
    *value = converted;
    return true;
}

bool ZRExecContextTryConvertToModuleType(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef* value, bool* convertible)
{
    ZRValueRef converted = nullptr;
    Outcome outcome = Convert(ctxt, type, *value, 0, &converted);
    // *convertible is left unset on this path, so callers must test the return value before they
    // read it.
    if (outcome == Outcome::kFailed)
        return false;
    *convertible = outcome == Outcome::kConverted;
    if (*convertible) {
        ZRValueRelease(*value);
        *value = converted;
    }
    return true;
}

bool ZRExecContextConvertToModuleType(ZRExecContext& ctxt, ZRTypeInfoRef type, ZRValueRef* value)
{
    bool convertible;
    if (!ZRExecContextTryConvertToModuleType(ctxt, type, value, &convertible))
        return false;
    // A hard failure has already left its own error pending; a refusal has not, so it gets one
    // here.
    return convertible || ThrowReason("cannot convert value");
}

bool ZRExtensionCatchErrorIntoContext(ZRExecContext& ctxt)
{
    ZRErrorRef caught;
    if (!ZRErrorCatch(&caught))
        return false;
    ZRAutoRef<ZRErrorRef> error(caught);
    // An error thrown outside any module source (a native's, a conversion's) has no levels; its
    // domain and message are still all a script can learn of it.
    ctxt.ThrowError(kErrorModuleDomain, ZRErrorGetDomain(error.Get()));
    ctxt.ThrowError(kErrorModuleMessage, ZRErrorGetMessage(error.Get()));
    // An error with two levels gives eight entries: 863 and 864 once, then 865, 866 and 897 for
    // level 0 and again for level 1.
    for (uint32_t level = 0; level < ZRErrorGetDepth(error.Get()); ++level) {
        ctxt.ThrowError(kErrorModuleTarget, ZRErrorGetTargetAtLevel(error.Get(), level));
        ctxt.ThrowErrorWithNumber(kErrorModuleRow, ZRErrorGetRowAtLevel(error.Get(), level));
        ctxt.ThrowErrorWithNumber(kErrorModuleColumn, ZRErrorGetColumnAtLevel(error.Get(), level));
    }
    return false;
}
