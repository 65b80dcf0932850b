// Whole numbers of device pixels as the layer's 32-bit edges.
#pragma once
#include <cstdint>

// A whole number as an int32: beyond the range it stops at -INT32_MAX or INT32_MAX (so that it
// can be negated), and NaN gives 0.
int32_t ZRGDeviceIntegerFromWhole(double whole);
