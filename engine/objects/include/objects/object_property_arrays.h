// The keys of the "properties" array per object kind, in table order, and the property code each
// key stands for. Kinds without a table have no keys (the array reads empty).
#pragma once
#include <cstdint>
#include <span>

#include "objects/object_type.h"

// The keys of a kind's table (empty for kinds without one).
std::span<const char* const> ZRPropertyArrayKeys(ZRObjectType kind);
// The property code of a key of the kind's table: the code of the property word of the same
// letters, except that "name" is the short name (the name itself for clips) and the field's
// "cursorMovement" its own code; 0 when no property word has those letters.
uint32_t ZRPropertyArrayKeyCode(ZRObjectType kind, const char* key);
