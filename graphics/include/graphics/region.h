// Regions: sets of device pixels made of integer rectangles (dirty areas, update regions, clip
// regions). A rectangle {x, y, width, height} is the half-open span [x, x + width) x [y, y + height);
// edges past the 32-bit range are clamped. Regions are kept banded and coalesced, so iteration
// visits the fewest rectangles, top band first and left to right. A region belongs to its creator
// (no reference count). Operations on a null region answer false and do nothing unless noted.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"

extern "C" {

using ZRGRegionRef = struct ZRGRegionRecord*;

// Receives each rectangle; returns false to stop.
using ZRGRegionIterateCallback = bool (*)(void* context, ZRGIntegerRectangle rectangle);

// Each creator hands the caller a region to destroy; false, with out-of-memory pending, when
// memory runs out.
bool ZRGRegionCreate(ZRGRegionRef* out);
bool ZRGRegionCopy(ZRGRegionRef region, ZRGRegionRef* out);
// The pixels the transformed region covers: rectangle by rectangle, rounded outward, for a scale
// and translation; for a rotation or skew, the pixels whose centres the transformed outline covers.
bool ZRGRegionCopyWithTransform(ZRGRegionRef region, ZRGAffineTransform transform, ZRGRegionRef* out);
// Null is ignored.
void ZRGRegionDestroy(ZRGRegionRef region);

// True for a null region too.
bool ZRGRegionIsEmpty(ZRGRegionRef region);
// The bounding box; all zero for a null or empty region.
ZRGIntegerRectangle ZRGRegionGetBounds(ZRGRegionRef region);

// The set operations below fail only when memory runs out (out-of-memory pending); the region is
// then empty.
bool ZRGRegionSetEmpty(ZRGRegionRef region);
bool ZRGRegionSetRect(ZRGRegionRef region, ZRGIntegerRectangle rectangle);
bool ZRGRegionSetRegion(ZRGRegionRef region, ZRGRegionRef other);
bool ZRGRegionAddRect(ZRGRegionRef region, ZRGIntegerRectangle rectangle);
bool ZRGRegionAddRegion(ZRGRegionRef region, ZRGRegionRef other);
bool ZRGRegionIntersectRect(ZRGRegionRef region, ZRGIntegerRectangle rectangle);
bool ZRGRegionIntersectRegion(ZRGRegionRef region, ZRGRegionRef other);
bool ZRGRegionOffset(ZRGRegionRef region, int32_t dx, int32_t dy);

// Calls back once per rectangle; answers the last callback's result (true for a region with no
// rectangles), stopping at the first false.
bool ZRGRegionIterate(ZRGRegionRef region, ZRGRegionIterateCallback callback, void* context);
}
