// Snapping coordinates to the editing grid. The settings it reads, ZRgridon ("grid", on at
// start) and ZRgridsize ("gridsize", 4 at start), are engine globals (runtime/globals.h), set at
// start-up with the others.
#pragma once
#include <cstdint>

// While the grid is on, size x ((coordinate + size / 2) / size) with divisions truncating toward
// zero: the nearest grid line for positive coordinates (5 -> 4, 6 -> 8 at size 4; -6 -> -4). The
// coordinate unchanged while the grid is off or its size is 0.
int16_t ZRAlignToGrid(int16_t coordinate);
