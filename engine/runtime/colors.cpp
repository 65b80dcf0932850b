// Colour text and palettes: the screen reads a colour as three numbers, one palette number, a
// hash sign with hexadecimal digits, or a colour name. The names sit in a generated table sorted
// caselessly (color_name_table.h); the two palettes are built by the compiler from their rules.
// Channels out of range are clamped, never wrapped.
#include <algorithm>
#include <array>
#include <cstring>

#include "color_name_table.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "images/image_bitmap.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

constexpr uint8_t kFadeLevels[] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};

// The palette of the single-number form: a 6 x 6 x 6 cube from white down (black left out), ten
// levels each of red, green, blue and gray, and black.
constexpr std::array<Rgb, 256> MakeNumberPalette()
{
    constexpr uint8_t kCube[] = {255, 204, 153, 102, 51, 0};
    std::array<Rgb, 256> rows{};
    size_t row = 0;
    for (uint8_t red : kCube)
        for (uint8_t green : kCube)
            for (uint8_t blue : kCube)
                if (red != 0 || green != 0 || blue != 0)
                    rows[row++] = {red, green, blue};
    for (uint8_t level : kFadeLevels)
        rows[row++] = {level, 0, 0};
    for (uint8_t level : kFadeLevels)
        rows[row++] = {0, level, 0};
    for (uint8_t level : kFadeLevels)
        rows[row++] = {0, 0, level};
    for (uint8_t level : kFadeLevels)
        rows[row++] = {level, level, level};
    rows[row] = {0, 0, 0};
    return rows;
}

// The system palette as 0xRRGGBB: twenty fixed colours around a 6 x 6 x 6 cube and twenty grays.
constexpr std::array<uint32_t, 256> MakeSystemPalette()
{
    constexpr uint32_t kFirst[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                   0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    constexpr uint32_t kLast[] = {0xFFF6F0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                  0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::array<uint32_t, 256> rows{};
    size_t row = 0;
    for (uint32_t value : kFirst)
        rows[row++] = value;
    for (uint32_t red = 0; red <= 0xFF; red += 0x33)
        for (uint32_t green = 0; green <= 0xFF; green += 0x33)
            for (uint32_t blue = 0; blue <= 0xFF; blue += 0x33)
                rows[row++] = red << 16 | green << 8 | blue;
    for (uint32_t gray = 0x10; gray <= 0xF4; gray += 0x0C)
        rows[row++] = gray * 0x010101;
    for (uint32_t value : kLast)
        rows[row++] = value;
    return rows;
}

constexpr std::array<Rgb, 256> kNumberPalette = MakeNumberPalette();
constexpr std::array<uint32_t, 256> kSystemPalette = MakeSystemPalette();

// Names longer than this are in no table row, so they fail without being compared.
constexpr size_t kLongestName = 32;

constexpr char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares two zero-terminated names without regard to ASCII case.
constexpr int CompareCaseless(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = LowerAscii(*a), y = LowerAscii(*b);
        if (x != y || x == '\0')
            return x < y ? -1 : x > y ? 1 : 0;
    }
}

constexpr bool IsSortedCaseless()
{
    for (size_t i = 1; i < std::size(kZRColorNames); ++i)
        if (CompareCaseless(kZRColorNames[i - 1].name, kZRColorNames[i].name) >= 0)
            return false;
    return true;
}
static_assert(IsSortedCaseless(), "the colour names must be sorted without regard to case");

constexpr ZRColor Widen(const Rgb& rgb)
{
    return {uint16_t(rgb.red * 257), uint16_t(rgb.green * 257), uint16_t(rgb.blue * 257)};
}

// Reads an integer at *at: white space, an optional sign, at least one digit. Saturates far
// beyond any channel, so a long run of digits clamps instead of wrapping.
bool ReadInteger(const char* text, uint32_t length, uint32_t* at, int64_t* value)
{
    uint32_t i = *at;
    while (i < length && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= length || !IsDigit(text[i]))
        return false;
    int64_t number = 0;
    for (; i < length && IsDigit(text[i]); ++i)
        number = std::min<int64_t>(number * 10 + (text[i] - '0'), int64_t(1) << 40);
    *value = negative ? -number : number;
    *at = i;
    return true;
}

// Reads the lowered digits after the hash sign: n digits per channel (n = 1 to 4), each channel
// widened to 16 bits by repeating its bits.
bool ParseHexColor(const char* digits, uint32_t count, ZRColor* color)
{
    if (count == 0 || count > 12 || count % 3 != 0)
        return false;
    uint32_t perChannel = count / 3;
    uint16_t channels[3];
    for (uint32_t channel = 0; channel < 3; ++channel) {
        uint32_t value = 0;
        for (uint32_t i = 0; i < perChannel; ++i) {
            int digit = ZRHexDigitValue(LowerAscii(digits[channel * perChannel + i]));
            if (digit < 0)
                return false;
            value = value << 4 | uint32_t(digit);
        }
        switch (perChannel) {
        case 1: value *= 0x1111; break;
        case 2: value *= 0x101; break;
        case 3: value = value << 4 | value >> 8; break;
        default: break;
        }
        channels[channel] = uint16_t(value);
    }
    *color = {channels[0], channels[1], channels[2]};
    return true;
}

// The table row whose name equals the text without its white space, without regard to case.
const ZRColorNameRow* FindColorName(const char* text, uint32_t length)
{
    char name[kLongestName + 1];
    size_t used = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (IsSpace(text[i]))
            continue;
        if (used == kLongestName)
            return nullptr;
        name[used++] = text[i];
    }
    name[used] = '\0';
    const ZRColorNameRow* begin = std::begin(kZRColorNames);
    const ZRColorNameRow* end = std::end(kZRColorNames);
    const ZRColorNameRow* row = std::lower_bound(
        begin, end, name, [](const ZRColorNameRow& r, const char* key) { return CompareCaseless(r.name, key) < 0; });
    return row != end && CompareCaseless(row->name, name) == 0 ? row : nullptr;
}

}  // namespace

bool ZRUIContext::ParseColor(ZRStringRef text, ZRColor* color, ZRStringRef* name)
{
    if (name != nullptr && *name != nullptr) {
        ZRValueRelease(*name);
        *name = nullptr;
    }
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text, &length);
    if (chars == nullptr)
        return false;  // out of memory, pending

    // A comma only ever follows a number and leads to the next; one left dangling stays unread
    // and fails below as left over.
    int64_t numbers[3];
    uint32_t count = 0, at = 0;
    while (count < 3) {
        uint32_t from = at;
        if (!ReadInteger(chars, length, &at, &numbers[count])) {
            at = count > 0 ? from - 1 : from;
            break;
        }
        if (++count == 3 || at == length || chars[at] != ',')
            break;
        ++at;
    }
    if (count == 0) {
        if (!LookupColorName(text, color))
            return false;
        return name == nullptr || ZRStringCopy(text, name);
    }
    if (at != length)
        return false;
    if (count == 3) {
        Rgb rgb;
        uint8_t* channels[] = {&rgb.red, &rgb.green, &rgb.blue};
        for (uint32_t i = 0; i < 3; ++i)
            *channels[i] = uint8_t(std::clamp<int64_t>(numbers[i], 0, 255));
        *color = Widen(rgb);
        return true;
    }
    if (count == 1) {
        *color = Widen(kNumberPalette[std::clamp<int64_t>(numbers[0], 1, 256) - 1]);
        return true;
    }
    return false;
}

bool ZRUIContext::LookupColor(ZRStringRef text, ZRColor* color)
{
    return ParseColor(text, color, nullptr);
}

bool ZRUIContext::LookupColorName(ZRStringRef text, ZRColor* color)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text, &length);
    if (chars == nullptr)
        return false;  // out of memory, pending
    if (length > 0 && chars[0] == '#')
        return ParseHexColor(chars + 1, length - 1, color);
    const ZRColorNameRow* row = FindColorName(chars, length);
    if (row == nullptr)
        return false;
    *color = Widen({row->red, row->green, row->blue});
    return true;
}

bool ZRUIContext::ListColorNames(ZRStringRef* names)
{
    ZRAutoRef<ZRStringRef> list;
    if (!ZRStringCreateMutable(0, list.Out()))
        return false;
    for (const ZRColorNameRow& row : kZRColorNames) {
        if (row.name != kZRColorNames[0].name && !ZRStringAppendNativeChar(list.Get(), '\n'))
            return false;
        if (!ZRStringAppendNativeChars(list.Get(), row.name, uint32_t(std::strlen(row.name))))
            return false;
    }
    return ZRStringCopy(list.Get(), names);
}

void ZRUIContext::GetPaletteColor(uint32_t index, ZRColor* color)
{
    if (index > 255) {
        *color = m_black;
        return;
    }
    uint32_t rgb = kSystemPalette[index];
    *color = Widen({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
}

void ZRUIContext::GetPixelColorAt(ZRWindowRef window, int16_t x, int16_t y, ZRColor* color)
{
    ZRRectangle area = {x, y, 1, 1};
    if (ZRdispatcher != nullptr) {
        if (ZRStack* stack = ZRdispatcher->FindStackByWindow(window)) {
            area.x = int16_t(area.x + stack->GetRect().x);
            area.y = int16_t(area.y + stack->GetRect().y);
        }
    }
    ZRColor pixel = m_black;
    if (ZRImageBitmap* bitmap = Snapshot(&area, nullptr, nullptr)) {
        if (bitmap->width != 0 && bitmap->height != 0) {
            const uint32_t word = ZRImageBitmapGetPixel(*bitmap, 0, 0);
            pixel = Widen({uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
        }
        ZRImageBitmapFree(bitmap);
    }
    if (color != nullptr) {
        *color = pixel;
        return;
    }
    // Paint patterns are kept as numbers, which keep their values: nothing cached to let go of.
    if ((ZRmodifierstate & 2) != 0)
        ZRbrushcolor = pixel;
    else
        ZRpencolor = pixel;
}
