// Analysing the channel masks of pixel formats: where a mask's run of set bits starts and how
// long it is.
#pragma once
#include <cstdint>

// *shift receives the position of the lowest set bit (32 for a mask of 0) and *bits the number
// of consecutive set bits from there.
void ZRMaskGetShiftAndBits(uint32_t mask, uint32_t* shift, uint32_t* bits);
