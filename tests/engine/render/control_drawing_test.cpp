// The frame around every control's drawing and what groups, graphics and images draw inside it, on
// controls that belong to no stack, drawn into a small canvas without antialiasing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "controls/graphic.h"
#include "controls/group.h"
#include "controls/image.h"
#include "controls/scrollbar.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "objects/deletion_pool.h"
#include "objects/point_list.h"
#include "objects/text_style.h"
#include "render/bitmap_effects.h"
#include "render/graphics_context.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "support/pixel_canvas.h"

namespace {

constexpr ZRColor kRed{0xFFFF, 0, 0};
constexpr ZRColor kBlue{0, 0, 0xFFFF};
constexpr ZRColor kGreen{0, 0xFFFF, 0};

class Canvas : public PixelCanvas {
public:
    using PixelCanvas::PixelCanvas;
    // The smallest rectangle holding every pixel that is set, as "x0,y0,x1,y1" (inclusive).
    std::string Bounds() const
    {
        return BoundsOf([](uint32_t) { return true; });
    }
    // The same for the pixels of exactly one colour.
    std::string Bounds(uint32_t color) const
    {
        return BoundsOf([&](uint32_t pixel) { return (pixel & 0xFFFFFF) == color; });
    }

private:
    template <typename F>
    std::string BoundsOf(F wanted) const
    {
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < int32_t(Height()); ++y)
            for (int32_t x = 0; x < int32_t(Width()); ++x)
                if (Set(x, y) && wanted(Pixel(x, y))) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        return std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," + std::to_string(y1);
    }
};

// Objects join the deletion pools when they are made.
class ControlDrawing : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRDeletionPoolsInitialize()); }
    void TearDown() override { ZRDeletionPoolsFinalize(); }
};

// Restores the look and feel a test changes.
class LookAndFeel {
public:
    explicit LookAndFeel(uint16_t look) : m_saved(ZRlookandfeel) { ZRlookandfeel = look; }
    ~LookAndFeel() { ZRlookandfeel = m_saved; }

private:
    uint16_t m_saved;
};

TEST_F(ControlDrawing, ArrowGlyphsSitOnePixelUpAndLeftUnlessPressed)
{
    // A 16-pixel arrow under the "Windows 95" look: glyph height 6, width 3, placed at a = 4 and
    // b = 5 (5 and 6 pressed) from the square's edges.
    struct Case {
        uint32_t direction;
        bool pressed;
        const char* bounds;
    };
    static constexpr Case kCases[] = {
        {0, false, "4,5,10,8"}, {0, true, "5,6,11,9"}, {1, false, "4,5,10,8"},
        {2, false, "5,4,8,10"}, {3, true, "6,5,9,11"},
    };
    LookAndFeel look(5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.pressed);
        ZRScrollbar scrollbar;
        Canvas canvas(20, 20);
        scrollbar.DrawArrow(*canvas, 0, 0, 16, c.direction, false, c.pressed);
        EXPECT_EQ(canvas.Bounds(), c.bounds);
    }
}

// A scale showing its value writes it in its foreground colour where the bar leaves room: above a
// horizontal bar under "Motif", beside a vertical bar in every look; without it nothing is written.
TEST_F(ControlDrawing, ScalesShowTheirValueBesideTheBar)
{
    struct Case {
        uint16_t look;
        ZRRectangle rect;
        bool showValue;
    };
    static constexpr Case kCases[] = {
        {2, {0, 0, 120, 40}, true},  {2, {0, 0, 60, 150}, true},  {5, {0, 0, 60, 150}, true},
        {2, {0, 0, 120, 40}, false}, {5, {0, 0, 60, 150}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.look << " " << c.rect.width << " " << c.showValue);
        LookAndFeel look(c.look);
        ZRScrollbar scale;
        scale.SetStyleProperty(kZRScrollbarStyleScale);
        ZRAutoRef<ZRStringRef> end;
        ASSERT_TRUE(ZRStringCreateWithCString("100", end.Out()));
        ASSERT_TRUE(scale.SetRangeEndProperty(true, end.Get()));
        scale.SetShowValueProperty(c.showValue);
        scale.SetValue(50, nullptr);
        scale.SetColor(0, kRed, nullptr);
        scale.SetRect(c.rect);
        Canvas canvas(c.rect.width, c.rect.height);
        scale.Draw(*canvas, c.rect, true, false);
        const ZRRectangle bar = scale.GetBarRect();
        uint32_t written = 0, onBar = 0;
        for (int32_t y = 0; y < c.rect.height; ++y)
            for (int32_t x = 0; x < c.rect.width; ++x)
                if (canvas.At(x, y) == 0xFF0000 && canvas.Set(x, y)) {
                    ++written;
                    onBar += x >= bar.x && x < bar.x + bar.width && y >= bar.y && y < bar.y + bar.height ? 1 : 0;
                }
        EXPECT_EQ(written > 0, c.showValue);
        EXPECT_EQ(onBar, 0u);
        EXPECT_EQ(bar.width < c.rect.width || bar.height < c.rect.height, c.showValue);
    }
}

// A horizontal scale without its value has tick marks below its thumb: one for every page less a
// line of the range between the two ends, 3 pixels long, and the ends 4 long, in black.
TEST_F(ControlDrawing, HorizontalScalesHaveTicksBelowTheirThumb)
{
    LookAndFeel look(5);
    ZRScrollbar scale;
    scale.SetStyleProperty(kZRScrollbarStyleScale);
    ZRAutoRef<ZRStringRef> end;
    ASSERT_TRUE(ZRStringCreateWithCString("100", end.Out()));
    ASSERT_TRUE(scale.SetRangeEndProperty(true, end.Get()));
    scale.SetIncrementProperty(true, 30);
    scale.SetIncrementProperty(false, 5);
    scale.SetRect(ZRRectangle{0, 0, 120, 40});
    Canvas canvas(120, 40);
    scale.Draw(*canvas, ZRRectangle{0, 0, 120, 40}, true, false);
    // 100 / (30 - 5) + 1 = 5 parts; the thumb is 11 wide, so h = 5 and the ticks lie 5 + 110 x i / 5
    // from the left, the ends at 5 and 115.
    const ZRRectangle thumb = scale.GetThumbRect(0);
    const int32_t top = thumb.y + thumb.height + 2;
    auto tick = [&](int32_t x, int32_t y) { return canvas.Set(x, y) && canvas.At(x, y) == 0; };
    std::string ticks, ends;
    for (int32_t x = 0; x < 120; ++x) {
        if (tick(x, top + 2))
            ticks += std::to_string(x) + " ";
        if (tick(x, top + 3))
            ends += std::to_string(x) + " ";
    }
    EXPECT_EQ(ticks, "5 27 49 71 93 115 ");
    EXPECT_EQ(ends, "5 115 ");
    EXPECT_FALSE(tick(27, top - 1));
}

// A progress bar fills the part of its width the thumb has come along its range; a range across
// most of the reals fills as an ordinary one does, though the length of the range overflows a double.
TEST_F(ControlDrawing, ProgressBarsFillTheirShareOfTheRange)
{
    struct Case {
        const char *start, *end;
        double thumb;
        double share;  // the same fill on a bar from 0 to 100
    };
    static constexpr Case kCases[] = {
        {"-1e308", "1e308", 1e308, 100},  {"-1e308", "1e308", 0, 50}, {"-1e308", "1e308", -1e308, 0},
        {"1e308", "-1e308", -1e308, 100}, {"0", "1e308", 1e308, 100}, {"5", "5", 5, 0},
    };
    const auto redBounds = [](const char* start, const char* end, double thumb) {
        ZRScrollbar bar;
        bar.SetStyleProperty(kZRScrollbarStyleProgress);
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRStringCreateWithCString(start, text.Out()));
        EXPECT_TRUE(bar.SetRangeEndProperty(false, text.Get()));
        EXPECT_TRUE(ZRStringCreateWithCString(end, text.Out()));
        EXPECT_TRUE(bar.SetRangeEndProperty(true, text.Get()));
        bar.SetValue(thumb, nullptr);
        bar.SetColor(2, kRed, nullptr);  // the hilite colour fills
        bar.SetRect(ZRRectangle{0, 0, 102, 20});
        Canvas canvas(102, 20);
        bar.Draw(*canvas, ZRRectangle{0, 0, 102, 20}, true, false);
        return canvas.Bounds(0xFF0000);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << " at " << c.thumb);
        EXPECT_EQ(redBounds(c.start, c.end, c.thumb), redBounds("0", "100", c.share));
    }
}

TEST_F(ControlDrawing, FocusBordersFollowTheLookAndTheSetting)
{
    struct Case {
        uint16_t look;
        bool hidden;
        bool drawn;
    };
    static constexpr Case kCases[] = {{2, false, true}, {5, false, false}, {2, true, false}, {4, false, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.look << " " << c.hidden);
        LookAndFeel look(c.look);
        ZRGraphic graphic;
        graphic.SetRect(ZRRectangle{5, 5, 10, 10});
        graphic.SetColor(7, kRed, nullptr);
        graphic.SetAuxFlag(c.hidden, kZRObjectExtraFocusBorderHidden);
        Canvas canvas(20, 20);
        graphic.DrawFocusBorder(*canvas, ZRRectangle{0, 0, 20, 20});
        // Two pixels outside the rectangle; one pixel less under the "Macintosh" look.
        const uint32_t outer = c.look == 4 ? 4 : 3;
        EXPECT_EQ(canvas.At(outer, 10) == 0xFF0000, c.drawn);
        EXPECT_FALSE(canvas.Set(6, 10));
    }
}

// The focus border lies outside the rectangle, so a focused control's redraws must reach it: the
// effective rectangle grows by it while the control is focused and shows it.
TEST_F(ControlDrawing, AFocusedControlsEffectiveRectangleHoldsItsFocusBorder)
{
    struct Case {
        bool field;
        uint16_t look;
        bool hidden;
        uint8_t border;
        int16_t grown;
    };
    static constexpr Case kCases[] = {
        {false, 2, false, 1, 2}, {false, 4, false, 1, 0}, {false, 2, true, 1, 0}, {true, 4, false, 2, 2},
        {true, 2, false, 2, 2},  {true, 5, false, 2, 0},  {true, 2, false, 0, 0}, {true, 2, true, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.field ? "field" : "graphic") << " look " << c.look << " hidden "
                                        << c.hidden << " border " << int(c.border));
        LookAndFeel look(c.look);
        std::unique_ptr<ZRControl> control;
        if (c.field)
            control = std::make_unique<ZRField>();
        else
            control = std::make_unique<ZRGraphic>();
        const ZRRectangle rect{20, 30, 40, 50};
        control->SetRect(rect);
        control->SetBorderWidth(c.border);
        control->SetAuxFlag(c.hidden, kZRObjectExtraFocusBorderHidden);
        EXPECT_EQ(control->GetEffectiveRect(), rect);
        control->SetState(true, kZRObjectStateFocused);
        EXPECT_EQ(control->GetEffectiveRect(), ZRRectangleInset(rect, int16_t(-c.grown)));
    }
}

TEST_F(ControlDrawing, LayerClipLimitsWhatAControlDraws)
{
    ZRGraphic graphic;
    graphic.SetRect(ZRRectangle{2, 2, 12, 12});
    graphic.SetFlag(true, kZRGraphicFlagFilled);
    graphic.SetFlag(false, kZRObjectFlagShowBorder);
    graphic.SetLineSizeProperty(0);
    graphic.SetColor(1, kBlue, nullptr);
    graphic.Open();
    Canvas whole(16, 16);
    graphic.DrawWithClip(*whole, ZRRectangle{0, 0, 16, 16});
    EXPECT_EQ(whole.Bounds(), "2,2,13,13");

    ZRRectangle clip{4, 4, 3, 2};
    graphic.SetLayerClipRect(&clip);
    Canvas clipped(16, 16);
    graphic.DrawWithClip(*clipped, ZRRectangle{0, 0, 16, 16});
    EXPECT_EQ(clipped.Bounds(), "4,4,6,5");

    // A hidden control draws nothing; a closed one neither.
    graphic.SetLayerClipRect(nullptr);
    graphic.SetFlag(false, kZRObjectFlagVisible);
    Canvas hidden(16, 16);
    graphic.DrawWithClip(*hidden, ZRRectangle{0, 0, 16, 16});
    EXPECT_EQ(hidden.Bounds(), "2147483647,2147483647,-1,-1");
    graphic.SetFlag(true, kZRObjectFlagVisible);
    graphic.Close();
    Canvas closed(16, 16);
    graphic.DrawWithClip(*closed, ZRRectangle{0, 0, 16, 16});
    EXPECT_EQ(closed.Bounds(), "2147483647,2147483647,-1,-1");
}

TEST_F(ControlDrawing, GroupsFillAndBorderTheirRectangle)
{
    struct Case {
        bool opaque;
        bool border;
        uint32_t corner;
        uint32_t inside;
    };
    static constexpr Case kCases[] = {
        {true, true, 0xFF0000, 0x0000FF},
        {true, false, 0x0000FF, 0x0000FF},
        {false, true, 0xFF0000, 0},
        {false, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.opaque << " " << c.border);
        ZRGroup group;
        group.SetRect(ZRRectangle{2, 2, 10, 8});
        group.SetFlag(c.opaque, kZRObjectFlagOpaque);
        group.SetFlag(c.border, kZRObjectFlagShowBorder);
        group.SetFlag(false, kZRObjectFlagThreeD);
        group.SetBorderWidth(1);
        group.SetColor(1, kBlue, nullptr);
        group.SetColor(3, kRed, nullptr);
        Canvas canvas(16, 16);
        group.Draw(*canvas, ZRRectangle{0, 0, 16, 16}, false, false);
        EXPECT_EQ(canvas.At(2, 2), c.corner);
        EXPECT_EQ(canvas.At(11, 9), c.corner);
        EXPECT_EQ(canvas.At(5, 5), c.inside);
        EXPECT_EQ(canvas.At(12, 10), 0u);
    }
}

TEST_F(ControlDrawing, AGroupLabelLeavesAGapInTheTopBorder)
{
    ZRGroup group;
    group.SetRect(ZRRectangle{2, 2, 60, 30});
    group.SetFlag(false, kZRObjectFlagOpaque);
    group.SetFlag(false, kZRObjectFlagThreeD);
    group.SetFlag(true, kZRObjectFlagShowBorder);  // a new group has none
    group.SetBorderWidth(1);
    group.SetColor(3, kRed, nullptr);
    group.SetColor(0, kBlue, nullptr);
    ASSERT_TRUE(group.SetNameFromCString("Hi"));
    // Without showName the border runs along the whole top edge.
    Canvas plain(64, 40);
    group.Draw(*plain, ZRRectangle{0, 0, 64, 40}, false, false);
    EXPECT_EQ(plain.At(12, 2), 0xFF0000u);

    group.SetFlag(true, kZRGroupFlagShowName);
    ZRFont* font = nullptr;
    int32_t ascent = 0, width = 0;
    if (group.CopyFont(&font) && font != nullptr) {
        ascent = int32_t(ZRFontGetAscent(font));
        width = ZRFontMeasureText(font, ZRNameGetString(group.GetName()));
        ZRFontRelease(font);
    }
    Canvas labelled(64, 40);
    group.Draw(*labelled, ZRRectangle{0, 0, 64, 40}, false, false);
    const uint32_t top = uint32_t(2 + ascent / 2);
    const uint32_t gapLeft = 2 + 1 + 6, gapRight = gapLeft + uint32_t(width) + 4;
    EXPECT_EQ(labelled.At(gapLeft - 1, top), 0xFF0000u);
    EXPECT_NE(labelled.At(gapLeft + 1, top), 0xFF0000u);
    EXPECT_NE(labelled.At(gapRight - 1, top), 0xFF0000u);
    EXPECT_EQ(labelled.At(gapRight + 1, top), 0xFF0000u);
    EXPECT_EQ(labelled.At(2, top + 2), 0xFF0000u);
    if (ascent > 1) {
        EXPECT_EQ(labelled.At(5, 2), 0u);  // the frame starts half the ascent down
    }
}

TEST_F(ControlDrawing, GraphicsFillAndStrokeInsideTheirRectangle)
{
    // A rectangle of line size 2: the stroke lies inside, the fill stops at its middle.
    ZRGraphic graphic;
    graphic.SetRect(ZRRectangle{2, 2, 10, 10});
    graphic.SetFlag(true, kZRGraphicFlagFilled);
    graphic.SetFlag(false, kZRObjectFlagShowBorder);
    graphic.SetLineSizeProperty(2);
    graphic.SetColor(0, kRed, nullptr);
    graphic.SetColor(1, kGreen, nullptr);
    Canvas canvas(16, 16);
    graphic.Draw(*canvas, ZRRectangle{0, 0, 16, 16}, true, false);
    EXPECT_EQ(canvas.Bounds(), "2,2,11,11");
    EXPECT_EQ(canvas.At(2, 6), 0xFF0000u);
    EXPECT_EQ(canvas.At(3, 6), 0xFF0000u);
    EXPECT_EQ(canvas.At(4, 6), 0x00FF00u);
    EXPECT_EQ(canvas.At(11, 6), 0xFF0000u);
}

TEST_F(ControlDrawing, ArrowHeadsReachPastTheEndPoints)
{
    // Line size 1, arrow size 3: the head reaches ((3 + 8) x 1 >> 3) + 3 + 2 = 6 past the end.
    struct Case {
        uint32_t flags;
        bool start;
        bool end;
    };
    static constexpr Case kCases[] = {
        {0, false, false},
        {kZRGraphicFlagEndArrow, false, true},
        {kZRGraphicFlagStartArrow, true, false},
        {kZRGraphicFlagStartArrow | kZRGraphicFlagEndArrow, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.flags);
        ZRGraphic graphic;
        graphic.SetStyleProperty(kZRGraphicStyleLine);
        graphic.SetFlag(false, kZRGraphicFlagAntialiased);
        graphic.SetFlag(false, kZRObjectFlagShowBorder);
        graphic.SetFlag(true, c.flags);
        graphic.SetColor(0, kRed, nullptr);
        const ZRPoint points[] = {{10, 10}, {30, 10}};
        ASSERT_TRUE(graphic.SetPoints(points, 2, false));
        Canvas canvas(40, 20);
        graphic.Draw(*canvas, ZRRectangle{0, 0, 40, 20}, true, false);
        EXPECT_EQ(canvas.Set(20, 10), true);
        EXPECT_EQ(canvas.Set(33, 10), c.end);
        EXPECT_EQ(canvas.Set(27, 8), c.end);  // the head widens back from the end point
        EXPECT_EQ(canvas.Set(6, 10), c.start);
        EXPECT_FALSE(canvas.Set(37, 10));  // no further than 6 past the end
        EXPECT_FALSE(canvas.Set(3, 10));
    }
}

}  // namespace

TEST_F(ControlDrawing, EditToolsDrawRoundHandlesInTheHandleColour)
{
    const ZRColor savedColor = ZRselectionhandlecolor;
    ZRselectionhandlecolor = kBlue;
    // The point tool: a handle on each vertex, none for a gap marker, no lines between them.
    {
        ZRGraphic graphic;
        graphic.SetStyleProperty(kZRGraphicStylePolygon);
        graphic.SetFlag(false, kZRGraphicFlagAntialiased);
        const ZRPoint points[] = {{10, 10}, {30, 10}, {kZRPointSeparator, kZRPointSeparator}, {20, 25}};
        ASSERT_TRUE(graphic.SetPoints(points, 4, false));
        graphic.SetEditMode(kZRGraphicEditPolygon);
        Canvas canvas(40, 40);
        graphic.DrawSelection(*canvas, ZRRectangle{0, 0, 40, 40});
        EXPECT_EQ(canvas.Bounds(), "7,7,32,27");  // circles inside the squares 6,6 to 33,28
        for (ZRPoint p : {ZRPoint{10, 10}, ZRPoint{30, 10}, ZRPoint{20, 25}})
            EXPECT_EQ(canvas.At(uint32_t(p.x), uint32_t(p.y)), 0x0000FFu) << p.x << "," << p.y;
        EXPECT_FALSE(canvas.Set(20, 10));
        EXPECT_FALSE(canvas.Set(7, 7));  // the corners of the square stay clear
    }
    // The gradient tool: lines from from to to and via in the background colour under the handles.
    {
        ZRGraphic graphic;
        graphic.SetFlag(false, kZRGraphicFlagAntialiased);
        graphic.SetRect(ZRRectangle{0, 0, 40, 40});
        graphic.GradientSlot(true).reset(ZRGradientFillCreateDefault(graphic.GetRect()));
        ZRGradientFill& gradient = *graphic.GradientSlot(true);
        gradient.from = ZRPoint{10, 10};
        gradient.to = ZRPoint{30, 10};
        gradient.via = ZRPoint{10, 30};
        graphic.SetEditMode(kZRGraphicEditFillGradient);
        Canvas canvas(40, 40);
        graphic.DrawSelection(*canvas, ZRRectangle{0, 0, 40, 40});
        const uint32_t line = canvas.At(20, 10);
        EXPECT_NE(line, 0u);
        EXPECT_EQ(canvas.At(10, 20), line);
        EXPECT_NE(line, 0x0000FFu);
        for (ZRPoint p : {ZRPoint{10, 10}, ZRPoint{30, 10}, ZRPoint{10, 30}})
            EXPECT_EQ(canvas.At(uint32_t(p.x), uint32_t(p.y)), 0x0000FFu) << p.x << "," << p.y;
        EXPECT_FALSE(canvas.Set(20, 20));
        // Without its gradient the tool draws nothing.
        graphic.GradientSlot(true).reset();
        Canvas empty(40, 40);
        graphic.DrawSelection(*empty, ZRRectangle{0, 0, 40, 40});
        EXPECT_EQ(empty.Bounds(), std::to_string(INT32_MAX) + "," + std::to_string(INT32_MAX) + ",-1,-1");
    }
    ZRselectionhandlecolor = savedColor;
}

TEST_F(ControlDrawing, ImagesPlayCompiledDrawingsAtTheirRectangleSize)
{
    // A 10 by 10 drawing that fills its left half with the current colour, stroking nothing.
    const float scalars[] = {0, 0, 5, 10};
    const uint8_t ops[] = {5, 0, 2, 5, 13, 0};
    std::vector<uint8_t> bytes = {'Q', 'V', 'D', 0};
    auto put = [&](const void* data, size_t length) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + length);
    };
    const float size[] = {10, 10};
    const uint32_t scalarCount = 4, opLength = sizeof ops;
    put(size, sizeof size);
    put(&scalarCount, 4);
    put(scalars, sizeof scalars);
    put(&opLength, 4);
    put(ops, sizeof ops);
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));

    ZRImage image;
    image.SetRect(ZRRectangle{2, 2, 20, 10});
    image.SetFlag(false, kZRObjectFlagShowBorder);
    image.SetColor(0, kRed, nullptr);
    ASSERT_TRUE(image.SetText(data.Get()));
    Canvas canvas(24, 16);
    image.Draw(*canvas, ZRRectangle{0, 0, 24, 16}, true, false);
    // Stretched to the rectangle: the left half of its width in the image's foreground.
    EXPECT_EQ(canvas.Bounds(), "2,2,11,11");
    EXPECT_EQ(canvas.At(2, 6), 0xFF0000u);
    EXPECT_EQ(canvas.At(11, 6), 0xFF0000u);
    EXPECT_FALSE(canvas.Set(12, 6));
}

namespace {

// An effect as a script would leave it: colour and opacity, then blend normal, filter "box3pass",
// and the size, spread and angle (or range and source) in their bits.
ZRBitmapEffect Effect(uint32_t rgb, uint32_t size, uint32_t spread, uint32_t angle = 0, uint16_t distance = 0,
                      bool knockout = false)
{
    return ZRBitmapEffect{0xFF000000u | rgb, 3u << 4 | size << 7 | spread << 15 | angle << 23, distance,
                          uint8_t(knockout ? 1 : 0)};
}

// A blue square, filled edge to edge, at (10, 10) and 10 pixels wide.
class Square {
public:
    explicit Square(ZRBitmapEffectKind kind, const ZRBitmapEffect& effect)
    {
        m_graphic.SetRect(ZRRectangle{10, 10, 10, 10});
        m_graphic.SetFlag(true, kZRGraphicFlagFilled);
        m_graphic.SetFlag(false, kZRObjectFlagShowBorder);
        m_graphic.SetLineSizeProperty(0);
        m_graphic.SetColor(1, kBlue, nullptr);
        auto* effects = new ZRBitmapEffects{};
        effects->mask = uint8_t(1u << kind);
        effects->effects[kind] = effect;
        m_graphic.SetBitmapEffects(effects);
        m_graphic.Open();
    }
    ~Square() { m_graphic.Close(); }
    void Draw(Canvas& canvas, ZRRectangle dirty = ZRRectangle{0, 0, 40, 40}) { m_graphic.DrawWithClip(*canvas, dirty); }
    ZRGraphic& Get() { return m_graphic; }

private:
    ZRGraphic m_graphic;
};

}  // namespace

TEST_F(ControlDrawing, DropShadowsFallAlongTheirAngleInTheirColour)
{
    // A hard shadow (size 0) 5 pixels away: angle 0 puts it to the right, 90 below, 180 to the
    // left; the square is drawn over its own shadow.
    struct Case {
        uint32_t angle;
        uint32_t shadowX, shadowY;  // a pixel of shadow only
        uint32_t clearX, clearY;    // the same distance on the other side
    };
    static constexpr Case kCases[] = {
        {0, 22, 15, 7, 15},
        {90, 15, 22, 15, 7},
        {180, 7, 15, 22, 15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.angle);
        Square square(kZRBitmapEffectDropShadow, Effect(0xFF0000, 0, 0, c.angle, 5));
        Canvas canvas(40, 40);
        square.Draw(canvas);
        EXPECT_EQ(canvas.At(c.shadowX, c.shadowY), 0xFF0000u);
        EXPECT_FALSE(canvas.Set(c.clearX, c.clearY));
        EXPECT_EQ(canvas.At(15, 15), 0x0000FFu);
    }
    // The default angle of 60 degrees leans the shadow down and to the right.
    Square leaning(kZRBitmapEffectDropShadow, Effect(0xFF0000, 0, 0, 60, 10));
    Canvas canvas(40, 40);
    leaning.Draw(canvas);
    EXPECT_EQ(canvas.At(22, 26), 0xFF0000u);
    EXPECT_FALSE(canvas.Set(12, 6));
    EXPECT_TRUE(ZRRectangleIsWithin(ZRRectangle{15, 19, 10, 10}, leaning.Get().GetEffectiveRect()));
}

TEST_F(ControlDrawing, GlowsAndOverlaysPaintOnTheirSideOfTheEdge)
{
    // An outer glow of size 3, spread whole (hard-edged), reaches 3 pixels out and leaves the
    // square blue; an inner glow from the edge tints the edge and not the middle or the outside;
    // from the centre it does the opposite inside. An overlay at full opacity recolours the
    // square alone. An inner shadow 3 pixels to the right darkens the left strip only.
    struct Case {
        const char* what;
        ZRBitmapEffectKind kind;
        ZRBitmapEffect effect;
        std::vector<std::pair<uint32_t, uint32_t>> tinted;
        std::vector<std::pair<uint32_t, uint32_t>> blue;  // blue, with at most a trace of the tint
        std::vector<std::pair<uint32_t, uint32_t>> clear;
    };
    const Case cases[] = {
        {"outer glow",
         kZRBitmapEffectOuterGlow,
         Effect(0x00FF00, 3, 255),
         {{8, 15}, {15, 8}, {21, 21}},
         {{10, 15}, {15, 15}, {19, 19}},
         {{6, 15}, {15, 6}, {23, 15}}},
        {"inner glow from the edge",
         kZRBitmapEffectInnerGlow,
         Effect(0xFF0000, 3, 0),
         {{10, 15}, {19, 12}},
         {{15, 15}},
         {{9, 15}, {20, 15}}},
        {"inner glow from the centre",
         kZRBitmapEffectInnerGlow,
         Effect(0xFF0000, 3, 0, 0x100),
         {{15, 15}},
         {},
         {{9, 15}, {20, 15}}},
        {"colour overlay",
         kZRBitmapEffectColorOverlay,
         ZRBitmapEffect{0xFF00FF00u, 0, 0, 0},
         {{10, 10}, {15, 15}, {19, 19}},
         {},
         {{9, 15}, {20, 20}}},
        {"inner shadow",
         kZRBitmapEffectInnerShadow,
         Effect(0xFF0000, 0, 0, 0, 3),
         {{10, 15}, {12, 15}},
         {{13, 15}, {19, 15}},
         {{9, 15}, {22, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Square square(c.kind, c.effect);
        Canvas canvas(40, 40);
        square.Draw(canvas);
        const uint32_t tint =
            c.kind == kZRBitmapEffectOuterGlow || c.kind == kZRBitmapEffectColorOverlay ? 0x00FF00 : 0xFF0000;
        for (auto [x, y] : c.tinted) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_GE(canvas.At(x, y) & tint, tint & 0x404040);
            if (c.kind == kZRBitmapEffectOuterGlow || c.kind == kZRBitmapEffectColorOverlay) {
                EXPECT_EQ(canvas.At(x, y), tint);
            }
        }
        for (auto [x, y] : c.blue) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_LE(canvas.At(x, y) & tint, tint & 0x080808);
            EXPECT_GE(canvas.At(x, y) & 0xFF, 0xF0u);
        }
        for (auto [x, y] : c.clear) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_FALSE(canvas.Set(x, y));
        }
    }
}

TEST_F(ControlDrawing, EffectsRedrawnAloneStillHaveTheirSource)
{
    // Redrawing only where the shadow or glow falls, outside the control, still paints them.
    Square shadow(kZRBitmapEffectDropShadow, Effect(0xFF0000, 0, 0, 0, 5));
    Canvas right(40, 40);
    shadow.Draw(right, ZRRectangle{21, 10, 6, 10});
    EXPECT_EQ(right.At(22, 15), 0xFF0000u);
    EXPECT_EQ(right.Bounds(), "21,10,24,19");

    Square glow(kZRBitmapEffectOuterGlow, Effect(0x00FF00, 3, 255));
    Canvas above(40, 40);
    glow.Draw(above, ZRRectangle{0, 0, 40, 10});
    EXPECT_EQ(above.At(15, 8), 0x00FF00u);
    EXPECT_EQ(above.Bounds(), "8,8,21,9");
}

TEST_F(ControlDrawing, DisabledButtonLabelsFollowTheLook)
{
    // Light bevel red, dark bevel blue: under the "Windows 95" look the label is embossed (a light
    // copy one pixel right and down under the dark one); under the "Macintosh" look it is grey.
    const std::string none = std::to_string(INT32_MAX) + "," + std::to_string(INT32_MAX) + ",-1,-1";
    for (uint16_t lookValue : {uint16_t(5), uint16_t(4)}) {
        SCOPED_TRACE(lookValue);
        LookAndFeel look(lookValue);
        ZRButton button;
        button.SetRect(ZRRectangle{0, 0, 60, 30});
        button.SetFlag(false, kZRObjectFlagOpaque);
        button.SetFlag(false, kZRObjectFlagShowBorder);
        button.SetFlag(false, kZRObjectFlagThreeD);
        button.SetFlag(true, kZRObjectFlagDisabled);
        button.SetColor(4, kRed, nullptr);
        button.SetColor(5, kBlue, nullptr);
        button.SetTextSize(24);
        ASSERT_TRUE(button.SetNameFromCString("HIH"));
        Canvas canvas(60, 30);
        button.Draw(*canvas, ZRRectangle{0, 0, 60, 30}, true, false);
        ASSERT_NE(canvas.Bounds(), none);
        const std::string light = canvas.Bounds(0xFF0000), dark = canvas.Bounds(0x0000FF);
        if (lookValue == 4) {
            EXPECT_EQ(light, none);
            EXPECT_EQ(dark, none);
            continue;
        }
        ASSERT_NE(light, none);
        ASSERT_NE(dark, none);
        int32_t l[4], d[4];
        ASSERT_EQ(std::sscanf(light.c_str(), "%d,%d,%d,%d", &l[0], &l[1], &l[2], &l[3]), 4);
        ASSERT_EQ(std::sscanf(dark.c_str(), "%d,%d,%d,%d", &d[0], &d[1], &d[2], &d[3]), 4);
        EXPECT_EQ(l[2], d[2] + 1);
        EXPECT_EQ(l[3], d[3] + 1);
    }
}

TEST_F(ControlDrawing, LabelsShowTheirUnderlineAndStrikeout)
{
    // The label "i i i" has no long row of its own; a decoration runs under or through it all.
    struct Case {
        bool graphic;
        ZRTextStyle decoration;
        bool below;  // the long row lies below the letters
    };
    static constexpr Case kCases[] = {
        {true, 0, false},  {true, kZRTextStyleUnderline, true},  {true, kZRTextStyleStrikeout, false},
        {false, 0, false}, {false, kZRTextStyleUnderline, true}, {false, kZRTextStyleStrikeout, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.graphic << " " << c.decoration);
        ZRGraphic graphic;
        ZRButton button;
        ZRControl& control = c.graphic ? static_cast<ZRControl&>(graphic) : static_cast<ZRControl&>(button);
        graphic.SetLineSizeProperty(0);
        graphic.SetFlag(false, kZRGraphicFlagFilled);
        graphic.SetFlag(true, kZRGraphicFlagShowName);
        control.SetRect(ZRRectangle{0, 0, 80, 30});
        control.SetFlag(false, kZRObjectFlagOpaque);
        control.SetFlag(false, kZRObjectFlagShowBorder);
        control.SetFlag(false, kZRObjectFlagThreeD);
        control.SetColor(0, kRed, nullptr);
        control.SetTextSize(20);
        control.SetTextStyle(ZRTextStyle(kZRTextStylePlain | c.decoration));
        ASSERT_TRUE(control.SetNameFromCString("i i i"));
        Canvas canvas(80, 30);
        control.Draw(*canvas, ZRRectangle{0, 0, 80, 30}, true, false);
        uint32_t longest = 0, longestRow = 0, lowest = 0;
        for (uint32_t y = 0; y < 30; ++y) {
            uint32_t count = 0;
            for (uint32_t x = 0; x < 80; ++x)
                count += canvas.At(x, y) == 0xFF0000 ? 1 : 0;
            if (count > longest)
                longest = count, longestRow = y;
            if (count > 0)
                lowest = y;
        }
        if (c.decoration == 0) {
            EXPECT_LT(longest, 12u);
            continue;
        }
        EXPECT_GE(longest, 20u);
        EXPECT_EQ(longestRow == lowest, c.below);
    }
}

// An opaque button in the given style on an 80 by 24 rectangle, showing no name and no hilite or
// arm decoration, with a colour of its own in each slot: back green, hilite red, border olive, light bevel yellow, dark
// bevel blue, shadow cyan, fore dark red.
void PaintedButton(ZRButton& button, uint32_t style, uint32_t state, uint32_t flagsOn, uint32_t flagsOff)
{
    button.SetRect(ZRRectangle{0, 0, 80, 24});
    button.SetStyle(style);
    button.SetMargins(ZRControlMargins{4, 4, 4, 4});
    button.SetFlag(false, kZRButtonFlagShowName);
    button.SetColor(0, ZRColor{0x8000, 0, 0}, nullptr);
    button.SetColor(1, kGreen, nullptr);
    button.SetColor(2, kRed, nullptr);
    button.SetColor(3, ZRColor{0x8000, 0x8000, 0}, nullptr);
    button.SetColor(4, ZRColor{0xFFFF, 0xFFFF, 0}, nullptr);
    button.SetColor(5, kBlue, nullptr);
    button.SetColor(6, ZRColor{0, 0xFFFF, 0xFFFF}, nullptr);
    button.SetFlag(true, kZRObjectFlagOpaque);
    button.SetFlag(false,
                   kZRButtonFlagHiliteBorder | kZRButtonFlagArmBorder | kZRButtonFlagHiliteFill | kZRButtonFlagArmFill);
    button.SetFlag(true, flagsOn);
    button.SetFlag(false, flagsOff);
    button.SetState(true, state);
}

struct Pixel {
    uint16_t x, y;
    uint32_t color;
};

constexpr uint32_t kBack = 0x00FF00, kHilite = 0xFF0000, kLight = 0xFFFF00, kDark = 0x0000FF, kShadow = 0x00FFFF;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kGrey = 0x808080, kDarkGrey = 0x707070;
constexpr uint32_t kFill = 0x1000000;

TEST_F(ControlDrawing, CheckAndRadioMarksFollowTheLook)
{
    // The box of a check box is 13 wide at the left margin less 2, a pixel below the centre; the
    // radio mark's centre row is the rectangle's middle (12). Without colours of its own the
    // "Windows 95" mark is white inside with a black check or dot; with them, its back colour
    // inside and its hilite colour for the dot. kFill is the button's fill, wherever it comes from.
    struct Case {
        const char* what;
        uint16_t look;
        uint32_t style;
        uint32_t state;
        uint32_t flagsOn;
        bool ownColors;
        std::vector<Pixel> pixels;
    };
    const uint32_t check = kZRButtonStyleCheckbox, radio = kZRButtonStyleRadio, hilited = kZRButtonStateHilited;
    const uint32_t menuItem = kZRButtonFlagAutoArm, disabled = kZRObjectFlagDisabled;
    const uint32_t armed = hilited | kZRButtonStateArmed;
    const Case kCases[] = {
        {"windows box: sunken, white inside, black check",
         5,
         check,
         hilited,
         0,
         false,
         {{5, 7, kDark}, {12, 16, kWhite}, {7, 14, kBlack}, {20, 12, kFill}}},
        {"windows box: own back colour inside", 5, check, hilited, 0, true, {{12, 16, kBack}, {7, 14, kBlack}}},
        {"windows box off", 5, check, 0, 0, false, {{7, 14, kWhite}}},
        {"windows menu item: no box, black check",
         5,
         check,
         hilited,
         menuItem,
         false,
         {{5, 7, kFill}, {12, 16, kFill}, {7, 14, kBlack}}},
        {"windows armed menu item: white check", 5, check, armed, menuItem, false, {{12, 16, kFill}, {7, 14, kWhite}}},
        {"windows disabled box: not filled", 5, check, hilited, disabled, false, {{12, 16, kFill}, {7, 14, kBlack}}},
        {"motif box hilited: hilite inside", 2, check, hilited, 0, true, {{10, 11, kHilite}}},
        {"motif box off: back inside", 2, check, 0, 0, true, {{10, 11, kBack}}},
        {"mac box: black frame, black and grey check strokes",
         4,
         check,
         hilited,
         0,
         true,
         {{2, 10, kBlack}, {5, 12, kBlack}, {10, 12, kDarkGrey}, {4, 9, kBack}}},
        {"mac disabled box: grey square only",
         4,
         check,
         hilited,
         disabled,
         true,
         {{3, 10, kGrey}, {2, 10, kBack}, {5, 12, kBack}}},
        {"windows radio: black dot on white", 5, radio, hilited, 0, false, {{8, 12, kBlack}, {9, 9, kWhite}}},
        {"windows radio: own hilite dot on own back", 5, radio, hilited, 0, true, {{8, 12, kHilite}, {9, 9, kBack}}},
        {"windows radio off", 5, radio, 0, 0, false, {{8, 12, kWhite}}},
        {"windows armed radio menu item: white dot alone",
         5,
         radio,
         armed,
         menuItem,
         false,
         {{8, 12, kWhite}, {9, 9, kFill}}},
        {"mac disabled radio: grey ring, no dot", 4, radio, hilited, disabled, true, {{8, 12, kBack}, {9, 9, kBack}}},
        {"mac radio: black dot", 4, radio, hilited, 0, true, {{7, 12, kBlack}, {4, 8, kWhite}}},
        {"motif radio hilited: hilite face, bands swapped",
         2,
         radio,
         hilited,
         0,
         true,
         {{10, 11, kHilite}, {10, 7, kDark}, {10, 15, kLight}}},
        {"motif radio off", 2, radio, 0, 0, true, {{10, 11, kBack}, {10, 7, kLight}, {10, 15, kDark}}},
    };
    const std::string none = std::to_string(INT32_MAX) + "," + std::to_string(INT32_MAX) + ",-1,-1";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LookAndFeel look(c.look);
        ZRButton button;
        PaintedButton(button, c.style, c.state, c.flagsOn, kZRObjectFlagShowBorder);
        if (!c.ownColors) {
            button.RemoveColor(1);
            button.RemoveColor(2);
        }
        Canvas canvas(80, 24);
        button.Draw(*canvas, ZRRectangle{0, 0, 80, 24}, true, false);
        const uint32_t fill = canvas.At(70, 20);
        for (const Pixel& p : c.pixels) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_EQ(canvas.At(p.x, p.y), p.color == kFill ? fill : p.color);
        }
        if (c.look == 4 && (c.flagsOn & disabled) != 0) {
            EXPECT_EQ(canvas.Bounds(kBlack), none);
            EXPECT_NE(canvas.Bounds(kGrey), none);
        }
    }
}

TEST_F(ControlDrawing, MenuDecorationsDefaultRingsAndFocusFollowTheLook)
{
    // Buttons at 10,10,60,24 on an 80 by 44 canvas. kFill is the button's fill, kNone a pixel
    // left unpainted, kChanged one that is not the fill.
    constexpr uint32_t kNone = 0x2000000, kChanged = 0x3000000, kFore = 0x800000;
    constexpr uint32_t kDefaultRing = 0x10000;
    struct Case {
        const char* what;
        uint16_t look;
        uint8_t menuMode;  // 0: a standard button
        uint32_t state;
        uint32_t flagsOn;
        uint32_t flagsOff;
        uint8_t borderWidth;
        std::vector<Pixel> pixels;
    };
    const uint32_t menuItem = kZRButtonFlagAutoArm, border = kZRObjectFlagShowBorder;
    const uint32_t focused = kZRObjectStateFocused;
    const Case kCases[] = {
        {"cascade without autoArm: arrow, no border",
         5,
         kZRButtonMenuCascade,
         0,
         border,
         0,
         2,
         {{59, 22, kFore}, {58, 22, kFore}, {63, 22, kFill}, {15, 11, kNone}}},
        {"cascade with autoArm: arrow and bevel",
         5,
         kZRButtonMenuCascade,
         0,
         border | menuItem,
         0,
         2,
         {{59, 22, kFore}, {15, 11, kLight}}},
        {"motif cascade: light back edge",
         2,
         kZRButtonMenuCascade,
         0,
         0,
         border,
         2,
         {{54, 22, kLight}, {58, 22, kFill}}},
        {"motif cascade armed: hilite inside, edges swapped",
         2,
         kZRButtonMenuCascade,
         kZRButtonStateArmed,
         0,
         border,
         2,
         {{54, 22, kDark}, {58, 22, kHilite}}},
        {"pulldown: a bevel", 5, kZRButtonMenuPulldown, 0, border, 0, 2, {{15, 11, kLight}, {15, 32, kDark}}},
        {"pulldown without border width: nothing",
         5,
         kZRButtonMenuPulldown,
         0,
         border,
         0,
         0,
         {{15, 11, kFill}, {10, 10, kFill}, {15, 33, kFill}}},
        {"windows option menu: arrow box in a sunken bevel",
         5,
         kZRButtonMenuOption,
         0,
         border,
         0,
         2,
         {{15, 11, kDark}}},
        {"mac option menu: rounded outline, raised face, arrow square",
         4,
         kZRButtonMenuOption,
         0,
         border,
         0,
         2,
         {{40, 10, kBlack}, {10, 10, kNone}, {20, 11, kLight}, {55, 12, kLight}, {55, 32, kDarkGrey}}},
        {"mac open option menu: sunken face",
         4,
         kZRButtonMenuOption,
         kZRObjectStateMenuOpen,
         border,
         0,
         2,
         {{20, 11, kDark}}},
        {"mac default ring",
         4,
         0,
         kDefaultRing,
         0,
         border,
         2,
         {{40, 7, kBlack}, {7, 7, kNone}, {40, 9, kDark}, {40, 35, kDarkGrey}, {72, 20, kBlack}}},
        {"mac default ring disabled: grey outline only",
         4,
         0,
         kDefaultRing,
         kZRObjectFlagDisabled,
         border,
         2,
         {{40, 7, kGrey}, {40, 9, kNone}, {40, 35, kNone}}},
        {"windows focus: dotted inside 3",
         5,
         0,
         focused,
         0,
         border,
         2,
         {{13, 13, kChanged},
          {14, 13, kFill},
          {15, 13, kChanged},
          {66, 30, kChanged},
          {13, 14, kFill},
          {12, 12, kFill},
          {20, 16, kFill}}},
        {"windows focused menu item: no dots", 5, 0, focused, menuItem, border, 2, {{13, 13, kFill}}},
        {"motif focus: no dots", 2, 0, focused, 0, border, 2, {{13, 13, kFill}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        LookAndFeel look(c.look);
        ZRButton button;
        PaintedButton(button, c.menuMode == 0 ? kZRButtonStyleStandard : kZRButtonStyleMenu, 0, c.flagsOn, c.flagsOff);
        if (c.menuMode != 0)
            button.SetMenuMode(c.menuMode);
        button.SetRect(ZRRectangle{10, 10, 60, 24});
        button.SetBorderWidth(c.borderWidth);
        button.SetState(true, c.state);
        button.SetFlag(true, kZRButtonFlagShowName);
        ASSERT_TRUE(button.SetNameFromCString("i"));
        Canvas canvas(80, 44);
        button.Draw(*canvas, ZRRectangle{0, 0, 80, 44}, true, false);
        const uint32_t fill = canvas.At(40, 28);
        for (const Pixel& p : c.pixels) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            if (p.color == kNone)
                EXPECT_FALSE(canvas.Set(p.x, p.y));
            else if (p.color == kChanged)
                EXPECT_NE(canvas.At(p.x, p.y), fill);
            else
                EXPECT_EQ(canvas.At(p.x, p.y), p.color == kFill ? fill : p.color);
        }
    }
}

TEST_F(ControlDrawing, MacintoshTabsSlantAndAdvanceByTheirTextHeight)
{
    // Tabs "One", "Two" and "Three", the second chosen, at the top of 200 by 60: each tab advances
    // by its text width + 2 (th - 2) / 3 + 9, th the text height; the chosen one is filled with
    // the back colour, the others with the shadow colour; the pane has a black, a dark and a light
    // edge.
    LookAndFeel look(4);
    ZRButton button;
    PaintedButton(button, kZRButtonStyleMenu, 0, 0, 0);
    button.SetMenuMode(kZRButtonMenuTabbed);
    button.SetRect(ZRRectangle{0, 0, 200, 60});
    button.SetFlag(false, kZRObjectFlagOpaque);
    ZRAutoRef<ZRStringRef> tabs;
    ASSERT_TRUE(ZRStringCreateWithCString("One\nTwo\nThree", tabs.Out()));
    button.SetText(tabs.Get());
    button.SetMenuHistoryQuietly(2);
    ZRFont* font = nullptr;
    ASSERT_TRUE(button.CopyFont(&font));
    const int32_t th = int32_t(std::ceil(ZRFontGetAscent(font) + ZRFontGetDescent(font)));
    int32_t width[3];
    const char* names[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
        ZRAutoRef<ZRStringRef> name;
        ASSERT_TRUE(ZRStringCreateWithCString(names[i], name.Out()));
        width[i] = int32_t(ZRFontMeasureTextFloat(font, name.Get()));
    }
    ZRFontRelease(font);
    const int32_t thp = th - 2, s = (thp - 2) / 3;
    const int32_t x1 = 2, x2 = x1 + width[0] + 2 * thp / 3 + 9, x3 = x2 + width[1] + 2 * thp / 3 + 9;
    Canvas canvas(200, 60);
    button.Draw(*canvas, ZRRectangle{0, 0, 200, 60}, true, false);
    const Pixel pixels[] = {
        {uint16_t(x1 + s + 5), 0, kBlack},
        {uint16_t(x2 + s + 5), 0, kBlack},
        {uint16_t(x3 + s + 5), 0, kBlack},
        {uint16_t(x3 + s + width[2] + 5), 0, kBlack},
        {uint16_t(x1 + s + width[0] + 8), uint16_t(thp - 1), kShadow},
        {uint16_t(x2 + s + width[1] + 8), uint16_t(thp - 1), kBack},
        {uint16_t(x3 + s + width[2] + 8), uint16_t(thp - 1), kShadow},
        {0, 40, kBlack},
        {1, 40, kDark},
        {2, 40, kLight},
        {190, uint16_t(thp), kBlack},
        {190, uint16_t(thp + 1), kDark},
        {190, uint16_t(thp + 2), kLight},
        {100, 59, kBlack},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(canvas.At(p.x, p.y), p.color);
    }
    // Nothing of a tab lies past the last one's right corner.
    for (uint32_t x = uint32_t(x3 + 2 * s + width[2] + 12); x < 199; ++x)
        EXPECT_FALSE(canvas.Set(x, 2)) << x;
}

TEST_F(ControlDrawing, APressOnATabChoosesTheTabDrawnThereInEveryLook)
{
    // Tabs advance by their text width + 12, under the Macintosh look by their text width
    // + 2 (th - 2) / 3 + 9: a press in the middle of a tab as drawn chooses that tab.
    const uint32_t savedTool = ZRtool;
    ZRtool = 1;
    ZRButton button;
    PaintedButton(button, kZRButtonStyleMenu, 0, kZRObjectFlagVisible, 0);
    button.SetMenuMode(kZRButtonMenuTabbed);
    button.SetRect(ZRRectangle{0, 0, 390, 60});
    ZRAutoRef<ZRStringRef> tabs;
    ASSERT_TRUE(ZRStringCreateWithCString("A\nB\nC\nD\nE\nF", tabs.Out()));
    button.SetText(tabs.Get());
    ZRFont* font = nullptr;
    ASSERT_TRUE(button.CopyFont(&font));
    const int32_t th = int32_t(std::ceil(ZRFontGetAscent(font) + ZRFontGetDescent(font)));
    std::vector<int32_t> widths;
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(name, text.Out()));
        widths.push_back(int32_t(ZRFontMeasureTextFloat(font, text.Get())));
    }
    ZRFontRelease(font);
    ASSERT_GT(th, 8);
    for (const uint16_t value : {uint16_t(5), uint16_t(4)}) {
        LookAndFeel look(value);
        const int32_t advance = value == 4 ? 2 * (th - 2) / 3 + 9 : 12;
        int32_t x = 2;
        for (size_t i = 0; i < widths.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "look " << value << ", tab " << i + 1);
            // From another tab, so that the press is a change.
            button.SetMenuHistoryQuietly(i == 0 ? 2 : 1);
            button.MouseMove(int16_t(x + (widths[i] + advance) / 2), 4);
            button.MouseDown(1);
            button.MouseUp(1, false);
            EXPECT_EQ(button.GetMenuHistory(), i + 1);
            x += widths[i] + advance;
        }
    }
    ZRtool = savedTool;
}
