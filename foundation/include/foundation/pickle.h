// Pickles: plain in-memory records written to and read from streams under the direction of a
// schema listing the record's fields in order, each with its kind and where it lies in the
// record. The wire holds only the fields' encodings one after the other: unsigned LEB128 varints,
// UTF-8 text, tagged values and typed items. Schemas are constant tables of the program, never
// data. A reader believes no count beyond the bytes that arrive and nests at most
// kZRPickleMaxDepth values, types and records deep.
#pragma once
#include <cstdint>

#include "foundation/stream.h"
#include "foundation/types.h"

// What a field holds in the record, and its wire form.
enum ZRPickleFieldKind : uint32_t {
    kZRPickleFieldKindEnd = 0,             // ends the field rows
    kZRPickleFieldKindByte = 1,            // uint8_t; one byte
    kZRPickleFieldKindUIndex = 2,          // uint32_t; varint
    kZRPickleFieldKindEnum = 3,            // uint32_t; varint
    kZRPickleFieldKindValue = 4,           // ZRValueRef; tagged value
    kZRPickleFieldKindString = 5,          // ZRStringRef; varint byte count, UTF-8
    kZRPickleFieldKindName = 6,            // ZRNameRef; its string
    kZRPickleFieldKindType = 7,            // ZRTypeInfoRef; typed item
    kZRPickleFieldKindBytes = 8,           // uint8_t* and count; varint count, bytes
    kZRPickleFieldKindUIndexArray = 9,     // uint32_t* and count; varint count, varints
    kZRPickleFieldKindValueArray = 10,     // ZRValueRef* and count; varint count, tagged values
    kZRPickleFieldKindNameArray = 11,      // ZRNameRef* and count; varint count, strings
    kZRPickleFieldKindTypeArray = 12,      // ZRTypeInfoRef* and count; varint count, typed items
    kZRPickleFieldKindRecordArray = 13,    // records end to end and count; varint count, records
    kZRPickleFieldKindVariantArray = 14,   // pointers to records and count; varint count, per
                                           // record its varint variant kind and its fields
};

struct ZRPickleInfo;
struct ZRPickleVariantInfo;

// One field of a schema. Array kinds keep their element count as a uint32_t at countOffset.
struct ZRPickleField {
    ZRPickleFieldKind kind;
    const char* tag;  // the field's name, for people; never on the wire
    uint64_t fieldOffset;
    uint64_t countOffset;
    union {
        const ZRPickleInfo* record;             // kind 13: the elements' schema
        const ZRPickleVariantInfo* variants;    // kind 14: the elements' variants
        uint64_t enumCount;                     // kind 3: informational only
    } element;
};

struct ZRPickleInfo {
    uint64_t recordSize;
    const ZRPickleField* fields;  // ended by a row of kind kZRPickleFieldKindEnd
};

// One variant of a kind-14 array: records of this kind follow schema (whose fields do not
// include the kind member itself).
struct ZRPickleVariant {
    uint32_t kind;
    const ZRPickleInfo* schema;
};

constexpr uint32_t kZRPickleVariantEnd = 0xFFFFFFFFu;

struct ZRPickleVariantInfo {
    uint64_t kindOffset;               // where each element record holds its uint32_t kind
    const ZRPickleVariant* variants;   // ended by a row of kind kZRPickleVariantEnd
};

// How deep records, values and typed items may nest, the outermost record counting as one level.
constexpr uint32_t kZRPickleMaxDepth = 128;

extern "C" {

// Reads the record's fields into record, which must be zero-filled and schema->recordSize bytes.
// False when the data is truncated or malformed, or nests too deep (no error pending for memory
// streams), or memory runs out (out-of-memory pending); the record is then released again, every
// slot back to zero. The values and blocks stored belong to the record until ZRPickleRelease.
bool ZRPickleRead(ZRStreamRef stream, const ZRPickleInfo* schema, void* record);
// Writes the record's fields. False at the first field that cannot be written (a list, set,
// custom, record, handler, error or foreign value; a type info without a wire form; a variant
// kind without a row) with no error pending, or when the stream fails; what was written stays.
bool ZRPickleWrite(ZRStreamRef stream, const ZRPickleInfo* schema, const void* record);
// Releases and frees everything the record's fields hold and clears them; the record's own
// memory stays its owner's. Running it twice is harmless.
void ZRPickleRelease(const ZRPickleInfo* schema, void* record);

}  // extern "C"
