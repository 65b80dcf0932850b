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

// The engine's own clipboard (dragBoard false) and drag board, as scripts filled them through the
// clipboard and drag data properties (each board serves its plain, raw and full forms): the keys,
// one a line, and whether a key is among them.
void ZRPasteboardEvalKeys(ZRExecContext& ctxt, bool dragBoard, ZRStringRef* out);
bool ZRPasteboardHasKey(bool dragBoard, ZRNameRef key);
// The object pickle on the engine's clipboard (borrowed), or null when it holds none.
ZRDataRef ZRPasteboardPeekObjects();
// Empties the engine's clipboard and puts the pickle (retained) on it as its objects. False with
// out-of-memory pending.
bool ZRPasteboardStoreObjects(ZRDataRef pickle);
// the clipboard: the main kind of what the engine's clipboard holds ("text", "image", "files",
// "private" or "objects", the first present in that order), or "empty".
void ZRPasteboardEvalClipboard(ZRExecContext& ctxt, ZRStringRef& r);
