// Strict type tests, the command line and the small answers about the engine itself. (Name-based UUIDs are in uuid.cpp, with the others.)
#include "library/runtime_types.h"

#include "exec/exec_context.h"
#include "exec/secure_mode.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "runtime/engine.h"
#include "system/system.h"

namespace {

constexpr ZRScriptErrorCode kErrorArgumentZero = 862;
// Reported for both heap and stack space. Neither is measured, so a script cannot use the figure
// to judge what is left.
constexpr int32_t kReportedSpace = 1000000;

ZRValueTypeCode TypeOf(ZRValueRef value)
{
    return ZRValueGetTypeCode(value);
}

// Picks the integer test or the real test by the flag. Anything that is not already a number
// fails, so the string "12" is neither.
bool IsNumberOfKind(ZRValueRef value, bool integer)
{
    // This check must come before the cast below, which is valid only for a number value.
    if (TypeOf(value) != kZRValueTypeCodeNumber)
        return false;
    ZRNumberRef number = static_cast<ZRNumberRef>(value);
    return integer ? ZRNumberIsInteger(number) : ZRNumberIsReal(number);
}

}  // namespace

// The strict tests look at the type code and convert nothing. Each negative form calls its
// positive one and inverts the result, so a change to a test belongs in the positive form alone.
void ZRRuntimeEvalIsStrictlyNothing(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeNull;
}

void ZRRuntimeEvalIsNotStrictlyNothing(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyNothing(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyABoolean(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeBoolean;
}

void ZRRuntimeEvalIsNotStrictlyABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyABoolean(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAnInteger(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = IsNumberOfKind(value, true);
}

void ZRRuntimeEvalIsNotStrictlyAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAnInteger(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAReal(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = IsNumberOfKind(value, false);
}

void ZRRuntimeEvalIsNotStrictlyAReal(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAReal(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAString(ZRExecContext&, ZRValueRef value, bool& r)
{
    // A name is text under a type code of its own, so both codes count as a string. Binary data
    // has a third code and does not.
    r = TypeOf(value) == kZRValueTypeCodeString || TypeOf(value) == kZRValueTypeCodeName;
}

void ZRRuntimeEvalIsNotStrictlyAString(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAString(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyABinaryString(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeData;
}

void ZRRuntimeEvalIsNotStrictlyABinaryString(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyABinaryString(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalIsStrictlyAnArray(ZRExecContext&, ZRValueRef value, bool& r)
{
    r = TypeOf(value) == kZRValueTypeCodeArray;
}

void ZRRuntimeEvalIsNotStrictlyAnArray(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRuntimeEvalIsStrictlyAnArray(ctxt, value, r);
    r = !r;
}

void ZRRuntimeEvalCommandName(ZRExecContext&, ZRStringRef& r)
{
    // The fallback is retained too, so the caller can release the result the same way in both
    // cases.
    r = ZRRetain(ZRcommandname != nullptr ? ZRcommandname : kZREmptyString);
}

void ZRRuntimeEvalCommandArguments(ZRExecContext&, ZRArrayRef& r)
{
    r = ZRRetain(ZRcommandarguments != nullptr ? ZRcommandarguments : kZREmptyArray);
}

void ZRRuntimeEvalCommandArgumentsIndex(ZRExecContext& ctxt, uint32_t index, ZRStringRef& r)
{
    // Arguments count from 1. Zero is an error and leaves the result unset, while an index past
    // the end gives an empty string.
    if (index == 0) {
        ctxt.ThrowError(kErrorArgumentZero);
        return;
    }
    ZRValueRef element = nullptr;
    // The range test comes before the cast, as an index above 2147483647 would not fit the signed
    // key.
    if (ZRcommandarguments == nullptr || index > uint32_t(INT32_MAX) ||
        !ZRArrayFetchValueAtIndex(ZRcommandarguments, int32_t(index), &element)) {
        r = ZRRetain(kZREmptyString);
        return;
    }
    if (!ctxt.ConvertToString(element, &r))
        return;
}

void ZRRuntimeEvalHeapSpace(ZRExecContext&, int32_t& r)
{
    r = kReportedSpace;
}

void ZRRuntimeEvalStackSpace(ZRExecContext&, int32_t& r)
{
    r = kReportedSpace;
}

// Answers by trying: the block is allocated and freed at once, so true describes this moment and
// reserves nothing.
void ZRRuntimeEvalHasMemory(ZRExecContext& ctxt, ZRValueRef bytes, ZRValueRef* r)
{
    constexpr ZRScriptErrorCode kErrorOperand = 244;
    // 2^47 bytes: the user address space of 64-bit Linux; no larger block can ever be had, and an
    // unsigned 32-bit count would cut 1e18 down to 4 GB and answer true.
    constexpr double kAddressSpace = 140737488355328.0;
    double count;
    if (!ctxt.ConvertToReal(bytes, &count)) {
        ctxt.ThrowError(kErrorOperand);
        return;
    }
    bool had = false;
    // Compared as a real before the cast to size_t, which is undefined for a value out of range.
    // NaN fails the comparison and answers false.
    if (count < kAddressSpace) {
        void* block;
        // Counts below 1, negative ones included, ask for 0 bytes; 1.9 asks for 1.
        had = ZRMemoryAllocate(count < 1 ? 0 : size_t(count), &block);
        if (had)
            ZRMemoryDeallocate(block);
        else
            ZRErrorReset();
    }
    *r = ZRValueRetain(had ? kZRTrue : kZRFalse);
}

// Unlike the strict tests this goes through text, so the string "12" counts as a number. If the
// value has no string form, the result is left unset.
void ZRRuntimeEvalIsNumber(ZRExecContext& ctxt, ZRValueRef value, ZRValueRef* r)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.ConvertToString(value, text.Out()))
        return;
    double number;
    const bool isNumber = ZRTypeConvertStringToReal(text.Get(), &number, false);
    // Text that is no number is an ordinary false answer, so an error left by the attempt must not
    // stay pending.
    ZRErrorReset();
    *r = ZRValueRetain(isNumber ? kZRTrue : kZRFalse);
}

void ZRRuntimeEvalAlternateLanguages(ZRExecContext&, ZRStringRef& r)
{
    // The permission is tested first, so a refused script never starts the system listing. Refusal
    // and a failed listing both give an empty string.
    if (!ZRSecurityCanDoAlternate() || !ZRSystemListAlternateLanguages(&r)) {
        ZRErrorReset();
        r = ZRRetain(kZREmptyString);
    }
}
