// Accessors that several object classes' property tables share: a bit of the object's flag word
// as a boolean, and a boolean that always reads true and ignores what is set.
#pragma once
#include <cstdint>

#include "objects/keyed_object_target.h"
#include "objects/object.h"
#include "objects/property_table.h"

class ZRExecContext;

template <uint32_t Bit>
void ZRPropertyGetFlagBit(ZRExecContext&, const ZRKeyedObjectTarget& target, bool& value)
{
    value = target.GetObject()->GetFlag(Bit);
}
template <uint32_t Bit>
void ZRPropertySetFlagBit(ZRExecContext&, const ZRKeyedObjectTarget& target, bool value)
{
    target.GetObject()->ChangeFlag(value, Bit);
}

inline void ZRPropertyGetTrue(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    value = true;
}
inline void ZRPropertyIgnoreBool(ZRExecContext&, const ZRKeyedObjectTarget&, bool) {}

// A row reading and writing one flag bit as a boolean.
template <uint32_t Bit>
constexpr ZRPropertyInfo ZRPropertyFlagRow(ZRPropertyCode code)
{
    return {code, false, kZRPropertyTypeBool, {}, ZRPropertyGetFlagBit<Bit>, ZRPropertySetFlagBit<Bit>};
}
