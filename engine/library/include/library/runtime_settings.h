// The accessors of the global properties that steer how scripts run. Those of the context
// ("casesensitive", "formsensitive", "centurycutoff", "convertoctals", "wholematches",
// "usesystemdate", "useunicode") read and write the context running the "set" or the property
// reference, so a setting lasts for that handler's run; "recursionlimit" is engine-wide.
#pragma once
#include <cstdint>

class ZRExecContext;
struct ZRKeyedObjectTarget;

void ZRRuntimeGetCaseSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetCaseSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetFormSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetFormSensitive(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetCenturyCutoff(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRRuntimeSetCenturyCutoff(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t value);
void ZRRuntimeGetConvertOctals(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetConvertOctals(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetWholeMatches(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetWholeMatches(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetUseSystemDate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetUseSystemDate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetUseUnicode(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetUseUnicode(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);

void ZRRuntimeGetRecursionLimit(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
// The new limit is the largest of the value, three times the script stack in use and 64 KiB,
// capped at the stack size in force less 64 KiB.
void ZRRuntimeSetRecursionLimit(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// The same rule on plain numbers: used is the script stack in use, stackSize the size in force.
uint32_t ZRRuntimeComputeRecursionLimit(uint32_t requested, uint64_t used, uint64_t stackSize);
