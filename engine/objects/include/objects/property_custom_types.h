// The custom property value types of the object model: a layer given as a word or a number, a
// boolean that may be "mixed", a text style, and a shadow that is either a flag or an offset.
// Each is a descriptor whose parse raises the type's script error and whose native value owns
// nothing.
#pragma once
#include <cstdint>

#include "objects/property_table.h"

// The native value of "Interface.Shadow": a boolean when isFlag is set, else an offset.
struct ZRShadowValue {
    bool isFlag;
    int16_t value;
};

// Native values: int32_t layer; uint32_t tri-state (0 false, 1 true, 2 mixed); ZRTextStyle;
// ZRShadowValue.
extern const ZRPropertyCustomDescriptor kZRPropertyCustomLayer;
extern const ZRPropertyCustomDescriptor kZRPropertyCustomTriState;
extern const ZRPropertyCustomDescriptor kZRPropertyCustomTextStyle;
extern const ZRPropertyCustomDescriptor kZRPropertyCustomShadow;

// The top and bottom layers the words name.
constexpr int32_t kZRLayerTop = 32767;
constexpr int32_t kZRLayerBottom = 1;
