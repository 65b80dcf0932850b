// The backdrop and stack-file version value types of the interface settings. A backdrop is
// nothing, a named colour or a pattern image; scripts number the built-in patterns 1 to 164, stored
// as image ids 137 to 300 (136 is no pattern). A stack-file version is major * 1000 + minor * 100
// + patch * 10, from 2400 to 8100.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "library/named_color.h"
#include "objects/property_table.h"

enum ZRInterfaceBackdropKind : uint32_t {
    kZRInterfaceBackdropNone = 0,
    kZRInterfaceBackdropColor = 1,
    kZRInterfaceBackdropPattern = 2,
};

struct ZRInterfaceBackdrop {
    ZRInterfaceBackdropKind kind = kZRInterfaceBackdropNone;
    ZRInterfaceNamedColor color;  // kind 1; owns its name
    uint32_t pattern = 0;         // kind 2: the image id
};

// The id the script number n of a pattern stands for: the built-in ones (up to 164) shifted past
// 136, any other number as it is.
constexpr uint32_t kZRPatternNone = 136;
constexpr uint32_t kZRPatternBuiltInLast = 300;
inline uint32_t ZRPatternIdFromNumber(uint32_t number)
{
    return number <= kZRPatternBuiltInLast - kZRPatternNone ? number + kZRPatternNone : number;
}
inline uint32_t ZRPatternNumberFromId(uint32_t id)
{
    return id >= kZRPatternNone && id <= kZRPatternBuiltInLast ? id - kZRPatternNone : id;
}

// Parse: empty or "none" (any case) and 0 are none; another number a pattern; other text a named
// colour (415 when it is none). Format: "none", the colour's text or the pattern's number.
extern const ZRPropertyCustomDescriptor kZRPropertyCustomBackdrop;
// Releases what a backdrop owns and makes it none.
void ZRInterfaceBackdropClear(ZRInterfaceBackdrop& value);

constexpr uint32_t kZRStackFileVersionOldest = 2400;
constexpr uint32_t kZRStackFileVersionNewest = 8100;
// Parse: "major.minor[.patch]" inside the range, else 632. Format: "7.0", "2.7.1".
extern const ZRPropertyCustomDescriptor kZRPropertyCustomStackFileVersion;
// The version of the text, or false (nothing thrown) when it is none.
bool ZRInterfaceStackFileVersionFromText(ZRStringRef text, uint32_t* out);
