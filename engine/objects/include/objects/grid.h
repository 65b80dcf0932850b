// Snapping coordinates to the editing grid, and the grid settings behind the "grid" and
// "gridsize" properties.
#pragma once
#include <cstdint>

// Whether new and moved objects snap to the grid (on at start).
extern bool ZRgridon;
// The grid's spacing in pixels (4 at start).
extern uint16_t ZRgridsize;

// While the grid is on, size x ((coordinate + size / 2) / size) with divisions truncating toward
// zero: the nearest grid line for positive coordinates (5 -> 4, 6 -> 8 at size 4; -6 -> -4). The
// coordinate unchanged while the grid is off or its size is 0.
int16_t ZRAlignToGrid(int16_t coordinate);
