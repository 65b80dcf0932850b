// The gradient a graphic fills or strokes with in place of a colour: its kind and ramp of colour
// stops, the three points that place it (origin, first axis, second axis), and the points as they
// sit in the graphic's inner rectangle, kept once the graphic is resized so that repeated resizes
// scale from one base. Scripts see it as an array of nine keys; stack files keep it in the
// graphic's extended block (15 bytes and 6 a stop).
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRExecContext;
class ZRObjectOutputStream;
class ZRObjectInputStream;
enum ZRIOStatus : uint32_t;

// The kinds, as stored.
enum ZRGradientKind : uint8_t {
    kZRGradientKindNone = 0,
    kZRGradientKindLinear = 3,
    kZRGradientKindRadial = 4,
    kZRGradientKindConical = 5,
    kZRGradientKindDiamond = 6,
    kZRGradientKindSpiral = 7,
    kZRGradientKindXY = 8,
    kZRGradientKindSqrtXY = 9,
};

// The keys of the script array, in the order of their codes.
enum ZRGradientKey : uint32_t {
    kZRGradientKeyType,
    kZRGradientKeyRamp,
    kZRGradientKeyFrom,
    kZRGradientKeyTo,
    kZRGradientKeyVia,
    kZRGradientKeyQuality,
    kZRGradientKeyMirror,
    kZRGradientKeyRepeat,
    kZRGradientKeyWrap,
    kZRGradientKeyCount,
};

// One stop of the ramp: its place (0 to 65535 for 0 to 1), its colour 0xAARRGGBB (and a copy),
// and the step to the next stop (0xFF000000 over the distance), which the drawing uses.
struct ZRGradientStop {
    uint32_t offset = 0;
    uint32_t color = 0;
    uint32_t color2 = 0;
    uint32_t step = 0;

    bool operator==(const ZRGradientStop&) const = default;
};

// The most stops a ramp holds.
constexpr uint32_t kZRGradientMaxStops = 255;
// The x of relativeFrom when no relative points are recorded.
constexpr int16_t kZRGradientNoRelativePoints = -32768;

struct ZRGradientFill {
    uint8_t kind = kZRGradientKindLinear;
    uint8_t quality = 0;  // 0 normal, 1 good
    bool mirror = false;
    bool wrap = false;
    uint8_t repeat = 1;
    ZRPoint from{0, 0};
    ZRPoint to{0, 0};
    ZRPoint via{0, 0};
    ZRPoint relativeFrom{kZRGradientNoRelativePoints, kZRGradientNoRelativePoints};
    ZRPoint relativeTo{0, 0};
    ZRPoint relativeVia{0, 0};
    ZRRectangle relativeBase{0, 0, 0, 0};
    std::vector<ZRGradientStop> stops;

    bool HasRelativePoints() const { return relativeFrom.x != kZRGradientNoRelativePoints; }
    void ClearRelativePoints() { relativeFrom = ZRPoint{kZRGradientNoRelativePoints, kZRGradientNoRelativePoints}; }
    // Recomputes every stop's step from the stop after it (a stop followed by one at the same
    // place keeps its step).
    void ComputeSteps();
};

// The default gradient for a rectangle: linear, black to white, centred, with the first axis to
// 7/8 of the width and the second to 7/8 of the height. Null when memory runs out.
ZRGradientFill* ZRGradientFillCreateDefault(const ZRRectangle& rect);
// A copy without recorded relative points; null for null, or when memory runs out.
ZRGradientFill* ZRGradientFillCopy(const ZRGradientFill* gradient);

// The ramp as text: a line "offset,red,green,blue" (",alpha" when not opaque) a stop, the offset
// with five decimals. False with out-of-memory pending.
bool ZRGradientRampFormat(const std::vector<ZRGradientStop>& stops, ZRStringRef* out);
// Reads a ramp text into stops (at most 255; sorted by offset when they came out of order; each
// number clamped to its range). False when a number did not read: the stops read stay.
bool ZRGradientRampParse(const char* chars, uint32_t length, std::vector<ZRGradientStop>& stops);

// The bytes the gradient takes in a stack file.
uint32_t ZRGradientFillGetSavedSize(const ZRGradientFill& gradient);
ZRIOStatus ZRGradientFillSave(const ZRGradientFill& gradient, ZRObjectOutputStream& stream);
// Reads over the default it is given; the stops are replaced.
ZRIOStatus ZRGradientFillLoad(ZRGradientFill& gradient, ZRObjectInputStream& stream);

// The code of a key word (caseless), or kZRGradientKeyCount for a word that is none.
ZRGradientKey ZRGradientKeyFromName(ZRNameRef key);
// The key's value as scripts read it (a new reference); without a gradient the empty string.
// False with out-of-memory pending.
bool ZRGradientFillGetKeyValue(const ZRGradientFill* gradient, ZRGradientKey key, ZRValueRef* out);
// The whole array (empty without a gradient).
bool ZRGradientFillGetArray(const ZRGradientFill* gradient, ZRArrayRef* out);
// Stores a key's value into the gradient; *changed tells whether it changed. False with the
// context's status or error set when the value does not convert (the ramp keeps what was read).
bool ZRGradientFillSetKeyValue(ZRExecContext& context, ZRGradientFill& gradient, ZRGradientKey key, ZRValueRef value,
                               bool* changed);
