// Execution settings: context settings, the engine-wide flags and limits, and secure mode.
#include "library/runtime_settings.h"

#include <algorithm>

#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/secure_mode.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/number_format.h"
#include "objects/property_table.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "syntax/expression_parser.h"

namespace {

// What the recursion limit never goes below, and what the stack in force keeps free above it.
constexpr uint64_t kMinimumRecursionLimit = 65536;

// A delimiter the context already holds an equal copy of is not replaced.
void SetDelimiter(ZRExecContext& ctxt, ZRStringRef current, ZRStringRef value,
                  void (ZRExecContext::*set)(ZRStringRef))
{
    // With no current delimiter there is nothing to compare, so the value goes straight to the
    // setter. Otherwise an exact match ends the call before the context is touched.
    if (current != nullptr && ZRStringIsEqualTo(current, value, kZRStringOptionExact))
        return;
    (ctxt.*set)(value);
}

// Turns format text into the three parts of a ZRNumberFormatValue. The void pointer has to point
// at storage for that struct, because the cast cannot check it.
void ParseNumberFormatText(ZRExecContext& ctxt, ZRStringRef text, void* value)
{
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text, &length);
    // Without native characters there is nothing to parse: the pending error is swapped for an
    // error status on the context, and the value is left as it was.
    if (chars == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    auto* format = static_cast<ZRNumberFormatValue*>(value);
    ZRParseNumberFormat(chars, length, &format->width, &format->trailing, &format->forced);
}

// The reverse of ParseNumberFormatText: builds the text from the three stored parts and, like it,
// reports failure through the context's status rather than as a pending error.
void FormatNumberFormatText(ZRExecContext& ctxt, const void* value, ZRStringRef* out)
{
    const auto* format = static_cast<const ZRNumberFormatValue*>(value);
    if (!ZRMakeNumberFormat(format->width, format->trailing, format->forced, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// Nothing is released here, so ZRNumberFormatValue must not gain a field that owns memory: it
// would leak.
void FreeNothing(ZRExecContext&, void*) {}

}  // namespace

// The size and both converters have to describe the same struct, since the property code sees the
// value only as untyped storage.
const ZRPropertyCustomDescriptor kZRPropertyCustomNumberFormat = {
    "Engine.NumberFormat", sizeof(ZRNumberFormatValue), ParseNumberFormatText, FormatNumberFormatText, FreeNothing};

// The settings from here to the century, octal, date and Unicode ones live in the context passed
// in. The target parameter is unnamed because the object has no say in them.
void ZRRuntimeGetCaseSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = ctxt.GetCaseSensitive();
}

void ZRRuntimeSetCaseSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    ctxt.SetCaseSensitive(value);
}

void ZRRuntimeGetFormSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = ctxt.GetFormSensitive();
}

void ZRRuntimeSetFormSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    ctxt.SetFormSensitive(value);
}

void ZRRuntimeGetCenturyCutoff(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, int32_t& value)
{
    value = ctxt.GetCenturyCutoff();
}

void ZRRuntimeSetCenturyCutoff(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, int32_t value)
{
    // Narrowed to 16 bits on the way in: 2035 passes unchanged, as does anything from -32768 to
    // 32767.
    ctxt.SetCenturyCutoff(int16_t(value));
}

void ZRRuntimeGetConvertOctals(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = ctxt.GetConvertOctals();
}

void ZRRuntimeSetConvertOctals(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    ctxt.SetConvertOctals(value);
}

void ZRRuntimeGetWholeMatches(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = ctxt.GetWholeMatches();
}

void ZRRuntimeSetWholeMatches(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    ctxt.SetWholeMatches(value);
}

void ZRRuntimeGetUseSystemDate(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = ctxt.GetUseSystemDate();
}

void ZRRuntimeSetUseSystemDate(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    ctxt.SetUseSystemDate(value);
}

void ZRRuntimeGetUseUnicode(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool& value)
{
    value = ctxt.GetUseUnicode();
}

void ZRRuntimeSetUseUnicode(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    ctxt.SetUseUnicode(value);
}

void ZRRuntimeGetRecursionLimit(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZRrecursionlimit;
}

// Takes the largest of the request, three times the stack in use and the minimum, then caps it by
// the stack size. With 100000 requested, 50000 used and a stack of 8388608 the result is 150000; a
// request of 10000000 on the same stack is cut to 8323072.
uint32_t ZRRuntimeComputeRecursionLimit(uint32_t requested, uint64_t used, uint64_t stackSize)
{
    // Worked in 64 bits so that three times the stack in use cannot wrap.
    uint64_t limit = std::max({uint64_t(requested), 3 * used, kMinimumRecursionLimit});
    // The test keeps the unsigned subtraction from reaching zero or wrapping on a tiny stack,
    // where no cap is applied. The cap comes after the maximum, so it wins over the request.
    if (stackSize > kMinimumRecursionLimit)
        limit = std::min(limit, stackSize - kMinimumRecursionLimit);
    // A limit too large for the 32-bit setting becomes 4294967295 instead of losing its high bits.
    return uint32_t(std::min<uint64_t>(limit, UINT32_MAX));
}

// The script's number is a request: what ends up stored, and what the getter then reports, is the
// computed limit, which may be higher or lower.
void ZRRuntimeSetRecursionLimit(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    // The script stack grows down from the base the main loop recorded.
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    // If the recorded base is not above this frame, as when it is still zero, the use counts as 0;
    // the plain unsigned subtraction would give a huge number.
    uint64_t used = ZRstackbase > here ? ZRstackbase - here : 0;
    // The cap is worked from the effective stack limit, not from ZRstacklimit, which a script can
    // change without the running stack changing here.
    ZRrecursionlimit = ZRRuntimeComputeRecursionLimit(value, used, ZReffectivestacklimit);
    // The guard update takes no argument, so the new limit has to be in the global before this
    // call.
    ZRRecursionGuardUpdate();
}

void ZRRuntimeGetItemDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    // The caller receives a reference of its own and must release it; the context keeps the one it
    // holds. The other delimiter getters follow the same rule.
    value = ZRRetain(ctxt.GetItemDelimiter());
}

void ZRRuntimeSetItemDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    // The current delimiter is passed without a retain because SetDelimiter reads it only before
    // it calls the setter that may replace it.
    SetDelimiter(ctxt, ctxt.GetItemDelimiter(), value, &ZRExecContext::SetItemDelimiter);
}

void ZRRuntimeGetColumnDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(ctxt.GetColumnDelimiter());
}

void ZRRuntimeSetColumnDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    SetDelimiter(ctxt, ctxt.GetColumnDelimiter(), value, &ZRExecContext::SetColumnDelimiter);
}

void ZRRuntimeGetLineDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(ctxt.GetLineDelimiter());
}

void ZRRuntimeSetLineDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    SetDelimiter(ctxt, ctxt.GetLineDelimiter(), value, &ZRExecContext::SetLineDelimiter);
}

void ZRRuntimeGetRowDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(ctxt.GetRowDelimiter());
}

void ZRRuntimeSetRowDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    SetDelimiter(ctxt, ctxt.GetRowDelimiter(), value, &ZRExecContext::SetRowDelimiter);
}

// The braces fill the struct by position, so width, trailing and forced must stay in that order.
void ZRRuntimeGetNumberFormat(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, void* value)
{
    *static_cast<ZRNumberFormatValue*>(value) = {ctxt.GetNumberFormatWidth(), ctxt.GetNumberFormatTrailing(),
                                                 ctxt.GetNumberFormatForced()};
}

void ZRRuntimeSetNumberFormat(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, const void* value)
{
    const auto* format = static_cast<const ZRNumberFormatValue*>(value);
    // The three parts are set in one call, so a script never changes the width while keeping an
    // old trailing or forced part.
    ctxt.SetNumberFormat(format->width, format->trailing, format->forced);
}

void ZRRuntimeGetAllowInterrupts(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = ZRallowinterrupts;
}

// From here on the values are globals: the context is ignored, and a change made by one script
// holds for the whole engine.
void ZRRuntimeSetAllowInterrupts(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    ZRallowinterrupts = value;
}

void ZRRuntimeGetExplicitVariables(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = ZRexplicitvariables;
}

void ZRRuntimeSetExplicitVariables(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    ZRexplicitvariables = value;
}

void ZRRuntimeGetPreserveVariables(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = ZRpreservevariables;
}

void ZRRuntimeSetPreserveVariables(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    ZRpreservevariables = value;
}

void ZRRuntimeGetStackLimit(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZRstacklimit;
}

void ZRRuntimeSetStackLimit(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    // Only the requested limit is stored. ZReffectivestacklimit stays as it is, so the two getters
    // can give different answers.
    ZRstacklimit = value;
}

void ZRRuntimeGetEffectiveStackLimit(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZReffectivestacklimit;
}

void ZRRuntimeGetSecureMode(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    // True only when every category bit is set. If just some categories are restricted, the masked
    // value differs from the full set and the answer is false.
    value = (ZRsecuremode & kZRSecurityAllCategories) == kZRSecurityAllCategories;
}

void ZRRuntimeSetSecureMode(ZRExecContext&, const ZRKeyedObjectTarget&, bool)
{
    // Whatever the value: secure mode can be entered from script but never left.
    ZRnofiles = true;
    // Setting the full set is what makes ZRRuntimeGetSecureMode answer true from now on.
    ZRsecuremode = kZRSecurityAllCategories;
}

void ZRRuntimeGetSecurityCategories(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    // The answer is the full set of categories, whatever is restricted at the moment; the
    // permissions getter below is the one that asks for the current state.
    value = kZRSecurityAllCategories;
}

void ZRRuntimeGetSecurityPermissions(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = ZRSecurityGetPermissions();
}

void ZRRuntimeSetSecurityPermissions(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    ZRSecuritySetPermissions(value);
}
