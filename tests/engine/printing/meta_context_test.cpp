// The meta context: what each drawing call records, how state records are shared and replaced,
// how layers become groups, and that a replay draws the recorded marks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "graphics/document.h"
#include "images/image_pattern.h"
#include "printing/meta_context.h"
#include "render/graphics_context.h"

namespace {

constexpr ZRRectangle kArea{0, 0, 100, 100};

const ZRMark& Child(const ZRMark& group, size_t index)
{
    return *group.children.at(index);
}

ZRGImageRef MakeImage(uint32_t pixel)
{
    std::vector<uint32_t> pixels(4, pixel);
    ZRGRaster raster{kZRGRasterFormatOpaque, 2, 2, 8, pixels.data()};
    ZRGImageRef image = nullptr;
    EXPECT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    return image;
}

// The recording replayed into a fresh transparent 100 x 100 surface.
std::vector<uint32_t> ReplayedPixels(const ZRMetaContext& recorded)
{
    std::vector<uint32_t> pixels(100 * 100, 0);
    ZRGraphicsContext* target = ZRGraphicsContext::CreateWithPixels(100, 100, 400, pixels.data(), true);
    EXPECT_NE(target, nullptr);
    if (target != nullptr) {
        recorded.Replay(*target);
        delete target;
    }
    return pixels;
}

}  // namespace

TEST(MetaContext, MergedLayersOnlyCountAndTheNextEndPopsTheRealGroup)
{
    ZRMetaContext context(kArea);
    context.SetOpacity(128);
    context.BeginLayer(false);  // a real group: not full opacity
    context.SetOpacity(255);
    context.BeginLayer(false);  // merged: plain ink at full opacity
    context.EndLayer();         // the merged one
    context.FillRect(ZRRectangle{1, 1, 5, 5}, false);
    context.EndLayer();  // the real group
    context.FillRect(ZRRectangle{2, 2, 5, 5}, false);
    const ZRMark& root = context.GetRoot();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(Child(root, 0).kind, kZRMarkGroup);
    EXPECT_EQ(Child(root, 0).opacity, 128);
    ASSERT_EQ(Child(root, 0).children.size(), 1u);
    EXPECT_EQ(Child(root, 1).kind, kZRMarkRectangle);
}

TEST(MetaContext, StateRecordsAreSharedUntilChangedAndDashesStartAfresh)
{
    ZRMetaContext context(kArea);
    context.SetLineAttributes(3, 0, 1, 2);
    context.DrawLine(0, 0, 10, 10);
    context.DrawLine(0, 10, 10, 0);
    context.SetDashes(0, std::vector<uint8_t>{4, 2}.data(), 2);
    context.DrawLine(5, 5, 6, 6);
    const ZRMark& root = context.GetRoot();
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(Child(root, 0).stroke, Child(root, 1).stroke);
    const ZRMarkStroke& dashed = *Child(root, 2).stroke;
    EXPECT_NE(&dashed, Child(root, 0).stroke.get());
    EXPECT_EQ(dashed.width, 0);
    EXPECT_EQ(dashed.cap, 1);
    EXPECT_EQ(dashed.join, 2);
    EXPECT_EQ(dashed.miterLimit, 10.0);
    EXPECT_EQ(dashed.dashes, (std::vector<uint8_t>{4, 2}));
    EXPECT_EQ(Child(root, 0).stroke->width, 3);
}

TEST(MetaContext, InsetsEmptyTextAndTheClipStack)
{
    ZRMetaContext context(kArea);
    context.FillRect(ZRRectangle{0, 0, 10, 10}, true);  // no stroke state yet
    context.SetLineAttributes(3, 0, 1, 2);
    context.FillRect(ZRRectangle{0, 0, 10, 10}, true);
    context.DrawTextSubstring(0, 10, kZREmptyString, ZRRange{0, 0}, nullptr, false, false, false);
    context.Restore();  // nothing saved: the clip stays
    EXPECT_EQ(context.GetClip(), kArea);
    context.Save();
    context.ClipToRect(ZRRectangle{10, 10, 20, 20});
    context.FillRect(ZRRectangle{0, 0, 50, 50}, false);
    context.Restore();
    EXPECT_EQ(context.GetClip(), kArea);
    const ZRMark& root = context.GetRoot();
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(Child(root, 0).inset, 0);
    EXPECT_EQ(Child(root, 1).inset, 3);
    EXPECT_EQ(Child(root, 2).clip, (ZRRectangle{10, 10, 20, 20}));
}

TEST(MetaContext, TranslucentImagesGetAGroupThatCarriesTheOpacity)
{
    ZRGImageRef image = MakeImage(0xFF336699);
    ZRImageDrawInfo info{};
    info.image = image;
    struct Case {
        uint8_t opacity;
        bool grouped;
    };
    for (const Case c : {Case{255, false}, Case{128, true}}) {
        SCOPED_TRACE(c.opacity);
        ZRMetaContext context(kArea);
        context.SetOpacity(c.opacity);
        context.DrawImage(info, 0, 0, 2, 2, 5, 5);
        const ZRMark& root = context.GetRoot();
        ASSERT_EQ(root.children.size(), 1u);
        const ZRMark& mark = Child(root, 0);
        EXPECT_EQ(mark.kind, c.grouped ? kZRMarkGroup : kZRMarkImage);
        if (c.grouped) {
            EXPECT_EQ(mark.opacity, 128);
            ASSERT_EQ(mark.children.size(), 1u);
            EXPECT_EQ(Child(mark, 0).kind, kZRMarkImage);
        }
    }
    ZRGImageRelease(image);
}

TEST(MetaContext, ReplayDrawsTheMarksIntoAnotherContext)
{
    ZRMetaContext recorded(kArea);
    recorded.SetForeground(ZRColor{0xFFFF, 0, 0});
    recorded.FillRect(ZRRectangle{10, 10, 20, 20}, false);
    recorded.ClipToRect(ZRRectangle{0, 0, 50, 50});
    recorded.SetForeground(ZRColor{0, 0, 0xFFFF});
    recorded.FillRect(ZRRectangle{40, 40, 40, 40}, false);  // clipped at 50

    std::vector<uint32_t> pixels = ReplayedPixels(recorded);
    EXPECT_EQ(pixels[15 * 100 + 15], 0xFFFF0000u);
    EXPECT_EQ(pixels[45 * 100 + 45], 0xFF0000FFu);
    EXPECT_EQ(pixels[60 * 100 + 60], 0u);
}

// The card's pattern is the card's to free once it has drawn; the recording keeps its own for
// the replay, through every record that takes the fill over.
TEST(MetaContext, APatternOutlivesItsLenderUntilTheReplay)
{
    std::vector<uint32_t> tile(4, 0xFF00C800u);
    const ZRGRaster raster{kZRGRasterFormatOpaque, 2, 2, 8, tile.data()};
    ZRPattern* pattern = nullptr;
    ASSERT_TRUE(ZRPatternCreate(raster, 1.0f, kZRGImageFilterNone, &pattern));
    ZRMetaContext recorded(kArea);
    recorded.SetFillStyle(kZRFillStyleTiled, pattern, 0, 0);
    recorded.FillRect(ZRRectangle{10, 10, 20, 20}, false);
    recorded.SetForeground(ZRColor{0xFFFF, 0, 0});  // a fresh record, still tiled
    recorded.FillRect(ZRRectangle{40, 10, 20, 20}, false);
    ZRPatternRelease(pattern);

    std::vector<uint32_t> pixels = ReplayedPixels(recorded);
    EXPECT_EQ(pixels[15 * 100 + 15], 0xFF00C800u);
    EXPECT_EQ(pixels[15 * 100 + 45], 0xFF00C800u);
}

// Links show where their rectangle meets their clip and the clips of the groups around them.
TEST(MetaContext, LinksShowInsideTheirClips)
{
    ZRAutoRef<ZRStringRef> shown, hidden;
    ASSERT_TRUE(ZRStringCreateWithCString("https://example.org/shown", shown.Out()));
    ASSERT_TRUE(ZRStringCreateWithCString("https://example.org/hidden", hidden.Out()));
    ZRMetaContext recorded(kArea);
    recorded.Save();
    recorded.ClipToRect(ZRRectangle{10, 10, 30, 30});
    recorded.DrawLink(shown.Get(), ZRRectangle{30, 30, 40, 5});
    recorded.DrawLink(hidden.Get(), ZRRectangle{30, 50, 40, 5});
    recorded.Restore();
    recorded.SetOpacity(128);
    recorded.ClipToRect(ZRRectangle{0, 0, 20, 100});
    recorded.BeginLayer(false);
    recorded.ClearClip();
    recorded.DrawLink(shown.Get(), ZRRectangle{15, 60, 40, 5});
    recorded.EndLayer();

    std::vector<ZRMetaLink> links;
    ASSERT_TRUE(recorded.GetLinks(&links));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].target, recorded.GetRoot().children.at(0)->text);
    EXPECT_EQ(links[0].area, (ZRRectangle{30, 30, 10, 5}));
    EXPECT_EQ(links[1].area, (ZRRectangle{15, 60, 5, 5}));
}

// A shadow thrown into the printed area by a shape that lies outside it: the shape is recorded
// and replayed over its source area, so the shadow's edge prints as it shows on the screen.
TEST(MetaContext, AShadowFromOutsideTheClipKeepsItsSource)
{
    ZRBitmapEffects effects{};
    effects.mask = 1u << kZRBitmapEffectDropShadow;
    // Angle 180 (to the left), size 4, distance 20, opaque black.
    effects.effects[kZRBitmapEffectDropShadow] = ZRBitmapEffect{0xFF000000u, (180u << 23) | (4u << 7), 20, 0};
    const ZRRectangle shape{55, 20, 30, 30};
    const ZRRectangle page{0, 0, 50, 100};
    auto draw = [&](ZRContext& context) {
        context.Save();
        context.ClipToRect(page);
        if (context.BeginLayerWithEffects(effects, shape)) {
            context.ClipToRect(ZRRectangleUnion(page, ZRBitmapEffectsComputeSourceRect(&effects, shape, page)));
            context.SetForeground(ZRColor{0xFFFF, 0, 0});
            context.FillRect(shape, false);
            context.EndLayer();
        }
        context.Restore();
    };

    ZRMetaContext recorded(kArea);
    draw(recorded);
    ASSERT_EQ(recorded.GetRoot().children.size(), 1u);
    const ZRMark& group = Child(recorded.GetRoot(), 0);
    ASSERT_EQ(group.kind, kZRMarkGroup);
    ASSERT_EQ(group.children.size(), 1u);
    EXPECT_FALSE(ZRRectangleIsEmpty(Child(group, 0).clip));

    std::vector<uint32_t> printed = ReplayedPixels(recorded), screen(100 * 100, 0);
    ZRGraphicsContext* direct = ZRGraphicsContext::CreateWithPixels(100, 100, 400, screen.data(), true);
    ASSERT_NE(direct, nullptr);
    draw(*direct);
    delete direct;

    EXPECT_NE(screen[35 * 100 + 45], 0u);  // the shadow shows in the page
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(printed[y * 100 + x], screen[y * 100 + x]) << x << "," << y;
}

// On a page, groups are drawn as rasters finer than the page's own units: a translucent shape
// prints at four pixels a point, not as a coarse image of one pixel a point. A group that adds
// nothing to what it holds (an image with transparent pixels) puts its marks on the page as
// they are: the image keeps its own pixels.
TEST(MetaContext, GroupsReachAPageAsFineRasters)
{
    std::vector<uint32_t> pixels = {0x80800000u, 0xFFFF0000u, 0xFF00FF00u, 0u, 0xFF0000FFu, 0xFFFFFFFFu};
    ZRGRaster raster{kZRGRasterFormatPremultiplied, 3, 2, 12, pixels.data()};
    ZRGImageRef image = nullptr;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    ZRImageDrawInfo info{};
    info.image = image;
    ZRMetaContext recorded(kArea);
    recorded.DrawImage(info, 0, 0, 3, 2, 60, 60);
    ZRGImageRelease(image);
    ASSERT_EQ(Child(recorded.GetRoot(), 0).kind, kZRMarkGroup);
    recorded.SetForeground(ZRColor{0, 0, 0xFFFF});
    recorded.FillRect(ZRRectangle{0, 0, 100, 100}, false);
    recorded.SetOpacity(128);
    recorded.BeginLayer(false);
    recorded.SetOpacity(255);
    recorded.SetForeground(ZRColor{0xFFFF, 0, 0});
    recorded.FillRect(ZRRectangle{10, 10, 30, 20}, false);
    recorded.EndLayer();

    const std::string path = ::testing::TempDir() + "printing_group_raster.pdf";
    ZRGDocumentRef document;
    ASSERT_TRUE(ZRGDocumentCreate(kZRGDocumentKindPDF, path.c_str(), 100, 100, nullptr, &document));
    ZRGContextRef page;
    ASSERT_TRUE(ZRGDocumentBeginPage(document, 100, 100, &page));
    recorded.ReplayOntoPage(page, 4);
    ASSERT_TRUE(ZRGDocumentFinish(document));
    ZRGDocumentRelease(document);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("/Width 400\n"), std::string::npos);
    EXPECT_NE(bytes.find("/Width 3\n"), std::string::npos);
    EXPECT_EQ(bytes.find("/Width 100\n"), std::string::npos);
    EXPECT_EQ(bytes.find("/Width 12\n"), std::string::npos);
}

// A group in a mixing ink takes what lies below it into its raster; one in plain ink covers it.
// Either way the page shows what a direct replay shows.
TEST(MetaContext, RasterisedGroupsShowWhatADirectReplayShows)
{
    for (const ZRInk ink : {kZRInkBlendSrcOver, kZRInkBlendMultiply}) {
        SCOPED_TRACE(ink);
        ZRMetaContext recorded(kArea);
        recorded.SetForeground(ZRColor{0x8080, 0x8080, 0xFFFF});
        recorded.FillRect(ZRRectangle{0, 0, 60, 100}, false);
        recorded.SetInk(ink);
        recorded.SetOpacity(192);
        recorded.BeginLayer(false);
        recorded.SetInk(kZRInkSrcCopy);
        recorded.SetOpacity(255);
        recorded.SetForeground(ZRColor{0xFFFF, 0xFFFF, 0});
        recorded.FillRect(ZRRectangle{20, 20, 60, 60}, false);
        recorded.EndLayer();

        std::vector<uint32_t> direct = ReplayedPixels(recorded), rasterised(100 * 100, 0);
        ZRGContextRef page;
        ASSERT_TRUE(ZRGContextCreateWithPixels(100, 100, 400, rasterised.data(), true, &page));
        recorded.ReplayOntoPage(page, 2);
        ZRGContextRelease(page);
        for (const auto& [x, y] : {std::pair{10, 10}, std::pair{40, 40}, std::pair{70, 40}, std::pair{90, 90}}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            const uint32_t a = direct[y * 100 + x], b = rasterised[y * 100 + x];
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int(a >> shift & 0xFF), int(b >> shift & 0xFF), 2);
        }
    }
}

// What is drawn into the locked graphics context (a widget's canvas, a vector drawing) is kept as
// an image of four pixels a unit, and replays at its place and size.
TEST(MetaContext, ALockedContextBecomesAFineImage)
{
    ZRMetaContext recorded(kArea);
    recorded.ClipToRect(ZRRectangle{20, 30, 40, 20});
    ZRGContextRef locked = nullptr;
    ASSERT_TRUE(recorded.LockGContext(&locked));
    ZRGContextSetFillRGBAColor(locked, 1, 0, 0, 1);
    ZRGContextAddRectangle(locked, ZRGRectangle{{30, 30}, {10, 20}});
    ZRGContextFill(locked);
    recorded.UnlockGContext(locked);
    EXPECT_EQ(recorded.GetClip(), (ZRRectangle{20, 30, 40, 20}));

    const ZRMark& group = Child(recorded.GetRoot(), 0);
    ASSERT_EQ(group.kind, kZRMarkGroup);  // the locked context has transparent pixels
    const ZRMark& image = Child(group, 0);
    ASSERT_EQ(image.kind, kZRMarkImage);
    EXPECT_EQ(ZRGImageGetWidth(image.image.image), 160u);
    EXPECT_EQ(ZRGImageGetHeight(image.image.image), 80u);
    EXPECT_EQ(image.image.xScale, 4.0f);

    std::vector<uint32_t> pixels = ReplayedPixels(recorded);
    EXPECT_EQ(pixels[40 * 100 + 35], 0xFFFF0000u);
    EXPECT_EQ(pixels[40 * 100 + 25], 0u);
    EXPECT_EQ(pixels[40 * 100 + 45], 0u);
    EXPECT_EQ(pixels[55 * 100 + 35], 0u);
}
