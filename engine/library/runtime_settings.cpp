// Execution settings: context settings and the recursion limit.
#include "library/runtime_settings.h"

#include <algorithm>

#include "exec/exec_context.h"
#include "runtime/globals.h"

namespace {

// What the recursion limit never goes below, and what the stack in force keeps free above it.
constexpr uint64_t kMinimumRecursionLimit = 65536;

}  // namespace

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
    ctxt.SetCenturyCutoff(uint16_t(value));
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

uint32_t ZRRuntimeComputeRecursionLimit(uint32_t requested, uint64_t used, uint64_t stackSize)
{
    // Worked in 64 bits so that three times the stack in use cannot wrap.
    uint64_t limit = std::max({uint64_t(requested), 3 * used, kMinimumRecursionLimit});
    if (stackSize > kMinimumRecursionLimit)
        limit = std::min(limit, stackSize - kMinimumRecursionLimit);
    return uint32_t(std::min<uint64_t>(limit, UINT32_MAX));
}

void ZRRuntimeSetRecursionLimit(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t value)
{
    // The script stack grows down from the base the main loop recorded.
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    uint64_t used = ZRstackbase > here ? ZRstackbase - here : 0;
    ZRrecursionlimit = ZRRuntimeComputeRecursionLimit(value, used, ZReffectivestacklimit);
}
