// Character sets from coverage. Each set is tried through characters it is known by: the letters
// of its script, and for the three sets that share the Han characters, characters that only that
// set's standard holds (Japanese forms, simplified forms, traditional forms), so that a Chinese
// face with kana is not taken for a Japanese one.
#include "runtime/font_charset.h"

#include <iterator>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "objects/charset.h"
#include "runtime/font.h"

namespace {

constexpr uint8_t kWindowsDefaultCharset = 1;

// The characters a set is known by: every range of its rows must be held.
struct CharsetRange {
    uint8_t charset;
    uint32_t first;
    uint32_t last;
};

// In the order the sets are tried.
constexpr CharsetRange kCharsetRanges[] = {
    {0, 'A', 'Z'},         {0, 'a', 'z'},         {0, 0xC0, 0xFF},        // Latin letters of Windows-1252
    {129, 0xAC00, 0xAC00}, {129, 0xB098, 0xB098}, {129, 0xB2E4, 0xB2E4},  // Hangul: ga, na, da,
    {129, 0xD55C, 0xD55C}, {129, 0xAE00, 0xAE00},                         // han, geul
    {128, 0x3042, 0x3042}, {128, 0x3044, 0x3044}, {128, 0x30A2, 0x30A2},  // kana: a, i, a
    {128, 0x30AB, 0x30AB}, {128, 0x99C5, 0x99C5}, {128, 0x56F3, 0x56F3},  // ka; Japanese forms: eki, zu,
    {128, 0x58F2, 0x58F2}, {128, 0x6C17, 0x6C17},                         // uri, ki
    {134, 0x4EEC, 0x4EEC}, {134, 0x8FD9, 0x8FD9}, {134, 0x8BF4, 0x8BF4},  // simplified: men, zhe, shuo,
    {134, 0x65F6, 0x65F6}, {134, 0x4E66, 0x4E66},                         // shi, shu
    {136, 0x5011, 0x5011}, {136, 0x9019, 0x9019}, {136, 0x8AAA, 0x8AAA},  // traditional: men, zhe, shuo
    {161, 0x391, 0x3A1},   {161, 0x3A3, 0x3A9},   {161, 0x3B1, 0x3C9},    // Greek letters
    {204, 0x410, 0x44F},                                                  // Cyrillic letters
    {177, 0x5D0, 0x5EA},                                                  // Hebrew letters
    {178, 0x621, 0x63A},   {178, 0x641, 0x64A},                           // Arabic letters
    {222, 0xE01, 0xE2E},                                                  // Thai consonants
};

// The font size the coverage is asked at: any size resolves to the same face.
constexpr uint32_t kProbeSize = 12;

}  // namespace

uint8_t ZRFontWindowsCharsetOfCoverage(const std::function<bool(uint32_t first, uint32_t last)>& holds)
{
    const size_t count = std::size(kCharsetRanges);
    for (size_t start = 0; start < count;) {
        const uint8_t charset = kCharsetRanges[start].charset;
        size_t end = start;
        bool held = true;
        for (; end < count && kCharsetRanges[end].charset == charset; ++end)
            held = held && holds(kCharsetRanges[end].first, kCharsetRanges[end].last);
        if (held)
            return charset;
        start = end;
    }
    return kWindowsDefaultCharset;
}

uint8_t ZRFontGetCharset(ZRStringRef fontName)
{
    ZRAutoRef<ZRNameRef> name;
    ZRFont* font = nullptr;
    if (!ZRNameCreate(fontName, name.Out()) || !ZRFontCreate(name.Get(), 0, kProbeSize, &font)) {
        ZRErrorReset();
        return 0;
    }
    const ZRPlatformFont* platform = ZRFontGetPlatformFont(font);
    const uint8_t charset = platform == nullptr || platform->handle == nullptr
                                ? kWindowsDefaultCharset
                                : ZRFontWindowsCharsetOfCoverage([platform](uint32_t first, uint32_t last) {
                                      return ZRGPlatformFontHoldsCharacters(platform->handle, first, last);
                                  });
    ZRFontRelease(font);
    return ZRCharsetFromWindowsCharset(charset);
}
