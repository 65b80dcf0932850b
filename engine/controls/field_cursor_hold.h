// The text cursor a field holds on its stack while the pointer is over its editable text.
#pragma once
#include <cstdint>

class ZRField;

// Holds the cursor when the point (card coordinates) is over the field's editable text and lets
// it go when not; a field holds at most one level.
void ZRFieldFollowCursorHold(ZRField* field, int16_t x, int16_t y);
// Lets a hold go (the pointer left, or the field closes).
void ZRFieldReleaseCursorHold(ZRField* field);
