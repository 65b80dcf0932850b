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

}  // namespace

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
