// The text style word: a weight and a width index in the low byte and one bit per decoration above
// them. The word 0 means no style of its own (the object inherits one); plain is medium weight
// and normal width with no decoration. Its text form is a comma-separated list of style words.
#pragma once
#include <cstdint>

#include "foundation/types.h"

using ZRTextStyle = uint16_t;

constexpr ZRTextStyle kZRTextStyleWeightMask = 0x000F;  // index into the weight words
constexpr ZRTextStyle kZRTextStyleWidthMask = 0x00F0;   // index into the width words, times 16
constexpr ZRTextStyle kZRTextStyleItalic = 0x0100;
constexpr ZRTextStyle kZRTextStyleOblique = 0x0200;
constexpr ZRTextStyle kZRTextStyleBox = 0x0400;
constexpr ZRTextStyle kZRTextStyleThreeDBox = 0x0800;
constexpr ZRTextStyle kZRTextStyleUnderline = 0x1000;
constexpr ZRTextStyle kZRTextStyleStrikeout = 0x2000;
constexpr ZRTextStyle kZRTextStyleLink = 0x4000;
constexpr ZRTextStyle kZRTextStylePlain = 0x0055;
constexpr ZRTextStyle kZRTextStyleBold = 0x0057;

// Reads style words separated by commas, each after optional leading spaces, without regard to
// case; "plain" (or "mixed") starts over from plain, so the words before it are dropped. The
// empty text gives 0. False, *style untouched, when an item is no style word (an empty item too).
bool ZRTextStyleParse(ZRStringRef text, ZRTextStyle* style);
// "plain" for plain, empty for 0, else the weight word (unless medium), the slant, the box,
// decoration and link words and the width word (unless normal), joined by commas. A weight or
// width index beyond the words has no word. On success *out holds a new reference; false with
// out-of-memory pending.
bool ZRTextStyleFormat(ZRTextStyle style, ZRStringRef* out);
