// Property lookup. The first lookup in a table chain derives its index from the defining scan:
// every request key some row of the chain could answer is run through the scan once, and the
// answers are kept by code, so later lookups cost one bounded probe wherever the row sits. When
// memory for the index runs out the lookup scans instead; the answer is the same.
#include <algorithm>
#include <new>
#include <vector>

#include "objects/property_table.h"
#include "property_index_private.h"

// The answers for one table chain: entries[starts[code] .. starts[code + 1]) hold the keys of that
// code, each with the row the scan gives for it (null rows are not kept).
struct ZRPropertyIndex {
    struct Entry {
        uint8_t key;
        const ZRPropertyInfo* row;
    };
    std::vector<uint32_t> starts;
    std::vector<Entry> entries;
};

namespace {

// effective in bit 0, keyed in bit 1, the scope above.
uint8_t RequestKey(bool effective, bool keyed, ZRPropertyChunkScope scope)
{
    return uint8_t((effective ? 1 : 0) | (keyed ? 2 : 0) | (uint32_t(scope) << 2));
}

bool RowMatches(const ZRPropertyInfo& row, ZRPropertyCode code, bool effective, bool keyed,
                ZRPropertyChunkScope scope)
{
    return row.code == code && (!row.paired || row.effective == effective) && row.keyed == keyed &&
           row.scope == scope;
}

const ZRPropertyIndex* BuildIndex(const ZRPropertyTable* table)
{
    struct Request {
        uint32_t code;
        uint8_t key;
        bool operator==(const Request&) const = default;
    };
    try {
        std::vector<Request> requests;
        uint32_t limit = 0;
        for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent) {
            for (uint32_t i = 0; i < t->count; ++i) {
                const ZRPropertyInfo& row = t->rows[i];
                limit = std::max(limit, uint32_t(row.code) + 1);
                // An unpaired row answers the plain and the effective request alike.
                if (!row.paired || !row.effective)
                    requests.push_back({row.code, RequestKey(false, row.keyed, row.scope)});
                if (!row.paired || row.effective)
                    requests.push_back({row.code, RequestKey(true, row.keyed, row.scope)});
            }
        }
        std::sort(requests.begin(), requests.end(),
                  [](const Request& a, const Request& b) { return a.code != b.code ? a.code < b.code : a.key < b.key; });
        requests.erase(std::unique(requests.begin(), requests.end()), requests.end());

        auto* index = new ZRPropertyIndex;
        index->starts.assign(size_t(limit) + 1, 0);
        index->entries.reserve(requests.size());
        for (const Request& request : requests) {
            const ZRPropertyInfo* row =
                ZRPropertyTableLookupLinear(table, ZRPropertyCode(request.code), (request.key & 1) != 0, (request.key & 2) != 0,
                                            ZRPropertyChunkScope(request.key >> 2));
            index->entries.push_back({request.key, row});
            ++index->starts[request.code + 1];
        }
        for (size_t code = 1; code < index->starts.size(); ++code)
            index->starts[code] += index->starts[code - 1];
        return index;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

const ZRPropertyInfo* ZRPropertyTableLookupLinear(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                                  bool keyed, ZRPropertyChunkScope scope)
{
    for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent) {
        for (uint32_t i = 0; i < t->count; ++i) {
            if (RowMatches(t->rows[i], code, effective, keyed, scope))
                return &t->rows[i];
        }
    }
    return nullptr;
}

const ZRPropertyInfo* ZRPropertyTableLookup(const ZRPropertyTable* table, ZRPropertyCode code, bool effective,
                                            bool keyed, ZRPropertyChunkScope scope)
{
    const ZRPropertyIndex* index = table->index;
    if (index == nullptr) [[unlikely]] {
        index = table->index = BuildIndex(table);
        if (index == nullptr)
            return ZRPropertyTableLookupLinear(table, code, effective, keyed, scope);
    }
    if (uint32_t(code) + 1 >= index->starts.size())
        return nullptr;
    uint8_t key = RequestKey(effective, keyed, scope);
    for (uint32_t i = index->starts[code], end = index->starts[code + 1]; i < end; ++i) {
        if (index->entries[i].key == key)
            return index->entries[i].row;
    }
    return nullptr;
}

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

bool ZRPropertyTypeUsesCustom(ZRPropertyType type)
{
    return type == kZRPropertyTypeCustom || type == kZRPropertyTypeMixedCustom;
}

namespace {

template <typename Getter, typename Setter>
bool HasShape(const ZRPropertyInfo& row)
{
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
    switch (row.type) {
    case kZRPropertyTypeAny:
        return HasShape<ZRPropertyGetterOf<ZRValueRef&>, ZRPropertySetterOf<ZRValueRef>>(row);
    case kZRPropertyTypeBool:
        return HasShape<ZRPropertyGetterOf<bool&>, ZRPropertySetterOf<bool>>(row);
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
    case kZRPropertyTypeRectangle32:
        return HasShape<ZRPropertyGetterOf<ZRRectangle32&>, ZRPropertySetterOf<const ZRRectangle32*>>(row);
    case kZRPropertyTypePoint:
        return HasShape<ZRPropertyGetterOf<ZRPoint&>, ZRPropertySetterOf<ZRPoint>>(row);
    case kZRPropertyTypePoint32:
        return HasShape<ZRPropertyGetterOf<ZRPoint32&>, ZRPropertySetterOf<const ZRPoint32*>>(row);
    case kZRPropertyTypeEdges16:
        return HasShape<ZRPropertyGetterOf<ZREdges32&>, ZRPropertySetterOf<const ZREdges32*>>(row);
    case kZRPropertyTypeArray:
        return HasShape<ZRPropertyGetterOf<ZRArrayRef&>, ZRPropertySetterOf<ZRArrayRef>>(row);
    case kZRPropertyTypeCustom:
        return HasShape<ZRPropertyGetterOf<void*>, ZRPropertySetterOf<const void*>>(row);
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
    case kZRPropertyTypeLinesOfString:
        return HasShape<ZRPropertyGetterOf<uint32_t&, ZRStringRef*&>,
                        ZRPropertySetterOf<uint32_t, const ZRStringRef*>>(row);
    case kZRPropertyTypeLinesOfInt:
    case kZRPropertyTypeItemsOfInt:
        return HasShape<ZRPropertyGetterOf<uint32_t&, int32_t*&>, ZRPropertySetterOf<uint32_t, const int32_t*>>(row);
    case kZRPropertyTypeLinesOfDouble:
        return HasShape<ZRPropertyGetterOf<uint32_t&, double*&>, ZRPropertySetterOf<uint32_t, const double*>>(row);
    case kZRPropertyTypeMixedBool:
        return HasShape<ZRPropertyGetterOf<bool&, bool&>, ZRPropertySetterOf<bool>>(row);
    case kZRPropertyTypeMixedInt16:
        return HasShape<ZRPropertyGetterOf<bool&, int32_t&>, ZRPropertySetterOf<int32_t>>(row);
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
    if ((row.descriptor.enumeration != nullptr) != wantsEnumeration)
        return false;
    if ((row.descriptor.custom != nullptr) != wantsCustom)
        return false;
    if (wantsCustom && row.descriptor.custom->valueSize > kZRPropertyCustomValueMaxSize)
        return false;
    return true;
}

bool ZRPropertyTableIsWellFormed(const ZRPropertyTable* table)
{
    for (uint32_t i = 0; i < table->count; ++i) {
        const ZRPropertyInfo& row = table->rows[i];
        if (!ZRPropertyRowIsWellFormed(row) || (!row.paired && row.effective))
            return false;
        bool partnerFound = false;
        for (uint32_t j = 0; j < table->count; ++j) {
            const ZRPropertyInfo& other = table->rows[j];
            if (j == i || other.code != row.code || other.keyed != row.keyed || other.scope != row.scope)
                continue;
            if (other.paired != row.paired)
                return false;  // a paired and an unpaired twin
            if (row.paired && other.effective != row.effective)
                partnerFound = true;
        }
        if (row.paired && !partnerFound)
            return false;
    }
    return true;
}
