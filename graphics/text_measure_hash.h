// The hash of the text-measure table's keys, for its tests: 32-bit FNV-1a.
#pragma once
#include <cstdint>

uint32_t ZRGTextMeasureHash(const void* bytes, uint32_t length);
