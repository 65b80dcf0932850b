// Where the mask spread and blur plugs into the layer effects. The blur itself lives with the
// layer's own pixel pipelines; until it is registered, the effects that need it (shadows and
// glows) are skipped, as they are when a blur fails.
#pragma once
#include "graphics/mask.h"

// Grows source by the spread and blurs it over the rest of the size (device pixels per axis),
// filling *out with new alpha-8 pixels the caller frees (ZRMemoryDeallocate). False when the
// pixels cannot be allocated.
using ZRGMaskSpreadAndBlurFunction = bool (*)(const ZRGMask* source, float sizeX, float sizeY, float spread,
                                              ZRGMask* out);

void ZRGSetMaskSpreadAndBlur(ZRGMaskSpreadAndBlurFunction blur);
