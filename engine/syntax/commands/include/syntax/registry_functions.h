// The registry functions: queryRegistry(key [, type variable]), setRegistry(key, value [, type]),
// deleteRegistry(key) and listRegistry(key), over the script library's registry bodies.
#pragma once
#include <cstdint>

class ZRExpression;

// True for the function codes this family answers.
bool ZRRegistryFunctionHandlesCode(int16_t code);
// A new, empty node for one of those codes; null with out-of-memory pending.
ZRExpression* ZRRegistryFunctionCreateWithCode(int16_t code);
