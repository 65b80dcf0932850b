// The calendar names and date and time pictures of a locale, as ICU's data gives them: pictures
// are in ICU's pattern letters ("M/d/yy", "EEEE, MMMM d, y", "h:mm:ss a").
#pragma once
#include <cstdint>

#include "foundation/locale.h"
#include "foundation/types.h"

enum ZRLocaleDateSymbol : uint32_t {
    kZRLocaleDateWeekdays = 0,              // 7, Sunday first
    kZRLocaleDateAbbreviatedWeekdays = 7,   // 7
    kZRLocaleDateMonths = 14,               // 12, January first
    kZRLocaleDateAbbreviatedMonths = 26,    // 12
    kZRLocaleDateShortPicture = 38,
    kZRLocaleDateMediumPicture = 39,
    kZRLocaleDateFullPicture = 40,
    kZRLocaleDateShortTimePicture = 41,
    kZRLocaleDateMediumTimePicture = 42,
    kZRLocaleDateBeforeNoon = 43,
    kZRLocaleDateAfterNoon = 44,
    kZRLocaleDateSymbolCount = 45,
};

extern "C" {

// Fills out[0..kZRLocaleDateSymbolCount) with new strings the caller releases. False, with
// nothing to release, when ICU cannot make the locale's formats (an error is pending only when
// memory ran out).
bool ZRLocaleCopyDateSymbols(ZRLocaleRef locale, ZRStringRef* out);

}  // extern "C"
