// The reader's character classes inline: the Latin-1 table is the common case, the rows above it
// the rare one.
#pragma once
#include <array>
#include <cstdint>

#include "syntax/script_point.h"

// The class of each code point U+0000-U+00FF.
extern const std::array<uint8_t, 256> kZRScriptLatinClasses;

// The class of a code point above U+00FF (out of line).
ZRScriptSymbol ZRScriptSymbolOfUpperCodepoint(char32_t codepoint);

inline ZRScriptSymbol ZRScriptClassify(char32_t codepoint)
{
    if (codepoint < 0x100) [[likely]]
        return ZRScriptSymbol(kZRScriptLatinClasses[codepoint]);
    return ZRScriptSymbolOfUpperCodepoint(codepoint);
}
