// The bitwise module's natives on 32-bit two's complement integers. Shifts are done on unsigned
// patterns and clamped to 31 places, so no count or sign reaches undefined behaviour; a left
// shift is checked by shifting the result back.
#include <algorithm>
#include <cstdint>

#include "library/library_support.h"
#include "modules/standard_library.h"

void ZRBitwiseEvalBitwiseAnd(int32_t left, int32_t right, int32_t* outValue)
{
    *outValue = left & right;
}

void ZRBitwiseEvalBitwiseOr(int32_t left, int32_t right, int32_t* outValue)
{
    *outValue = left | right;
}

void ZRBitwiseEvalBitwiseXor(int32_t left, int32_t right, int32_t* outValue)
{
    *outValue = left ^ right;
}

void ZRBitwiseEvalBitwiseNot(int32_t operand, int32_t* outValue)
{
    *outValue = ~operand;
}

void ZRBitwiseEvalBitwiseShiftLeft(int32_t target, uint32_t shift, int32_t* outValue)
{
    uint32_t count = std::min(shift, 31u);
    int32_t shifted = int32_t(uint32_t(target) << count);
    if ((shifted >> count) != target) {
        ZRLibraryThrow(ZRLibraryError::kBitwiseOverflow);
        return;
    }
    *outValue = shifted;
}

void ZRBitwiseEvalBitwiseShiftRight(int32_t target, uint32_t shift, int32_t* outValue)
{
    *outValue = target >> std::min(shift, 31u);
}
