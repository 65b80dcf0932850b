// The lookup rule of property tables, kept as the scan it is defined by, and the shape check of a
// row. Lookups go through the derived index; the scan is what builds the index and what tests
// hold it against.
#pragma once
#include "objects/property_table.h"

// The defining rule: scan each table of the chain in order, most derived first; the first row
// whose code, key flag and scope equal the request's, and whose effective flag does too when the
// row is paired, answers.
const ZRPropertyInfo* ZRPropertyTableLookupLinear(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                                  bool keyed, ZRPropertyChunkScope scope);

// True when the row's getter and setter have the native form its type exchanges (or are absent),
// a read-only type has no setter, and its descriptor is of the kind the type needs.
bool ZRPropertyRowIsWellFormed(const ZRPropertyInfo& row);

// True when every row is well formed, every paired row has its partner (same code, key flag and
// scope, the other effective flag) and no code, key flag and scope has both a paired and an
// unpaired row. Parents are not examined.
bool ZRPropertyTableIsWellFormed(const ZRPropertyTable* table);
