// The character entity names of HTML 4.01 (the Latin-1, symbol and special sets) and "apos", for
// the HTML writer and reader of field text.
#pragma once
#include <cstdint>
#include <string_view>

// The name the writer uses for a code point from 160 up, or null when it has none.
const char* ZRHTMLEntityNameOf(uint32_t codepoint);
// The code point of a name (compared case-sensitively), or 0 when it is no entity name.
uint32_t ZRHTMLEntityLookup(std::string_view name);
