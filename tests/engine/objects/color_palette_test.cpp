// The colour palette picks the cell under a click from the screen's palette; the magnifier
// forwards to the magnified image, whose view maps its points back onto the image's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "controls/color_palette.h"
#include "controls/image.h"
#include "controls/image_paint.h"
#include "controls/magnifier.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "objects/color.h"
#include "objects/undo_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

// The palette and the magnifier work through globals: the screen, the current tool, and handles to
// the magnifier and the images in use. The fixture supplies a screen of its own and puts the tool
// back afterwards, so no test passes its state on to the next.
class PaintControls : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_screen = new ZRUIContext();
        ZRscreen = m_screen;
        m_tool = ZRtool;
    }
    void TearDown() override
    {
        // The handles and the undo list are cleared while the screen still exists, and ZRscreen is
        // set to null before the object behind it is deleted, so the global never points at a
        // freed screen.
        ZRtool = m_tool;
        ZRactivemagnifier.Clear();
        ZRmagnifiedimage.Clear();
        ZRundos.Clear();
        ZRpaintedimage.Clear();
        ZReditedimage.Clear();
        ZRscreen = nullptr;
        delete m_screen;
        StackTest::TearDown();
    }

    // Gives a palette entry as an opaque 32-bit pixel, keeping the high byte of each channel: red
    // 0xFFFF, green 0x8000 and blue 0 become 0xFFFF8000.
    static uint32_t Entry(uint32_t index)
    {
        ZRColor color;
        ZRscreen->GetPaletteColor(index, &color);
        return 0xFF000000u | uint32_t(color.red >> 8) << 16 | uint32_t(color.green >> 8) << 8 | (color.blue >> 8);
    }

    ZRUIContext* m_screen = nullptr;
    uint32_t m_tool = 0;
};

}  // namespace

TEST_F(PaintControls, APaletteClickPicksTheCellUnderIt)
{
    struct Case {
        int16_t x, y;
        uint32_t entry;
    };
    // The 128 pixel square holds 16 by 16 cells of 8 pixels, numbered row by row. Point (70, 10)
    // is in column 70 / 8 = 8 and row 10 / 8 = 1, so its entry is 16 + 8 = 24.
    const Case kCases[] = {{70, 5, 8}, {70, 10, 24}, {0, 0, 0}, {127, 127, 255}, {7, 8, 16}};
    ZRColorPalette palette;
    palette.SetRect({0, 0, 128, 128});
    // Zero stands for no pick and cannot be mistaken for black, which Entry gives as 0xFF000000.
    EXPECT_EQ(palette.GetSelectedColor(), 0u);
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // MouseDown takes just the button number, so the move before it is what sets the point
        // that is picked.
        ASSERT_TRUE(palette.MouseMove(c.x, c.y));
        ASSERT_TRUE(palette.MouseDown(1));
        EXPECT_EQ(palette.GetSelectedColor(), Entry(c.entry));
        EXPECT_TRUE(palette.MouseUp(1, false));
    }
    // A copy starts without a pick.
    ZRColorPalette copy(palette);
    EXPECT_EQ(copy.GetSelectedColor(), 0u);
}

TEST_F(PaintControls, APaletteWithoutAreaPicksNothing)
{
    ZRColorPalette palette;
    // With a width of 0 the cells have no width either, so there is no column to work out and the
    // click must leave the selection at 0.
    palette.SetRect({0, 0, 0, 10});
    palette.MouseMove(0, 0);
    palette.MouseDown(1);
    EXPECT_EQ(palette.GetSelectedColor(), 0u);
}

TEST_F(PaintControls, TheGridFollowsTheScreenDepth)
{
    struct Case {
        uint16_t depth;
        uint32_t columns, rows;
    };
    // Up to depth 8 the grid has one cell for each colour, 2 to the power of the depth: depth 6
    // gives 8 x 8 = 64. Depth 32 stays at the 256 cells of depth 8.
    const Case kCases[] = {{1, 2, 1}, {2, 2, 2}, {4, 4, 4}, {6, 8, 8}, {8, 16, 16}, {32, 16, 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.depth);
        uint32_t columns = 0, rows = 0;
        ZRColorPalette::GridForDepth(c.depth, &columns, &rows);
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(PaintControls, AMagnifierWithoutAnImageIgnoresTheMouseAndTheFocus)
{
    ZRMagnifier magnifier;
    magnifier.SetRect({0, 0, 80, 80});
    EXPECT_FALSE(magnifier.MouseMove(10, 10));
    EXPECT_FALSE(magnifier.MouseDown(1));
    EXPECT_FALSE(magnifier.MouseUp(1, false));
    EXPECT_FALSE(magnifier.CanFocusNext(true));
    EXPECT_FALSE(magnifier.CanFocusPrevious(true));
}

TEST_F(PaintControls, TheMagnifiedAreaStaysInsideTheImage)
{
    struct Case {
        uint16_t width, height;
        int32_t x, y;
        ZRRectangle area;
    };
    // The area is at most 32 x 32 and centred on the point, 50 - 16 = 34, then pushed back inside
    // the image: 95 - 16 = 79 becomes 100 - 32 = 68. An image smaller than that is shown whole.
    const Case kCases[] = {
        {20, 10, 10, 5, {0, 0, 20, 10}},
        {100, 100, 50, 50, {34, 34, 32, 32}},
        {100, 100, 95, 50, {68, 34, 32, 32}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        ZRImage image;
        image.SetRect({0, 0, c.width, c.height});
        image.OpenMagnifier(c.x, c.y);
        EXPECT_TRUE(image.IsMagnified());
        EXPECT_TRUE(ZRmagnifiedimage.Refers(&image));
        EXPECT_EQ(ZRmagnifyarea, c.area);
        image.CloseMagnifier(false);
        EXPECT_FALSE(image.IsMagnified());
        EXPECT_FALSE(ZRmagnifiedimage.IsValid());
    }
}

TEST_F(PaintControls, PaintingThroughTheMagnifierReachesTheImagesPixels)
{
    ZRImage image;
    ZRImageBitmap* white;
    ASSERT_TRUE(ZRImageBitmapCreate(20, 10, &white));
    ZRImageBitmapFill(white, 0xFFFFFFFF);
    ZRImageBitmapCheckTransparency(white);
    image.SetRect({5, 5, 20, 10});
    ASSERT_TRUE(image.SetBitmap(white, true));
    ZRImageBitmapFree(white);
    image.OpenMagnifier(10, 5);
    ZRMagnifier magnifier;
    // The 20 x 10 image is shown whole, so a 160 x 80 magnifier draws each image pixel as 8 x 8.
    magnifier.SetRect({0, 0, 160, 80});
    ZRactivemagnifier.Assign(&magnifier);
    // The fixture does not restore the pen colour, so the test does. The checks before the restore
    // are EXPECTs, which do not leave the test when they fail.
    const ZRColor pen = ZRpencolor;
    ZRpencolor = {0, 0, 0};
    ZRtool = kZRPaintToolPencil;
    // Point (19, 31) divided by 8 is image pixel (2, 3), and the later move to (48, 24) is pixel
    // (6, 3), so the stroke covers x from 2 to 6 in row 3.
    EXPECT_TRUE(magnifier.MouseMove(8 * 2 + 3, 8 * 3 + 7));
    EXPECT_TRUE(magnifier.MouseDown(1));
    EXPECT_TRUE(magnifier.MouseMove(8 * 6, 8 * 3));
    EXPECT_TRUE(magnifier.MouseUp(1, false));
    ZRpencolor = pen;
    ZRImageBitmap* shown = image.CopyFrameAtRectSize();
    ASSERT_NE(shown, nullptr);
    for (uint32_t x = 0; x < 20; ++x)
        EXPECT_EQ(ZRImageBitmapRow(shown, 3)[x], x >= 2 && x <= 6 ? 0xFF000000u : 0xFFFFFFFFu) << x;
    // The row above the stroke stays white, which shows that the pencil drew one image pixel high,
    // not one magnified cell.
    EXPECT_EQ(ZRImageBitmapRow(shown, 2)[4], 0xFFFFFFFFu);
    ZRImageBitmapFree(shown);
    image.CloseMagnifier(false);
}
