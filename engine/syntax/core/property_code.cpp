// Property codes back to names. The index is derived from the factor table at compile time: for
// each code, the first property row of that code in table order.
#include <array>

#include "factor_table_private.h"
#include "syntax/property_code.h"

namespace {

constexpr uint32_t kCodeLimit = 1024;  // above every property word's code

constexpr std::array<uint16_t, kCodeLimit> kFirstRowOfCode = [] {
    std::array<uint16_t, kCodeLimit> index{};
    index.fill(UINT16_MAX);
    for (size_t row = 0; row < kZRFactorRows.size(); ++row) {
        const ZRKeywordRow& r = kZRFactorRows[row];
        if (r.type == kZRTokenTypeProperty && index[r.code] == UINT16_MAX)
            index[r.code] = uint16_t(row);
    }
    return index;
}();

constexpr bool AllPropertyCodesBelowLimit()
{
    for (const ZRKeywordRow& row : kZRFactorRows)
        if (row.type == kZRTokenTypeProperty && row.code >= kCodeLimit)
            return false;
    return true;
}
static_assert(AllPropertyCodesBelowLimit());

}  // namespace

const char* ZRPropertyCodeGetName(uint32_t code)
{
    uint16_t shortCode = uint16_t(code);
    if (shortCode < kCodeLimit && kFirstRowOfCode[shortCode] != UINT16_MAX)
        return kZRFactorRows[kFirstRowOfCode[shortCode]].token;
    return ZRPropertyAliasGetName(shortCode);
}

bool ZRPropertyAliasMatch(const ZRKeywordRow& row, ZRPropertyCode* outProperty)
{
    for (const ZRPropertyAlias& alias : ZRPropertyAliasTable) {
        if (alias.type == row.type && alias.code == row.code) {
            *outProperty = alias.property;
            return true;
        }
    }
    return false;
}

const char* ZRPropertyAliasGetName(uint32_t code)
{
    for (const ZRPropertyAlias& alias : ZRPropertyAliasTable)
        if (alias.property == uint16_t(code))
            return alias.token;
    return nullptr;
}
