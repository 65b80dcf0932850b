// What the common object record of stack files shares beyond ZRObject's own operations: the
// check byte, the font table built from an object tree before it is written, and the mark that
// a record being read named a behavior.
#pragma once
#include <cstdint>

class ZRObject;

// The version every object can be written at, and where the search for a lower one starts.
constexpr uint32_t kZRObjectMinimumFileVersion = 2400;

// Raised when a record read names a behavior; the stack-file reader clears it before a file and
// resolves behaviors of the stacks read while it was set.
extern bool ZRloadingbehaviors;

// The byte that closes a record from version 2700: a fixed mix of the id written and the flags
// word written. Readers skip it.
uint8_t ZRObjectRecordCheckByte(uint32_t id, uint32_t flags);

// Clears the logical font table and fills it with the fonts that the object and everything below
// it record.
void ZRLogicalFontTableBuild(ZRObject* object, uint32_t part);
