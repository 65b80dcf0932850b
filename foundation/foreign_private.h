// What the foreign modules share inside the foundation: the libffi type of each layout code, the
// rule by which C structures place their fields, the builtin C types' start-up, and the record of
// a foreign value.
#pragma once
#include <ffi.h>

#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "value_private.h"

// The libffi type of a layout code; null for codes of 13 and more.
ffi_type* ZRForeignLayoutFfiType(uint8_t code);

// C structures of layout codes (every code valid), placed as libffi places them: each field at the
// next multiple of its alignment. PlaceField takes the end of the previous field, returns the
// field's offset and moves *end past the field; the size includes the tail padding to the largest
// alignment.
uint64_t ZRForeignLayoutPlaceField(uint64_t* end, uint8_t code);
uint64_t ZRForeignLayoutStructureSize(const uint8_t* codes, uint32_t count);

// The builtin C type (a named foreign type info, borrowed) of a layout code 1 to 12, else null.
ZRTypeInfoRef ZRForeignBuiltinTypeOfCode(uint8_t code);
// Start-up and finish of the builtin C types, within the foreign types' steps.
bool ZRForeignCreateBuiltinTypes();
void ZRForeignReleaseBuiltinTypes();

// A foreign value: its type (retained; null only while the value is being made), then the
// contents at an offset aligned for any scalar.
struct ZRForeignValueRecord : ZRTypedRecord<__ZRForeignValue> {};

constexpr size_t kZRForeignContentsOffset =
    (sizeof(ZRForeignValueRecord) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
