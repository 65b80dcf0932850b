// Platform text against FreeType and HarfBuzz used directly: widths are not pixel counts fixed in
// the tests but what the same font files give through the libraries' own calls.
#include "graphics/platform_text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "graphics/graphics.h"
#include "graphics/text_measure_cache.h"
#include "text_layout.h"
#include "text_measure_shared.h"

namespace {

// Checks with EXPECT because the ASSERT macros return without a value and so do not compile in a
// function that returns one.
ZRAutoRef<ZRStringRef> Utf8String(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

std::u16string Utf16(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string = Utf8String(text);
    // Sized in UTF-16 units, not in the bytes of the input: an accented letter of two UTF-8 bytes
    // takes one unit.
    std::u16string units(ZRStringGetLength(string.Get()), u'\0');
    ZRStringGetChars(string.Get(), ZRRange{0, uint32_t(units.size())}, units.data());
    return units;
}

std::string Native(ZRStringRef string)
{
    char* bytes = nullptr;
    EXPECT_TRUE(ZRStringConvertToUTF8String(string, &bytes));
    // The converted bytes belong to the caller, so they are copied before the buffer is given back
    // to ZRMemoryDeallocate.
    std::string text(bytes);
    ZRMemoryDeallocate(bytes);
    return text;
}

std::vector<std::string> Names()
{
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRGPlatformFontListNames(list.Out()));
    std::vector<std::string> names;
    // Each name is copied into a std::string while the list is still held, so the result does not
    // depend on the list's lifetime.
    for (uint32_t i = 0; i < ZRProperListGetLength(list.Get()); ++i)
        names.push_back(Native(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list.Get(), i))));
    return names;
}

// The file fontconfig gives for a family, as the oracle opens it.
std::string FileOf(const char* family)
{
    // This call builds a new configuration instead of using fontconfig's current one, so fonts an
    // application added to the current one do not sway the oracle.
    FcConfig* config = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    // Both substitutions have to come before the match: the first applies the configured aliases,
    // the second fills in what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcPatternGetString(match, FC_FILE, 0, &file);
    // The string belongs to the match pattern and would dangle once that is destroyed, hence the
    // copy here.
    std::string path = reinterpret_cast<const char*>(file);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

// The width HarfBuzz gives over FreeType's unhinted advances for the text in the file at size.
double OracleWidth(const std::string& file, const std::u16string& text, unsigned size)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    EXPECT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, size);
    // The HarfBuzz font takes its own reference to the face, so it is destroyed before the face
    // and the library are.
    hb_font_t* font = hb_ft_font_create_referenced(face);
    // Hinting would round advances to the pixel grid, and the sum would drift from the unhinted
    // widths the tests compare.
    hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
    hb_buffer_t* buffer = hb_buffer_create();
    // Lengths here are in UTF-16 units; the -1 takes everything from offset 0 to the end.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, -1);
    // Script and direction are guessed from the characters, so Hebrew text is shaped right to left
    // without the caller saying so.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    double width = 0;
    // Advances are in 1/64 pixel: an x_advance of 480 adds 7.5. Dividing as double keeps the
    // fraction.
    for (unsigned i = 0; i < count; ++i)
        width += positions[i].x_advance / 64.0;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return width;
}

// Owns the platform font and a ZRGFont that refers to the same handle. The destructor destroys the
// handle, so an object must stay in one place and not be copied, and its font must not be used
// after it.
struct Font {
    ZRGPlatformFontRef handle = nullptr;
    ZRGFont font{};
    Font(const char* face, uint16_t size, uint16_t weight = 400, bool italic = false, bool oblique = false)
    {
        // The temporary string lives to the end of this full expression, which covers the create
        // call.
        EXPECT_TRUE(ZRGPlatformFontCreate(Utf8String(face).Get(), size, weight, italic, oblique, &handle));
        font.handle = handle;
        font.size = size;
    }
    ~Font() { ZRGPlatformFontDestroy(handle); }
    std::string Face()
    {
        ZRAutoRef<ZRStringRef> face;
        EXPECT_TRUE(ZRGPlatformFontCopyFace(handle, face.Out()));
        return Native(face.Get());
    }
};

float Width(const ZRGFont& font, const std::u16string& text)
{
    // The measuring call takes its length in bytes, two for each UTF-16 unit. It is given no
    // context.
    return ZRGPlatformMeasureTextWidth(nullptr, text.data(), uint32_t(text.size() * 2), font);
}

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class PlatformText : public testing::Test {
protected:
    // Runs once for the whole suite, so state such as added font files or cached widths passes
    // from one test to the next unless a test undoes it.
    static void SetUpTestSuite() { ASSERT_TRUE(ZRGInitialize()); }
    static void TearDownTestSuite() { ZRGFinalize(); }
    // A test that provokes an error has to call ZRErrorReset itself, or it fails here.
    void TearDown() override { EXPECT_FALSE(ZRErrorIsPending()); }
};

}  // namespace

TEST_F(PlatformText, FacesResolveThroughFontconfig)
{
    struct Case { const char* requested; uint16_t weight; bool italic; const char* family; };
    // The cases cover a name in another letter case, a weight of 0, families that are replaced by
    // a Liberation one, and a name with a suffix after a comma.
    static constexpr Case kCases[] = {
        {"DejaVu Sans", 400, false, "DejaVu Sans"},
        {"dejavu serif", 700, true, "DejaVu Serif"},
        {"Liberation Mono", 0, false, "Liberation Mono"},
        {"Helvetica", 400, false, "Liberation Sans"},
        {"Arial", 400, false, "Liberation Sans"},
        {"Times New Roman", 400, false, "Liberation Serif"},
        {"Courier New", 400, false, "Liberation Mono"},
        {"DejaVu Sans,unicode", 400, false, "DejaVu Sans"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.requested);
        Font font(c.requested, 12, c.weight, c.italic);
        EXPECT_EQ(font.Face(), c.family);
    }
}

TEST_F(PlatformText, WidthsAreWhatHarfBuzzGivesOverFreeType)
{
    struct Case { const char* family; uint16_t size; const char* text; };
    static constexpr Case kCases[] = {
        {"DejaVu Sans", 12, "OK"},
        {"DejaVu Sans", 13, "Hello, World!"},
        {"DejaVu Sans", 40, "AVATAR Wave To"},
        {"Liberation Serif", 16, "The quick brown fox jumps over the lazy dog"},
        {"Liberation Mono", 11, "fixed   width  "},
        {"Liberation Sans", 24, "caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m"},
        {"DejaVu Sans", 18, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.size << " " << c.text);
        Font font(c.family, c.size);
        const std::u16string text = Utf16(c.text);
        const double oracle = OracleWidth(FileOf(c.family), text, c.size);
        // The tolerance grows with the text, 0.01 for each UTF-16 unit and 0.01 more: \"OK\" may
        // differ by 0.03 pixels.
        EXPECT_NEAR(Width(font.font, text), oracle, 0.01 * double(text.size()) + 0.01);
        // Without this, a font that gave zero on both sides would pass the comparison above.
        EXPECT_GT(oracle, 0);
    }
    Font font("DejaVu Sans", 12);
    EXPECT_EQ(Width(font.font, u""), 0);
    // Weight and slant choose the face's file.
    struct Styled { const char* family; uint16_t weight; bool italic, oblique; const char* file; };
    // The oracle opens the named file directly, so a wrong choice of weight or slant shows as a
    // wrong width. An oblique request is expected to get the italic file.
    static constexpr Styled kStyled[] = {
        {"DejaVu Sans", 700, false, false, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
        {"Liberation Serif", 400, true, false, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"},
        {"Liberation Serif", 400, false, true, "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"},
        {"Liberation Serif", 700, true, false,
         "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"},
    };
    const std::u16string sample = u"Which weight? Wavy italics";
    for (const Styled& c : kStyled) {
        SCOPED_TRACE(c.file);
        Font styled(c.family, 20, c.weight, c.italic, c.oblique);
        EXPECT_NEAR(Width(styled.font, sample), OracleWidth(c.file, sample, 20), 0.01 * double(sample.size()));
    }
    // Twice the size, twice the width.
    Font twice("DejaVu Sans", 24);
    // This holds because the advances are unhinted and scale with the size; rounding to whole
    // pixels would break it.
    EXPECT_NEAR(Width(twice.font, u"Hello"), 2 * Width(font.font, u"Hello"), 0.01);
}

TEST_F(PlatformText, MissingCharactersComeFromAFallbackFace)
{
    // Liberation Sans has no Arabic letters; DejaVu Sans has them.
    Font font("Liberation Sans", 20);
    // One Latin letter and four Arabic ones, so a single text needs both the requested face and
    // another.
    const std::u16string text = Utf16("a\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
    ZRGTextLayout layout;
    // The length here is in UTF-16 units, unlike the measuring and drawing calls, which take
    // bytes.
    ASSERT_TRUE(ZRGTextLayOut(font.font, text.data(), uint32_t(text.size()), false, &layout));
    const ZRGTextFace* primary = ZRGTextPrimaryFace(font.font);
    size_t fallback = 0;
    for (const ZRGPlacedGlyph& glyph : layout.glyphs) {
        // Glyph 0 is the glyph a font shows for characters it lacks, so finding it means no face
        // was found for that cluster.
        EXPECT_NE(glyph.glyph, 0u) << "a glyph of cluster " << glyph.cluster << " is missing";
        fallback += glyph.face != primary;
    }
    // Shows that the other face was really used; if Liberation Sans gained these letters, this
    // check would fail and the test would need another script.
    EXPECT_GT(fallback, 0u);
}

TEST_F(PlatformText, RightToLeftStartsFromTheRightEdge)
{
    struct Case { const char* text; bool rightToLeft; bool firstAtRight; };
    // The letters decide their own order: Hebrew starts at the right edge even when the line is
    // laid out left to right.
    static constexpr Case kCases[] = {
        {"abc", false, false},
        {"abc", true, false},  // left-to-right letters keep their order in a right-to-left line
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true, true},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", false, true},
    };
    Font font("DejaVu Sans", 20);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " rtl " << c.rightToLeft);
        const std::u16string text = Utf16(c.text);
        ZRGTextLayout layout;
        ASSERT_TRUE(ZRGTextLayOut(font.font, text.data(), uint32_t(text.size()), c.rightToLeft, &layout));
        // Looks for the glyph of the first character by cluster, since glyphs of right-to-left
        // text need not be stored in reading order.
        auto first = std::find_if(layout.glyphs.begin(), layout.glyphs.end(),
                                  [](const ZRGPlacedGlyph& glyph) { return glyph.cluster == 0; });
        ASSERT_NE(first, layout.glyphs.end());
        // A glyph's x is its left edge, so at the right end it is x plus the advance that meets
        // the layout's width.
        if (c.firstAtRight)
            EXPECT_NEAR(first->x + first->advance, layout.width, 0.001);
        else
            EXPECT_EQ(first->x, 0);
        // The line's direction must not change the width, which the measuring call finds without
        // being told a direction.
        EXPECT_NEAR(layout.width, Width(font.font, text), 0.001);
    }
}

TEST_F(PlatformText, BoundsAreOneLine)
{
    Font font("DejaVu Sans", 16);
    struct Case { const char* text; bool ok; const char* sameWidthAs; };
    // Trailing spaces do not count towards the width, and a line feed, a carriage return or U+2028
    // makes the call fail. The last literal is split because b is a hexadecimal digit and would
    // otherwise be read as part of the \\xA8 escape.
    static constexpr Case kCases[] = {
        {"Hello", true, "Hello"},
        {"Hello   ", true, "Hello"},
        {"", true, ""},
        {"Hello\nWorld", false, nullptr},
        {"Hello\r", false, nullptr},
        {"a\xE2\x80\xA8" "b", false, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = Utf16(c.text);
        ZRGRectangle bounds{};
        const bool ok = ZRGContextMeasurePlatformTextImageBounds(nullptr, text.data(), uint32_t(text.size() * 2),
                                                                 font.font, &bounds);
        EXPECT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_TRUE(ZRErrorIsPending());
            // The failure was expected, so its error is cleared before the next case and before
            // TearDown checks for one.
            ZRErrorReset();
            continue;
        }
        EXPECT_EQ(bounds.origin.x, 0);
        EXPECT_NEAR(bounds.size.width, Width(font.font, Utf16(c.sameWidthAs)), 0.001);
        const ZRGPlatformFontMetrics metrics = ZRGPlatformFontGetMetrics(font.handle);
        // The origin sits on the baseline with y growing downwards, so the top of the box is at
        // minus the ascent.
        EXPECT_EQ(bounds.origin.y, -metrics.ascent);
        // The height comes from the font alone, so the empty text has a full line's height and a
        // width of 0.
        EXPECT_EQ(bounds.size.height, metrics.ascent + metrics.descent + metrics.leading);
    }
}

TEST_F(PlatformText, MetricsAreTheFontsOwn)
{
    // The oracle: FreeType's design metrics scaled to the pixel height.
    for (const char* family : {"DejaVu Sans", "Liberation Serif"}) {
        SCOPED_TRACE(family);
        Font font(family, 32);
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, FileOf(family).c_str(), 0, &face), 0);
        // Pixels for each design unit: in a face of 2048 units to the em, 1024 units come to 16
        // pixels at size 32.
        const double scale = 32.0 / face->units_per_EM;
        const ZRGPlatformFontMetrics metrics = ZRGPlatformFontGetMetrics(font.handle);
        EXPECT_NEAR(metrics.ascent, face->ascender * scale, 0.01);
        // FreeType gives the descender as negative below the baseline, while the metrics hold it
        // as a positive distance.
        EXPECT_NEAR(metrics.descent, -face->descender * scale, 0.01);
        // The average width has no oracle here and is only held between 5 and 32 pixels, 32 being
        // the font's size.
        EXPECT_GT(metrics.averageWidth, 5);
        EXPECT_LT(metrics.averageWidth, 32);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
}

TEST_F(PlatformText, FontFilesJoinTheFamilies)
{
    // Kept to compare with at the end, after the added file has been removed.
    const std::vector<std::string> system = Names();
    ASSERT_NE(std::find(system.begin(), system.end(), "DejaVu Sans"), system.end());
    ASSERT_NE(std::find(system.begin(), system.end(), "Liberation Serif"), system.end());
    EXPECT_EQ(std::count(system.begin(), system.end(), "DejaVu Sans"), 1);

    // A file of a family the system has: the family is listed twice, after the system's.
    ZRAutoRef<ZRStringRef> path = Utf8String(kDejaVuSans);
    ASSERT_TRUE(ZRGPlatformFontAdd(path.Get()));
    // Adding the same path again succeeds but lists nothing more, which is why the count below
    // grows by one and not by two.
    ASSERT_TRUE(ZRGPlatformFontAdd(path.Get()));
    std::vector<std::string> names = Names();
    EXPECT_EQ(names.size(), system.size() + 1);
    EXPECT_EQ(names.back(), "DejaVu Sans");
    EXPECT_EQ(std::count(names.begin(), names.end(), "DejaVu Sans"), 2);

    // A file that is no font, or is not there, changes nothing.
    const std::string notAFont = (std::filesystem::temp_directory_path() / "wexmoral-not-a-font.ttf").string();
    // The temporary stream closes at the end of this statement, so the contents are in the file
    // before the font call opens it.
    std::ofstream(notAFont) << "not a font";
    for (const std::string& bad : {notAFont, std::string("/nonexistent/font.ttf")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ZRGPlatformFontAdd(Utf8String(bad).Get()));
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        // The whole list is compared, order included, so a failed add may not disturb the file
        // added earlier.
        EXPECT_EQ(Names(), names);
    }
    std::filesystem::remove(notAFont);

    // Removing a file that was never added answers true; removing the one added undoes it.
    EXPECT_TRUE(ZRGPlatformFontRemove(Utf8String("/nonexistent/font.ttf").Get()));
    // One removal is enough although the file was added twice.
    EXPECT_TRUE(ZRGPlatformFontRemove(path.Get()));
    EXPECT_EQ(Names(), system);
}

TEST_F(PlatformText, AnApplicationFontOfASystemFamilyResolvesAlike)
{
    // A copy of a system font's file: the family is then taken from the copy.
    const std::string file = FileOf("DejaVu Sans Mono");
    const std::string copy = (std::filesystem::temp_directory_path() / "wexmoral-app-font.ttf").string();
    // Overwriting lets the test run again when an earlier run stopped before deleting its copy.
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    ZRAutoRef<ZRStringRef> path = Utf8String(copy);
    // Created before the file is added and used after it, so the same handle has to go on working
    // when the set of fonts changes.
    Font font("DejaVu Sans Mono", 14);
    const float before = Width(font.font, u"iiii");
    ASSERT_TRUE(ZRGPlatformFontAdd(path.Get()));
    EXPECT_EQ(font.Face(), "DejaVu Sans Mono");
    EXPECT_NEAR(Width(font.font, u"iiii"), before, 0.001);
    // The font is removed from the families first, while its file still exists, and the copy is
    // deleted afterwards.
    EXPECT_TRUE(ZRGPlatformFontRemove(path.Get()));
    std::filesystem::remove(copy);
}

TEST_F(PlatformText, MeasuringThroughTheTableAnswersTheSameWidth)
{
    ZRGTextMeasureCacheRef table = ZRGTextMeasureCacheGetShared();
    ASSERT_NE(table, nullptr);
    // The table is shared, so widths kept by earlier tests would upset the counts below.
    ZRGTextMeasureCacheFlush(table);
    Font font("DejaVu Sans", 12);
    const std::u16string label = u"Cancel";
    const float width = Width(font.font, label);
    // The entries field is the count expected after the case has run, so the cases build on each
    // other and their order matters.
    struct Case { ZRGFont font; const char16_t* text; uint32_t entries; };
    ZRGFont printer = font.font;
    // The flags are part of the key: the same text gets a second entry, yet its width must come
    // out the same.
    printer.flags = 1;
    const Case kCases[] = {
        {font.font, u"Cancel", 1},
        {font.font, u"Cancel", 1},  // found again
        {printer, u"Cancel", 2},    // another key for a printer font
        {font.font, u" ", 3},
        {font.font, u"", 3},        // nothing to measure, nothing kept
    };
    for (const Case& c : kCases) {
        const std::u16string text = c.text;
        const float measured = ZRGContextMeasurePlatformText(nullptr, text.data(), uint32_t(text.size() * 2), c.font);
        EXPECT_EQ(measured, text == label ? width : Width(font.font, text));
        EXPECT_EQ(ZRGTextMeasureCacheGetCount(table), c.entries);
    }
    // Long texts are measured each time, without the table.
    const std::u16string longText(40000, u'x');
    // One pixel of slack over 40000 letters covers the rounding of a long float sum.
    EXPECT_NEAR(ZRGContextMeasurePlatformText(nullptr, longText.data(), uint32_t(longText.size() * 2), font.font),
                40000 * Width(font.font, u"x"), 1);
    // Still the three entries of the cases above: the long text was not kept.
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(table), 3u);
    // A change of the font files forgets every width.
    ZRAutoRef<ZRStringRef> path = Utf8String(kDejaVuSans);
    ASSERT_TRUE(ZRGPlatformFontAdd(path.Get()));
    EXPECT_EQ(ZRGTextMeasureCacheGetCount(table), 0u);
    // Puts the font list back as it was for the tests that follow.
    EXPECT_TRUE(ZRGPlatformFontRemove(path.Get()));
}

TEST_F(PlatformText, DrawnInkStaysInTheMeasuredBox)
{
    constexpr int kWidth = 200, kHeight = 60;
    struct Case { const char* text; bool rightToLeft; };
    static constexpr Case kCases[] = {
        {"Hello", false},
        {"Hello", true},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", true},
    };
    Font font("DejaVu Sans", 24);
    // Holds each case's pixels past the life of its surface, for the comparison after the loop.
    std::vector<std::vector<uint32_t>> drawn;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " rtl " << c.rightToLeft);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const std::u16string text = Utf16(c.text);
        // The text starts at x 20 with its baseline at y 40, which leaves room on all sides to
        // notice ink outside the box.
        ZRGTextDrawOnCairo(cr, text.data(), uint32_t(text.size() * 2), 20, 40, font.font, c.rightToLeft, false);
        // Cairo requires a flush before the pixels of a surface are read directly.
        cairo_surface_flush(surface);
        const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
        // Cairo gives the stride in bytes; divided by 4 it counts pixels, and it may exceed the
        // width.
        const int stride = cairo_image_surface_get_stride(surface) / 4;
        // Starts inside out so that the first inked pixel sets all four edges. If nothing is
        // drawn, right - left stays at -201 and the check on the ink's extent fails.
        int left = kWidth, right = -1, top = kHeight, bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((pixels[y * stride + x] >> 24) != 0) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        const float width = Width(font.font, text);
        const ZRGPlatformFontMetrics metrics = ZRGPlatformFontGetMetrics(font.handle);
        // Two pixels of slack at the sides allow for smoothed edges and for glyphs that reach
        // slightly beyond their advance.
        EXPECT_GE(left, 20 - 2);
        EXPECT_LE(right, 20 + int(std::ceil(width)) + 2);
        EXPECT_GT(right - left, int(width / 2));
        EXPECT_GE(top, 40 - int(std::ceil(metrics.ascent)));
        EXPECT_LE(bottom, 40 + int(std::ceil(metrics.descent)));
        drawn.emplace_back();
        // Copies only the visible pixels of each row, so padding at the row ends cannot affect the
        // comparison.
        for (int y = 0; y < kHeight; ++y)
            drawn.back().insert(drawn.back().end(), pixels + y * stride, pixels + y * stride + kWidth);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // For left-to-right letters the direction flag changes nothing: the same x gives the same
    // pixels.
    EXPECT_EQ(drawn[0], drawn[1]);
}

TEST_F(PlatformText, ContextsDrawInTheirFillPaint)
{
    Font font("DejaVu Sans", 20);
    const std::u16string text = u"Wexmoral";
    struct Case { const char* name; bool fill; bool scaled; };
    static constexpr Case kCases[] = {
        {"black", true, false},
        {"twice the size", true, true},
        {"no fill paint", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRGContextRef context = nullptr;
        ASSERT_TRUE(ZRGContextCreate(240, 80, true, &context));
        if (c.fill)
            ZRGContextSetFillRGBAColor(context, 0, 0, 1, 1);
        else
            ZRGContextSetFillNone(context);
        // The scale applies to the position as well as the glyphs: the start at (5, 30) lands on
        // pixel (10, 60).
        if (c.scaled)
            ZRGContextScaleCTM(context, 2, 2);
        ZRGContextDrawPlatformText(context, text.data(), uint32_t(text.size() * 2), ZRGPoint{5, 30}, font.font, false);
        EXPECT_TRUE(ZRGContextIsValid(context));
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(context));
        int right = -1;
        uint32_t inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 240; ++x)
                if (const uint32_t pixel = pixels[y * 240 + x]; pixel != 0) {
                    // The mask covers red and green. Alpha and blue are left out because smoothed
                    // edges give them values in between.
                    EXPECT_EQ(pixel & 0x00FFFF00u, 0u) << "only blue is drawn";
                    right = std::max(right, x);
                    ++inked;
                }
        if (!c.fill) {
            // Drawing without a fill paint is no error: the context was found valid above and
            // simply has no ink.
            EXPECT_EQ(inked, 0u);
        } else {
            const float scale = c.scaled ? 2 : 1;
            EXPECT_GT(inked, 100u);
            // The last ink should lie near the end of the text in device pixels. The slack of 3
            // grows with the scale, as the gap after the last letter does.
            EXPECT_NEAR(right, scale * (5 + Width(font.font, text)), 3 * scale);
        }
        ZRGContextRelease(context);
    }
}
