// Compiled drawings: resolution-independent vector pictures in a compact little-endian byte form
// ('Q','V','D', version 0, width and height, a block of float scalars, a block of opcodes), read
// here and played into a graphics context. The bytes come from outside (image data), so every
// count and operand is checked against what the blocks hold before it is used; a malformed
// drawing draws what precedes its first error and is never reported to the caller.
#pragma once
#include <cstdint>

#include "graphics/context.h"

extern "C" {

// The bytes of a drawing, borrowed.
struct ZRGDrawing {
    const uint8_t* bytes;
    uint32_t length;
};

enum ZRGDrawingStatus : uint32_t {
    kZRGDrawingStatusRunning = 0,
    kZRGDrawingStatusTruncated = 1,  // also bytes left after the opcode block
    kZRGDrawingStatusBadMagic = 2,
    kZRGDrawingStatusBadVersion = 3,
    kZRGDrawingStatusNegativeWidth = 4,
    kZRGDrawingStatusNegativeHeight = 5,
    kZRGDrawingStatusScalarsExhausted = 6,
    kZRGDrawingStatusOpcodesExhausted = 7,  // also a block without an end opcode
    kZRGDrawingStatusBadOpcode = 8,
    kZRGDrawingStatusBadPathOpcode = 9,
    kZRGDrawingStatusBadPaintKind = 10,
    kZRGDrawingStatusBadTransformKind = 11,
    kZRGDrawingStatusBadFillRule = 12,
    kZRGDrawingStatusBadJoin = 13,
    kZRGDrawingStatusBadCap = 14,
    kZRGDrawingStatusBadSpread = 15,
    kZRGDrawingStatusOddPointCount = 16,
};

// A parsed header: the picture's size and the two blocks (pointers into the drawing's bytes).
// The width and height stay set once read, even when a later check fails.
struct ZRGDrawingHeader {
    ZRGDrawingStatus status;
    float width;
    float height;
    const uint8_t* scalars;
    uint32_t scalarCount;
    const uint8_t* opcodes;
    uint32_t opcodeLength;
};

// Checks the drawing's layout (every block present, nothing after the opcodes), then its magic,
// version, width and height, in that order; the first failure is the status.
ZRGDrawingHeader ZRGDrawingParseHeader(ZRGDrawing drawing);

// Runs the opcodes of a header whose status is 0 into the context, from the context's state as
// it is, until an end opcode or the first error; the status it stopped with (0 after an end).
// currentColor is the paint of the "current colour" paint kind; null clears the paint instead.
ZRGDrawingStatus ZRGDrawingExecute(ZRGContextRef context, const ZRGDrawingHeader* header, ZRGPaintRef currentColor);

// Draws the drawing so that source (in drawing units) fills destination (in the context's user
// space), antialiased; the context's state is as before afterwards. A drawing of zero width or
// height, or an empty source, draws nothing.
void ZRGDrawingRender(ZRGContextRef context, ZRGDrawing drawing, ZRGRectangle source, ZRGRectangle destination,
                      ZRGPaintRef currentColor);
}
