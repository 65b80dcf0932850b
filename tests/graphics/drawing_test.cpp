// Compiled drawings: the header checks and the status each malformed opcode stream stops with,
// the view mapping and paints checked by pixels, and smooth curves checked against the explicit
// curves they stand for.
#include "graphics/drawing.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/error.h"

namespace {

// Builds small drawings from opcode bytes and scalars, packs them into the binary form and runs
// them on an off-screen context. Drawing gathers the two streams and serialises them, and Surface
// owns the context, renders into it and reads pixels back. Tests of what is painted go through
// Surface::Render, while tests of how a stream stops go through Execute, which hands back the
// interpreter's status. The expected colours are compared as whole 32-bit values with alpha in the
// top byte, so a pixel the drawing never touched reads as 0.
constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kClear = 0;

// A drawing put together from its scalars and opcode bytes.
struct Drawing {
    // Serialised into the header. The short form of Surface::Render also uses the size as source
    // and destination, so a test that leaves it at 100 by 100 fills a default Surface one to one.
    float width = 100;
    float height = 100;
    // Opcodes take their operands from here in order, with no link between an opcode and its
    // scalars but position. One value too many or too few shifts the operands of what follows.
    std::vector<float> scalars;
    // Holds opcodes together with their inline bytes, such as paint kinds, flags and counts. {2,
    // 1, 13, 0} reads as fill paint of solid kind, rectangle, end; the four colour values and four
    // rectangle values come from the scalars.
    std::vector<uint8_t> ops;

    // Appends and returns the same object, so calls chain and may alternate with S. The relative
    // order of Op and S calls does not matter, since each feeds its own stream.
    Drawing& Op(std::initializer_list<uint8_t> bytes)
    {
        ops.insert(ops.end(), bytes);
        return *this;
    }
    Drawing& S(std::initializer_list<float> values)
    {
        scalars.insert(scalars.end(), values);
        return *this;
    }
    // Lays out magic, version byte, width, height, scalar count, scalars, opcode length and
    // opcodes, with no padding between them. Both counts come from the vectors, so a malformed
    // length has to be patched into the result afterwards.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out = {'Q', 'V', 'D', 0};
        // Writes the lowest byte first by shifting, so the layout does not depend on the byte
        // order of the machine running the test.
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        auto putFloat = [&](float f) {
            // Copies the float's bits rather than converting its value, so NaN, infinity and
            // negative numbers reach the parser unchanged.
            uint32_t v;
            std::memcpy(&v, &f, 4);
            put32(v);
        };
        putFloat(width);
        putFloat(height);
        put32(uint32_t(scalars.size()));
        for (float f : scalars)
            putFloat(f);
        put32(uint32_t(ops.size()));
        out.insert(out.end(), ops.begin(), ops.end());
        return out;
    }
};

// Owns one context from construction to destruction. Pass it by reference, because the destructor
// releases the context.
struct Surface {
    ZRGContextRef context = nullptr;
    // EXPECT is used because ASSERT returns from the enclosing function, which a constructor does
    // not allow.
    explicit Surface(uint32_t size = 100) { EXPECT_TRUE(ZRGContextCreate(size, size, true, &context)); }
    ~Surface() { ZRGContextRelease(context); }
    // Rows are taken to follow each other without padding, with y 0 first. Coordinates are not
    // checked, so a test must stay inside the surface.
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(context));
        return pixels[y * ZRGContextGetWidth(context) + x];
    }
    void Render(const Drawing& drawing, ZRGRectangle source, ZRGRectangle destination, ZRGPaintRef current = nullptr)
    {
        // The ZRGDrawing built below points into this vector, so it has to stay alive until the
        // render call returns.
        std::vector<uint8_t> bytes = drawing.Bytes();
        ZRGDrawingRender(context, ZRGDrawing{bytes.data(), uint32_t(bytes.size())}, source, destination, current);
    }
    void Render(const Drawing& drawing, ZRGPaintRef current = nullptr)
    {
        // Equal source and destination give a scale of 1, so drawing coordinates are also pixel
        // coordinates in the tests that use this form.
        Render(drawing, ZRGRectangle{{0, 0}, {drawing.width, drawing.height}},
               ZRGRectangle{{0, 0}, {drawing.width, drawing.height}}, current);
    }
    // Compares the raw bytes exactly, without tolerance. Both surfaces must have the same size, as
    // the length is worked out from this one alone.
    bool SameAs(const Surface& other) const
    {
        return std::memcmp(ZRGContextGetPixels(context), ZRGContextGetPixels(other.context),
                           size_t(ZRGContextGetWidth(context)) * ZRGContextGetHeight(context) * 4) == 0;
    }
};

// Runs the opcodes directly, without a view mapping and without a current colour, and returns the
// status they stop with. The header must parse first, so a failure seen by the caller belongs to
// the opcode stream and not to the container.
ZRGDrawingStatus Execute(const Drawing& drawing)
{
    Surface surface(16);
    std::vector<uint8_t> bytes = drawing.Bytes();
    ZRGDrawingHeader header = ZRGDrawingParseHeader(ZRGDrawing{bytes.data(), uint32_t(bytes.size())});
    EXPECT_EQ(header.status, kZRGDrawingStatusRunning);
    // Save and restore bracket the run, so paints, widths or transforms set by a stream that stops
    // early are undone on the context.
    ZRGContextSave(surface.context);
    ZRGDrawingStatus status = ZRGDrawingExecute(surface.context, &header, nullptr);
    ZRGContextRestore(surface.context);
    return status;
}

TEST(Drawing, HeaderChecksInOrder)
{
    const std::vector<uint8_t> empty = Drawing{10, 10, {}, {}}.Bytes();
    // Magic and version take bytes 0 to 3, width 4 to 7, height 8 to 11, scalar count 12 to 15 and
    // opcode length 16 to 19. The byte edits below rely on these offsets.
    ASSERT_EQ(empty.size(), 20u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ZRGDrawingStatus status;
        float width;
    };
    // The expected width shows how much is filled in before a check fails: cutting at byte 6
    // leaves it 0, while a bad magic still reports 10. The rows that start from an intact copy are
    // damaged by index further down, so inserting a row means renumbering those edits.
    std::vector<Case> cases = {
        {"empty drawing", empty, kZRGDrawingStatusRunning, 10},
        {"one byte too many", empty, kZRGDrawingStatusTruncated, 10},
        {"cut in the width", std::vector<uint8_t>(empty.begin(), empty.begin() + 6), kZRGDrawingStatusTruncated, 0},
        {"cut in the opcode length", std::vector<uint8_t>(empty.begin(), empty.begin() + 18),
         kZRGDrawingStatusTruncated, 10},
        {"scalar count reaching past the data", empty, kZRGDrawingStatusTruncated, 10},
        {"bad magic", empty, kZRGDrawingStatusBadMagic, 10},
        {"version 1", empty, kZRGDrawingStatusBadVersion, 10},
        {"negative width", Drawing{-1, 10, {}, {}}.Bytes(), kZRGDrawingStatusNegativeWidth, -1},
        {"negative height", Drawing{10, -1, {}, {}}.Bytes(), kZRGDrawingStatusNegativeHeight, 10},
    };
    cases[1].bytes.push_back(0);
    // 0x40000000 scalars would wrap a 32-bit byte count round to 0.
    cases[4].bytes[15] = 0x40;
    cases[5].bytes[1] = 'X';
    cases[6].bytes[3] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRGDrawingHeader header = ZRGDrawingParseHeader(ZRGDrawing{c.bytes.data(), uint32_t(c.bytes.size())});
        EXPECT_EQ(header.status, c.status);
        EXPECT_EQ(header.width, c.width);
    }
}

TEST(Drawing, OpcodeStreamsStopWithTheirStatus)
{
    struct Case {
        const char* name;
        Drawing drawing;
        ZRGDrawingStatus status;
    };
    // Each stream is well formed up to the one thing its name tells. In the count cases, 0x41 0x02
    // is 65 * 256 + 2 = 16642, far beyond the four scalars given. The ten-byte count exceeds 64
    // bits and must still be refused as too many, not wrap to a count of 0. The focal gradient
    // uses 19 scalars: 6 for the transform, 8 for two colours, 2 for their offsets and 3 for the
    // focus.
    const std::vector<Case> cases = {
        {"end", Drawing{}.Op({0}), kZRGDrawingStatusRunning},
        {"no end opcode", Drawing{}.Op({3}).S({1}), kZRGDrawingStatusOpcodesExhausted},
        {"empty block", Drawing{}, kZRGDrawingStatusOpcodesExhausted},
        {"rectangle short of a scalar", Drawing{}.Op({13, 0}).S({1, 2, 3}), kZRGDrawingStatusScalarsExhausted},
        {"unknown opcode", Drawing{}.Op({21}), kZRGDrawingStatusBadOpcode},
        {"unknown path opcode", Drawing{}.Op({20, 14}), kZRGDrawingStatusBadPathOpcode},
        {"path without end", Drawing{}.Op({20, 1}).S({1, 1}), kZRGDrawingStatusOpcodesExhausted},
        {"unknown paint kind", Drawing{}.Op({2, 6}), kZRGDrawingStatusBadPaintKind},
        {"unknown transform kind", Drawing{}.Op({1, 2}), kZRGDrawingStatusBadTransformKind},
        {"fill rule 2", Drawing{}.Op({4, 2}), kZRGDrawingStatusBadFillRule},
        {"join 3", Drawing{}.Op({8, 3}), kZRGDrawingStatusBadJoin},
        {"cap 3", Drawing{}.Op({9, 3}), kZRGDrawingStatusBadCap},
        {"spread 3", Drawing{}.Op({2, 2, 3}), kZRGDrawingStatusBadSpread},
        {"odd point count", Drawing{}.Op({18, 5}).S({1, 2, 3, 4, 5}), kZRGDrawingStatusOddPointCount},
        {"three points", Drawing{}.Op({18, 6, 0}).S({1, 2, 3, 4, 5, 6}), kZRGDrawingStatusRunning},
        {"no dashes", Drawing{}.Op({10, 0, 0}), kZRGDrawingStatusRunning},
        {"0x41 0x02 is 16642 dashes", Drawing{}.Op({10, 0x41, 0x02, 0}).S({1, 2, 3, 4}),
         kZRGDrawingStatusScalarsExhausted},
        {"0x45 alone is no count", Drawing{}.Op({10, 0x45}), kZRGDrawingStatusOpcodesExhausted},
        {"a count of many bytes", Drawing{}.Op({10, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x3F, 0}),
         kZRGDrawingStatusScalarsExhausted},
        {"gradient stops beyond the scalars", Drawing{}.Op({2, 2, 0, 0, 0x7F, 0x3F, 0}).S({1, 1, 1, 1, 0}),
         kZRGDrawingStatusScalarsExhausted},
        {"one-stop gradient", Drawing{}.Op({2, 3, 1, 0, 1, 0}).S({1, 0, 0, 1, 0}), kZRGDrawingStatusRunning},
        {"focal gradient",
         Drawing{}.Op({5, 4, 0, 1, 2, 0}).S({50, 0, 0, 50, 50, 50, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0.25f, 0.25f, 0.1f}),
         kZRGDrawingStatusRunning},
        {"current colour without one", Drawing{}.Op({2, 5, 0}), kZRGDrawingStatusRunning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Execute(c.drawing), c.status);
    }
}

TEST(Drawing, SourceRectangleMapsOntoDestination)
{
    // The drawing's point (50, 25) lands on (110, 60).
    Surface surface(220);
    Drawing drawing;
    drawing.height = 50;
    // No stroke, red fill, then a 2 by 2 rectangle at (49, 24). The scale is 200 / 100 = 2 and the
    // offset 10, so it covers x 108 to 112 and y 58 to 62.
    drawing.Op({5, 0, 2, 1, 13, 0}).S({1, 0, 0, 1, 49, 24, 2, 2});
    surface.Render(drawing, ZRGRectangle{{0, 0}, {100, 50}}, ZRGRectangle{{10, 10}, {200, 100}});
    EXPECT_EQ(surface.Pixel(110, 60), kRed);
    // The unmapped position must stay clear, which tells a mapped drawing from one painted in its
    // own coordinates.
    EXPECT_EQ(surface.Pixel(50, 25), kClear);
    EXPECT_EQ(surface.Pixel(115, 60), kClear);
    EXPECT_TRUE(ZRGContextIsValid(surface.context));
}

TEST(Drawing, CurrentColourPaint)
{
    ZRGPaintRef green = nullptr;
    ASSERT_TRUE(ZRGPaintCreateWithSolidColor(0, 1, 0, 1, &green));
    // A red fill replaced by the current colour; a blue stroke 4 wide.
    Drawing drawing;
    // The stroke is centred on the rectangle's edge at x 20, so 4 wide covers x 18 to 22 and pixel
    // 20 is blue, while (50, 50) shows the fill alone.
    drawing.Op({2, 1, 2, 5, 5, 1, 7, 13, 0}).S({1, 0, 0, 1, 0, 0, 1, 1, 4, 20, 20, 60, 60});
    Surface given;
    given.Render(drawing, green);
    EXPECT_EQ(given.Pixel(50, 50), kGreen);
    EXPECT_EQ(given.Pixel(20, 50), kBlue);
    // Without one the fill is cleared, so the rectangle is only stroked.
    Surface none;
    none.Render(drawing);
    EXPECT_EQ(none.Pixel(50, 50), kClear);
    EXPECT_EQ(none.Pixel(20, 50), kBlue);
    ZRGPaintRelease(green);
}

TEST(Drawing, ErrorKeepsWhatCameBefore)
{
    // A red square, then a rectangle short of its last scalar.
    Drawing drawing;
    // The first rectangle takes four scalars and covers 10 to 30. The second finds three left, so
    // it is dropped whole; had the missing height been made up, (70, 70) could have been painted.
    drawing.Op({5, 0, 2, 1, 13, 13, 0}).S({1, 0, 0, 1, 10, 10, 20, 20, 60, 60, 30});
    Surface surface;
    surface.Render(drawing);
    EXPECT_EQ(surface.Pixel(20, 20), kRed);
    EXPECT_EQ(surface.Pixel(70, 70), kClear);
}

TEST(Drawing, BrokenPathIsNotDrawnAndLeavesTheContextUsable)
{
    // A filled triangle whose path ends in an unknown path opcode.
    Drawing drawing;
    // The path moves to (10, 10), draws lines to (90, 10) and (50, 90) and closes before byte 99.
    // The point (50, 30) lies inside, so a fill of the part already read would show there.
    drawing.Op({5, 0, 2, 1, 20, 1, 2, 2, 13, 99}).S({1, 0, 0, 1, 10, 10, 90, 10, 50, 90});
    Surface surface;
    surface.Render(drawing);
    EXPECT_EQ(surface.Pixel(50, 30), kClear);
    ASSERT_TRUE(ZRGContextIsValid(surface.context));
    // The caller's own drawing, clip and path go on as before.
    ZRGContextBeginPath(surface.context);
    ZRGContextSetFillRGBAColor(surface.context, 0, 0, 1, 1);
    // The rectangle reaches beyond the triangle, so the pixel at (95, 95) shows that no narrower
    // clip was left behind.
    ZRGContextAddRectangle(surface.context, ZRGRectangle{{0, 0}, {100, 100}});
    ZRGContextFill(surface.context);
    EXPECT_TRUE(ZRGContextIsValid(surface.context));
    EXPECT_EQ(surface.Pixel(50, 30), kBlue);
    EXPECT_EQ(surface.Pixel(95, 95), kBlue);
}

TEST(Drawing, SmoothCurvesDrawAsTheirExplicitForms)
{
    struct Case {
        const char* name;
        Drawing smooth;
        Drawing explicitForm;
    };
    // Stroke 3 wide in red, no fill; each path starts at (10, 50).
    auto start = [] {
        // Returns a fresh drawing for each call, ending inside the path. The cases therefore add
        // two closing zeros: one ends the path, the other the drawing.
        Drawing d;
        d.Op({2, 0, 5, 1, 7, 20, 1}).S({1, 0, 0, 1, 3, 10, 50});
        return d;
    };
    // Reflection is twice the current point minus the last control. For the cubic, (50, 50) and
    // (40, 10) give (60, 90). For the quadratics, (30, 50) and (20, 20) give (40, 80), and then
    // (50, 50) and (40, 80) give (60, 20).
    std::vector<Case> cases;
    // After a quadratic, a smooth cubic's first control is the current point.
    cases.push_back({"smooth cubic after quadratic", start().Op({7, 6, 0, 0}).S({30, 10, 50, 50, 70, 90, 90, 50}),
                     start().Op({7, 5, 0, 0}).S({30, 10, 50, 50, 50, 50, 70, 90, 90, 50})});
    // A smooth cubic after a cubic reflects the last control point.
    cases.push_back({"smooth cubic after cubic", start().Op({5, 6, 0, 0}).S({20, 10, 40, 10, 50, 50, 80, 90, 90, 50}),
                     start().Op({5, 5, 0, 0}).S({20, 10, 40, 10, 50, 50, 60, 90, 80, 90, 90, 50})});
    // A smooth quadratic after a smooth quadratic reflects the control that one computed.
    cases.push_back({"smooth quadratics", start().Op({7, 8, 8, 0, 0}).S({20, 20, 30, 50, 50, 50, 70, 50}),
                     start().Op({7, 7, 7, 0, 0}).S({20, 20, 30, 50, 40, 80, 50, 50, 60, 20, 70, 50})});
    // Horizontal and vertical lines keep the other coordinate; close returns to the start.
    cases.push_back({"lines and close", start().Op({3, 4, 13, 0, 0}).S({80, 90}),
                     start().Op({2, 2, 13, 0, 0}).S({80, 50, 80, 90})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface a, b;
        a.Render(c.smooth);
        b.Render(c.explicitForm);
        EXPECT_TRUE(a.SameAs(b));
        // Two blank surfaces would also compare equal, so the start point has to be painted.
        EXPECT_NE(a.Pixel(10, 50), kClear);
    }
}

TEST(Drawing, LinearGradientRunsAlongItsTransform)
{
    // Red to blue from x 0 to x 100, filling the whole square.
    Drawing drawing;
    // The gradient bytes are kind 2, spread 0, a flag for a transform and 2 stops. Its scalars are
    // the six matrix values, then both colours, then both offsets; the last four belong to the
    // rectangle.
    drawing.Op({5, 0, 2, 2, 0, 1, 2, 13, 0}).S({100, 0, 0, 100, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 100, 100});
    Surface surface;
    surface.Render(drawing);
    const uint32_t left = surface.Pixel(1, 50), right = surface.Pixel(98, 50);
    // Pixel 1 has its centre at 1.5 of 100, where blue is about 4 and red about 251, so the limits
    // of 16 and 240 leave room for rounding.
    EXPECT_GT((left >> 16) & 0xFF, 240u);
    EXPECT_LT(left & 0xFF, 16u);
    EXPECT_GT(right & 0xFF, 240u);
    EXPECT_LT((right >> 16) & 0xFF, 16u);
}

TEST(Drawing, DashesThatCannotDashStrokeSolid)
{
    // A blue line 2 wide from (10, 50) to (90, 50), with dash lengths before it.
    auto line = [](std::initializer_list<float> dashes) {
        Drawing d;
        // The dash count is a single byte, which suits the lists of up to two lengths used here.
        // The lengths sit between the stroke width and the line's end points, in the order the
        // opcodes read them.
        d.Op({2, 0, 5, 1, 7, 10, uint8_t(dashes.size())}).S({0, 0, 1, 1, 2}).S(dashes).Op({17, 0}).S({10, 50, 90, 50});
        return d;
    };
    Surface solid;
    solid.Render(line({}));
    // Covers a negative length, a NaN, a pattern with no length at all and an infinite one. Each
    // must give exactly the pixels of the empty list and leave the context valid.
    for (std::initializer_list<float> dashes : {std::initializer_list<float>{-1, 4}, {NAN, 1}, {0, 0}, {INFINITY, 1}}) {
        SCOPED_TRACE(*dashes.begin());
        Surface s;
        s.Render(line(dashes));
        EXPECT_TRUE(ZRGContextIsValid(s.context));
        EXPECT_TRUE(s.SameAs(solid));
    }
    // Shows that the reference itself was painted; otherwise the comparisons would pass on blank
    // surfaces.
    EXPECT_EQ(solid.Pixel(50, 50), kBlue);
}

TEST(Drawing, NothingIsDrawnForEmptySizes)
{
    Drawing drawing;
    drawing.Op({5, 0, 2, 1, 13, 0}).S({1, 0, 0, 1, 0, 0, 100, 100});
    Surface zeroWidth;
    Drawing flat = drawing;
    // Only the header's width is empty here; source and destination keep their full size, so the
    // drawing's own size has to stop the rendering.
    flat.width = 0;
    zeroWidth.Render(flat, ZRGRectangle{{0, 0}, {100, 100}}, ZRGRectangle{{0, 0}, {100, 100}});
    EXPECT_EQ(zeroWidth.Pixel(50, 50), kClear);
    Surface emptySource;
    // Here the source has no width while the drawing has one. A scale of 100 / 0 must not reach
    // the context, which is still expected to be valid.
    emptySource.Render(drawing, ZRGRectangle{{0, 0}, {0, 100}}, ZRGRectangle{{0, 0}, {100, 100}});
    EXPECT_EQ(emptySource.Pixel(50, 50), kClear);
    EXPECT_TRUE(ZRGContextIsValid(emptySource.context));
}

}  // namespace
