// The colours and underlining of text links that a stack may set for itself; a stack without its
// own uses the engine's, which the global linkColor, linkHiliteColor, linkVisitedColor and
// underlineLinks (showGroups) properties set.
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

// The engine's link settings: they start with no colour names, underlined (ZRLinkAttributesReset).
extern ZRLinkAttributes ZRdefaultlinkattributes;

// A new record with the fields cleared; null with out-of-memory pending.
ZRLinkAttributes* ZRLinkAttributesCreate();
// Releases the names and frees the record; null is ignored.
void ZRLinkAttributesDestroy(ZRLinkAttributes* attributes);
// Gives the record the engine's starting settings, releasing its names.
void ZRLinkAttributesReset(ZRLinkAttributes* attributes);
