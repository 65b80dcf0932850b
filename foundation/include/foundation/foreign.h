// Foreign types and foreign values: how C data crosses into values and back. A foreign type info
// (kind 0xFB) is made from a descriptor that gives the C size, the libffi layout, the value type it
// bridges to, and the operations on C values of the type. A foreign value (kind 15) boxes one C
// value with its type; it is immutable. Contents are always addressed as bytes of the type's size.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// Layout codes: one per libffi element of a foreign type (one for a scalar, one per field of a
// structure). A code of 13 or more stands for no type.
enum ZRForeignLayoutCode : uint8_t {
    kZRForeignLayoutVoid = 0,
    kZRForeignLayoutBool = 1,
    kZRForeignLayoutUInt8 = 2,
    kZRForeignLayoutSInt8 = 3,
    kZRForeignLayoutUInt16 = 4,
    kZRForeignLayoutSInt16 = 5,
    kZRForeignLayoutUInt32 = 6,
    kZRForeignLayoutSInt32 = 7,
    kZRForeignLayoutUInt64 = 8,
    kZRForeignLayoutSInt64 = 9,
    kZRForeignLayoutFloat = 10,
    kZRForeignLayoutDouble = 11,
    kZRForeignLayoutPointer = 12,
};

// What a foreign type is. The type info keeps a copy (with its own copy of the layout codes), and
// every operation that takes the descriptor receives that copy. Operations returning bool fail
// with an error pending unless their comment says otherwise.
struct ZRForeignTypeDescriptor {
    uint64_t size;              // bytes of one C value
    ZRTypeInfoRef baseType;     // the foreign type this one extends, kZRNullTypeInfo for none
    ZRTypeInfoRef bridgeType;   // the value type C values convert to and from, kZRNullTypeInfo for none
    const uint8_t* layout;      // ZRForeignLayoutCode values
    uint32_t layoutCount;
    // Sets fresh storage to the type's initial state; may be null.
    bool (*initialize)(void* contents);
    // Ends a C value's life; must be present.
    void (*finalize)(void* contents);
    // Whether a C value stands for a value at all (one that does not converts to kZRNull); may be
    // null: every value is defined.
    bool (*defined)(void* contents);
    // Moves (the source is given up) or copies a C value into new storage.
    bool (*move)(const ZRForeignTypeDescriptor* descriptor, void* source, void* target);
    bool (*copy)(const ZRForeignTypeDescriptor* descriptor, void* source, void* target);
    bool (*equal)(const ZRForeignTypeDescriptor* descriptor, void* contents, void* other, bool* out);
    bool (*hash)(const ZRForeignTypeDescriptor* descriptor, void* contents, uint32_t* out);
    // A value of the bridge type made from a C value; null when there is no bridge.
    bool (*importValue)(const ZRForeignTypeDescriptor* descriptor, void* contents, bool release, ZRValueRef* out);
    // Writes the C form of a value of the bridge type; with release set, takes over the caller's
    // reference on success. Null when there is no bridge.
    bool (*exportValue)(const ZRForeignTypeDescriptor* descriptor, ZRValueRef value, bool release, void* contents);
    // The description of a C value; may be null.
    bool (*describe)(const ZRForeignTypeDescriptor* descriptor, void* contents, ZRStringRef* out);
    // The type a C value widens to under C's default argument promotions, kZRNullTypeInfo for none,
    // and the widening in place (the storage has room for the promoted type); null for none.
    ZRTypeInfoRef promotedType;
    void (*promote)(void* contents);
};

extern "C" {

// The errors of foreign conversion (domain "runtime"), with the information "type" and "reason",
// or "field" (counted from 1) and "reason" for aggregates.
extern ZRTypeInfoRef kZRForeignImportErrorTypeInfo;
extern ZRTypeInfoRef kZRForeignExportErrorTypeInfo;
extern ZRTypeInfoRef kZRForeignAggregateExportErrorTypeInfo;

// Each creator gives *out one reference the caller releases. type is a foreign type info or a
// named type info bound to one.

// A foreign value holding a copy of the C value at contents (the type's copy operation).
bool ZRForeignValueCreate(ZRTypeInfoRef type, void* contents, ZRForeignValueRef* out);
// As ZRForeignValueCreate with the type's move operation: the C value is taken over on success.
bool ZRForeignValueCreateAndRelease(ZRTypeInfoRef type, void* contents, ZRForeignValueRef* out);
// A foreign value whose contents the type's export operation wrote from value (a value of the
// bridge type). False with no error pending when the type has no export operation.
bool ZRForeignValueExport(ZRTypeInfoRef type, ZRValueRef value, ZRForeignValueRef* out);
// The C contents, valid while the value lives.
void* ZRForeignValueGetContentsPtr(ZRForeignValueRef value);

// A new foreign type info for a C structure, one layout character per field (a bool; c h uint8;
// b C H sint8; d i uint16; D I sint16; e f j o uint32; E F J O sint32; g k l m p uint64;
// G K L M P sint64; n float; N q double; r pointer). Fields sit at their natural alignment and the
// size includes the tail padding, exactly as libffi lays the structure out. Its values bridge to
// proper lists. False with no error pending for any other character.
bool ZRAggregateTypeInfo(const char* layout, ZRTypeInfoRef* out);

}  // extern "C"
