// Line reading and define parsing for the XBM and XPM loaders.
#include "image_text_lines.h"

#include <cstring>

#include "objects/number_format.h"
#include "storage/io_handle.h"

bool ZRImageReadTextLine(char* buffer, uint32_t size, ZRIOHandle* stream)
{
    // A read at the end of the data delivers an empty line forever; it ends the file instead.
    if (ZRIOReadLine(buffer, size, stream) != kZRIOStatusNormal)
        return false;
    return buffer[0] != '\0' || !ZRIOIsAtEnd(stream);
}

bool ZRImageParseDefine(const char* line, ZRImageDefine* outDefine)
{
    static constexpr struct {
        const char* suffix;
        uint32_t code;
    } kSuffixes[] = {
        {"_width", 1}, {"_height", 2}, {"_x_hot", 3}, {"_y_hot", 4}, {"_format", 5}, {"_ncolors", 6},
        {"_chars_per_pixel", 7},
    };
    if (std::strncmp(line, "#define ", 8) != 0)
        return false;
    const char* at = line + 8;
    while (*at == ' ')
        ++at;
    const char* name = at;
    const char* space = std::strchr(name, ' ');
    if (space == nullptr)
        return false;
    uint32_t nameLength = uint32_t(space - name);
    at = space;
    // The rest is read as a whole number, blanks around it allowed, so that a line ended with a
    // carriage return (a file saved on Windows) reads as well.
    int32_t value;
    if (!ZRCountedString{at, uint32_t(std::strlen(at))}.ToInteger(&value))
        return false;
    uint32_t code = 0;
    for (const auto& row : kSuffixes) {
        const uint32_t length = uint32_t(std::strlen(row.suffix));
        if (nameLength >= length && std::memcmp(name + nameLength - length, row.suffix, length) == 0) {
            code = row.code;
            nameLength -= length;
            break;
        }
    }
    *outDefine = {name, nameLength, code, value};
    return true;
}
