// Property codes: the one numbering of every property word of the script language. The words
// themselves live in the factor keyword table, which maps each to its code (several words may
// share one). Codes 1 to 8 are modifiers, not properties; "short", "abbreviated" and "long" in
// front of "name", "id" or "owner" add 1, 2 or 3 to its code. Only the codes engine code names
// are spelled out here; a room that needs another adds it in code order.
#pragma once
#include <cstdint>

using ZRPropertyCode = uint32_t;

enum : ZRPropertyCode {
    // Modifiers.
    kZRPropertyShort = 1,
    kZRPropertyAbbreviated = 2,
    kZRPropertyLong = 3,
    kZRPropertyInternet = 4,
    kZRPropertyEffective = 5,
    kZRPropertyEnglish = 6,
    kZRPropertySystem = 7,
    kZRPropertyWorking = 8,

    kZRPropertyName = 217,
    kZRPropertyShortName = 218,
    kZRPropertyAbbreviatedName = 219,
    kZRPropertyLongName = 220,
    kZRPropertyId = 221,
    kZRPropertyShortId = 222,
    kZRPropertyAbbreviatedId = 223,
    kZRPropertyLongId = 224,
    kZRPropertyBackColor = 240,
    kZRPropertyLocation = 259,
    kZRPropertyRectangle = 264,
    kZRPropertyShadow = 266,
    kZRPropertyVisible = 273,
    kZRPropertyInk = 292,
    kZRPropertyTextAlign = 297,
    kZRPropertyTextFont = 298,
    kZRPropertyTextSize = 300,
    kZRPropertyCardIds = 336,
    kZRPropertyCardNames = 337,
    kZRPropertyOwner = 357,
    kZRPropertyShortOwner = 358,
    kZRPropertyAbbreviatedOwner = 359,
    kZRPropertyLongOwner = 360,
    // Custom properties: a literal name, and a name that a variable holds.
    kZRPropertyCustom = 361,
    kZRPropertyCustomFromVariable = 362,
    // The code whose changes watched objects do not record.
    kZRPropertyUnwatched = 363,
    kZRPropertyMark = 403,
    kZRPropertyLayer = 459,
    kZRPropertyStyle = 460,
    kZRPropertyHighlight = 470,
    kZRPropertyAcceleratorModifiers = 489,
    kZRPropertyBlendLevel = 520,
    kZRPropertyPoints = 523,
    kZRPropertyFormattedRectangle = 563,
    kZRPropertyTabStops = 585,
    kZRPropertyListStyle = 598,
    kZRPropertyEncoding = 611,
    kZRPropertyTextDirection = 645,
    kZRPropertyTextStyle = 661,
    // "url" after "the": no keyword carries it.
    kZRPropertyUrl = 662,
    kZRPropertyTheme = 740,
    kZRPropertyThemeClass = 741,
    kZRPropertyScriptStatus = 742,
};
