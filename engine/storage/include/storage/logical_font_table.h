// The logical font table: the distinct (font name, style, size, unicode) entries of one stack
// file or pickle copy, whose indices object records store in place of fonts. One table serves the
// whole engine and holds one file's fonts at a time: a saver builds it, writes it and clears it; a
// loader reads it, turns indices back into fonts and clears it. Engine thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "storage/io_handle.h"

// The largest point size an entry keeps: the top bit of its size word marks a unicode entry.
constexpr uint16_t kZRLogicalFontTableMaxSize = 0x7FFF;

// Empties the table at engine start-up.
void ZRLogicalFontTableInitialize();
// Releases every entry's name and the entries themselves.
void ZRLogicalFontTableClear();
void ZRLogicalFontTableRelease();

// Writes the count and the entries; from version 7000 names are unicode strings, before that
// native C strings with a 2-byte prefix. A unicode entry's name is followed by ",unicode".
ZRIOStatus ZRLogicalFontTableSave(ZRIOHandle* handle, uint32_t version);
// Clears the table and reads the file form; a name with a comma is the text before it, unicode.
ZRIOStatus ZRLogicalFontTableLoad(ZRIOHandle* handle, uint32_t version);

// The index of the entry matching the font; when there is none, a new entry's index if create is
// set (count - 1 when memory runs out), else count - 1.
uint32_t ZRLogicalFontTableAdd(ZRNameRef name, uint16_t style, uint16_t size, bool unicode, bool create);
// The index of the matching entry, or count - 1 (0xFFFF in an empty table) when none matches.
uint16_t ZRLogicalFontTableLookup(ZRNameRef name, uint16_t style, uint16_t size, bool unicode);
// The entry at index (*outName borrowed); an index at or beyond the count gives the default font
// with style 0x55, size 14, not unicode.
void ZRLogicalFontTableGetEntry(uint32_t index, ZRNameRef* outName, uint16_t* outStyle, uint16_t* outSize,
                                bool* outUnicode);
// The number of entries.
uint32_t ZRLogicalFontTableGetCount();
