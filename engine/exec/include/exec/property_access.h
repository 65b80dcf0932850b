// Reading and writing a property row through the execution context: the fetch calls the row's
// getter and turns its native output into an exec value, the store turns an exec value into the
// setter's native input, with the range checks and the errors of bad values. Lists, words and
// custom texts go through their own texts (exec/property_lists.h, exec/property_words.h, the
// descriptors' parse and format).
#pragma once
#include "objects/property_table.h"

class ZRExecContext;
struct ZRExecValue;

// Calls the row's getter for target and sets out (which must hold nothing owned) to what it gave:
// a new value the caller releases. False, out untouched, when the getter or a conversion failed;
// the context's status then says how (0, 10 or 11).
bool ZRExecFetchProperty(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                         ZRExecValue& out);

// Converts value (consumed on every path) to the row's native form and calls the setter with it;
// the setter of a kZRPropertyTypeExecValue row borrows the value itself. An empty value gives the
// setter of an optional type no value. False, the setter not called, with the status 0 when the
// value does not convert (nothing recorded: the caller names the error) or fails a range or parse
// check (453, 849, 853, 854, 855 or the custom type's error recorded); false too when the setter
// failed.
bool ZRExecStoreProperty(ZRExecContext& context, const ZRPropertyInfo& row, const ZRKeyedObjectTarget& target,
                         ZRExecValue& value);
