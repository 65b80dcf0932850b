// Image controls at work: the frame animation's steps and repeats, opening, referrers, the edit
// operations (crop, flip, rotate), patterns shared through the pattern cache, run-length images
// whose palette travels in the object's colour table, and EPS previews in records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controls/eps.h"
#include "controls/image.h"
#include "controls/image_cursor.h"
#include "controls/image_pattern_cache.h"
#include "exec/exec_context.h"
#include "foundation/data.h"
#include "foundation/value.h"
#include "graphics/surface_combiners.h"
#include "graphics/image.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "images/image_compressed.h"
#include "images/image_pattern.h"
#include "images/image_rep.h"
#include "images/image_rep_cache.h"
#include "render/graphics_context.h"
#include "stack_file_fixture.h"
#include "storage/stack_file.h"
#include "syntax/property_code.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A GIF of count 1 x 1 frames, all in the global table's first colour, 10 ms each.
ZRDataRef AnimatedGIF(uint32_t count)
{
    Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const Bytes frame = {0x21, 0xF9, 4, 0, 1, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0};
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    bytes.push_back(0x3B);
    ZRDataRef data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &data));
    return data;
}

// A bitmap whose pixel at (x, y) is 0xFF000000 | x << 8 | y.
ZRImageBitmap* Gradient(uint32_t width, uint32_t height)
{
    ZRImageBitmap* bitmap;
    EXPECT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000 | x << 8 | y;
    ZRImageBitmapCheckTransparency(bitmap);
    return bitmap;
}

void SetGradient(ZRImage& image, uint32_t width, uint32_t height, int16_t x = 0, int16_t y = 0)
{
    ZRImageBitmap* bitmap = Gradient(width, height);
    image.SetRect({x, y, uint16_t(width), uint16_t(height)});
    ASSERT_TRUE(image.SetBitmap(bitmap, true));
    ZRImageBitmapFree(bitmap);
}

uint32_t PixelAt(const ZRImage& image, uint32_t x, uint32_t y)
{
    ZRImageBitmap* bitmap = image.CopyFrameAtRectSize();
    EXPECT_NE(bitmap, nullptr);
    if (bitmap == nullptr)
        return 0xDEADBEEF;
    const uint32_t pixel = ZRImageBitmapRow(bitmap, y)[x];
    ZRImageBitmapFree(bitmap);
    return pixel;
}

// An image that counts what it hears as a referrer and answers as told.
class Watcher : public ZRImage {
public:
    bool ImageChanged(ZRObject*, bool deleted) override
    {
        ++heard;
        finals += deleted ? 1 : 0;
        return keep;
    }
    int heard = 0;
    int finals = 0;
    bool keep = true;
};

class ImageBehaviour : public StackFileTest {};

}  // namespace

TEST_F(ImageBehaviour, AnimationStepsThroughPassesAndRepeats)
{
    struct Case {
        const char* label;
        bool palindrome;
        int32_t repeatCount;
        std::vector<int16_t> frames;  // after each step, from frame 0
    };
    const Case kCases[] = {
        {"palindrome once", true, 1, {1, 2, 2, 2}},
        {"palindrome twice", true, 2, {1, 2, 1, 0, 0, 0}},
        {"palindrome for ever", true, -1, {1, 2, 1, 0, 1, 2, 1}},
        {"loop once", false, 1, {1, 2, 2}},
        {"loop twice", false, 2, {1, 2, 0, 1, 2, 2}},
        {"loop for ever", false, -1, {1, 2, 0, 1, 2, 0}},
    };
    ZRDataRef gif = AnimatedGIF(3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRImage image;
        ASSERT_TRUE(image.SetText(gif));
        image.ContentsChanged();
        ASSERT_EQ(image.GetFrameCount(), 3u);
        image.SetFlag(c.palindrome, kZRImageFlagPalindromeFrames);
        image.SetRepeatCount(c.repeatCount);
        std::vector<int16_t> seen;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            image.AdvanceFrame();
            seen.push_back(image.GetCurrentFrame());
        }
        EXPECT_EQ(seen, c.frames);
    }
    ZRValueRelease(gif);
}

TEST_F(ImageBehaviour, FramesClampAndOneFrameNeverMoves)
{
    ZRDataRef gif = AnimatedGIF(3);
    ZRImage image;
    ASSERT_TRUE(image.SetText(gif));
    image.ContentsChanged();
    // An animated GIF without a stored repeat count loops for ever.
    EXPECT_EQ(image.GetRepeatCount(), -1);
    EXPECT_TRUE(image.IsAnimationPending());
    struct Case {
        int32_t set;
        int16_t shown;
    };
    for (const Case& c : {Case{1, 1}, Case{-4, 0}, Case{9, 2}, Case{0, 0}}) {
        image.SetCurrentFrame(c.set);
        EXPECT_EQ(image.GetCurrentFrame(), c.shown) << c.set;
    }
    ZRValueRelease(gif);

    ZRDataRef one = AnimatedGIF(1);
    ZRImage still;
    ASSERT_TRUE(still.SetText(one));
    still.ContentsChanged();
    still.SetCurrentFrame(2);
    still.AdvanceFrame();
    EXPECT_EQ(still.GetCurrentFrame(), 0);
    EXPECT_FALSE(still.IsAnimationPending());
    ZRValueRelease(one);
}

TEST_F(ImageBehaviour, OpeningAdoptsTheSizeOnceAndClosingAnUnopenedImageDoesNothing)
{
    ZRImage image;
    image.CloseImage();
    EXPECT_EQ(image.GetImageOpenCount(), 0u);
    SetGradient(image, 6, 4);
    image.SetRect({100, 100, 20, 20});
    image.OpenImage();
    // The centre stays: (20 - 6) / 2 and (20 - 4) / 2 to the right and down.
    EXPECT_EQ(image.GetRect(), (ZRRectangle{107, 108, 6, 4}));
    image.SetRect({0, 0, 30, 30});
    image.OpenImage();
    EXPECT_EQ(image.GetRect(), (ZRRectangle{0, 0, 30, 30})) << "only the first level adopts the size";
    EXPECT_EQ(image.GetImageOpenCount(), 2u);
    image.CloseImage();
    image.CloseImage();
    image.CloseImage();
    EXPECT_EQ(image.GetImageOpenCount(), 0u);
}

TEST_F(ImageBehaviour, ReferrersAreHeldOnceAndDroppedWhenTheyLoseInterest)
{
    auto* image = new ZRImage();
    Watcher keeps, drops;
    drops.keep = false;
    image->AddReferrer(&keeps);
    image->AddReferrer(&drops);
    image->AddReferrer(&keeps);
    EXPECT_EQ(image->GetReferrerCount(), 2u);
    SetGradient(*image, 2, 2);
    image->SetRect({0, 0, 2, 2});
    image->Flip(true);
    image->Flip(true);
    EXPECT_EQ(image->GetReferrerCount(), 1u);
    EXPECT_EQ(drops.heard, 1);
    const int heardBefore = keeps.heard;
    {
        Watcher gone;
        image->AddReferrer(&gone);
    }
    EXPECT_EQ(image->GetReferrerCount(), 1u) << "a referrer that is gone does not count";
    // Every change of what the image shows is heard: the angle and the centre rectangle too.
    int heard = keeps.heard;
    image->SetAngle(90);
    EXPECT_EQ(keeps.heard, heard + 1);
    heard = keeps.heard;
    const ZRRectangle center{1, 1, 1, 1};
    image->SetCenterRect(&center);
    EXPECT_EQ(keeps.heard, heard + 1);
    // The ink and the blend level show wherever the image is drawn.
    ZRExecContext context;
    heard = keeps.heard;
    image->SetBlendLevelProperty(context, 0, 40);
    EXPECT_EQ(keeps.heard, heard + 1);
    heard = keeps.heard;
    image->SetInkProperty(context, 0, kZRInkNotSrcCopy);
    EXPECT_EQ(keeps.heard, heard + 1);
    delete image;
    EXPECT_GT(keeps.heard, heardBefore);
    EXPECT_EQ(keeps.finals, 1);
}

TEST_F(ImageBehaviour, AReferrerThatOpensTheImageHoldsOneLevelUntilItLetsGoOrIsDropped)
{
    ZRDataRef gif = AnimatedGIF(3);
    ZRImage image;
    ASSERT_TRUE(image.SetText(gif));
    ZRValueRelease(gif);
    image.SetFlag(false, kZRObjectFlagVisible);
    Watcher run, icon, gone;
    // A run opens the image to animate it although the control is hidden; opening again for the
    // same object only keeps it at the front.
    image.OpenForReferrer(&run, true);
    image.OpenForReferrer(&run, true);
    EXPECT_EQ(image.GetOpenCount(), 1u);
    EXPECT_EQ(image.GetImageOpenCount(), 1u);
    EXPECT_TRUE(image.IsAnimationPending());
    // An icon opens it as a plain open: a hidden image that is not buffered is not armed again.
    image.OpenForReferrer(&icon, false);
    EXPECT_EQ(image.GetOpenCount(), 2u);
    EXPECT_EQ(image.GetImageOpenCount(), 1u);
    image.ReleaseReferrer(&icon);
    EXPECT_EQ(image.GetOpenCount(), 1u);
    EXPECT_EQ(image.GetReferrerCount(), 1u);
    // A referrer that loses interest is dropped at the next change, and its level closes with it.
    run.keep = false;
    image.SetCurrentFrame(2);
    EXPECT_EQ(image.GetReferrerCount(), 0u);
    EXPECT_EQ(image.GetOpenCount(), 0u);
    EXPECT_EQ(image.GetImageOpenCount(), 0u);
    // So does the level of one that went away, once the list is walked again.
    auto* going = new Watcher();
    image.OpenForReferrer(going, true);
    EXPECT_EQ(image.GetOpenCount(), 1u);
    delete going;
    image.AddReferrer(&gone);
    EXPECT_EQ(image.GetOpenCount(), 0u);
    EXPECT_EQ(image.GetImageOpenCount(), 0u);
    EXPECT_EQ(image.GetReferrerCount(), 1u);
}

TEST_F(ImageBehaviour, CropKeepsWhatLiesInsideTheNewRectangle)
{
    struct Case {
        const char* label;
        ZRRectangle crop;
        uint32_t x, y;   // a pixel of the result
        uint32_t pixel;  // what it shows
    };
    const Case kCases[] = {
        {"inside", {10, 10, 80, 80}, 0, 0, 0xFF000000 | 10 << 8 | 10},
        {"inside, far corner", {10, 10, 80, 80}, 79, 79, 0xFF000000 | 89 << 8 | 89},
        {"larger: transparent border", {-5, -5, 110, 110}, 0, 0, 0},
        {"larger: the old corner", {-5, -5, 110, 110}, 5, 5, 0xFF000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRImage image;
        SetGradient(image, 100, 100);
        ASSERT_TRUE(image.Crop(c.crop));
        EXPECT_EQ(image.GetRect(), c.crop);
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(image.GetContentSize(&width, &height));
        EXPECT_EQ(width, c.crop.width);
        EXPECT_EQ(height, c.crop.height);
        EXPECT_EQ(PixelAt(image, c.x, c.y), c.pixel);
    }
}

TEST_F(ImageBehaviour, FlipAndRotateBakeTheirPixels)
{
    ZRImage flipped;
    SetGradient(flipped, 3, 2, 10, 10);
    ASSERT_TRUE(flipped.FlipPixels(true));
    EXPECT_EQ(PixelAt(flipped, 0, 1), 0xFF000000 | 2 << 8 | 1);
    ASSERT_TRUE(flipped.FlipPixels(false));
    EXPECT_EQ(PixelAt(flipped, 0, 0), 0xFF000000 | 2 << 8 | 1);

    struct Turn {
        int32_t angle;  // the display angle before
        int32_t degrees;
        uint32_t width, height;
        ZRRectangle rect;
        uint32_t row;     // of the first pixel of the picture
        uint32_t corner;  // that pixel
    };
    const Turn kTurns[] = {
        // A quarter turn counter-clockwise about the old rectangle's centre: the top-right corner
        // comes to the top left.
        {0, 90, 2, 4, {11, 9, 2, 4}, 0, 0xFF000000 | 3 << 8},
        // The display angle is baked in first, with the spare column of its turned box (which
        // the second turn takes to the top).
        {90, 90, 4, 3, {9, 9, 4, 3}, 1, 0xFF000000 | 3 << 8 | 1},
    };
    for (const Turn& t : kTurns) {
        SCOPED_TRACE(t.angle);
        ZRImage turned;
        SetGradient(turned, 4, 2, 10, 10);
        turned.SetAngle(t.angle);
        ASSERT_TRUE(turned.RotatePixels(t.degrees));
        EXPECT_EQ(turned.GetAngle(), 0);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(turned.GetContentSize(&width, &height));
        EXPECT_EQ(width, t.width);
        EXPECT_EQ(height, t.height);
        EXPECT_EQ(turned.GetRect(), t.rect);
        EXPECT_EQ(PixelAt(turned, 0, t.row), t.corner);
    }

    // A display flip changes only the flips.
    ZRImage shown;
    SetGradient(shown, 2, 1);
    shown.Flip(false);
    EXPECT_EQ(shown.GetFlips(), 2);
    EXPECT_EQ(PixelAt(shown, 0, 0), 0xFF000000u);
}

namespace {

// A compiled drawing of width x height that fills the rectangle (x, y, w, h) of it in the
// current colour.
ZRDataRef FilledDrawing(float width, float height, std::vector<float> rect)
{
    Bytes bytes = {'Q', 'V', 'D', 0};
    auto put = [&bytes](uint32_t word) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(word >> (8 * i)));
    };
    auto putFloat = [&put](float value) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        put(word);
    };
    putFloat(width);
    putFloat(height);
    put(uint32_t(rect.size()));
    for (float value : rect)
        putFloat(value);
    const Bytes ops = {2, 5, 5, 0, 13, 0};
    put(uint32_t(ops.size()));
    bytes.insert(bytes.end(), ops.begin(), ops.end());
    ZRDataRef data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &data));
    return data;
}

}  // namespace

TEST_F(ImageBehaviour, ADrawingShowsTurnedAndMirroredInItsForegroundColour)
{
    // The left half of a 10 x 10 drawing, read where it lands as the image shows it.
    struct Case {
        uint16_t angle;
        uint8_t flips;
        uint32_t x, y;            // a pixel the filled half covers
        uint32_t clearX, clearY;  // and one it leaves
    };
    static constexpr Case kCases[] = {
        {0, 0, 2, 5, 7, 5},  {0, 1, 7, 5, 2, 5},   {0, 2, 2, 5, 7, 5},   {90, 0, 5, 7, 5, 2},  {90, 1, 5, 7, 5, 2},
        {90, 2, 5, 2, 5, 7}, {180, 0, 7, 5, 2, 5}, {270, 0, 5, 2, 5, 7}, {45, 0, 3, 7, 10, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flips " << int(c.flips));
        ZRImage image;
        image.SetColor(0, ZRColor{0, 0, 0xFFFF}, nullptr);
        ZRAutoRef<ZRDataRef> drawing(FilledDrawing(10, 10, {0, 0, 5, 10}));
        ASSERT_TRUE(image.SetText(drawing.Get()));
        image.SetRect({0, 0, 10, 10});
        image.SetAngle(c.angle);
        image.SetFlips(c.flips);
        ZRImageBitmap* shown = image.CopyDisplayedBitmap();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(ZRImageBitmapRow(shown, c.y)[c.x], 0xFF0000FFu);
        EXPECT_EQ(ZRImageBitmapRow(shown, c.clearY)[c.clearX] >> 24, 0u);
        ZRImageBitmapFree(shown);
    }
}

TEST_F(ImageBehaviour, PointsHitOnlyThePixelsThatShow)
{
    // 10 x 4 at (100, 100): the left half opaque, the right half transparent.
    struct Case {
        uint16_t angle;
        uint8_t flips;
        int16_t x, y;  // card coordinates
        bool hit;
    };
    static constexpr Case kCases[] = {
        {0, 0, 101, 101, true},
        {0, 0, 108, 101, false},
        {0, 1, 101, 101, false},
        {0, 1, 108, 101, true},
        {0, 2, 101, 103, true},
        {180, 0, 108, 101, true},
        {180, 0, 101, 101, false},
        // A quarter turn takes the left half to the bottom of a 4 (and a spare column) x 10 box.
        {90, 0, 104, 104, true},
        {90, 0, 104, 98, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " flips " << int(c.flips) << " at " << c.x << ","
                                        << c.y);
        ZRImage image;
        ZRImageBitmap* bitmap = Gradient(10, 4);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 5; x < 10; ++x)
                ZRImageBitmapRow(bitmap, y)[x] = 0;
        ZRImageBitmapCheckTransparency(bitmap);
        image.SetRect({100, 100, 10, 4});
        ASSERT_TRUE(image.SetBitmap(bitmap, true));
        ZRImageBitmapFree(bitmap);
        image.SetAngle(c.angle);
        image.SetFlips(c.flips);
        EXPECT_EQ(image.IntersectsRect({c.x, c.y, 1, 1}), c.hit);
        // A larger rectangle, or any point of a selected image, meets it wherever they overlap.
        EXPECT_TRUE(image.IntersectsRect({c.x, c.y, 2, 1}));
        image.Select();
        EXPECT_TRUE(image.IntersectsRect({c.x, c.y, 1, 1}));
    }
}

TEST_F(ImageBehaviour, AnObjectFilledWithAnImageHoldsItsPatternWhileOpen)
{
    ZRStack* stack = NewMainStack("filled", 1);
    auto* image = new ZRImage();
    image->SetId(stack->NewId());
    image->SetParent(stack);
    stack->AddControl(image);
    SetGradient(*image, 4, 4);
    TestControl* first = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "a");
    TestControl* second = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");
    const uint32_t held = ZRImagePatternCacheGetCount(&ZRimagepatterncache);

    // A closed object only names the image; opening makes the pattern, which objects share.
    first->SetPattern(1, image->GetId());
    EXPECT_EQ(first->GetCachedPattern(1), nullptr);
    first->Open();
    ZRPattern* pattern = first->GetCachedPattern(1);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(ZRPatternGetSource(pattern), image->GetRep());
    second->Open();
    second->SetPattern(2, image->GetId());
    EXPECT_EQ(second->GetCachedPattern(2), pattern);
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held + 1);
    // An id that names no image holds nothing, and gives back what the slot held.
    second->SetPattern(2, 99999);
    EXPECT_EQ(second->GetCachedPattern(2), nullptr);
    second->SetPattern(2, image->GetId());

    // Each object gives its use back as it closes or goes; the last use frees the pattern.
    first->Close();
    EXPECT_EQ(first->GetCachedPattern(1), nullptr);
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held + 1);
    stack->RemoveControl(second);
    delete second;
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held);
}

TEST_F(ImageBehaviour, AClosedObjectDrawnWithAPatternHoldsItUntilItGoes)
{
    ZRStack* stack = NewMainStack("closed filled", 1);
    auto* image = new ZRImage();
    image->SetId(stack->NewId());
    image->SetParent(stack);
    stack->AddControl(image);
    SetGradient(*image, 4, 4);
    TestControl* object = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "a");
    object->SetPattern(1, image->GetId());
    const uint32_t held = ZRImagePatternCacheGetCount(&ZRimagepatterncache);
    ZRGContextRef pixels;
    ASSERT_TRUE(ZRGContextCreate(8, 8, true, &pixels));
    const auto draw = [&] {
        ZRGraphicsContext context(pixels);
        object->SetForeground(context, 1, false, false);
        uint16_t style;
        ZRPattern* pattern;
        int16_t x, y;
        context.GetFillStyle(&style, &pattern, &x, &y);
        EXPECT_EQ(style, 1);
        return pattern;
    };

    // Drawn while closed, the object takes the pattern up once and keeps it for the next draw.
    ZRPattern* pattern = draw();
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(object->GetCachedPattern(1), pattern);
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held + 1);
    EXPECT_EQ(draw(), pattern);
    // Opening keeps the one held; closing gives it back.
    object->Open();
    EXPECT_EQ(object->GetCachedPattern(1), pattern);
    object->Close();
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held);
    // Another image for the slot drops the one held; the object going gives back what it holds.
    ASSERT_NE(draw(), nullptr);
    object->SetPattern(1, 99999);
    EXPECT_EQ(object->GetCachedPattern(1), nullptr);
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held);
    object->SetPattern(1, image->GetId());
    ASSERT_NE(draw(), nullptr);
    stack->RemoveControl(object);
    delete object;
    EXPECT_EQ(ZRImagePatternCacheGetCount(&ZRimagepatterncache), held);
    ZRGContextRelease(pixels);
}

TEST_F(ImageBehaviour, PatternsAreSharedThroughTheCache)
{
    ZRStack* stack = NewMainStack("patterns", 1);
    auto* image = new ZRImage();
    image->SetId(stack->NewId());
    image->SetParent(stack);
    stack->AddControl(image);
    SetGradient(*image, 4, 4);
    image->SetResizeQuality(2);
    TestControl* first = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "a");
    TestControl* second = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");

    ZRImagePatternCache cache;
    ZRImagePatternCacheInitialize(&cache);
    ZRPattern* one = ZRImagePatternCacheAcquire(&cache, image->GetId(), first);
    ZRPattern* two = ZRImagePatternCacheAcquire(&cache, image->GetId(), second);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one, two);
    EXPECT_EQ(ZRPatternGetSource(one), image->GetRep());
    EXPECT_FALSE(ZRPatternIsOpaque(one));
    ZRGImageFilter filter;
    ASSERT_TRUE(ZRPatternGetFilter(one, &filter));
    EXPECT_EQ(filter, kZRGImageFilterHigh);
    EXPECT_EQ(ZRImagePatternCacheAcquire(&cache, 99999, first), nullptr);

    ZRPattern* stranger = reinterpret_cast<ZRPattern*>(&cache);
    ZRImagePatternCacheRelease(&cache, &stranger);
    EXPECT_EQ(stranger, reinterpret_cast<ZRPattern*>(&cache)) << "a pattern the cache does not hold stays";
    ZRImagePatternCacheRelease(&cache, &one);
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(ZRImagePatternCacheGetCount(&cache), 1u);
    ZRImagePatternCacheRelease(&cache, &two);
    EXPECT_EQ(ZRImagePatternCacheGetCount(&cache), 0u);
    ZRImagePatternCacheFinalize(&cache);
}

TEST_F(ImageBehaviour, PatternsDrawAtTheDeviceDensity)
{
    // Without contents: a transparent rectangle of the image's size.
    ZRImage empty;
    empty.SetRect({0, 0, 5, 3});
    ZRPattern* blank = nullptr;
    ASSERT_TRUE(empty.CreatePattern(&blank));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(ZRPatternGetSize(blank, &width, &height));
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 3u);
    ZRGImageRef image = nullptr;
    ZRGAffineTransform transform;
    ASSERT_TRUE(ZRPatternLockForTransform(blank, ZRGAffineTransformMakeScale(2, 2), &image, &transform));
    uint32_t pixel = 1;
    EXPECT_TRUE(ZRGImageGetPixel(image, 4, 2, &pixel));
    EXPECT_EQ(pixel, 0u);
    EXPECT_FALSE(ZRPatternIsOpaque(blank));
    ZRPatternUnlock(blank, image);
    ZRPatternRelease(blank);

    // An ordinary rep answers frame scale 1 at any density: the pattern's own transform.
    ZRImage shown;
    SetGradient(shown, 4, 2);
    ZRPattern* pattern = nullptr;
    ASSERT_TRUE(shown.CreatePattern(&pattern));
    ASSERT_TRUE(ZRPatternLockForTransform(pattern, ZRGAffineTransformMakeScale(2, 2), &image, &transform));
    EXPECT_TRUE(ZRGAffineTransformIsIdentity(transform));
    EXPECT_EQ(ZRGImageGetWidth(image), 4u);
    ZRPatternUnlock(pattern, image);
    ZRPatternRelease(pattern);

    // A rotated pattern draws a copy turned through its transform.
    ZRPattern* rotated = nullptr;
    const ZRGAffineTransform quarter = {0, 1, -1, 0, 2, 0};
    ASSERT_TRUE(ZRPatternCreateWithRep(shown.GetRep(), quarter, kZRGImageFilterNone, &rotated));
    ASSERT_TRUE(ZRPatternGetSize(rotated, &width, &height));
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 4u);
    ASSERT_TRUE(ZRPatternLockForTransform(rotated, ZRGAffineTransformMakeIdentity(), &image, &transform));
    EXPECT_EQ(ZRGImageGetWidth(image), 2u);
    EXPECT_EQ(ZRGImageGetHeight(image), 4u);
    ZRPatternUnlock(rotated, image);
    ZRPatternRelease(rotated);

    // A turned image tiles as it shows: its quarter turn's box, the picture at its top left.
    shown.SetAngle(90);
    ZRPattern* turned = nullptr;
    ASSERT_TRUE(shown.CreatePattern(&turned));
    ASSERT_TRUE(ZRPatternGetSize(turned, &width, &height));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 4u);
    ASSERT_TRUE(ZRPatternLockForTransform(turned, ZRGAffineTransformMakeIdentity(), &image, &transform));
    EXPECT_TRUE(ZRGImageGetPixel(image, 0, 0, &pixel));
    EXPECT_EQ(pixel, 0xFF000000 | 3 << 8) << "the top-right corner comes to the top left";
    ZRPatternUnlock(turned, image);
    ZRPatternRelease(turned);
}

TEST_F(ImageBehaviour, PaletteImagesKeepTheirPaletteAndTheirOwnColours)
{
    struct Case {
        const char* label;
        uint32_t columns;  // two colours a column: planes up to 8 colours, indices above
        bool ownColour;
    };
    const Case kCases[] = {
        {"four colours in planes", 2, false},
        {"eight colours and a colour of its own", 4, true},
        {"twelve colours as indices", 6, true},
    };
    const ZRColor own{0x1111, 0x2222, 0x3333};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRImageBitmap* bitmap;
        ASSERT_TRUE(ZRImageBitmapCreate(c.columns, 2, &bitmap));
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < c.columns; ++x)
                ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000 | (x * 20) << 16 | y * 100;
        ZRImageBitmapCheckTransparency(bitmap);
        ZRImageCompressedBitmap* record;
        ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap, &record));
        ASSERT_NE(record->colorCount, 0u);
        record->width = bitmap->width;
        record->height = bitmap->height;
        ZRImage image;
        image.SetRect({0, 0, uint16_t(c.columns), 2});
        ASSERT_TRUE(image.SetCompressedBitmap(record));
        if (c.ownColour)
            image.SetColor(1, own, nullptr);
        const Bytes saved = SavedRecord(image, 8100);
        ASSERT_FALSE(saved.empty());

        ZRImage read;
        ASSERT_EQ(LoadedRecord(read, saved, 8100), kZRIOStatusNormal);
        ZRImageBitmap* shown = read.CopyFrameAtRectSize();
        ASSERT_NE(shown, nullptr);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < c.columns; ++x)
                EXPECT_EQ(ZRImageBitmapRow(shown, y)[x], ZRImageBitmapRow(bitmap, y)[x]) << x << "," << y;
        ZRImageBitmapFree(shown);
        ZRImageBitmapFree(bitmap);
        ZRColor color;
        ZRStringRef name;
        EXPECT_EQ(read.GetColor(1, &color, &name), c.ownColour);
        if (c.ownColour) {
            EXPECT_EQ(color, own);
        }
        EXPECT_FALSE(read.GetColor(0, &color, &name)) << "the palette is not the object's colours";
        EXPECT_EQ(SavedRecord(read, 8100), saved);
    }
}

TEST_F(ImageBehaviour, AnEPSPreviewTravelsInItsRecord)
{
    ZREPS eps;
    eps.SetPostScript("%!\n%%BoundingBox: 0 0 20 10\n");
    eps.ScanHeader();
    auto* preview = new ZRImage();
    SetGradient(*preview, 3, 2);
    eps.SetPreview(preview);
    EXPECT_TRUE(eps.GetFlag(kZREPSFlagPreview));
    const Bytes saved = SavedRecord(eps, 8100);

    ZREPS read;
    ASSERT_EQ(LoadedRecord(read, saved, 8100), kZRIOStatusNormal);
    ASSERT_NE(read.GetPreview(), nullptr);
    EXPECT_EQ(read.GetPreview()->GetParent(), &read);
    EXPECT_EQ(PixelAt(*read.GetPreview(), 2, 1), 0xFF000000 | 2 << 8 | 1);
    EXPECT_EQ(read.GetPostScript(), eps.GetPostScript());
    EXPECT_EQ(SavedRecord(read, 8100), saved);

    ZREPS copy(read);
    ASSERT_NE(copy.GetPreview(), nullptr);
    EXPECT_NE(copy.GetPreview(), read.GetPreview());
    copy.SetPreview(nullptr);
    EXPECT_FALSE(copy.GetFlag(kZREPSFlagPreview));
    ZREPS plain;
    ASSERT_EQ(LoadedRecord(plain, SavedRecord(copy, 8100), 8100), kZRIOStatusNormal);
    EXPECT_EQ(plain.GetPreview(), nullptr);
}

TEST_F(ImageBehaviour, CursorBitmapsFitWhatTheScreenShows)
{
    struct Case {
        const char* label;
        uint32_t width, height;
        ZRImageCursorCapabilities capabilities;
        uint32_t fittedWidth, fittedHeight;
        int16_t xHot, yHot;
    };
    const Case kCases[] = {
        {"too large: halved with its hot spot", 64, 32, {32, true, true, false}, 32, 16, 5, 3},
        {"small enough", 16, 8, {32, true, true, false}, 16, 8, 10, 6},
        {"no limit", 64, 32, {0, true, true, false}, 64, 32, 10, 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRImageBitmap* bitmap = Gradient(c.width, c.height);
        ZRImageBitmap* fitted = nullptr;
        int16_t xHot = 0, yHot = 0;
        ASSERT_TRUE(ZRImageFitCursorBitmap(bitmap, 10, 6, c.capabilities, &fitted, &xHot, &yHot));
        EXPECT_EQ(fitted->width, c.fittedWidth);
        EXPECT_EQ(fitted->height, c.fittedHeight);
        EXPECT_EQ(xHot, c.xHot);
        EXPECT_EQ(yHot, c.yHot);
        ZRImageBitmapFree(fitted);
        ZRImageBitmapFree(bitmap);
    }

    // Without alpha or colour cursors only whole transparency and black and white are left.
    ZRImageBitmap* soft;
    ASSERT_TRUE(ZRImageBitmapCreate(4, 1, &soft));
    const uint32_t pixels[] = {0x80FF0000, 0xFF202020, 0xFFE0E0E0, 0x00000000};
    for (uint32_t x = 0; x < 4; ++x)
        ZRImageBitmapRow(soft, 0)[x] = pixels[x];
    ZRImageBitmapCheckTransparency(soft);
    ZRImageBitmap* fitted = nullptr;
    int16_t xHot, yHot;
    ASSERT_TRUE(ZRImageFitCursorBitmap(soft, 0, 0, {32, false, false, true}, &fitted, &xHot, &yHot));
    for (uint32_t x = 0; x < 4; ++x) {
        const uint32_t pixel = ZRImageBitmapRow(fitted, 0)[x];
        EXPECT_TRUE(pixel == 0 || pixel == 0xFF000000 || pixel == 0xFFFFFFFF) << x << ": " << std::hex << pixel;
    }
    EXPECT_EQ(ZRImageBitmapRow(fitted, 0)[3], 0u);
    ZRImageBitmapFree(fitted);
    ZRImageBitmapFree(soft);
}

TEST_F(ImageBehaviour, ToolShapesTakeTheFirstFrameAndHotSpot)
{
    ZRImageCursorsInitialize();
    ZRImage image;
    SetGradient(image, 5, 4);
    image.SetHotSpot(3, 2);
    image.SetAsToolCursor(kZRPropertyEraser);
    const ZRImageToolCursor* eraser = ZRImageGetToolCursor(7);
    ASSERT_NE(eraser, nullptr);
    ASSERT_NE(eraser->image, nullptr);
    EXPECT_EQ(ZRGImageGetWidth(eraser->image), 5u);
    EXPECT_EQ(eraser->xHot, 3);
    EXPECT_EQ(eraser->yHot, 2);
    EXPECT_EQ(ZRImageGetToolCursor(2)->image, nullptr);
    EXPECT_EQ(ZRImageGetToolCursor(3), nullptr);
    // A screen without cursors makes none.
    EXPECT_EQ(image.CreateCursor({32, true, true, false}), nullptr);
    ZRImageCursorsFinalize();
    EXPECT_EQ(ZRImageGetToolCursor(7)->image, nullptr);
}
