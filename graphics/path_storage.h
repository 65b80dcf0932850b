// The elements of a path as the layer's own drawing code reads them: one verb a element and the
// points in one array, in element order (a move or line has one point, a quadratic two, a cubic
// three, a close none). Read-only; the arrays stay put until the path next changes.
#pragma once
#include <cstdint>

#include "graphics/path.h"

struct ZRGPathElements {
    const ZRGPathCommand* verbs;
    uint32_t verbCount;
    const ZRGPoint* points;
    uint32_t pointCount;
};

ZRGPathElements ZRGPathPeekElements(ZRGPathRef path);

// Empties a valid mutable path that nobody else holds, keeping its storage for reuse; false (path
// untouched) for any other path.
bool ZRGPathReset(ZRGPathRef path);

// The number of points an element of the command carries.
constexpr uint32_t ZRGPathCommandPointCount(ZRGPathCommand command)
{
    switch (command) {
    case kZRGPathCommandMove:
    case kZRGPathCommandLine:
        return 1;
    case kZRGPathCommandQuadratic:
        return 2;
    case kZRGPathCommandCubic:
        return 3;
    default:
        return 0;
    }
}
