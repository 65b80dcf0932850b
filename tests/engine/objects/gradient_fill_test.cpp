// Gradients of graphics: the ramp text both ways (clamps, order, the cap of 255 stops, text that
// is no ramp), the default for a rectangle, the saved layout, and the points following the
// graphic to a new size from one base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/gradient_fill.h"
#include "controls/graphic.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/object_stream.h"

namespace {

// Gives the ramp text of the stops as UTF-8; a failed format is recorded and the test goes on.
std::string Format(const std::vector<ZRGradientStop>& stops)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRGradientRampFormat(stops, text.Out()));
    return ToUtf8(text.Get());
}

class GradientFillTest : public StackFileTest {};

}  // namespace

TEST_F(GradientFillTest, RampTextReadsAndWrites)
{
    struct Case {
        const char* what;
        const char* text;
        bool readAll;
        const char* written;
    };
    // In the clamped case offset 2 becomes 1, red 300 becomes 255, green -4 becomes 0 and alpha
    // 999 becomes 255, which is left out of the written text. The second line's offset -1 becomes
    // 0, so it is written first.
    const Case cases[] = {
        {"two stops, one translucent", "0,255,0,0\n1,0,0,255,128", true, "0.00000,255,0,0\n1.00000,0,0,255,128"},
        {"sorted by offset", "1,0,0,0\n0,255,255,255", true, "0.00000,255,255,255\n1.00000,0,0,0"},
        {"clamped numbers", "2,300,-4,12,999\n-1,1,2,3", true, "0.00000,1,2,3\n1.00000,255,0,12"},
        {"a middle stop", "0.25,10,20,30", true, "0.25000,10,20,30"},
        {"empty", "", true, ""},
        // What was read stays; the reader always moves on, so it ends.
        {"a number that does not read", "0,red,0,0", false, nullptr},
        {"no digits at all", "abc", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZRGradientStop> stops;
        EXPECT_EQ(ZRGradientRampParse(c.text, uint32_t(std::char_traits<char>::length(c.text)), stops), c.readAll);
        if (c.written == nullptr) {
            EXPECT_FALSE(stops.empty());
            continue;
        }
        EXPECT_EQ(Format(stops), c.written);
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            // A step is 0xFF000000 divided by the distance to the next stop, in whole numbers.
            // Stops at the same offset are skipped, since their distance of 0 cannot be divided
            // by.
            if (stops[i + 1].offset != stops[i].offset) {
                EXPECT_EQ(stops[i].step, 0xFF000000u / (stops[i + 1].offset - stops[i].offset));
            }
        }
    }

    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "0.5,1,2,3\n";
    std::vector<ZRGradientStop> stops;
    EXPECT_TRUE(ZRGradientRampParse(many.data(), uint32_t(many.size()), stops));
    // Equal stops are neither merged nor refused: the parse succeeds and keeps 255 of the 300.
    EXPECT_EQ(stops.size(), kZRGradientMaxStops);
}

TEST_F(GradientFillTest, TheDefaultSitsInTheRectangle)
{
    std::unique_ptr<ZRGradientFill> gradient(ZRGradientFillCreateDefault(ZRRectangle{0, 0, 100, 40}));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->kind, kZRGradientKindLinear);
    EXPECT_EQ(gradient->from, (ZRPoint{50, 20}));
    // The start is the middle of the rectangle, 100 / 2 and 40 / 2. The other two points lie three
    // eighths of a side away: 37 of 100 to the right (37.5 cut down) and 15 of 40 downward.
    EXPECT_EQ(gradient->to, (ZRPoint{87, 20}));
    EXPECT_EQ(gradient->via, (ZRPoint{50, 35}));
    EXPECT_EQ(Format(gradient->stops), "0.00000,0,0,0\n1.00000,255,255,255");
    EXPECT_FALSE(gradient->HasRelativePoints());
}

TEST_F(GradientFillTest, TheSavedLayoutReadsBack)
{
    std::unique_ptr<ZRGradientFill> gradient(ZRGradientFillCreateDefault(ZRRectangle{-10, 5, 60, 30}));
    gradient->kind = kZRGradientKindSpiral;
    gradient->quality = 1;
    gradient->wrap = true;
    gradient->repeat = 7;
    const char ramp[] = "0,1,2,3\n0.25,4,5,6,7\n1,8,9,10";
    ASSERT_TRUE(ZRGradientRampParse(ramp, sizeof ramp - 1, gradient->stops));
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    {
        // The stream has to be flushed before the writer's buffer is taken, and its scope ends
        // before the handle it writes to is closed.
        ZRObjectOutputStream out(writer);
        ASSERT_EQ(ZRGradientFillSave(*gradient, out), kZRIOStatusNormal);
        ASSERT_EQ(out.Flush(true), kZRIOStatusNormal);
    }
    void* bytes = nullptr;
    uint64_t length = 0;
    ASSERT_EQ(ZRIOHandleTakeBufferAndClose(writer, &bytes, &length), kZRIOStatusNormal);
    EXPECT_EQ(length, ZRGradientFillGetSavedSize(*gradient));
    // 15 fixed bytes and 6 for each of the three stops make 33.
    EXPECT_EQ(length, 15u + 6 * 3);
    // The repeat count sits in the top four bits: 7 << 4 is 112, and with bits 2 and 0 set the
    // byte is 117.
    EXPECT_EQ(static_cast<uint8_t*>(bytes)[0], 7 << 4 | 1 << 2 | 1);

    // Starts as a linear gradient with two stops, unlike the saved one, so a matching kind and
    // ramp must have come from the bytes.
    std::unique_ptr<ZRGradientFill> read(ZRGradientFillCreateDefault(ZRRectangle{0, 0, 1, 1}));
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes, length);
    {
        ZRObjectInputStream in(reader, uint32_t(length), true);
        ASSERT_EQ(ZRGradientFillLoad(*read, in), kZRIOStatusNormal);
    }
    ZRIOHandleRelease(&reader);
    EXPECT_EQ(read->kind, gradient->kind);
    EXPECT_EQ(read->quality, gradient->quality);
    EXPECT_EQ(read->wrap, gradient->wrap);
    EXPECT_EQ(read->mirror, gradient->mirror);
    EXPECT_EQ(read->repeat, gradient->repeat);
    EXPECT_EQ(read->from, gradient->from);
    EXPECT_EQ(read->via, gradient->via);
    EXPECT_EQ(read->stops, gradient->stops);

    // A stop cut off in the middle fails the read.
    reader = ZRIOHandleCreateMemoryReader(bytes, length - 3);
    {
        // 30 bytes hold the fixed 15, two whole stops and 3 of the last stop's 6 bytes.
        ZRObjectInputStream cut(reader, uint32_t(length - 3), true);
        std::unique_ptr<ZRGradientFill> partial(ZRGradientFillCreateDefault(ZRRectangle{0, 0, 1, 1}));
        EXPECT_NE(ZRGradientFillLoad(*partial, cut), kZRIOStatusNormal);
    }
    ZRIOHandleRelease(&reader);
    // The test owns the buffer once it is taken, and both readers read from it, so it is freed
    // after the second is released.
    ZRMemoryDeallocate(bytes);
}

TEST_F(GradientFillTest, PointsFollowTheGraphicToANewSize)
{
    ZRGraphic graphic;
    graphic.SetLineSizeProperty(0);
    graphic.SetRect(ZRRectangle{0, 0, 100, 40});
    graphic.GradientSlot(true).reset(ZRGradientFillCreateDefault(graphic.GetRect()));
    // Refers to the gradient the graphic holds, so the checks below see each refit without
    // fetching it again.
    const ZRGradientFill& gradient = *graphic.GetFillGradient();

    graphic.SetRect(ZRRectangle{0, 0, 200, 40});
    // Scaled from the base of width 100: 87 * 200 / 100 is 174, and the middle goes from 50 to
    // 100.
    EXPECT_EQ(gradient.to, (ZRPoint{174, 20}));
    EXPECT_EQ(gradient.from, (ZRPoint{100, 20}));
    graphic.SetRect(ZRRectangle{0, 0, 100, 40});
    EXPECT_EQ(gradient.to, (ZRPoint{87, 20}));

    // A move keeps the size: the points move with the graphic.
    graphic.SetRect(ZRRectangle{10, 5, 100, 40});
    EXPECT_EQ(gradient.from, (ZRPoint{60, 25}));
}
