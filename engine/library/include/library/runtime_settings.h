// The accessors of the global properties that steer how scripts run. Those of the context
// ("casesensitive", "formsensitive", "centurycutoff", "convertoctals", "wholematches",
// "usesystemdate", "useunicode", the four delimiters, "numberformat") read and write the context
// running the "set" or the property reference, so a setting lasts for that handler's run; the
// others ("allowinterrupts", "explicitvariables", "preservevariables", "stacklimit", "recursionlimit", the security
// properties) are engine-wide. Secure mode only ever tightens: no setter gives a category back.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;
struct ZRPropertyCustomDescriptor;

// The native value of "numberformat": what ZRParseNumberFormat reads from a pattern.
struct ZRNumberFormatValue {
    uint16_t width;
    uint16_t trailing;
    uint16_t forced;
};
// Its custom type: the text is a pattern such as "0.00##".
extern const ZRPropertyCustomDescriptor kZRPropertyCustomNumberFormat;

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

// Delimiters: getters hand out a new reference; setters keep the context's string when the new
// one is equal to it.
void ZRRuntimeGetItemDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRRuntimeSetItemDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRRuntimeGetColumnDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRRuntimeSetColumnDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRRuntimeGetLineDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRRuntimeSetLineDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRRuntimeGetRowDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRRuntimeSetRowDelimiter(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);

// value points at a ZRNumberFormatValue.
void ZRRuntimeGetNumberFormat(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, void* value);
void ZRRuntimeSetNumberFormat(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const void* value);

void ZRRuntimeGetAllowInterrupts(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetAllowInterrupts(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetExplicitVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetExplicitVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetPreserveVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetPreserveVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);

// "stacklimit" is the size asked for (the main loop moves to a machine stack of that size); the
// effective form is the size in force, read-only.
void ZRRuntimeGetStackLimit(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRRuntimeSetStackLimit(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
void ZRRuntimeGetEffectiveStackLimit(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);

// "securemode" reads true when every category is forbidden; setting it to anything forbids them
// all, as the "-f" option does. "securitycategories" is every category's bit; the permissions are
// the bits of the categories still allowed, and setting them forbids every category not given.
void ZRRuntimeGetSecureMode(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRRuntimeSetSecureMode(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRRuntimeGetSecurityCategories(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRRuntimeGetSecurityPermissions(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRRuntimeSetSecurityPermissions(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
