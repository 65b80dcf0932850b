// measureText(text, object [, mode]) and measureUnicodeText(text, object [, mode]), over the
// interface library's measuring body.
#pragma once
#include <cstdint>

class ZRExpression;

// True for the two function codes.
bool ZRMeasureTextFunctionHandlesCode(int16_t code);
// A new, empty node for one of them; null with out-of-memory pending.
ZRExpression* ZRMeasureTextFunctionCreateWithCode(int16_t code);
