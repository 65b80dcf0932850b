// The paint tools on an image control: presses, moves and releases in card coordinates change the
// edited pixels exactly (the tools draw without antialiasing), undo swaps a step back and forth,
// the select tool lifts, copies, moves, drops and turns selections, and ending editing stores
// the pixels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "controls/control_edit.h"
#include "controls/image.h"
#include "controls/image_cursor.h"
#include "controls/image_paint.h"
#include "controls/magnifier.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_pattern.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "objects/undo_list.h"
#include "render/graphics_context.h"
#include "runtime/engine_names.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

// Pixels are compared as 32-bit values with alpha in the top byte, then red, green and blue. The
// match is exact, so one blended or antialiased pixel equals none of these three and shows up as
// '?' in a failing picture.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kRed = 0xFFFF0000;

// The tools take their colours, line size, modifiers and patterns from globals rather than from
// the image, so the fixture gives each test a known set and clears it afterwards. A test makes a
// white image, picks a tool through ZRtool, feeds it pointer events with Drag or Click, and
// compares Picture or Shown with rows of characters.
class ImagePaint : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_tool = ZRtool;
        ZRpaintsettings = ZRPaintSettings();
        // Overrides the line size of the default settings so that an outline is one pixel wide,
        // which the expected pictures count on. Tests that need another width set it after this.
        ZRpaintsettings.lineSize = 1;
        m_pen = ZRpencolor;
        m_brush = ZRbrushcolor;
        // Colour channels run from 0 to 65535 here, while the bitmaps hold 8 bits a channel. Pen
        // strokes therefore come out as kBlack ('#') and brush paint as kRed ('r'), which is how a
        // picture tells an outline from a fill.
        ZRpencolor = {0, 0, 0};
        ZRbrushcolor = {65535, 0, 0};
        ZRmodifierstate = 0;
        ZRslices = 16;
        m_grid = ZRgridon;
        ZRgridon = false;
    }
    // The undo list and the references to the edited and painted image are emptied first, and the
    // base class is torn down last, after the globals are back in place. A global that a new test
    // changes needs a line here or in SetUp, or its value leaks into the next test.
    void TearDown() override
    {
        ZRundos.Clear();
        ZReditedimage.Clear();
        ZRpaintedimage.Clear();
        ZRpaintsavedtool = 0;
        ZRpainterase = false;
        ZRpaintsettings = ZRPaintSettings();
        ZRmodifierstate = 0;
        // A test hands its patterns over by storing them in these globals and does not release
        // them itself. Nulling the pointers afterwards keeps the next TearDown from releasing the
        // same pattern twice.
        ZRPatternRelease(ZRbrushpaintpattern);
        ZRPatternRelease(ZRpenpaintpattern);
        ZRbrushpaintpattern = ZRpenpaintpattern = nullptr;
        ZRoutlinephase = 0;
        // Some tests point ZRscreen at a local variable that is already gone when TearDown runs,
        // so the pointer must not outlive the test.
        ZRscreen = nullptr;
        ZRtool = m_tool;
        ZRgridon = m_grid;
        ZRpencolor = m_pen;
        ZRbrushcolor = m_brush;
        ZRImageCursorsFinalize();
        StackTest::TearDown();
    }

    // An opaque white image of width x height with its top left at (left, top) on the card.
    static void MakeWhite(ZRImage& image, uint32_t width, uint32_t height, int16_t left = 0, int16_t top = 0)
    {
        ZRImageBitmap* bitmap;
        ASSERT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
        ZRImageBitmapFill(bitmap, kWhite);
        // Runs after the fill, so that it looks at the final opaque pixels and not at whatever the
        // new bitmap held.
        ZRImageBitmapCheckTransparency(bitmap);
        // The rect has the bitmap's own size, so nothing is scaled and one card pixel is one image
        // pixel. With left 100 and top 50, a press at card (101, 51) lands on image pixel (1, 1).
        image.SetRect({left, top, uint16_t(width), uint16_t(height)});
        ASSERT_TRUE(image.SetBitmap(bitmap, true));
        ZRImageBitmapFree(bitmap);
    }

    // MouseDown and MouseUp carry a button but no position, so the tool works from the last
    // MouseMove. The move before the press is therefore what sets the starting point; without it
    // the press would land where the previous drag ended.
    static void Drag(ZRImage& image, ZRPoint from, ZRPoint to, uint16_t button = 1)
    {
        image.MouseMove(from.x, from.y);
        image.MouseDown(button);
        image.MouseMove(to.x, to.y);
        image.MouseUp(button, false);
    }
    // A drag of no length. With the pencil it leaves a single pixel, and with the select tool it
    // can serve as a press outside the selection.
    static void Click(ZRImage& image, ZRPoint at, uint16_t button = 1) { Drag(image, at, at, button); }

    // The shown pixels as rows: '.' white, '#' black, 'r' red, ' ' transparent, '?' anything else.
    static std::vector<std::string> Picture(const ZRImage& image)
    {
        ZRImageBitmap* bitmap = image.CopyFrameAtRectSize();
        // googletest's ASSERT macros need a function that returns void, so in a helper that
        // returns rows a failure is recorded with EXPECT and an empty list is handed back.
        EXPECT_NE(bitmap, nullptr);
        std::vector<std::string> rows;
        if (bitmap == nullptr)
            return rows;
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            std::string row;
            for (uint32_t x = 0; x < bitmap->width; ++x) {
                const uint32_t p = ZRImageBitmapRow(bitmap, y)[x];
                // The last test looks at alpha alone, so a fully transparent pixel gives ' '
                // whatever its colour bits are. A partly transparent one falls through to '?'.
                row += p == kWhite ? '.' : p == kBlack ? '#' : p == kRed ? 'r' : (p >> 24) == 0 ? ' ' : '?';
            }
            rows.push_back(row);
        }
        ZRImageBitmapFree(bitmap);
        return rows;
    }

    // A tool shape of opaque black from rows ('#' set, anything else clear).
    static ZRImageToolCursor Shape(const std::vector<std::string>& rows, int16_t xHot, int16_t yHot)
    {
        std::vector<uint32_t> pixels;
        for (const std::string& row : rows)
            for (char c : row)
                pixels.push_back(c == '#' ? kBlack : 0);
        // The width comes from the first row, so all rows must have the same length; otherwise the
        // raster's size would not match the pixels collected above.
        const uint32_t width = uint32_t(rows[0].size()), height = uint32_t(rows.size());
        ZRGRaster raster{kZRGRasterFormatPremultiplied, width, height, width * 4, pixels.data()};
        ZRGImageRef image = nullptr;
        // The raster merely points into the local vector, so the image has to be made with a copy
        // of the pixels that outlasts this function.
        EXPECT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
        return {image, xHot, yHot};
    }

    // The image as a card would show it (its selection's outline and the magnifier's included), as
    // rows of characters like Picture's, over width x height pixels of the card from its corner.
    static std::vector<std::string> Shown(ZRImage& image, uint32_t width, uint32_t height)
    {
        // Starts fully transparent, so card pixels that the image does not cover read as ' '. The
        // vector is declared before the context that draws into it, so it is destroyed after it.
        std::vector<uint32_t> pixels(size_t(width) * height, 0);
        std::unique_ptr<ZRGraphicsContext> context(
            ZRGraphicsContext::CreateWithPixels(width, height, width * 4, pixels.data(), true));
        EXPECT_NE(context, nullptr);
        std::vector<std::string> rows;
        if (context == nullptr)
            return rows;
        context->SetQuality(0);
        image.Draw(*context, ZRRectangle{0, 0, uint16_t(width), uint16_t(height)}, true, false);
        // Lets go of the context before its target memory is read, so that no drawing is still
        // outstanding when the rows are built.
        context.reset();
        for (uint32_t y = 0; y < height; ++y) {
            std::string row;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = pixels[size_t(y) * width + x];
                row += p == kWhite ? '.' : p == kBlack ? '#' : p == kRed ? 'r' : (p >> 24) == 0 ? ' ' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }

    // A pattern of fixed pixels, one row a string of 'r' red and '#' black.
    static ZRPattern* MakePattern(const std::vector<std::string>& rows)
    {
        // Any character other than 'r' becomes black, and all rows must be as long as the first.
        // The caller stores the result in one of the two pattern globals, where TearDown releases
        // it.
        std::vector<uint32_t> pixels;
        for (const std::string& row : rows)
            for (char c : row)
                pixels.push_back(c == 'r' ? kRed : kBlack);
        const uint32_t width = uint32_t(rows[0].size()), height = uint32_t(rows.size());
        ZRGRaster raster{kZRGRasterFormatPremultiplied, width, height, width * 4, pixels.data()};
        ZRPattern* pattern = nullptr;
        EXPECT_TRUE(ZRPatternCreate(raster, 1.0f, kZRGImageFilterNone, &pattern));
        return pattern;
    }

    // Values found by SetUp and put back by TearDown, so that these four globals leave the test as
    // they entered it. The other globals are reset to fixed values instead.
    uint32_t m_tool = 0;
    bool m_grid = false;
    ZRColor m_pen{};
    ZRColor m_brush{};
};

}  // namespace

// Both ends of a pencil stroke are painted: card x 101 to 107 is image x 1 to 7, seven pixels on
// row 1. The drag with button 3 runs along row 3, which would show at once if it painted or
// erased.
TEST_F(ImagePaint, PencilDrawsWholePixelsAndTheSecondaryButtonChangesNothing)
{
    ZRImage image;
    MakeWhite(image, 10, 4, 100, 50);
    ZRtool = kZRPaintToolPencil;
    Drag(image, {101, 51}, {107, 51});
    ASSERT_TRUE(image.IsEditing());
    const std::vector<std::string> drawn = {"..........", ".#######..", "..........", ".........."};
    EXPECT_EQ(Picture(image), drawn);
    Drag(image, {101, 53}, {108, 53}, 3);
    EXPECT_EQ(Picture(image), drawn);
    EXPECT_FALSE(ZRpainterase);
}

// An outline covers both corners of the drag, while a fill stops short of the far edge. From (1,
// 1) to (4, 3) the outline takes columns 1 to 4 and rows 1 to 3; from (1, 1) to (4, 4) a fill
// without outline takes just the 3 by 3 pixels from 1 to 3. Centred, a press at (3, 2) dragged to
// (5, 4) reaches 2 pixels each way, giving columns 1 to 5 and rows 0 to 4.
TEST_F(ImagePaint, BoxShapesFollowCentredFilledAndLineSize)
{
    struct Case {
        const char* label;
        uint32_t tool;
        bool centered;
        bool filled;
        uint16_t lineSize;
        ZRPoint from, to;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {"outline",
         kZRPaintToolRectangle,
         false,
         false,
         1,
         {1, 1},
         {4, 3},
         {"......", ".####.", ".#..#.", ".####.", "......"}},
        {"dragged up and left",
         kZRPaintToolRectangle,
         false,
         false,
         1,
         {4, 3},
         {1, 1},
         {"......", ".####.", ".#..#.", ".####.", "......"}},
        {"filled and outlined",
         kZRPaintToolRectangle,
         false,
         true,
         1,
         {1, 1},
         {4, 3},
         {"......", ".####.", ".#rr#.", ".####.", "......"}},
        {"filled without outline",
         kZRPaintToolRectangle,
         false,
         true,
         0,
         {1, 1},
         {4, 4},
         {"......", ".rrr..", ".rrr..", ".rrr..", "......"}},
        {"neither filled nor outlined draws nothing",
         kZRPaintToolRectangle,
         false,
         false,
         0,
         {1, 1},
         {4, 3},
         {"......", "......", "......", "......", "......"}},
        {"centred on the press",
         kZRPaintToolRectangle,
         true,
         false,
         1,
         {3, 2},
         {5, 4},
         {".#####", ".#...#", ".#...#", ".#...#", ".#####"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRImage image;
        MakeWhite(image, 6, 5);
        ZRtool = c.tool;
        // All three settings are assigned on each pass, so no case inherits them from the one
        // before and the table can be reordered freely.
        ZRpaintsettings.centered = c.centered;
        ZRpaintsettings.filled = c.filled;
        ZRpaintsettings.lineSize = c.lineSize;
        Drag(image, c.from, c.to);
        EXPECT_EQ(Picture(image), c.expected);
    }
}

// The drag is 5 across and 10 down, so the shape spans 10 by 20 around (10, 10) and starts at (5,
// 0). The one-pixel outline then covers columns 5 to 15 and rows 0 to 20. The 13 characters cut
// from column 4 show one blank column on each side, and row 21 must be blank.
TEST_F(ImagePaint, ACentredRectangleSpansTwiceTheDragAroundThePress)
{
    ZRImage image;
    MakeWhite(image, 24, 24);
    ZRtool = kZRPaintToolRectangle;
    ZRpaintsettings.centered = true;
    Drag(image, {10, 10}, {15, 20});
    EXPECT_EQ(ZRpaintshaperect, (ZRRectangle{5, 0, 10, 20}));
    const std::vector<std::string> picture = Picture(image);
    EXPECT_EQ(picture[0].substr(4, 13), ".###########.");
    EXPECT_EQ(picture[20].substr(4, 13), ".###########.");
    EXPECT_EQ(picture[10].substr(4, 13), ".#.........#.");
    EXPECT_EQ(picture[21].substr(4, 13), ".............");
}

// Modifier bit 1 is Shift, and 8 slices allow a direction at each 45 degrees. The drag from (2, 2)
// to (12, 10) runs at about 39 degrees, so it snaps to the diagonal. Its length of about 12.8 is
// roughly 9 steps along each axis there, so the line ends at (11, 11).
TEST_F(ImagePaint, ShiftSnapsALineToTheSlices)
{
    ZRImage image;
    MakeWhite(image, 14, 14);
    ZRtool = kZRPaintToolLine;
    ZRslices = 8;
    ZRmodifierstate = 1;
    Drag(image, {2, 2}, {12, 10});
    const std::vector<std::string> picture = Picture(image);
    for (uint32_t y = 0; y < 14; ++y)
        for (uint32_t x = 0; x < 14; ++x)
            EXPECT_EQ(picture[y][x], x == y && x >= 2 && x <= 11 ? '#' : '.') << x << "," << y;
}

TEST_F(ImagePaint, BrushStampsItsShapeOnceForAClickAndTheEraserClears)
{
    // The hot spot counts from 1: (2, 2) is the middle of the 3 by 3 brush and (1, 1) the top left
    // pixel of the eraser. The shape's black pixels just mark where to paint; the colour comes
    // from the brush, hence 'r'.
    ZRbrushcursor = Shape({".#.", "###", ".#."}, 2, 2);
    ZRerasercursor = Shape({"##", "##"}, 1, 1);
    ZRImage image;
    MakeWhite(image, 6, 5, 10, 10);
    ZRtool = kZRPaintToolBrush;
    Click(image, {12, 12});
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"......", "..r...", ".rrr..", "..r...", "......"}));
    ZRtool = kZRPaintToolEraser;
    // The press is image pixel (3, 3) and the release (4, 3). The 2 by 2 eraser hangs right and
    // down from its hot spot, so the sweep clears columns 3 to 5 on rows 3 and 4. Erased pixels
    // become transparent, not white.
    Drag(image, {13, 13}, {14, 13});
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"......", "..r...", ".rrr..", "..r   ", "...   "}));
}

TEST_F(ImagePaint, BucketFillsTheExactColourRegionOnly)
{
    ZRImage image;
    MakeWhite(image, 5, 3);
    ZRtool = kZRPaintToolPencil;
    // A black wall down column 2 splits the image in two, so the fill must stay on the left side.
    Drag(image, {2, 0}, {2, 2});
    // 65278 is 254 times 257, which is 254 in 8 bits. The pixel at (0, 2) differs from white by
    // that one step, so a fill with any tolerance would swallow it. It shows as '?' both before
    // and after the fill, while its neighbour (1, 2) turns red.
    ZRpencolor = {65535, 65535, 65278};  // one step off white in blue
    Click(image, {0, 2});
    ZRtool = kZRPaintToolBucket;
    Click(image, {0, 0});
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"rr#..", "rr#..", "?r#.."}));
}

TEST_F(ImagePaint, PolygonsCloseByDoubleClickAndFillFromThreePoints)
{
    ZRpaintsettings.filled = true;
    ZRtool = kZRPaintToolPolygon;
    {
        SCOPED_TRACE("two points are stroked, not filled");
        ZRImage image;
        MakeWhite(image, 6, 3);
        Click(image, {1, 1});
        Click(image, {4, 1});
        // The pointer is still at (4, 1) from the last click, so the double click ends the polygon
        // there. Fewer than three points enclose nothing, so the filled setting has no effect and
        // just the stroke remains.
        EXPECT_TRUE(image.MouseDoubleDown(1));
        EXPECT_TRUE(image.MouseDoubleUp(1));
        EXPECT_FALSE(image.GetEditingRep()->IsActing());
        EXPECT_EQ(Picture(image), (std::vector<std::string>{"......", ".####.", "......"}));
    }
    {
        SCOPED_TRACE("a triangle closed on its first point");
        ZRImage image;
        MakeWhite(image, 8, 8);
        Click(image, {1, 1});
        Click(image, {6, 1});
        Click(image, {6, 6});
        // Releasing the button does not end a polygon: the action stays open between clicks until
        // one lands on the first point again or a double click comes.
        EXPECT_TRUE(image.GetEditingRep()->IsActing());
        Click(image, {1, 1});
        EXPECT_FALSE(image.GetEditingRep()->IsActing());
        // The triangle's long side is the diagonal from (1, 1) to (6, 6), with the inside to its
        // upper right. So (5, 3) is filled, (2, 5) lies below the diagonal and stays white, and
        // the corner (6, 6) belongs to the stroke.
        const std::vector<std::string> picture = Picture(image);
        EXPECT_EQ(picture[1], ".######.");
        EXPECT_EQ(picture[3][5], 'r');
        EXPECT_EQ(picture[5][2], '.');
        EXPECT_EQ(picture[6][6], '#');
    }
}

TEST_F(ImagePaint, UndoAndRedoAlternate)
{
    ZRImage image;
    MakeWhite(image, 4, 2);
    ZRtool = kZRPaintToolPencil;
    Drag(image, {0, 0}, {3, 0});
    const std::vector<std::string> painted = {"####", "...."}, blank = {"....", "...."};
    EXPECT_EQ(Picture(image), painted);
    // Press, move and release make one step, so a single call takes back all four pixels. There is
    // no separate redo: the second call swaps the painted pixels in again.
    EXPECT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Picture(image), blank);
    EXPECT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Picture(image), painted);
}

TEST_F(ImagePaint, MovingASelectionClearsBehindItUnlessControlCopies)
{
    for (const bool copying : {false, true}) {
        SCOPED_TRACE(copying ? "control held" : "plain");
        ZRImage image;
        MakeWhite(image, 8, 4);
        ZRtool = kZRPaintToolPencil;
        Drag(image, {0, 1}, {2, 1});
        ZRtool = kZRPaintToolSelect;
        // A selection excludes its far edge, so this drag takes 3 by 3 pixels, columns and rows 0
        // to 2. The next drag starts inside it at (1, 1) and goes 4 to the right, which moves the
        // selection's left edge from 0 to 4.
        Drag(image, {0, 0}, {3, 3});
        ASSERT_TRUE(image.GetEditingRep()->HasSelection());
        EXPECT_EQ(image.GetEditingRep()->GetSelectionRect(), (ZRRectangle{0, 0, 3, 3}));
        ZRmodifierstate = copying ? 2 : 0;
        Drag(image, {1, 1}, {5, 1});
        ZRmodifierstate = 0;
        EXPECT_TRUE(image.GetEditingRep()->IsSelectionLifted());
        EXPECT_EQ(image.GetEditingRep()->GetSelectionRect(), (ZRRectangle{4, 0, 3, 3}));
        // The moved selection is still floating here; ending the action sets it down before the
        // pixels are compared. In the plain case the 3 by 3 place it came from is left
        // transparent, not white; with Control (modifier bit 2) the source pixels stay.
        image.EndPaintAction();
        EXPECT_EQ(Picture(image), copying ? (std::vector<std::string>{"........", "###.###.", "........", "........"})
                                          : (std::vector<std::string>{"   .....", "   .###.", "   .....", "........"}));
    }
}

TEST_F(ImagePaint, FlippingTurningOrCroppingKeepsALiftedSelection)
{
    // The edit commands work on the stored pixels: a selection moved but not yet set down is part
    // of them, not lost with the editable rep.
    enum class Edit { kFlip, kRotate, kCrop };
    struct Case {
        Edit edit;
        std::vector<std::string> expected;
    };
    // Set down, the moved selection gives the rows "   .....", "   .###.", "   ....." and
    // "........". Flipping mirrors each row, turning by 180 degrees also reverses their order, and
    // the crop keeps columns 2 to 7 of rows 1 to 3.
    const Case kCases[] = {
        {Edit::kFlip, {".....   ", ".###.   ", ".....   ", "........"}},
        {Edit::kRotate, {"........", ".....   ", ".###.   ", ".....   "}},
        {Edit::kCrop, {" .###.", " .....", "......"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.edit));
        ZRImage image;
        MakeWhite(image, 8, 4);
        ZRtool = kZRPaintToolPencil;
        Drag(image, {0, 1}, {2, 1});
        ZRtool = kZRPaintToolSelect;
        Drag(image, {0, 0}, {3, 3});
        Drag(image, {1, 1}, {5, 1});
        ASSERT_TRUE(image.GetEditingRep()->IsSelectionLifted());
        switch (c.edit) {
        case Edit::kFlip:
            EXPECT_TRUE(image.FlipPixels(true));
            break;
        case Edit::kRotate:
            EXPECT_TRUE(image.RotatePixels(180));
            break;
        case Edit::kCrop:
            EXPECT_TRUE(image.Crop(ZRRectangle{2, 1, 6, 3}));
            break;
        }
        // Each of these commands ends editing, and the editable rep goes with it. A floating
        // selection has to be merged into the pixels before that, or the three black pixels would
        // be missing from the result.
        EXPECT_FALSE(image.IsEditing());
        EXPECT_EQ(Picture(image), c.expected);
    }
}

TEST_F(ImagePaint, SmallSelectionsAreDroppedAndSelectAllRemembersTheTool)
{
    ZRImage image;
    MakeWhite(image, 10, 10);
    ZRtool = kZRPaintToolSelect;
    // Only 2 pixels wide, which is too small to keep although it is 7 tall; the 3 by 3 selections
    // in other tests are kept. Once it is dropped the image must not stay registered in
    // ZReditedimage.
    Drag(image, {1, 1}, {3, 8});
    EXPECT_FALSE(image.GetEditingRep()->HasSelection());
    EXPECT_FALSE(ZReditedimage.IsValid());

    ZRtool = kZRPaintToolPencil;
    // Called while the pencil is the tool, so it has to switch ZRtool to the select tool itself
    // and remember what to go back to.
    image.GetEditingRep()->SelectAll();
    EXPECT_EQ(ZRtool, uint32_t(kZRPaintToolSelect));
    EXPECT_EQ(image.GetEditingRep()->GetSelectionRect(), (ZRRectangle{0, 0, 10, 10}));
    EXPECT_TRUE(ZReditedimage.Refers(&image));
    // A press outside the selection drops it and brings the pencil back.
    image.GetEditingRep()->FlipSelection(true);
    // (20, 20) lies outside the 10 by 10 image and so also outside the selection that covers it.
    Click(image, {20, 20});
    EXPECT_FALSE(image.GetEditingRep()->HasSelection());
    EXPECT_EQ(ZRtool, uint32_t(kZRPaintToolPencil));
}

// The selection at (20, 10), 10 wide and 20 high, has its centre at (25, 20). A quarter turn swaps
// the sides to 20 by 10, so the new corner is (25 - 10, 20 - 5) = (15, 15).
TEST_F(ImagePaint, TurningALiftedSelectionKeepsItsCentre)
{
    ZRImage image;
    MakeWhite(image, 60, 60);
    ZRtool = kZRPaintToolSelect;
    Drag(image, {20, 10}, {30, 30});
    ZRMutableImageRep* rep = image.GetEditingRep();
    ASSERT_EQ(rep->GetSelectionRect(), (ZRRectangle{20, 10, 10, 20}));
    rep->RotateSelection(90);
    EXPECT_EQ(rep->GetSelectionRect(), (ZRRectangle{15, 15, 20, 10}));
    ZRImageBitmap* turned = nullptr;
    ASSERT_TRUE(rep->CopySelection(&turned));
    EXPECT_EQ(turned->width, 20u);
    EXPECT_EQ(turned->height, 10u);
    // A quarter turn fills its new rectangle completely, so opaque pixels need no mask. A mask
    // here would mean that the turn left gaps at the edges.
    EXPECT_FALSE(turned->hasMask);
    ZRImageBitmapFree(turned);
}

TEST_F(ImagePaint, EndingEditingStoresThePixels)
{
    // The fixture does not save this global, so the test does. The setting matters when EndEditing
    // stores the pixels, so it can go back right after that call.
    const uint32_t compression = ZRpaintcompression;
    ZRpaintcompression = 7;  // PNG
    ZRImage image;
    MakeWhite(image, 4, 2);
    ZRtool = kZRPaintToolPencil;
    Drag(image, {1, 1}, {2, 1});
    image.EndEditing();
    ZRpaintcompression = compression;
    EXPECT_FALSE(image.IsEditing());
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"....", ".##."}));
    ZRDataRef text = nullptr;
    ASSERT_TRUE(image.CopyText(&text));
    // A PNG file opens with an 8-byte signature whose second to fourth bytes spell "PNG", so index
    // 1 holds the 'P'. The length is asserted first to keep that read inside the data.
    ASSERT_GE(ZRDataGetLength(text), 8u);
    EXPECT_EQ(ZRDataGetBytePtr(text)[1], 'P');
    ZRValueRelease(text);
    // The next press edits again, from the stored pixels.
    Click(image, {0, 0});
    EXPECT_EQ(Picture(image), (std::vector<std::string>{"#...", ".##."}));
}

TEST_F(ImagePaint, ACopyOfAnImageBeingPaintedHasThePaintedPixels)
{
    ZRImage image;
    MakeWhite(image, 6, 3);
    ZRtool = kZRPaintToolPencil;
    Drag(image, {1, 1}, {3, 1});
    ASSERT_TRUE(image.IsEditing());
    const std::vector<std::string> painted = {"......", ".###..", "......"};
    {
        // The copy gets the pixels as painted so far, although editing has not ended and they are
        // not yet stored, and it does not join the source's editing.
        ZRImage copy(image);
        EXPECT_FALSE(copy.IsEditing());
        EXPECT_EQ(Picture(copy), painted);
    }
    // The source goes on editing its own pixels. A copy made while there is a selection has the
    // selection's pixels, with the hot spot in their middle.
    EXPECT_TRUE(image.IsEditing());
    ZRtool = kZRPaintToolSelect;
    Drag(image, {0, 0}, {4, 3});
    ASSERT_TRUE(image.GetEditingRep()->HasSelection());
    ZRImage copy(image);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(copy.GetContentSize(&width, &height));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 3u);
    // The hot spot is half the selection's size rounded down: 4 / 2 = 2 and 3 / 2 = 1.
    EXPECT_EQ(copy.GetXHot(), 2);
    EXPECT_EQ(copy.GetYHot(), 1);
    // Picture samples the image at the size of its rect, so the rect is set to the 4 by 3 content;
    // any other size would compare scaled pixels.
    copy.SetRect({0, 0, 4, 3});
    EXPECT_EQ(Picture(copy), (std::vector<std::string>{"....", ".###", "...."}));
    EXPECT_EQ(Picture(image), painted);
}

TEST_F(ImagePaint, AnImageThatRefersToAFileIsNotEdited)
{
    // This image gets a file name and no bitmap, so there are no pixels of its own for the press
    // to edit.
    ZRImage image;
    ZRAutoRef<ZRStringRef> name;
    ASSERT_TRUE(ZRStringCreateWithCString("/nonexistent/picture.png", name.Out()));
    image.SetFileName(name.Get());
    image.SetRect({0, 0, 4, 4});
    ZRtool = kZRPaintToolPencil;
    Drag(image, {0, 0}, {3, 3});
    EXPECT_FALSE(image.IsEditing());
}

TEST_F(ImagePaint, TheSelectionOutlineMarchesUntilTheSelectionEnds)
{
    // Holds the timed messages whose count the test checks. It is declared before the image, so
    // the image is destroyed while the screen still exists.
    ZRUIContext screen;
    ZRscreen = &screen;
    ZRImage image;
    MakeWhite(image, 24, 12);
    ZRtool = kZRPaintToolSelect;
    Drag(image, {2, 2}, {20, 10});
    ZRMutableImageRep* rep = image.GetEditingRep();
    ASSERT_TRUE(rep != nullptr && rep->HasSelection());
    ASSERT_EQ(rep->GetSelectionRect(), (ZRRectangle{2, 2, 18, 8}));
    // One timed message keeps the outline going, however many presses made the selection.
    EXPECT_EQ(screen.GetPendingMessageCount(), 1u);

    // Dashes of four black and four white pixels along the top edge (its corner is the end of the
    // left edge), one pixel further along at each step; inside and outside the selection the
    // pixels show as they are.
    const std::vector<std::string> first = Shown(image, 24, 12);
    // Read from column 3 to 19 on the selection's top row: the rest of a black dash, then white,
    // black and white dashes of four, and the first two pixels of the next black one.
    EXPECT_EQ(first[2].substr(3, 17), "###....####....##");
    EXPECT_EQ(first[1], std::string(24, '.'));
    EXPECT_EQ(first[5].substr(3, 16), std::string(16, '.'));
    // Runs one step by hand instead of waiting for the timer. The count must still be 1
    // afterwards, since a step that added a message without replacing the old one would make them
    // pile up.
    image.Timer(ZREngineName<"internal">(), nullptr);
    EXPECT_EQ(ZRoutlinephase, 1u);
    EXPECT_EQ(screen.GetPendingMessageCount(), 1u);
    const std::vector<std::string> second = Shown(image, 24, 12);
    // Column 2 of the second picture equals column 3 of the first, and so on along the edge, so
    // the dashes have moved one pixel to the left.
    EXPECT_EQ(second[2].substr(2, 17), first[2].substr(3, 17));
    // The pattern repeats after 8 pixels, four black and four white. With the step already made,
    // seven more bring the phase from 1 round to 0 and the picture back to the first one.
    for (uint32_t step = 0; step < 7; ++step)
        image.Timer(ZREngineName<"internal">(), nullptr);
    EXPECT_EQ(ZRoutlinephase, 0u);
    EXPECT_EQ(Shown(image, 24, 12), first);

    // A script's drag shows no outline; the pixels themselves never hold it.
    ZRdragcommandrunning = true;
    EXPECT_EQ(Shown(image, 24, 12)[2], std::string(24, '.'));
    // Reset by hand, because TearDown does not touch this flag.
    ZRdragcommandrunning = false;
    EXPECT_EQ(Picture(image)[2], std::string(24, '.'));

    // Without a selection the outline stops and nothing more marches.
    rep->DropSelection();
    EXPECT_EQ(screen.GetPendingMessageCount(), 0u);
    // A tick that arrives after the selection has gone must neither advance the phase nor schedule
    // another.
    image.Timer(ZREngineName<"internal">(), nullptr);
    EXPECT_EQ(ZRoutlinephase, 0u);
    EXPECT_EQ(screen.GetPendingMessageCount(), 0u);
    EXPECT_EQ(Shown(image, 24, 12)[2], std::string(24, '.'));

    // Select all starts it again.
    rep->SelectAll();
    EXPECT_EQ(screen.GetPendingMessageCount(), 1u);
    image.EndEditing();
}

TEST_F(ImagePaint, BrushAndPenPatternsPaintTheirPixels)
{
    // Every pixel a tool paints takes the pattern's pixel at that place of the bitmap, the pattern
    // tiled from the image's top left; the pencil keeps to the pen colour.
    auto followsChecker = [](const std::vector<std::string>& picture, uint32_t* painted) {
        *painted = 0;
        for (uint32_t y = 0; y < picture.size(); ++y)
            for (uint32_t x = 0; x < picture[y].size(); ++x) {
                const char c = picture[y][x];
                if (c == '.')
                    continue;
                ++*painted;
                // The pattern is red at (0, 0) and black beside and below it, so red falls where x
                // + y is even. The rule uses image coordinates, so a pattern tiled from the
                // shape's own corner instead would fail for shapes that start at an odd offset.
                // Untouched white pixels are skipped, and the count guards against passing on an
                // empty picture.
                if (c != ((x + y) % 2 == 0 ? 'r' : '#'))
                    return false;
            }
        return true;
    };
    ZRbrushpaintpattern = MakePattern({"r#", "#r"});
    uint32_t painted = 0;
    {
        SCOPED_TRACE("a filled rectangle");
        ZRImage image;
        MakeWhite(image, 10, 8);
        ZRpaintsettings.filled = true;
        // Without an outline no pen pixels mix into the checker. This setting also carries over to
        // the bucket and brush blocks, until the line block sets it back to 1.
        ZRpaintsettings.lineSize = 0;
        ZRtool = kZRPaintToolRectangle;
        Drag(image, {1, 1}, {8, 6});
        EXPECT_TRUE(followsChecker(Picture(image), &painted));
        // A fill from (1, 1) to (8, 6) without its far edges is 7 by 5, or 35 pixels. The bound is
        // looser than that because this block is about colours, not the exact extent.
        EXPECT_GE(painted, 30u);
    }
    {
        SCOPED_TRACE("the bucket");
        ZRImage image;
        MakeWhite(image, 5, 4);
        ZRtool = kZRPaintToolBucket;
        Click(image, {2, 2});
        EXPECT_TRUE(followsChecker(Picture(image), &painted));
        EXPECT_EQ(painted, 20u);
    }
    {
        SCOPED_TRACE("the brush");
        ZRbrushcursor = Shape({"###", "###", "###"}, 2, 2);
        ZRImage image;
        MakeWhite(image, 6, 5);
        ZRtool = kZRPaintToolBrush;
        Click(image, {2, 2});
        EXPECT_TRUE(followsChecker(Picture(image), &painted));
        EXPECT_EQ(painted, 9u);
    }
    // One red pixel, while the pen colour is black, so the picture shows which of the two a stroke
    // used.
    ZRpenpaintpattern = MakePattern({"r"});
    {
        SCOPED_TRACE("a line strokes with the pen pattern, the pencil with the pen colour");
        ZRImage image;
        MakeWhite(image, 6, 3);
        ZRpaintsettings.lineSize = 1;
        ZRtool = kZRPaintToolLine;
        Drag(image, {0, 0}, {5, 0});
        ZRtool = kZRPaintToolPencil;
        Drag(image, {0, 2}, {5, 2});
        EXPECT_EQ(Picture(image), (std::vector<std::string>{"rrrrrr", "......", "######"}));
    }
    {
        SCOPED_TRACE("with Alt a stroke takes the brush pattern");
        ZRImage image;
        MakeWhite(image, 6, 1);
        // Modifier bit 4 is Alt. The pen pattern is still set to plain red, so the alternating row
        // can have come just from the brush pattern.
        ZRmodifierstate = 4;
        ZRtool = kZRPaintToolLine;
        Drag(image, {0, 0}, {5, 0});
        EXPECT_EQ(Picture(image), (std::vector<std::string>{"r#r#r#"}));
    }
}

TEST_F(ImagePaint, TheMagnifiedAreaHasAMarchingOutlineAndDragsByIt)
{
    ZRUIContext screen;
    ZRscreen = &screen;
    ZRImage image;
    MakeWhite(image, 100, 60);
    ZRtool = kZRPaintToolPencil;
    image.OpenMagnifier(50, 30);
    ASSERT_TRUE(image.IsMagnified());
    // The area is 32 by 32 around the point asked for: 50 - 16 = 34 and 30 - 16 = 14.
    ASSERT_EQ(ZRmagnifyarea, (ZRRectangle{34, 14, 32, 32}));
    // Eight rings round the area, two of each colour, moving out by one ring at each phase: read
    // leftward from the area's left edge on its middle row.
    auto rings = [&] {
        const std::string row = Shown(image, 100, 60)[30];
        // Counting from the right end, 100 - 34 = 66 characters are skipped, so reading starts at
        // column 33, just left of the area, and goes outward to column 25. The first eight
        // characters are the rings and the ninth is the image beyond them.
        return std::string(row.rbegin() + (100 - 34), row.rbegin() + (100 - 34) + 9);
    };
    EXPECT_EQ(rings(), "..##..##.");
    // Without a "Magnify" stack no refresh is scheduled; one that comes keeps the next coming.
    EXPECT_EQ(screen.GetPendingMessageCount(), 0u);
    // "internal2" drives the magnifier's refresh, as "internal" drives the selection outline.
    // Handling it moves the shared phase on and queues the next refresh, so the count goes from 0
    // to 1.
    image.Timer(ZREngineName<"internal2">(), nullptr);
    EXPECT_EQ(ZRoutlinephase, 1u);
    EXPECT_EQ(rings(), "#..##..#.");
    EXPECT_EQ(screen.GetPendingMessageCount(), 1u);

    // A press on the outline drags the area (kept inside the image) and paints nothing.
    Drag(image, {30, 30}, {35, 32});
    EXPECT_EQ(ZRmagnifyarea, (ZRRectangle{39, 16, 32, 32}));
    // The press is again on a ring, three pixels left of 39. Moving by 63 would put the left edge
    // at 102, so it stops at 100 - 32 = 68, the last place where the area fits the image.
    Drag(image, {36, 30}, {99, 30});
    EXPECT_EQ(ZRmagnifyarea, (ZRRectangle{68, 16, 32, 32}));
    EXPECT_FALSE(image.IsEditing());
    // Inside the area the pencil paints.
    Click(image, {80, 30});
    ASSERT_TRUE(image.IsEditing());
    EXPECT_EQ(Picture(image)[30][80], '#');

    // A tool that does not paint closes the view at the next refresh.
    ZRtool = 8;  // field
    image.Timer(ZREngineName<"internal2">(), nullptr);
    EXPECT_FALSE(image.IsMagnified());
    EXPECT_EQ(screen.GetPendingMessageCount(), 0u);
}

TEST_F(ImagePaint, APolygonHoldsThePointerUntilItCloses)
{
    // Its clicks may land outside the image or the window.
    class Recorder : public OneDisplayScreen {
    public:
        // Keeps the window of each grab in order, so the test can check both how often the pointer
        // was grabbed and for which window.
        void GrabPointer(ZRWindowRef window) override { grabs.push_back(window); }
        void UngrabPointer() override { ++ungrabs; }
        std::vector<ZRWindowRef> grabs;
        uint32_t ungrabs = 0;
    };
    // Graphics and the event queue must be running before the stack opens its window. Both are
    // shut down in reverse order at the end, after the inner block has destroyed the screen and
    // the image.
    ASSERT_TRUE(ZRGInitialize());
    ZREventQueueInitialize();
    {
        Recorder screen;
        ZRscreen = &screen;
        ZRStack* stack = NewMainStack("Main", 1);
        stack->SetRect(ZRRectangle{0, 0, 64, 48});
        ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        ASSERT_NE(stack->GetWindow(), nullptr);
        ZRImage image;
        // The image finds the window to grab for through its card and stack, so it needs a parent
        // before the first click.
        image.SetParent(stack->GetCurrentCard());
        MakeWhite(image, 8, 8);
        ZRtool = kZRPaintToolPolygon;
        Click(image, {1, 1});
        Click(image, {6, 1});
        // The first click grabs and the second must not grab again, so the list holds one window
        // and nothing has been released yet. The click back on (1, 1) closes the polygon and
        // brings the one release.
        EXPECT_EQ(screen.grabs, (std::vector<ZRWindowRef>{stack->GetWindow()}));
        EXPECT_EQ(screen.ungrabs, 0u);
        Click(image, {6, 6});
        Click(image, {1, 1});
        EXPECT_FALSE(image.GetEditingRep()->IsActing());
        EXPECT_EQ(screen.grabs.size(), 1u);
        EXPECT_EQ(screen.ungrabs, 1u);
        // Editing ends while the image is still on its card and the screen is still set. Then the
        // image leaves the card, and the global is cleared before the local screen goes out of
        // scope.
        image.EndEditing();
        image.SetParent(nullptr);
        ZRscreen = nullptr;
    }
    ZREventQueueFinalize();
    ZRGFinalize();
}

TEST_F(ImagePaint, TheMagnifierShowsALiftedSelection)
{
    // The magnified view shows the area as the card does, so a selection being moved shows there
    // where it floats, not where it was lifted from.
    ZRImage image;
    MakeWhite(image, 40, 40);
    ZRtool = kZRPaintToolPencil;
    Drag(image, {2, 5}, {4, 5});
    ZRtool = kZRPaintToolSelect;
    Drag(image, {0, 0}, {8, 8});
    // Moves the selection 10 to the right without setting it down, so the pencil's pixels float
    // from columns 2 to 4 over to columns 12 to 14, still on row 5.
    Drag(image, {3, 3}, {13, 3});
    ASSERT_TRUE(image.GetEditingRep()->IsSelectionLifted());
    ASSERT_EQ(image.GetEditingRep()->GetSelectionRect(), (ZRRectangle{10, 0, 8, 8}));
    image.OpenMagnifier(20, 20);
    ASSERT_EQ(ZRmagnifyarea, (ZRRectangle{4, 4, 32, 32}));
    std::vector<uint32_t> pixels(256 * 256, 0);
    std::unique_ptr<ZRGraphicsContext> context(
        ZRGraphicsContext::CreateWithPixels(256, 256, 1024, pixels.data(), true));
    ASSERT_NE(context, nullptr);
    // 32 image pixels across 256 give squares of 8. Of the points checked below, (88, 8) is image
    // pixel (15, 5), white inside the moved selection. (0, 8) is (4, 5), black before the lift and
    // now clear, and (0, 80) is (4, 14), white below the place it was lifted from.
    image.DrawMagnifier(*context, ZRRectangle{0, 0, 256, 256});
    context.reset();
    // Pixel (12, 5) of the image is area pixel (8, 1): the square at (64, 8) to (71, 15). Where the
    // selection was lifted from the image is clear.
    for (const auto& [x, y, expected] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
             {64, 8, kBlack}, {71, 15, kBlack}, {72, 8, kBlack}, {88, 8, kWhite}, {0, 8, 0}, {0, 80, kWhite}})
        EXPECT_EQ(pixels[y * 256 + x], expected) << x << "," << y;
    image.EndEditing();
}

TEST_F(ImagePaint, TheMagnifiedAreaStaysInsideThePartOfTheImageItsCardShows)
{
    ZRStack* stack = NewMainStack("Main", 1);
    stack->SetRect(ZRRectangle{0, 0, 64, 48});
    ZRCard* card = stack->GetCurrentCard();
    card->SetRect(ZRRectangle{0, 0, 64, 48});
    ZRImage image;
    image.SetParent(card);
    // At left -20 the image's first 20 pixels hang off the 64-pixel card, and pixels from 84 on
    // lie past its right edge.
    MakeWhite(image, 100, 40, -20, 0);
    // Pixels 20 to 83 of the image are on the card; an area asked for at its left edge moves in.
    image.OpenMagnifier(25, 20);
    EXPECT_EQ(ZRmagnifyarea, (ZRRectangle{20, 4, 32, 32}));
    // Around 95 the area would start at 79. Pixel 83 is the last one on the card, so the left edge
    // stops at 84 - 32 = 52. In the call before, 25 - 16 = 9 was raised to 20.
    image.OpenMagnifier(95, 20);
    EXPECT_EQ(ZRmagnifyarea, (ZRRectangle{52, 4, 32, 32}));
    // Closed while the image is still on the card that limits the area, and the image is detached
    // before it goes out of scope so that the card is not left as its parent.
    image.CloseMagnifier(false);
    image.SetParent(nullptr);
}
