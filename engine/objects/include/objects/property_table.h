// Property tables: each object class describes its script-visible properties as a constant table
// of rows chained to its base class's table, and the engine's global properties use the same rows.
// A row names its code, whether it is the plain or the effective variant, whether it takes an
// array key and which text scope it answers, its value type, and the getter and setter that
// exchange the value in the type's native form (the execution core converts to and from script
// values). The rule that decides which row answers a request is a scan, most derived table first,
// first matching row winning; lookups use an index derived from that rule once per table chain,
// so they cost the same for the first row and the last.
//
// Invariants every table keeps (a test walks all of them): an unpaired row is not effective;
// paired rows come in plain/effective pairs of the same code, key flag and scope; no table holds a
// paired and an unpaired row of the same code, key flag and scope; a row's getter and setter have
// the native form of its type and its descriptor the kind its type needs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <variant>

#include "foundation/types.h"
#include "objects/keyed_object_target.h"
#include "syntax/property_code.h"
#include "objects/rectangle.h"

class ZRExecContext;
struct ZRExecValue;

// How a row's value travels between its accessors and script. The numbers are stable: they are
// the codes other parts of the engine know the types by.
enum ZRPropertyType : int32_t {
    kZRPropertyTypeAny = 0,
    kZRPropertyTypeBool = 1,
    kZRPropertyTypeInt16 = 2,
    kZRPropertyTypeInt32 = 3,
    kZRPropertyTypeUInt16 = 5,
    kZRPropertyTypeUInt32 = 8,
    kZRPropertyTypeDouble = 9,
    kZRPropertyTypeString = 11,
    kZRPropertyTypeBinaryString = 12,
    kZRPropertyTypeRectangle = 14,
    kZRPropertyTypeRectangle32 = 15,
    kZRPropertyTypePoint = 16,
    kZRPropertyTypePoint32 = 17,
    kZRPropertyTypeEdges16 = 18,
    kZRPropertyTypeArray = 21,
    kZRPropertyTypeSet = 22,
    kZRPropertyTypeEnum = 23,
    kZRPropertyTypeCustom = 24,
    kZRPropertyTypeOptionalBool = 25,
    kZRPropertyTypeOptionalInt16 = 27,
    kZRPropertyTypeOptionalUInt16 = 28,
    kZRPropertyTypeOptionalUInt32 = 29,
    kZRPropertyTypeOptionalDouble = 30,
    kZRPropertyTypeOptionalString = 31,
    kZRPropertyTypeOptionalRectangle = 32,
    kZRPropertyTypeOptionalPoint = 33,
    kZRPropertyTypeOptionalEnum = 35,
    kZRPropertyTypeName = 36,
    kZRPropertyTypeProperLinesOfString = 37,
    kZRPropertyTypeLinesOfString = 38,
    kZRPropertyTypeLinesOfInt = 39,
    kZRPropertyTypeLinesOfDouble = 41,
    kZRPropertyTypeItemsOfInt = 44,
    kZRPropertyTypeMixedBool = 47,
    kZRPropertyTypeMixedInt16 = 48,
    kZRPropertyTypeMixedUInt8 = 49,
    kZRPropertyTypeMixedUInt16 = 50,
    kZRPropertyTypeMixedOptionalBool = 52,
    kZRPropertyTypeMixedOptionalInt16 = 53,
    kZRPropertyTypeMixedOptionalUInt8 = 55,
    kZRPropertyTypeMixedOptionalUInt16 = 56,
    kZRPropertyTypeMixedString = 58,
    kZRPropertyTypeMixedCustom = 59,
    kZRPropertyTypeMixedEnum = 60,
    kZRPropertyTypeMixedOptionalEnum = 61,
    kZRPropertyTypeMixedItemsOfInt = 62,
    kZRPropertyTypeExecValue = 65,
    kZRPropertyTypePointList = 66,
};

// Which requests a row answers: the whole object, a text range, or whole paragraphs.
enum ZRPropertyChunkScope : uint32_t {
    kZRPropertyChunkScopeObject = 0,
    kZRPropertyChunkScopeText = 1,
    kZRPropertyChunkScopeParagraph = 2,
};

// One word of an enumeration or set vocabulary. For a set, value is the bit number. A read-only
// word is produced when a value is formatted but refused when a script sets the property.
struct ZRPropertyEnumElement {
    const char* tag;
    uint32_t value;
    bool readOnly = false;
};

// A named vocabulary; several words may share a value (the first one is the one read back).
struct ZRPropertyEnumDescriptor {
    const char* name;
    uint32_t count;
    const ZRPropertyEnumElement* elements;
};

// A value type with its own text form. The native value is valueSize bytes; parse raises a script
// error through the context when the text is not a value of the type, format sets the context's
// status to error when it cannot make the text (*out then untouched), free releases what a native
// value owns.
struct ZRPropertyCustomDescriptor {
    const char* name;
    uint32_t valueSize;
    void (*parse)(ZRExecContext& context, ZRStringRef text, void* value);
    void (*format)(ZRExecContext& context, const void* value, ZRStringRef* out);
    void (*free)(ZRExecContext& context, void* value);
};

// The largest native custom value, and the alignment the execution core gives its buffer.
constexpr uint32_t kZRPropertyCustomValueMaxSize = 32;
constexpr uint32_t kZRPropertyCustomValueAlignment = 8;

// The descriptor of a row: a vocabulary for the enumerated and set types, a custom descriptor for
// the custom types, nothing for the rest.
struct ZRPropertyDescriptor {
    const ZRPropertyEnumDescriptor* enumeration = nullptr;
    const ZRPropertyCustomDescriptor* custom = nullptr;

    constexpr ZRPropertyDescriptor() = default;
    constexpr ZRPropertyDescriptor(const ZRPropertyEnumDescriptor* d) : enumeration(d) {}
    constexpr ZRPropertyDescriptor(const ZRPropertyCustomDescriptor* d) : custom(d) {}
};

// Native forms that only properties use: a 32-bit rectangle and point, and four 32-bit edges.
struct ZRRectangle32 {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
struct ZRPoint32 {
    int32_t x;
    int32_t y;
};
struct ZREdges32 {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Accessors report failure only through the context's status. Getters write the outputs of
// their type; values they hand over by reference (strings, data, arrays, names, lists and their
// heap arrays) become the caller's. An optional getter points its output pointer at null for "no
// value"; a mixed getter sets its first output when the value differs across the chunk.
template <typename... Outputs>
using ZRPropertyGetterOf = void (*)(ZRExecContext& context, const ZRKeyedObjectTarget& target, Outputs... outputs);
// Setters borrow what they receive for the length of the call.
template <typename... Inputs>
using ZRPropertySetterOf = void (*)(ZRExecContext& context, const ZRKeyedObjectTarget& target, Inputs... inputs);

// One alternative per native form; monostate means no accessor.
using ZRPropertyGetter = std::variant<
    std::monostate, ZRPropertyGetterOf<ZRValueRef&>, ZRPropertyGetterOf<bool&>, ZRPropertyGetterOf<int32_t&>,
    ZRPropertyGetterOf<uint32_t&>, ZRPropertyGetterOf<double&>, ZRPropertyGetterOf<ZRStringRef&>,
    ZRPropertyGetterOf<ZRDataRef&>, ZRPropertyGetterOf<ZRRectangle&>, ZRPropertyGetterOf<ZRRectangle32&>,
    ZRPropertyGetterOf<ZRPoint&>, ZRPropertyGetterOf<ZRPoint32&>, ZRPropertyGetterOf<ZREdges32&>,
    ZRPropertyGetterOf<ZRArrayRef&>, ZRPropertyGetterOf<void*>, ZRPropertyGetterOf<bool*&>,
    ZRPropertyGetterOf<int32_t*&>, ZRPropertyGetterOf<uint32_t*&>, ZRPropertyGetterOf<double*&>,
    ZRPropertyGetterOf<ZRStringRef*&>, ZRPropertyGetterOf<ZRRectangle*&>, ZRPropertyGetterOf<ZRPoint*&>,
    ZRPropertyGetterOf<ZRNameRef&>, ZRPropertyGetterOf<ZRProperListRef&>,
    ZRPropertyGetterOf<uint32_t&, ZRStringRef*&>, ZRPropertyGetterOf<uint32_t&, int32_t*&>,
    ZRPropertyGetterOf<uint32_t&, double*&>, ZRPropertyGetterOf<uint32_t&, ZRPoint*&>,
    ZRPropertyGetterOf<bool&, bool&>, ZRPropertyGetterOf<bool&, int32_t&>, ZRPropertyGetterOf<bool&, uint32_t&>,
    ZRPropertyGetterOf<bool&, bool*&>, ZRPropertyGetterOf<bool&, int32_t*&>, ZRPropertyGetterOf<bool&, uint32_t*&>,
    ZRPropertyGetterOf<bool&, ZRStringRef&>, ZRPropertyGetterOf<bool&, void*>,
    ZRPropertyGetterOf<bool&, uint32_t&, int32_t*&>, ZRPropertyGetterOf<ZRExecValue&>>;

using ZRPropertySetter = std::variant<
    std::monostate, ZRPropertySetterOf<ZRValueRef>, ZRPropertySetterOf<bool>, ZRPropertySetterOf<int32_t>,
    ZRPropertySetterOf<uint32_t>, ZRPropertySetterOf<double>, ZRPropertySetterOf<ZRStringRef>,
    ZRPropertySetterOf<ZRDataRef>, ZRPropertySetterOf<ZRRectangle>, ZRPropertySetterOf<const ZRRectangle32*>,
    ZRPropertySetterOf<ZRPoint>, ZRPropertySetterOf<const ZRPoint32*>, ZRPropertySetterOf<const ZREdges32*>,
    ZRPropertySetterOf<ZRArrayRef>, ZRPropertySetterOf<const void*>, ZRPropertySetterOf<const bool*>,
    ZRPropertySetterOf<const int32_t*>, ZRPropertySetterOf<const uint32_t*>, ZRPropertySetterOf<const double*>,
    ZRPropertySetterOf<const ZRRectangle*>, ZRPropertySetterOf<const ZRPoint*>, ZRPropertySetterOf<ZRNameRef>,
    ZRPropertySetterOf<uint32_t, const ZRStringRef*>, ZRPropertySetterOf<uint32_t, const int32_t*>,
    ZRPropertySetterOf<uint32_t, const double*>, ZRPropertySetterOf<uint32_t, const ZRPoint*>,
    ZRPropertySetterOf<const ZRExecValue&>>;

// One row; plain constant data.
struct ZRPropertyInfo {
    ZRPropertyCode code;
    bool effective;
    ZRPropertyType type;
    ZRPropertyDescriptor descriptor;
    ZRPropertyGetter getter;
    ZRPropertySetter setter;
    // In a plain/effective pair: the request's effective flag must equal the row's. Unpaired rows
    // answer both requests.
    bool paired = false;
    // Answers only requests with a non-empty array key; unkeyed rows only requests without one.
    bool keyed = false;
    ZRPropertyChunkScope scope = kZRPropertyChunkScopeObject;
};

// The lookup answers of one table chain, derived from the defining scan on the first lookup:
// rows[groups[code] * kZRPropertyRequestKinds + kind] is the row for code and the request kind
// (effective in bit 0, keyed in bit 1, the scope above); group 0 answers null throughout, as do
// codes from limit on. Not built while groups is null. Laid out here only so that the lookup can
// be inline.
constexpr uint32_t kZRPropertyRequestKinds = 12;
struct ZRPropertyIndex {
    uint32_t limit = 0;
    const uint16_t* groups = nullptr;
    const ZRPropertyInfo* const* rows = nullptr;
};

// A class's table: its rows in order and its base class's table. Tables are declared constinit;
// the index member is the lookup cache derived from the chain on first use (one block that lives
// as long as the program), never written by hand.
struct ZRPropertyTable {
    const ZRPropertyTable* parent;
    uint32_t count;
    const ZRPropertyInfo* rows;
    mutable ZRPropertyIndex index = {};
};

// The table of the object base class, the root of every object class's chain.
extern const ZRPropertyTable kZRObjectPropertyTable;

// A number a setter keeps in a narrower integer field, saturated to what the field holds (and to
// low, where less makes no sense), so that it never reads back as its low bits.
template <typename Field>
constexpr Field ZRPropertyClampTo(int64_t value, int64_t low = std::numeric_limits<Field>::min())
{
    return Field(std::clamp<int64_t>(value, low, std::numeric_limits<Field>::max()));
}

// The lookup of a chain whose index is not built yet: builds it (or scans when memory for it runs
// out).
const ZRPropertyInfo* ZRPropertyTableLookupFirst(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                                 bool keyed, ZRPropertyChunkScope scope);

// The row that answers (code, effective, keyed, scope) in table's chain, or null: the first
// matching row of the most derived table that has one.
inline const ZRPropertyInfo* ZRPropertyTableLookup(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                                   bool keyed, ZRPropertyChunkScope scope)
{
    const ZRPropertyIndex& index = table->index;
    if (index.groups == nullptr) [[unlikely]]
        return ZRPropertyTableLookupFirst(table, code, effective, keyed, scope);
    if (uint32_t(code) >= index.limit)
        return nullptr;
    uint32_t kind = (effective ? 1u : 0u) | (keyed ? 2u : 0u) | (uint32_t(scope) << 2);
    return index.rows[index.groups[code] * kZRPropertyRequestKinds + kind];
}

// The descriptor kinds a type needs: whether the type carries a vocabulary, or a custom descriptor.
bool ZRPropertyTypeUsesEnumeration(ZRPropertyType type);
bool ZRPropertyTypeUsesCustom(ZRPropertyType type);
