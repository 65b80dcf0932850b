// Channel-mask analysis with the standard bit operations: the run of set bits starting at the
// lowest one ends at the lowest clear bit above it.
#include "objects/bit_mask.h"

#include <bit>

void ZRMaskGetShiftAndBits(uint32_t mask, uint32_t* shift, uint32_t* bits)
{
    if (mask == 0) {
        *shift = 32;
        *bits = 0;
        return;
    }
    uint32_t low = uint32_t(std::countr_zero(mask));
    *shift = low;
    *bits = uint32_t(std::countr_one(mask >> low));
}
