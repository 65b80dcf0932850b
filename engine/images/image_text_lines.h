// What the loaders of C-source image formats share: reading one line at a time, and the
// "#define name value" lines with their recognised name suffixes.
#pragma once
#include <cstdint>

class ZRIOHandle;

// Reads one line into buffer (cut at size - 1 bytes); false on a failed read and at the end of the data.
bool ZRImageReadTextLine(char* buffer, uint32_t size, ZRIOHandle* stream);

// A define line: the name without its suffix, the suffix's code (1 "_width", 2 "_height",
// 3 "_x_hot", 4 "_y_hot", 5 "_format", 6 "_ncolors", 7 "_chars_per_pixel", 0 none) and the value.
struct ZRImageDefine {
    const char* name;
    uint32_t nameLength;
    uint32_t code;
    int64_t value;
};

// Parses "#define", spaces, a name, spaces and a whole signed number (blanks around it allowed, as
// the script's integers are read); false when the line is not such a define. The name points into
// line.
bool ZRImageParseDefine(const char* line, ZRImageDefine* outDefine);
