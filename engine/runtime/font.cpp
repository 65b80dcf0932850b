// The font cache and the platform fonts behind it. Platform fonts are kept in one list for the
// run and never shared between requests of different keys, except that a request for size 0 takes
// the first font of its name. Their metrics follow the engine's rule for a font of a text size:
// the cell (ascent plus descent) is 7/8 of the size in points at 96 pixels to the inch, and half
// of the space above the em goes to the ascent, half to the descent. Loading or unloading a font
// file makes every platform font's metrics again in place, so fonts held by objects stay valid.
#include "runtime/font.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/unicode.h"
#include "foundation/value.h"

struct ZRFont {
    int32_t references;
    ZRFont* next;
    ZRNameRef name;
    uint32_t flags;
    uint32_t size;
    uint32_t fixedAdvance;
    ZRPlatformFont* platform;
};

namespace {

struct PlatformEntry {
    ZRNameRef name;
    uint16_t size;
    ZRTextStyle style;
    bool printer;
    ZRPlatformFont record;
};

ZRFont* s_fonts;
std::vector<PlatformEntry*> s_platformFonts;

// Names that stand for the system's interface font.
constexpr const char* kThemeNames[] = {"(Styled Text)", "(Text)", "(Message)", "(System)", "(Menu)", "(Tooltip)"};
constexpr const char* kInterfaceFace = "sans-serif";

// Old names of faces, and the faces asked for in their place when the platform has no face of
// that name.
constexpr struct {
    const char* requested;
    const char* substitute;
} kSubstitutes[] = {
    {"Charter", "Courier New"},
    {"Chicago", "MS Sans Serif"},
    {"Charcoal", "MS Sans Serif"},
    {"Clean", "Courier New"},
    {"Courier", "Courier New"},
    {"fixed", "MS Sans Serif"},
    {"Geneva", "MS Sans Serif"},
    {"Helvetica", "Arial"},
    {"Lucida", "Lucida Console"},
    {"LucidaBright", "Lucida Console"},
    {"LucidaTypewriter", "Lucida Console"},
    {"New Century Schoolbook", "Times New Roman"},
    {"terminal", "Courier New"},
    {"Times", "Times New Roman"},
};

constexpr uint16_t kWeights[] = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    return int32_t(std::lround(double(a) * b / c));
}

bool SameCaseless(ZRStringRef a, const char* b)
{
    return ZRStringIsEqualToCString(a, b, kZRStringOptionCaseless);
}

bool CreateHandle(const char* face, ZRStringRef fallback, uint16_t height, ZRTextStyle style, ZRGPlatformFontRef* out)
{
    ZRAutoRef<ZRStringRef> name;
    if (face != nullptr ? !ZRStringCreateWithCString(face, name.Out()) : !ZRStringCopy(fallback, name.Out()))
        return false;
    uint32_t weightIndex = style & kZRTextStyleWeightMask;
    return ZRGPlatformFontCreate(name.Get(), height, kWeights[weightIndex <= 9 ? weightIndex : 0],
                                 (style & kZRTextStyleItalic) != 0, (style & kZRTextStyleOblique) != 0, out);
}

// The face asked for: the interface font for a theme name, else the name up to its first comma.
bool RequestedFace(ZRNameRef name, ZRStringRef* out)
{
    ZRStringRef text = ZRNameGetString(name);
    for (const char* theme : kThemeNames)
        if (SameCaseless(text, theme))
            return ZRStringCreateWithCString(kInterfaceFace, out);
    uint32_t comma = 0;
    const uint32_t length = ZRStringGetLength(text);
    while (comma < length && ZRStringGetCharAtIndex(text, comma) != u',')
        ++comma;
    return ZRStringCopySubstring(text, ZRRange{0, comma}, out);
}

void FillMetrics(ZRPlatformFont* record, uint16_t cellHeight)
{
    const ZRGPlatformFontMetrics metrics = ZRGPlatformFontGetMetrics(record->handle);
    const float cell = metrics.ascent + metrics.descent;
    if (cell <= 0) {
        record->ascent = record->descent = record->leading = record->averageWidth = 0;
        return;
    }
    // The metrics were taken at an em of cellHeight; the font's cell is to be cellHeight.
    const float scale = cellHeight / cell;
    const int32_t ascent = int32_t(std::lround(metrics.ascent * scale));
    const int32_t descent = int32_t(std::lround(metrics.descent * scale));
    const int32_t internalLeading = ascent + descent - int32_t(std::lround(cellHeight * scale));
    record->ascent = float(ascent + (internalLeading + 1) / 2);
    record->descent = float(descent + internalLeading / 2);
    record->leading = float(std::lround(metrics.leading * scale));
    record->averageWidth = float(std::lround(metrics.averageWidth * scale));
}

// The pixel height of a size's cell. Sizes above 56173 would need more than 16 bits: they share
// the tallest cell rather than wrap round to a small one.
uint16_t CellHeight(uint16_t size)
{
    return uint16_t(std::min(MulDiv(MulDiv(size, 7, 8), 96, 72), int32_t(UINT16_MAX)));
}

// Makes the platform font of an entry: the face asked for, or when the platform resolves it to
// another face and the name is an old one, the face asked for in its place; a printer font of a
// face the platform lacks is Arial.
bool MakePlatformFont(PlatformEntry* entry)
{
    ZRAutoRef<ZRStringRef> face, chosen;
    const uint16_t height = CellHeight(entry->size);
    if (!RequestedFace(entry->name, face.Out()) ||
        !CreateHandle(nullptr, face.Get(), height, entry->style, &entry->record.handle) ||
        !ZRGPlatformFontCopyFace(entry->record.handle, chosen.Out()))
        return false;
    if (!ZRStringIsEqualTo(face.Get(), chosen.Get(), kZRStringOptionCaseless)) {
        const char* substitute = entry->printer ? "Arial" : nullptr;
        for (const auto& row : kSubstitutes)
            if (SameCaseless(face.Get(), row.requested))
                substitute = row.substitute;
        if (substitute != nullptr) {
            ZRGPlatformFontDestroy(entry->record.handle);
            entry->record.handle = nullptr;
            if (!CreateHandle(substitute, nullptr, height, entry->style, &entry->record.handle))
                return false;
        }
    }
    FillMetrics(&entry->record, height);
    return true;
}

ZRPlatformFont* FindOrCreatePlatformFont(ZRNameRef name, uint32_t size, ZRTextStyle style, bool printer)
{
    for (PlatformEntry* entry : s_platformFonts)
        if (ZRNameIsEqualToCaseless(entry->name, name) && entry->printer == printer &&
            (size == 0 || (entry->style == style && entry->size == size)))
            return &entry->record;
    auto* entry = new (std::nothrow) PlatformEntry{ZRRetain(name), uint16_t(size), style, printer, {}};
    if (entry == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    entry->record.size = entry->size;
    entry->record.printer = printer;
    // A face that could not be made is not kept: a later request tries again rather than
    // measuring 0 for the rest of the run.
    bool made = MakePlatformFont(entry);
    if (made) {
        try {
            s_platformFonts.push_back(entry);
        } catch (const std::bad_alloc&) {
            made = ZRErrorThrowOutOfMemory();
        }
    }
    if (!made) {
        ZRGPlatformFontDestroy(entry->record.handle);
        ZRValueRelease(entry->name);
        delete entry;
        return nullptr;
    }
    return &entry->record;
}

ZRGFont PlatformArgument(ZRFont* font)
{
    const ZRPlatformFont& record = *font->platform;
    return {record.handle,  uint16_t(record.size), uint16_t(font->fixedAdvance),   record.ascent,
            record.descent, record.leading,        uint8_t(record.printer ? 1 : 0)};
}

float MeasureUnits(ZRFont* font, const char16_t* units, uint32_t count)
{
    const ZRGFont argument = PlatformArgument(font);
    float width = 0;
    while (count > 0) {
        const uint32_t chunk = ZRFontChunkLength(units, count, false);
        width += ZRGContextMeasurePlatformText(nullptr, units, chunk * 2, argument);
        units += chunk;
        count -= chunk;
    }
    return width;
}

void ComputeFixedAdvance(ZRFont* font)
{
    font->fixedAdvance = 0;
    if (font->platform == nullptr || font->platform->handle == nullptr)
        return;
    const float space = MeasureUnits(font, u" ", 1);
    if (space <= 0)
        return;
    for (const char16_t* letter : {u"i", u"l", u"m", u"w"})
        if (MeasureUnits(font, letter, 1) != space)
            return;
    font->fixedAdvance = uint32_t(std::floor(space + 0.5f));
}

bool Usable(ZRFont* font)
{
    return font != nullptr && font->platform != nullptr && font->platform->handle != nullptr;
}

// The code units of the range, clamped to the string.
std::u16string Units(ZRStringRef text, ZRRange range)
{
    const uint32_t length = ZRStringGetLength(text);
    if (range.offset >= length)
        return {};
    const uint32_t count = range.length < length - range.offset ? range.length : length - range.offset;
    std::u16string units(count, u'\0');
    ZRStringGetChars(text, ZRRange{range.offset, count}, units.data());
    return units;
}

}  // namespace

uint32_t ZRFontStyleToFlags(ZRTextStyle style)
{
    uint32_t flags = (style >> 7) & (kZRFontFlagItalic | kZRFontFlagOblique);
    if ((style & kZRTextStyleWeightMask) > 5)
        flags |= kZRFontFlagBold;
    const uint32_t width = (style & kZRTextStyleWidthMask) >> 4;
    if (width >= 6)
        flags |= kZRFontFlagExpanded;
    else if (width < 5)
        flags |= kZRFontFlagCondensed;
    return flags;
}

ZRTextStyle ZRFontFlagsToStyle(uint32_t flags)
{
    ZRTextStyle style = ZRTextStyle(kZRTextStylePlain | ((flags & (kZRFontFlagItalic | kZRFontFlagOblique)) << 7));
    if ((flags & kZRFontFlagBold) != 0)
        style = ZRTextStyle((style & ~kZRTextStyleWeightMask) | 7);
    if ((flags & kZRFontFlagCondensed) != 0)
        style = ZRTextStyle((style & ~kZRTextStyleWidthMask) | 0x30);
    else if ((flags & kZRFontFlagExpanded) != 0)
        style = ZRTextStyle((style & ~kZRTextStyleWidthMask) | 0x70);
    return style;
}

bool ZRFontCreate(ZRNameRef name, uint32_t flags, uint32_t size, ZRFont** out)
{
    for (ZRFont* font = s_fonts; font != nullptr; font = font->next)
        if (font->name == name && font->flags == flags && font->size == size) {
            ++font->references;
            *out = font;
            return true;
        }
    ZRPlatformFont* platform =
        FindOrCreatePlatformFont(name, size, ZRFontFlagsToStyle(flags), (flags & kZRFontFlagPrinter) != 0);
    if (platform == nullptr)
        return false;
    // A font that resolved to a platform font another one has is that font.
    for (ZRFont* font = s_fonts; font != nullptr; font = font->next)
        if (font->platform == platform) {
            ++font->references;
            *out = font;
            return true;
        }
    auto* font = new (std::nothrow) ZRFont{1, s_fonts, ZRRetain(name), flags, size, 0, platform};
    if (font == nullptr)
        return ZRErrorThrowOutOfMemory();
    ComputeFixedAdvance(font);
    s_fonts = font;
    *out = font;
    return true;
}

void ZRFontRetain(ZRFont* font)
{
    ++font->references;
}

void ZRFontRelease(ZRFont* font)
{
    if (font == nullptr || --font->references > 0)
        return;
    ZRFont** link = &s_fonts;
    while (*link != font)
        link = &(*link)->next;
    *link = font->next;
    ZRValueRelease(font->name);
    delete font;
}

ZRNameRef ZRFontGetName(ZRFont* font)
{
    return font->name;
}

uint32_t ZRFontGetStyleFlags(ZRFont* font)
{
    return font->flags;
}

uint32_t ZRFontGetSize(ZRFont* font)
{
    return font->size;
}

uint32_t ZRFontGetFixedAdvance(ZRFont* font)
{
    return font->fixedAdvance;
}

const ZRPlatformFont* ZRFontGetPlatformFont(ZRFont* font)
{
    return font->platform;
}

bool ZRFontIsPrinterFont(ZRFont* font)
{
    return font != nullptr && font->platform != nullptr && (font->flags & kZRFontFlagPrinter) != 0;
}

float ZRFontGetAscent(ZRFont* font)
{
    return font != nullptr && font->platform != nullptr ? font->platform->ascent : 0;
}

float ZRFontGetDescent(ZRFont* font)
{
    return font != nullptr && font->platform != nullptr ? font->platform->descent : 0;
}

float ZRFontGetLeading(ZRFont* font)
{
    return font != nullptr && font->platform != nullptr ? font->platform->leading : 0;
}

float ZRFontGetXHeight(ZRFont* font)
{
    return font != nullptr && font->platform != nullptr ? font->platform->averageWidth : 0;
}

uint32_t ZRFontChunkLength(const char16_t* units, uint32_t count, bool fromEnd)
{
    constexpr uint32_t kChunk = 64;
    if (count < kChunk)
        return count;
    // Walks code points from the chunk's start (its end when fromEnd); a candidate is the number of
    // units walked before the code point that would start the next chunk.
    uint32_t walked = 0, candidate = 0;
    bool slash = false;
    while (walked < count) {
        uint32_t width = 1;
        char32_t codePoint;
        if (!fromEnd) {
            const char16_t unit = units[walked];
            codePoint = unit;
            if (unit >= 0xD800 && unit < 0xDC00 && walked + 1 < count && units[walked + 1] >= 0xDC00 &&
                units[walked + 1] < 0xE000) {
                codePoint = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[walked + 1]) - 0xDC00);
                width = 2;
            }
        } else {
            const char16_t unit = units[count - 1 - walked];
            codePoint = unit;
            if (unit >= 0xDC00 && unit < 0xE000 && walked + 1 < count && units[count - 2 - walked] >= 0xD800 &&
                units[count - 2 - walked] < 0xDC00) {
                codePoint =
                    0x10000 + ((char32_t(units[count - 2 - walked]) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
                width = 2;
            }
        }
        // The first code point is always taken.
        if (walked > 0) {
            if (codePoint == U' ')
                return walked;
            if (codePoint == U'/') {
                candidate = walked;
                slash = true;
            } else if (!slash && (codePoint < 0x300 || !ZRUnicodeIsCombiningMark(codePoint) || codePoint > 0xFFFF)) {
                candidate = walked;
            }
        }
        walked += width;
        if (walked >= kChunk && candidate > 0)
            break;
    }
    return candidate > 0 ? candidate : count;
}

float ZRFontMeasureTextSubstringFloat(ZRFont* font, ZRStringRef text, ZRRange range)
{
    if (!Usable(font) || range.length == 0)
        return 0;
    const std::u16string units = Units(text, range);
    return MeasureUnits(font, units.data(), uint32_t(units.size()));
}

float ZRFontMeasureTextFloat(ZRFont* font, ZRStringRef text)
{
    return ZRFontMeasureTextSubstringFloat(font, text, ZRRange{0, ZRStringGetLength(text)});
}

int32_t ZRFontMeasureTextSubstring(ZRFont* font, ZRStringRef text, ZRRange range)
{
    return int32_t(std::floor(ZRFontMeasureTextSubstringFloat(font, text, range)));
}

int32_t ZRFontMeasureText(ZRFont* font, ZRStringRef text)
{
    return int32_t(std::floor(ZRFontMeasureTextFloat(font, text)));
}

ZRGRectangle ZRFontMeasureTextImageBounds(ZRFont* font, ZRStringRef text)
{
    ZRGRectangle bounds{};
    if (!Usable(font))
        return bounds;
    const std::u16string units = Units(text, ZRRange{0, ZRStringGetLength(text)});
    const ZRGFont argument = PlatformArgument(font);
    for (uint32_t start = 0; start < units.size();) {
        const uint32_t chunk = ZRFontChunkLength(units.data() + start, uint32_t(units.size()) - start, false);
        ZRGRectangle part;
        if (!ZRGContextMeasurePlatformTextImageBounds(nullptr, units.data() + start, chunk * 2, argument, &part)) {
            ZRErrorReset();
            return {};
        }
        // Each chunk's box follows the boxes before it.
        if (start == 0) {
            bounds = part;
        } else {
            part.origin.x += bounds.size.width;
            bounds = ZRGRectangleUnion(bounds, part);
        }
        start += chunk;
    }
    return bounds;
}

void ZRFontDrawTextSubstring(ZRGContextRef context, float x, float y, ZRStringRef text, ZRRange range, ZRFont* font,
                             bool rightToLeft, bool split)
{
    if (!Usable(font) || range.length == 0)
        return;
    const std::u16string units = Units(text, range);
    const ZRGFont argument = PlatformArgument(font);
    if (!split) {
        ZRGContextDrawPlatformText(context, units.data(), uint32_t(units.size() * 2), ZRGPoint{x, y}, argument,
                                   rightToLeft);
        return;
    }
    uint32_t start = 0, end = uint32_t(units.size());
    while (start < end) {
        const uint32_t chunk = ZRFontChunkLength(units.data() + start, end - start, rightToLeft);
        const char16_t* piece = rightToLeft ? units.data() + end - chunk : units.data() + start;
        ZRGContextDrawPlatformText(context, piece, chunk * 2, ZRGPoint{x, y}, argument, rightToLeft);
        x += ZRGContextMeasurePlatformText(context, piece, chunk * 2, argument);
        if (rightToLeft)
            end -= chunk;
        else
            start += chunk;
    }
}

void ZRFontDrawText(ZRGContextRef context, float x, float y, ZRStringRef text, ZRFont* font, bool rightToLeft,
                    bool split)
{
    ZRFontDrawTextSubstring(context, x, y, text, ZRRange{0, ZRStringGetLength(text)}, font, rightToLeft, split);
}

void ZRFontReresolveAll()
{
    for (PlatformEntry* entry : s_platformFonts)
        if (entry->record.handle != nullptr)
            FillMetrics(&entry->record, CellHeight(entry->size));
    for (ZRFont* font = s_fonts; font != nullptr; font = font->next)
        ComputeFixedAdvance(font);
}

void ZRFontFreePlatformFonts()
{
    for (ZRFont* font = s_fonts; font != nullptr; font = font->next)
        font->platform = nullptr;
    for (PlatformEntry* entry : s_platformFonts) {
        ZRGPlatformFontDestroy(entry->record.handle);
        ZRValueRelease(entry->name);
        delete entry;
    }
    s_platformFonts.clear();
}
