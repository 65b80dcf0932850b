// The named colour, the value of every colour property: a colour with the name it was given by
// ("red", "#FF0000"), or none when it came from numbers. Its property type "Interface.NamedColor"
// reads text through the screen's colour parser and writes the name, else "r,g,b". The value
// owns one reference to its name.
#pragma once
#include "foundation/types.h"
#include "objects/color.h"
#include "objects/property_table.h"

struct ZRInterfaceNamedColor {
    ZRStringRef name = nullptr;  // null: no name; the empty string: the empty value
    ZRColor color = {0, 0, 0};
};

// Parse: the empty text gives the empty name and a zero colour; other text must be a colour
// (error 415 otherwise). Format: the name, else "r,g,b". Free: releases the name.
extern const ZRPropertyCustomDescriptor kZRPropertyCustomNamedColor;

// Fills value with a colour and a name (retained; null for none), releasing the name it held.
void ZRInterfaceNamedColorSet(ZRInterfaceNamedColor& value, const ZRColor& color, ZRStringRef name);
// Releases the name; the value is then the zero colour without a name.
void ZRInterfaceNamedColorClear(ZRInterfaceNamedColor& value);
// True for the empty value: an empty name (not a missing one).
bool ZRInterfaceNamedColorIsEmpty(const ZRInterfaceNamedColor& value);
// True when both have the same colour and the same name (or both none).
bool ZRInterfaceNamedColorIsEqual(const ZRInterfaceNamedColor& a, const ZRInterfaceNamedColor& b);
// Reads a colour from text as the parse does; false, with 415 thrown through the context, when
// the text is no colour.
bool ZRInterfaceNamedColorParseText(ZRExecContext& context, ZRStringRef text, ZRInterfaceNamedColor& value);
// The text form (*out a new string); false with the context's status at error.
bool ZRInterfaceNamedColorFormatText(ZRExecContext& context, const ZRInterfaceNamedColor& value, ZRStringRef* out);
