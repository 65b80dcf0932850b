// The colours and underlining of text links that a stack may set for itself; a stack without its
// own uses the engine's defaults.
#pragma once
#include "foundation/types.h"
#include "objects/color.h"

struct ZRLinkAttributes {
    ZRColor color;
    ZRStringRef colorName;  // owned; null for none
    ZRColor hiliteColor;
    ZRStringRef hiliteColorName;
    ZRColor visitedColor;
    ZRStringRef visitedColorName;
    bool underline;
};

// The engine's defaults: no colour names, underlined.
extern const ZRLinkAttributes ZRdefaultlinkattributes;

// A new record with the fields cleared; null with out-of-memory pending.
ZRLinkAttributes* ZRLinkAttributesCreate();
// Releases the names and frees the record; null is ignored.
void ZRLinkAttributesDestroy(ZRLinkAttributes* attributes);
