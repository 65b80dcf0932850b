// The registry: keys under named roots ("HKEY_CURRENT_USER\Software\Name\value"), each holding
// typed values, kept in a file store (platform/registry_file.h) that tests point at a folder of
// their own. Key and value names compare caselessly. "HKEY_LOCAL_MACHINE_32" reads a view of
// its own; writes under it go to "HKEY_LOCAL_MACHINE". Problems come back as an error text in
// *error (null when there is none) with the answer true; false means out-of-memory is pending, or,
// for a set, a value of the wrong kind for its type (nothing pending then).
#pragma once
#include <cstdint>

#include "foundation/types.h"

// The value at path: a string for the string types, data for the others, and its type name.
// A path naming a key rather than a value gives "" of type "none"; a value of zero bytes gives
// null for both. Errors: "no key" (no "\"), "bad key", "can't find key".
bool ZRSystemQueryRegistry(ZRStringRef path, ZRValueRef* value, ZRStringRef* typeName, ZRStringRef* error);
// Makes the key (and those above it) and writes the value: types 1, 2, 6 and 7 take a string,
// 0 takes null, the others data (4 bytes for dword types, 8 for qword). An empty value deletes
// the named value. Errors: "bad key", "bad key specified" (a root alone), "can't create key",
// "can't delete value", "can't set value".
bool ZRSystemSetRegistry(ZRStringRef path, ZRValueRef value, uint32_t type, ZRStringRef* error);
// Removes the key after the root with everything under it. Errors: "no key", "bad key",
// "could not delete key".
bool ZRSystemDeleteRegistry(ZRStringRef path, ZRStringRef* error);
// The names of the key's subkeys, one a line. Error: "bad key".
bool ZRSystemListRegistry(ZRStringRef path, ZRStringRef* list, ZRStringRef* error);
// The type number of a type name ("binary" 3, "dword" 4, "multisz" 7, "qword" 11 ...), caseless;
// null or an unknown name gives 1 (string).
uint32_t ZRSystemRegistryTypeFromName(ZRStringRef name);
// Whether the key at path (root and subkeys, no value) exists; false with nothing pending when
// the store cannot be read, with out-of-memory pending when memory runs out.
bool ZRSystemRegistryKeyExists(ZRStringRef path, bool* exists);
// Makes path (a file's path; null: the user's configuration folder) the store.
void ZRSystemSetRegistryLocation(const char* path);
