// What the common object record of stack files shares beyond ZRObject's own operations: the
// check byte, the font table built from an object tree before it is written, and the mark that
// a record being read named a behavior.
#pragma once
#include <cstdint>

class ZRObject;

// The version every object can be written at, and where the search for a lower one starts.
constexpr uint32_t kZRObjectMinimumFileVersion = 2400;

// What records add to the card coordinates they write. A scrolled group adds its scroll offsets
// while it writes what it holds, so that its members are stored where they lie unscrolled and a
// group read back starts at its origin with its members in their places.
struct ZRRecordOffset {
    int32_t x = 0;
    int32_t y = 0;
};
extern ZRRecordOffset ZRrecordoffset;

// A coordinate as a record writes it: moved by the offset's share for its axis, kept in 16 bits.
int16_t ZRRecordOffsetApply(int16_t value, int32_t offset);

// Raised when a record read names a behavior; the stack-file reader clears it before a file and
// resolves behaviors of the stacks read while it was set.
extern bool ZRloadingbehaviors;

// The byte that closes a record from version 2700: a fixed mix of the id written and the flags
// word written. Readers skip it.
uint8_t ZRObjectRecordCheckByte(uint32_t id, uint32_t flags);

// Clears the logical font table and fills it with the fonts that the object and everything below
// it record.
void ZRLogicalFontTableBuild(ZRObject* object, uint32_t part);
