// The set record, and the empty set made at the sets' start-up step (the default value of the set
// type; it is not part of the public interface).
#pragma once
#include <cstdint>

#include "foundation/types.h"

constexpr uint32_t kZRSetFlagMutable = 1u << 0;

struct ZRSetRecord : __ZRSet {
    uint32_t* m_limbs;  // null while there are none
    uint32_t m_count;
};

extern ZRSetRef kZREmptySet;
