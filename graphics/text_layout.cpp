// Laying out, measuring and drawing one line of platform text. A line is cut into runs of one
// bidirectional level and one face; each run is shaped on its own with the whole text as context,
// and runs are reordered for display by the usual rule of reversing every sequence at or above
// each level. Drawing places the glyphs of the layout with Cairo, so the target's matrix carries
// any scaling, and positions come from the shaper alone (no hinting), as measuring gives them.
#include "text_layout.h"

#include <cairo.h>
#include <hb.h>

#include <algorithm>

#include "foundation/bidi.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "context_cairo.h"
#include "text_format.h"

namespace {

// Turns UTF-16 text into placed glyphs, which the measuring and drawing functions both take from
// the same layout step, so the two agree. The text is cut into runs in reading order, the runs are
// put in display order, and each is shaped in turn, advancing one shared pen whose final position
// is the width. Errors stay pending for callers that are told of failure, while the width-only and
// drawing functions clear a failed layout's error and give 0 or draw nothing.
constexpr double kShaperUnitsPerPixel = 1024;

// The shaper's units are 1/1024 pixel, so 1536 becomes 1.5.
float Pixels(int64_t units)
{
    return float(double(units) / kShaperUnitsPerPixel);
}

// Start and length count UTF-16 units of the whole text, not code points; an odd level runs right
// to left.
struct Run {
    uint32_t start;
    uint32_t length;
    uint8_t level;
    const ZRGTextFace* face;
};

uint32_t CodePointAt(const char16_t* text, uint32_t count, uint32_t index, uint32_t* units)
{
    const char16_t unit = text[index];
    if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < count && text[index + 1] >= 0xDC00 && text[index + 1] < 0xE000) {
        *units = 2;
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its
        // partner is returned as it stands, as one unit.
        return 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(text[index + 1]) - 0xDC00);
    }
    *units = 1;
    return unit;
}

// Characters that join the face of the one before them rather than choosing their own.
bool FollowsPrevious(uint32_t codePoint)
{
    // The zero-width joiner and the variation selectors are tested by value, as their general
    // category does not settle the matter for all of them.
    if (codePoint == 0x200D || (codePoint >= 0xFE00 && codePoint <= 0xFE0F) ||
        (codePoint >= 0xE0100 && codePoint <= 0xE01EF))
        return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), codePoint)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// Appends runs in reading order and merges into the last one, so the vector must start empty. The
// levels array has one entry for each UTF-16 unit, and is released here.
bool CutRuns(ZRGTextFormat* format, const char16_t* text, uint32_t count, bool rightToLeft, std::vector<Run>* runs)
{
    uint8_t* levels = nullptr;
    uint32_t levelCount = 0;
    if (!ZRBidiResolveLevelsOfChars(text, count, rightToLeft ? kZRBidiRightToLeft : kZRBidiLeftToRight, &levels,
                                    &levelCount))
        return false;
    const ZRGTextFace* face = ZRGTextFormatGetPrimaryFace(format);
    for (uint32_t i = 0; i < count;) {
        uint32_t units = 1;
        const uint32_t codePoint = CodePointAt(text, count, i, &units);
        // A mark at the very start has nothing to follow, so it picks its own face. Elsewhere an
        // accent such as U+0301 keeps the face of its base letter, which lets the shaper position
        // the two together.
        if (i == 0 || !FollowsPrevious(codePoint))
            face = ZRGTextFormatGetFaceFor(format, codePoint);
        if (!runs->empty() && runs->back().face == face && runs->back().level == levels[i])
            runs->back().length += units;
        else
            runs->push_back({i, units, levels[i], face});
        i += units;
    }
    ZRMemoryDeallocate(levels);
    return true;
}

void PutInVisualOrder(std::vector<Run>* runs)
{
    // With no odd level the lowest stays at 0xFF, the loop below does not run, and the order is
    // left alone.
    uint8_t highest = 0, lowestOdd = 0xFF;
    for (const Run& run : *runs) {
        highest = std::max(highest, run.level);
        if ((run.level & 1) != 0)
            lowestOdd = std::min(lowestOdd, run.level);
    }
    // Runs A to E at levels 0, 1, 2, 1, 0: level 2 reverses C alone, then level 1 reverses B to D,
    // giving A, D, C, B, E. Only whole runs move; the shaper orders the glyphs inside each.
    for (int level = highest; level >= int(lowestOdd) && level > 0; --level) {
        for (size_t i = 0; i < runs->size();) {
            if ((*runs)[i].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < runs->size() && (*runs)[end].level >= level)
                ++end;
            std::reverse(runs->begin() + ptrdiff_t(i), runs->begin() + ptrdiff_t(end));
            i = end;
        }
    }
}

// Shapes one run after the pen (in shaper units, so long lines add up exactly).
bool Shape(const Run& run, const char16_t* text, uint32_t count, int64_t* pen, std::vector<ZRGPlacedGlyph>* glyphs)
{
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text is passed with the run's offset and length, so letters that join across a run
    // boundary still see their neighbours, and clusters index the whole text.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), int(count), run.start, int(run.length));
    hb_buffer_guess_segment_properties(buffer);
    // The guess supplies script and language, but the direction has to come from the resolved
    // level, which can differ from the script's usual one.
    hb_buffer_set_direction(buffer, (run.level & 1) != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(run.face->shaper, buffer, nullptr, 0);
    unsigned length = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &length);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    const bool allocated = hb_buffer_allocation_successful(buffer);
    for (unsigned i = 0; allocated && i < length; ++i) {
        // The offsets shift only this glyph; just the advance moves the pen. Right-to-left runs
        // come back in display order, so the pen always moves on in the same way.
        glyphs->push_back({infos[i].codepoint, infos[i].cluster, Pixels(*pen + positions[i].x_offset),
                           Pixels(positions[i].y_offset), Pixels(positions[i].x_advance), run.face});
        *pen += positions[i].x_advance;
    }
    hb_buffer_destroy(buffer);
    return allocated || ZRErrorThrowOutOfMemory();
}

bool IsLineBreak(char16_t unit)
{
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// The no-break spaces U+00A0, U+2007 and U+202F are left out, so they still count towards the
// width.
bool IsTrailingSpace(char16_t unit)
{
    return unit == 0x09 || unit == 0x20 || unit == 0x1680 || (unit >= 0x2000 && unit <= 0x200A && unit != 0x2007) ||
           unit == 0x205F || unit == 0x3000;
}

}  // namespace

// The face belongs to the font's format, so callers do not release it. On null an error is
// pending.
const ZRGTextFace* ZRGTextPrimaryFace(const ZRGFont& font)
{
    if (font.handle == nullptr) {
        ZRErrorThrowGeneric(ZRSTR("no platform font"));
        return nullptr;
    }
    ZRGTextFormat* format = ZRGPlatformCreateTextFormat(font.handle, font.size);
    return format != nullptr ? ZRGTextFormatGetPrimaryFace(format) : nullptr;
}

bool ZRGTextLayOut(const ZRGFont& font, const char16_t* text, uint32_t count, bool rightToLeft, ZRGTextLayout* out)
{
    if (font.handle == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("no platform font"));
    ZRGTextFormat* format = ZRGPlatformCreateTextFormat(font.handle, font.size);
    if (format == nullptr)
        return false;
    // Clearing comes before the empty-text return, so a reused layout does not keep old glyphs. If
    // a later step fails, the layout may hold part of a line and must not be used.
    out->glyphs.clear();
    out->width = 0;
    if (count == 0)
        return true;
    try {
        std::vector<Run> runs;
        if (!CutRuns(format, text, count, rightToLeft, &runs))
            return false;
        PutInVisualOrder(&runs);
        int64_t pen = 0;
        for (const Run& run : runs)
            if (!Shape(run, text, count, &pen, &out->glyphs))
                return false;
        out->width = Pixels(pen);
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

// The length is in bytes, two to a UTF-16 unit. A result of 0 can mean empty text or a failed
// layout.
float ZRGPlatformMeasureTextWidth(ZRGContextRef, const char16_t* text, uint32_t byteLength, const ZRGFont& font)
{
    ZRGTextLayout layout;
    if (!ZRGTextLayOut(font, text, byteLength / 2, false, &layout)) {
        ZRErrorReset();
        return 0;
    }
    return layout.width;
}

bool ZRGContextMeasurePlatformTextImageBounds(ZRGContextRef, const char16_t* text, uint32_t byteLength,
                                              const ZRGFont& font, ZRGRectangle* out)
{
    uint32_t count = byteLength / 2;
    if (std::any_of(text, text + count, IsLineBreak))
        return ZRErrorThrowGeneric(ZRSTR("the text takes more than one line"));
    // Trailing spaces are dropped before layout, so they add neither width nor the height of a
    // fallback face.
    while (count > 0 && IsTrailingSpace(text[count - 1]))
        --count;
    ZRGTextLayout layout;
    if (!ZRGTextLayOut(font, text, count, false, &layout))
        return false;
    // The line is as tall as the tallest face on it.
    const ZRGTextFace* primary = ZRGTextPrimaryFace(font);
    // Starting from the primary face gives empty text a height too. The baseline is at 0: an
    // ascent of 12 with 4 below gives a top of -12 and a height of 16.
    float ascent = primary->ascender, below = primary->descender + primary->lineGap;
    for (const ZRGPlacedGlyph& glyph : layout.glyphs) {
        ascent = std::max(ascent, glyph.face->ascender);
        below = std::max(below, glyph.face->descender + glyph.face->lineGap);
    }
    *out = {{0, -ascent}, {layout.width, ascent + below}};
    return true;
}

void ZRGTextDrawOnCairo(cairo_t* target, const char16_t* text, uint32_t byteLength, float x, float y,
                        const ZRGFont& font, bool rightToLeft, bool opaqueTarget)
{
    ZRGTextLayout layout;
    if (!ZRGTextLayOut(font, text, byteLength / 2, rightToLeft, &layout)) {
        ZRErrorReset();
        return;
    }
    if (layout.glyphs.empty())
        return;
    std::vector<cairo_glyph_t> glyphs;
    try {
        // No stretch is longer than the whole line, and clearing keeps the capacity, so the
        // push_back calls below never allocate and cannot throw.
        glyphs.reserve(layout.glyphs.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    cairo_save(target);
    cairo_font_options_t* options = cairo_font_options_create();
    // Subpixel rendering gives each colour channel its own coverage, which a target with a single
    // alpha for each pixel cannot record.
    cairo_font_options_set_antialias(options, opaqueTarget ? CAIRO_ANTIALIAS_SUBPIXEL : CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(target, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(target, font.size);
    // One call for each stretch of glyphs in the same face.
    for (size_t i = 0; i < layout.glyphs.size();) {
        const ZRGTextFace* face = layout.glyphs[i].face;
        glyphs.clear();
        for (; i < layout.glyphs.size() && layout.glyphs[i].face == face; ++i) {
            const ZRGPlacedGlyph& glyph = layout.glyphs[i];
            // The shaper's y offsets point up while the target's y grows downwards, hence the
            // subtraction.
            glyphs.push_back({glyph.glyph, double(x + glyph.x), double(y - glyph.y)});
        }
        cairo_set_font_face(target, face->drawer);
        cairo_show_glyphs(target, glyphs.data(), int(glyphs.size()));
    }
    cairo_restore(target);
}

void ZRGContextDrawPlatformText(ZRGContextRef context, const char16_t* text, uint32_t byteLength, ZRGPoint location,
                                const ZRGFont& font, bool rightToLeft)
{
    if (!ZRGContextIsValid(context) || byteLength < 2)
        return;
    // The paint is set up over the device pixels the line can cover: its glyphs stay within an em
    // of its advance box, which reaches an em above the baseline and an em below.
    const float em = font.size, width = ZRGContextMeasurePlatformText(context, text, byteLength, font);
    // At location 100, 100 with an em of 10 and a width of 50, the box spans x 90 to 160 and y 80
    // to 120.
    const ZRGRectangle box = {{location.x - em, location.y - 2 * em}, {width + 2 * em, 4 * em}};
    const ZRGDeviceRect area =
        ZRGDeviceRectFromRectangle(ZRGRectangleApplyAffineTransform(box, ZRGContextGetDeviceTransform(context)));
    cairo_t* cr = ZRGContextPeekCairo(context);
    // The paint is set inside this save, so the matching restore keeps it from affecting later
    // drawing.
    cairo_save(cr);
    // If the paint cannot be set up the text is skipped, as it would otherwise be drawn with
    // whatever source was current.
    if (ZRGContextApplyFillPaint(context, area))
        ZRGTextDrawOnCairo(cr, text, byteLength, location.x, location.y, font, rightToLeft,
                           ZRGContextIsOpaque(context));
    cairo_restore(cr);
}
