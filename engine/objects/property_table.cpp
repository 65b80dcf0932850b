// Property lookup. The first lookup in a table chain derives its index from the defining scan:
// each code some row of the chain answers gets a group of one answer per request kind, each found
// by the scan, so later lookups cost two loads wherever the row sits (objects/property_table.h).
// The index is one block that lives as long as the program. When memory for it runs out the
// lookup scans instead; the answer is the same.
#include <algorithm>
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "objects/property_table.h"
#include "property_index_private.h"

namespace {

// Finds the row of a table chain that serves a request, and separately checks that tables are put
// together correctly. ZRPropertyTableLookupFirst has BuildIndex fill the index and then answers
// through it; the index entries are results of the linear scan, so this matching rule governs both
// routes. The well-formedness checks take no part in a lookup: they compare each row's accessors
// and descriptor with its type, then compare the rows of one table with each other.
bool RowMatches(const ZRPropertyInfo& row, ZRPropertyCode code, bool effective, bool keyed,
                ZRPropertyChunkScope scope)
{
    // An unpaired row answers both effective and plain requests; a paired one answers only its own
    // kind and leaves the other to its partner.
    return row.code == code && (!row.paired || row.effective == effective) && row.keyed == keyed &&
           row.scope == scope;
}

// Builds table's index; false when memory for it ran out (nothing is pending then).
bool BuildIndex(const ZRPropertyTable* table)
{
    // limit ends one past the largest code in the chain, so groups can be indexed by code
    // directly: codes 3, 7 and 12 give 13.
    uint32_t limit = 0, rowCount = 0;
    for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent) {
        rowCount += t->count;
        for (uint32_t i = 0; i < t->count; ++i)
            limit = std::max(limit, uint32_t(t->rows[i].code) + 1);
    }
    // Each code gets a group (numbered from 1; group 0 is the empty one): at most one per row.
    if (rowCount >= UINT16_MAX)
        return false;
    // The extra group is the empty group 0. The pointers come first in the block and the 16-bit
    // group numbers after them, so the part with the stricter alignment sits at the block's start.
    // Codes that occur in several rows share a group, which leaves some groups at the end unused.
    size_t rowBytes = sizeof(const ZRPropertyInfo*) * (rowCount + 1) * kZRPropertyRequestKinds;
    void* block;
    if (!ZRMemoryAllocate(rowBytes + sizeof(uint16_t) * limit, &block)) {
        // Running out of memory is no failure for the caller, who falls back to scanning, so the
        // pending error is cleared.
        ZRErrorReset();
        return false;
    }
    auto* rows = static_cast<const ZRPropertyInfo**>(block);
    auto* groups = reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(rows) + rowBytes);
    // Zeroing makes group 0 all null and sends each code to it until a number is assigned; codes
    // below limit that no row uses stay there and so find no row.
    std::memset(rows, 0, rowBytes);
    std::memset(groups, 0, sizeof(uint16_t) * limit);
    uint16_t groupCount = 0;
    for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent) {
        for (uint32_t i = 0; i < t->count; ++i) {
            uint32_t code = t->rows[i].code;
            // An earlier row, perhaps in a more derived table, already had this code. Its group
            // was filled from a scan of the whole chain, so it also covers this row.
            if (groups[code] != 0)
                continue;
            // Incremented before use, so numbering starts at 1 and group 0 stays empty.
            groups[code] = ++groupCount;
            // kind packs a request: bit 0 is the effective flag, bit 1 the key flag, and the bits
            // above them the scope. Kind 6, binary 110, is a plain keyed request with scope 1. A
            // lookup through the index must pack its request the same way. The scan starts at
            // table, not t, so that rows of more derived tables win; a kind that no row answers
            // stores null.
            for (uint32_t kind = 0; kind < kZRPropertyRequestKinds; ++kind)
                rows[groupCount * kZRPropertyRequestKinds + kind] =
                    ZRPropertyTableLookupLinear(table, ZRPropertyCode(code), (kind & 1) != 0, (kind & 2) != 0,
                                                ZRPropertyChunkScope(kind >> 2));
        }
    }
    // Set last, once the block is completely filled; a failed build leaves the table's index as it
    // was.
    table->index = {limit, groups, rows};
    return true;
}

}  // namespace

const ZRPropertyInfo* ZRPropertyTableLookupLinear(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                                  bool keyed, ZRPropertyChunkScope scope)
{
    for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent) {
        for (uint32_t i = 0; i < t->count; ++i) {
            // A parent is reached only after all rows of the nearer table failed, so a derived
            // table overrides a row by having one that matches the same request. The result points
            // into the table itself and is not to be freed.
            if (RowMatches(t->rows[i], code, effective, keyed, scope))
                return &t->rows[i];
        }
    }
    return nullptr;
}

const ZRPropertyInfo* ZRPropertyTableLookupFirst(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                                 bool keyed, ZRPropertyChunkScope scope)
{
    // The build must come first, since the lookup below reads the index it sets. If it fails, this
    // request is still answered, by the scan.
    if (!BuildIndex(table))
        return ZRPropertyTableLookupLinear(table, code, effective, keyed, scope);
    return ZRPropertyTableLookup(table, code, effective, keyed, scope);
}

// A new type whose rows carry an enumeration descriptor must be listed here, or
// ZRPropertyRowIsWellFormed refuses those rows.
bool ZRPropertyTypeUsesEnumeration(ZRPropertyType type)
{
    switch (type) {
    case kZRPropertyTypeSet:
    case kZRPropertyTypeEnum:
    case kZRPropertyTypeOptionalEnum:
    case kZRPropertyTypeMixedEnum:
    case kZRPropertyTypeMixedOptionalEnum:
        return true;
    default:
        return false;
    }
}

// The counterpart for custom descriptors; a type must not be in both lists unless its rows carry
// both descriptors.
bool ZRPropertyTypeUsesCustom(ZRPropertyType type)
{
    return type == kZRPropertyTypeCustom || type == kZRPropertyTypeMixedCustom;
}

namespace {

template <typename Getter, typename Setter>
bool HasShape(const ZRPropertyInfo& row)
{
    // std::monostate stands for an absent accessor. A variant holds exactly one alternative, so an
    // accessor of any other signature fails the test, while a row with neither accessor passes.
    bool getterFits = std::holds_alternative<std::monostate>(row.getter) || std::holds_alternative<Getter>(row.getter);
    bool setterFits = std::holds_alternative<std::monostate>(row.setter) || std::holds_alternative<Setter>(row.setter);
    return getterFits && setterFits;
}

// Read-only types: their rows must not have a setter.
template <typename Getter>
bool HasReadOnlyShape(const ZRPropertyInfo& row)
{
    return std::holds_alternative<std::monostate>(row.setter) &&
           (std::holds_alternative<std::monostate>(row.getter) || std::holds_alternative<Getter>(row.getter));
}

bool AccessorsFitType(const ZRPropertyInfo& row)
{
    // There is no default label: a type without a case drops out of the switch and is refused.
    switch (row.type) {
    case kZRPropertyTypeAny:
        return HasShape<ZRPropertyGetterOf<ZRValueRef&>, ZRPropertySetterOf<ZRValueRef>>(row);
    case kZRPropertyTypeBool:
        return HasShape<ZRPropertyGetterOf<bool&>, ZRPropertySetterOf<bool>>(row);
    // The 16-bit types exchange 32-bit values with their accessors, so an accessor taking int16_t
    // does not fit.
    case kZRPropertyTypeInt16:
    case kZRPropertyTypeInt32:
        return HasShape<ZRPropertyGetterOf<int32_t&>, ZRPropertySetterOf<int32_t>>(row);
    case kZRPropertyTypeUInt16:
    case kZRPropertyTypeUInt32:
    case kZRPropertyTypeSet:
    case kZRPropertyTypeEnum:
        return HasShape<ZRPropertyGetterOf<uint32_t&>, ZRPropertySetterOf<uint32_t>>(row);
    case kZRPropertyTypeDouble:
        return HasShape<ZRPropertyGetterOf<double&>, ZRPropertySetterOf<double>>(row);
    case kZRPropertyTypeString:
        return HasShape<ZRPropertyGetterOf<ZRStringRef&>, ZRPropertySetterOf<ZRStringRef>>(row);
    case kZRPropertyTypeBinaryString:
        return HasShape<ZRPropertyGetterOf<ZRDataRef&>, ZRPropertySetterOf<ZRDataRef>>(row);
    case kZRPropertyTypeRectangle:
        return HasShape<ZRPropertyGetterOf<ZRRectangle&>, ZRPropertySetterOf<ZRRectangle>>(row);
    // Unlike the 16-bit rectangle above, the 32-bit one is set through a const pointer, not by
    // value.
    case kZRPropertyTypeRectangle32:
        return HasShape<ZRPropertyGetterOf<ZRRectangle32&>, ZRPropertySetterOf<const ZRRectangle32*>>(row);
    case kZRPropertyTypePoint:
        return HasShape<ZRPropertyGetterOf<ZRPoint&>, ZRPropertySetterOf<ZRPoint>>(row);
    case kZRPropertyTypePoint32:
        return HasShape<ZRPropertyGetterOf<ZRPoint32&>, ZRPropertySetterOf<const ZRPoint32*>>(row);
    // Despite the 16 in the type's name, the accessors exchange ZREdges32.
    case kZRPropertyTypeEdges16:
        return HasShape<ZRPropertyGetterOf<ZREdges32&>, ZRPropertySetterOf<const ZREdges32*>>(row);
    case kZRPropertyTypeArray:
        return HasShape<ZRPropertyGetterOf<ZRArrayRef&>, ZRPropertySetterOf<ZRArrayRef>>(row);
    // The getter receives a plain pointer, not a reference to one: it can fill the storage it is
    // given but cannot replace it.
    case kZRPropertyTypeCustom:
        return HasShape<ZRPropertyGetterOf<void*>, ZRPropertySetterOf<const void*>>(row);
    // For the optional types the getter hands back a pointer through a reference, and the setter
    // takes a const pointer.
    case kZRPropertyTypeOptionalBool:
        return HasShape<ZRPropertyGetterOf<bool*&>, ZRPropertySetterOf<const bool*>>(row);
    case kZRPropertyTypeOptionalInt16:
        return HasShape<ZRPropertyGetterOf<int32_t*&>, ZRPropertySetterOf<const int32_t*>>(row);
    case kZRPropertyTypeOptionalUInt16:
    case kZRPropertyTypeOptionalUInt32:
    case kZRPropertyTypeOptionalEnum:
        return HasShape<ZRPropertyGetterOf<uint32_t*&>, ZRPropertySetterOf<const uint32_t*>>(row);
    case kZRPropertyTypeOptionalDouble:
        return HasShape<ZRPropertyGetterOf<double*&>, ZRPropertySetterOf<const double*>>(row);
    // The exception among the optional types: the setter takes the string reference itself, not a
    // pointer to it.
    case kZRPropertyTypeOptionalString:
        return HasShape<ZRPropertyGetterOf<ZRStringRef*&>, ZRPropertySetterOf<ZRStringRef>>(row);
    case kZRPropertyTypeOptionalRectangle:
        return HasShape<ZRPropertyGetterOf<ZRRectangle*&>, ZRPropertySetterOf<const ZRRectangle*>>(row);
    case kZRPropertyTypeOptionalPoint:
        return HasShape<ZRPropertyGetterOf<ZRPoint*&>, ZRPropertySetterOf<const ZRPoint*>>(row);
    case kZRPropertyTypeName:
        return HasShape<ZRPropertyGetterOf<ZRNameRef&>, ZRPropertySetterOf<ZRNameRef>>(row);
    case kZRPropertyTypeProperLinesOfString:
        return HasReadOnlyShape<ZRPropertyGetterOf<ZRProperListRef&>>(row);
    // List types exchange an element count followed by a pointer to the elements.
    case kZRPropertyTypeLinesOfString:
        return HasShape<ZRPropertyGetterOf<uint32_t&, ZRStringRef*&>,
                        ZRPropertySetterOf<uint32_t, const ZRStringRef*>>(row);
    case kZRPropertyTypeLinesOfInt:
    case kZRPropertyTypeItemsOfInt:
        return HasShape<ZRPropertyGetterOf<uint32_t&, int32_t*&>, ZRPropertySetterOf<uint32_t, const int32_t*>>(row);
    case kZRPropertyTypeLinesOfDouble:
        return HasShape<ZRPropertyGetterOf<uint32_t&, double*&>, ZRPropertySetterOf<uint32_t, const double*>>(row);
    // Mixed types put an extra bool& first in the getter. The setter keeps the form of the unmixed
    // type, so a mixed state can be read but not set.
    case kZRPropertyTypeMixedBool:
        return HasShape<ZRPropertyGetterOf<bool&, bool&>, ZRPropertySetterOf<bool>>(row);
    case kZRPropertyTypeMixedInt16:
        return HasShape<ZRPropertyGetterOf<bool&, int32_t&>, ZRPropertySetterOf<int32_t>>(row);
    // Read-only, although its optional counterpart further down admits a setter.
    case kZRPropertyTypeMixedUInt8:
        return HasReadOnlyShape<ZRPropertyGetterOf<bool&, uint32_t&>>(row);
    case kZRPropertyTypeMixedUInt16:
    case kZRPropertyTypeMixedEnum:
        return HasShape<ZRPropertyGetterOf<bool&, uint32_t&>, ZRPropertySetterOf<uint32_t>>(row);
    case kZRPropertyTypeMixedOptionalBool:
        return HasShape<ZRPropertyGetterOf<bool&, bool*&>, ZRPropertySetterOf<const bool*>>(row);
    case kZRPropertyTypeMixedOptionalInt16:
        return HasShape<ZRPropertyGetterOf<bool&, int32_t*&>, ZRPropertySetterOf<const int32_t*>>(row);
    case kZRPropertyTypeMixedOptionalUInt8:
    case kZRPropertyTypeMixedOptionalUInt16:
    case kZRPropertyTypeMixedOptionalEnum:
        return HasShape<ZRPropertyGetterOf<bool&, uint32_t*&>, ZRPropertySetterOf<const uint32_t*>>(row);
    case kZRPropertyTypeMixedString:
        return HasShape<ZRPropertyGetterOf<bool&, ZRStringRef&>, ZRPropertySetterOf<ZRStringRef>>(row);
    case kZRPropertyTypeMixedCustom:
        return HasShape<ZRPropertyGetterOf<bool&, void*>, ZRPropertySetterOf<const void*>>(row);
    case kZRPropertyTypeMixedItemsOfInt:
        return HasShape<ZRPropertyGetterOf<bool&, uint32_t&, int32_t*&>,
                        ZRPropertySetterOf<uint32_t, const int32_t*>>(row);
    case kZRPropertyTypeExecValue:
        return HasShape<ZRPropertyGetterOf<ZRExecValue&>, ZRPropertySetterOf<const ZRExecValue&>>(row);
    case kZRPropertyTypePointList:
        return HasShape<ZRPropertyGetterOf<uint32_t&, ZRPoint*&>, ZRPropertySetterOf<uint32_t, const ZRPoint*>>(row);
    }
    return false;  // a code no table may use
}

}  // namespace

bool ZRPropertyRowIsWellFormed(const ZRPropertyInfo& row)
{
    if (!AccessorsFitType(row))
        return false;
    bool wantsEnumeration = ZRPropertyTypeUsesEnumeration(row.type);
    bool wantsCustom = ZRPropertyTypeUsesCustom(row.type);
    // Compared as booleans so that both mistakes fail: a missing descriptor and one the type has
    // no use for.
    if ((row.descriptor.enumeration != nullptr) != wantsEnumeration)
        return false;
    if ((row.descriptor.custom != nullptr) != wantsCustom)
        return false;
    // The check before this one guarantees a descriptor whenever wantsCustom holds, so it must
    // stay ahead of this dereference.
    if (wantsCustom && row.descriptor.custom->valueSize > kZRPropertyCustomValueMaxSize)
        return false;
    return true;
}

bool ZRPropertyTableIsWellFormed(const ZRPropertyTable* table)
{
    for (uint32_t i = 0; i < table->count; ++i) {
        const ZRPropertyInfo& row = table->rows[i];
        // RowMatches ignores the effective flag of an unpaired row, so such a row must leave it
        // false.
        if (!ZRPropertyRowIsWellFormed(row) || (!row.paired && row.effective))
            return false;
        bool partnerFound = false;
        for (uint32_t j = 0; j < table->count; ++j) {
            const ZRPropertyInfo& other = table->rows[j];
            // Only other rows with the same code, key flag and scope matter; they differ from this
            // one at most in being paired or effective.
            if (j == i || other.code != row.code || other.keyed != row.keyed || other.scope != row.scope)
                continue;
            // An unpaired row answers both effective values, so next to a paired one the order of
            // rows would decide which is found.
            if (other.paired != row.paired)
                return false;  // a paired and an unpaired twin
            // A second row with the same effective flag does not count as a partner; the opposite
            // flag is needed.
            if (row.paired && other.effective != row.effective)
                partnerFound = true;
        }
        if (row.paired && !partnerFound)
            return false;
    }
    return true;
}
