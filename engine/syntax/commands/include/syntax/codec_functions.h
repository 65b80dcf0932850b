// The function nodes of the codec bodies whose operands have a grammar of their own: format,
// binaryEncode and binaryDecode over parameter lists, messageDigest and uuid over parenthesised
// lists, uniEncode and uniDecode with an optional language.
#pragma once
#include <cstdint>

class ZRExpression;

// True for the function codes this family answers.
bool ZRCodecFunctionHandlesCode(int16_t code);
// A new, empty node for one of those codes; null with out-of-memory pending.
ZRExpression* ZRCodecFunctionCreateWithCode(int16_t code);
