// The snap rule over the "grid" and "gridsize" settings, which live with the engine's other
// globals. A grid size of 0 would divide by zero, so it disables snapping like the grid being off.
#include "objects/grid.h"

#include "runtime/globals.h"

int16_t ZRAlignToGrid(int16_t coordinate)
{
    if (!ZRgridon || ZRgridsize == 0)
        return coordinate;
    int32_t size = ZRgridsize;
    return int16_t(size * ((coordinate + size / 2) / size));
}
