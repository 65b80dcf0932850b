// The pixman region inside a region, for the context's device clips.
#pragma once
#include <pixman.h>

#include "graphics/region.h"

const pixman_region32_t* ZRGRegionPeekPixmanRegion(ZRGRegionRef region);
