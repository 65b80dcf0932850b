// The engine's global properties ("the itemdelimiter", "the stacklimit", ...): one table of the
// rows object classes use, without a parent, whose accessors forward to the settings bodies of
// the script library. A reference is answered by the first row with its code and key presence
// (and, for a paired row, its effective flag); lookups go through the table's index.
#pragma once
#include "objects/property_table.h"

extern const ZRPropertyTable ZRglobalproperties;

// The row answering a reference, or null when no row serves it.
inline const ZRPropertyInfo* ZRGlobalPropertyFind(ZRPropertyCode code, bool effective, bool keyed)
{
    return ZRPropertyTableLookup(&ZRglobalproperties, code, effective, keyed, kZRPropertyChunkScopeObject);
}

class ZRExecContext;
class ZRProperty;
struct ZRExecValue;

// The body of "set": stores value (consumed) through the property node; error 535 when the
// store fails.
void ZRRuntimeExecSet(ZRExecContext& ctxt, ZRProperty& property, ZRExecValue& value);

// Stores text (copied) as "httpProxy": start-up takes it from the user's Internet settings.
// False with out-of-memory pending.
bool ZRGlobalPropertiesSetHTTPProxy(ZRStringRef text);
