// The charset table. The order is the order of lookup: a code's name is the first row that has
// it, so "ansi" names 0 and "unicode" names 17.
#include "objects/charset.h"

#include "foundation/string.h"

namespace {

struct CharsetRow {
    const char* name;
    uint8_t code;
};

constexpr CharsetRow kCharsets[] = {
    {"ansi", 0},       {"arabic", 5},        {"bulgarian", 9}, {"chinese", 3},  {"english", 0},  {"greek", 12},
    {"hebrew", 6},     {"japanese", 2},      {"korean", 4},    {"lithuanian", 16}, {"polish", 11}, {"roman", 1},
    {"russian", 7},    {"simpleChinese", 13}, {"thai", 14},     {"turkish", 8},  {"ukrainian", 10}, {"unicode", 17},
    {"utf8", 18},      {"vietnamese", 15},   {"w", 17},        {"*", 0},
};

// Windows font character sets and the codes they stand for; any other set is 0.
struct WindowsCharsetRow {
    uint8_t windows;
    uint8_t code;
};

constexpr WindowsCharsetRow kWindowsCharsets[] = {
    {0, 0},   {1, 0},   {128, 2},  {136, 3}, {178, 5},  {179, 5}, {180, 5},
    {177, 6}, {181, 6}, {161, 12}, {129, 4}, {222, 14}, {204, 7}, {134, 13},
};

}  // namespace

uint8_t ZRCharsetFromWindowsCharset(uint8_t charset)
{
    for (const WindowsCharsetRow& row : kWindowsCharsets)
        if (row.windows == charset)
            return row.code;
    return 0;
}

uint8_t ZRCharsetFromString(ZRStringRef name)
{
    for (const CharsetRow& row : kCharsets)
        if (ZRStringIsEqualToCString(name, row.name, kZRStringOptionCaseless))
            return row.code;
    return 0;
}

const char* ZRCharsetGetName(uint8_t code)
{
    for (const CharsetRow& row : kCharsets)
        if (row.code == code)
            return row.name;
    return "";
}
