// Mouse cursors of the screen: the 29 standard cursors every screen keeps, by number, and the
// record of a cursor that the screen shows over a window. Whoever creates a cursor frees it through
// the screen; the standard ones belong to the screen.
#pragma once
#include <cstdint>

// The standard cursors by number. Scripts name some of them with the constants "none" (0), "busy"
// (6), "cross" (7), "ibeam" (9), "plus" (13), "watch" (14), "help" (15) and "hand" (28).
enum ZRStandardCursor : uint32_t {
    kZRCursorNone = 0,  // the pointer is hidden
    kZRCursorArrow = 1,
    kZRCursorBrush = 2,
    kZRCursorSpray = 3,
    kZRCursorEraser = 4,
    kZRCursorBucket = 5,
    kZRCursorBusy = 6,
    kZRCursorCross = 7,
    kZRCursorBrowse = 8,  // the browse tool's
    kZRCursorIBeam = 9,   // also shown while a field holds the cursor
    kZRCursorLeftRight = 10,
    kZRCursorPencil = 11,
    kZRCursorDropper = 12,
    kZRCursorPlus = 13,
    kZRCursorWatch = 14,
    kZRCursorHelp = 15,
    kZRCursorBusyFirst = 16,  // the eight frames of the turning busy cursor
    kZRCursorBusyLast = 23,
    kZRCursorDragText = 24,
    kZRCursorDragClone = 25,
    kZRCursorDragRefuse = 26,
    kZRCursorSizeVertical = 27,
    kZRCursorSizeHorizontal = 28,
    kZRStandardCursorCount = 29,
};

// What a standard cursor of a window system shows when no image replaces it.
enum ZRCursorShape : uint32_t {
    kZRCursorShapeHidden = 0,
    kZRCursorShapeArrow,
    kZRCursorShapeWait,
    kZRCursorShapeCross,
    kZRCursorShapeIBeam,
    kZRCursorShapeHelp,
    kZRCursorShapeSize,
};
ZRCursorShape ZRStandardCursorShape(uint32_t index);

// Marks a cursor made from an image.
constexpr uint32_t kZRCursorFromImage = 0xFFFFFFFF;

// A cursor: the standard cursor it was made as (kZRCursorFromImage for one made from an image,
// even when an image replaced a standard cursor), and the window system's cursor (0 for none, or
// on a screen without windows).
struct ZRCursor {
    uint32_t standard;
    uint32_t handle;
};

// What images turned into cursors must fit: the largest side (0 without a limit), and whether
// partial transparency and more than two colours show. The screen sets them when it makes its
// standard cursors.
extern uint32_t ZRcursormaxsize;
extern bool ZRcursoralpha;
extern bool ZRcursorcolors;
extern bool ZRcursormonochrome;
