// Image reps: frames decoded on demand and lent as bitmaps or graphics images, the rep cache's
// order, lookups and compaction, the kinds of rep, and density variants of files on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/array.h"
#include "foundation/data.h"
#include "gif_test_support.h"
#include "support/allocation_faults.h"
#include "image_rep_private.h"
#include "image_test_support.h"
#include "images/image_codecs.h"
#include "images/image_compressed.h"
#include "images/image_rep.h"
#include "images/image_rep_cache.h"

using namespace image_test;

namespace {

// Reps are reference counted, so the holder gives back one reference instead of deleting. Two
// holders of the same rep are therefore correct when each took its own reference.
struct RepReleaser {
    void operator()(ZRImageRep* rep) const { ZRImageRepRelease(rep); }
};
using Rep = std::unique_ptr<ZRImageRep, RepReleaser>;

// The rep cache is global state, so it is set up again around each test. Holders local to a test
// body are destroyed before TearDown runs; a rep still in the list by then has a reference that
// was not given back.
class ImageRep : public testing::Test {
protected:
    void SetUp() override { ZRImageRepCacheInitialize(); }
    void TearDown() override
    {
        EXPECT_EQ(ZRImageRepCacheGetHead(), nullptr) << "a rep outlived its test";
        ZRImageRepCacheInitialize();
    }
};

Bytes PNGOf(const ZRImageBitmap* bitmap)
{
    return Encode([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(bitmap, nullptr, s, n); });
}

Bytes SolidPNG(uint32_t width, uint32_t height, uint32_t pixel)
{
    // The cast widens the product before it is formed, so a large size cannot wrap in 32 bits.
    Bitmap bitmap = MakeBitmap(width, height, std::vector<uint32_t>(size_t(width) * height, pixel));
    return PNGOf(bitmap.get());
}

// The returned holder owns the reference made by the creation. Bytes are not decoded here; that
// waits for a question or a lock that needs it.
Rep EncodedRep(const Bytes& bytes)
{
    ZRImageRep* rep = nullptr;
    EXPECT_TRUE(ZRImageRepCreateWithData(bytes.data(), uint32_t(bytes.size()), &rep));
    return Rep(rep);
}

// Three 2 x 1 frames: red, green, blue, 10, 20 and 30 ms.
Bytes ThreeFrameGIF()
{
    // GIF counts delays in hundredths of a second, so the delays 1, 2 and 3 read back as 10, 20
    // and 30 ms. The same i + 1 is the colour index of both pixels.
    std::vector<GifFrame> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back({0, 0, 2, 1, 0, i + 1, NO_TRANSPARENT_COLOR, {uint8_t(i + 1), uint8_t(i + 1)}});
    return WriteWithGiflib(2, 1, frames);
}

// Goes through the lock used for drawing, which decodes if needed, and gives the frame back before
// returning. Tests use it both to read a colour and to force a decode.
uint32_t FirstPixelOfImageFrame(ZRImageRep* rep, uint32_t index)
{
    ZRImageGFrame frame;
    EXPECT_TRUE(rep->LockImageFrame(index, 1.0f, &frame));
    uint32_t pixel = 0;
    EXPECT_TRUE(ZRGImageGetPixel(frame.image, 0, 0, &pixel));
    rep->UnlockImageFrame(index, &frame);
    return pixel;
}

ZRAutoRef<ZRStringRef> String(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text.c_str(), string.Out()));
    return string;
}

std::string Text(ZRStringRef string)
{
    // The range stops at 1023, one less than the buffer, and the result takes its length from the
    // returned count; longer text is cut.
    char buffer[1024] = {};
    const uint32_t used = ZRStringGetNativeChars(string, {0, 1023}, buffer);
    return std::string(buffer, used);
}

// A folder with a unique name, removed with its contents at the end of the scope. Tests declare it
// before their reps, so the reps are released first and the files go last.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-reps-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // string.
        m_path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string Put(const std::string& name, const Bytes& bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(m_path) / name;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is handed out.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return file.string();
    }
    // Builds a path without creating anything, which also serves for files meant to be missing.
    std::string Path(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }

private:
    std::string m_path;
};

}  // namespace

TEST_F(ImageRep, SingleFrameHasNoDurationsAndRefusesOtherIndices)
{
    Rep rep = EncodedRep(SolidPNG(3, 2, 0xFF112233));
    // The duration starts at 99, so the 0 expected below must have been written by the call.
    uint32_t width = 0, height = 0, duration = 99;
    ASSERT_TRUE(rep->GetGeometry(&width, &height));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    EXPECT_EQ(rep->GetFrameCount(), 1u);
    EXPECT_EQ(rep->GetType(), kZRImageRepTypeEncoded);
    EXPECT_EQ(rep->GetCompression(), kZRImageCompressionPNG);
    EXPECT_TRUE(rep->GetFrameDuration(0, &duration));
    EXPECT_EQ(duration, 0u);
    // A single frame keeps no array of durations; the 0 is answered without one.
    EXPECT_FALSE(static_cast<ZRLoadableImageRep*>(rep.get())->HasDurationArray());
    EXPECT_FALSE(rep->GetFrameDurationChecked(1, &duration));
    ZRImageBitmap* bitmap = nullptr;
    // A refused lock lends nothing, so neither of the two refusals is followed by an unlock.
    EXPECT_FALSE(rep->LockBitmapFrame(1, 1.0f, &bitmap));
    ZRImageGFrame frame;
    EXPECT_FALSE(rep->LockImageFrame(1, 1.0f, &frame));
    EXPECT_DOUBLE_EQ(rep->GetDensity(), 72.0);
    ZRAutoRef<ZRArrayRef> metadata;
    // No metadata is a success with an empty array, not a failure.
    ASSERT_TRUE(rep->GetMetadataArray(metadata.Out()));
    EXPECT_TRUE(ZRArrayIsEmpty(metadata.Get()));
}

TEST_F(ImageRep, EditsOfALentBitmapReachDrawingOnlyWhenNothingWasDecodedForDrawing)
{
    struct Case {
        const char* label;
        bool drawnBefore;
        uint32_t seenAfter;
    };
    // The picture is red and the edit green. Without an earlier draw, the edited bitmap is what
    // later drawing shows. After one, drawing has its own decoded image, and the edit goes to a
    // separate bitmap that is dropped.
    const Case kCases[] = {
        {"decoded for the lock alone", false, 0xFF00FF00},
        {"already drawn", true, 0xFFFF0000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        Rep rep = EncodedRep(SolidPNG(2, 2, 0xFFFF0000));
        if (c.drawnBefore) {
            EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 0), 0xFFFF0000u);
        }
        ZRImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(rep->LockBitmapFrame(0, 1.0f, &bitmap));
        // Writing into the lent rows is allowed between the lock and its unlock.
        ZRImageBitmapRow(bitmap, 0)[0] = 0xFF00FF00;
        rep->UnlockBitmapFrame(0, bitmap);
        // The bitmap is gone after the unlock in both cases, so an edit still visible below must
        // have been taken over for drawing.
        EXPECT_FALSE(static_cast<ZRLoadableImageRep*>(rep.get())->HasBitmapFrames());
        EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 0), c.seenAfter);
    }
}

TEST_F(ImageRep, ALentBitmapSurvivesAFlushAndASecondLock)
{
    Rep rep = EncodedRep(ThreeFrameGIF());
    ZRImageBitmap* first = nullptr;
    ZRImageBitmap* second = nullptr;
    ASSERT_TRUE(rep->LockBitmapFrame(0, 1.0f, &first));
    // Two bitmaps are lent at once while frame 1 is decoded for drawing, so the flush meets both
    // kinds of frames.
    ASSERT_TRUE(rep->LockBitmapFrame(2, 1.0f, &second));
    EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 1), kGreen);
    // The flush must pass over pixels that are still lent; freeing them would leave both pointers
    // dangling.
    ZRImageRepCacheFlushAll();
    rep->UnlockBitmapFrame(0, first);
    // The other lock still holds its bitmap: reading and writing it is safe under ASan.
    EXPECT_EQ(ZRImageBitmapRow(second, 0)[0], kBlue);
    ZRImageBitmapRow(second, 0)[1] = kRed;
    rep->UnlockBitmapFrame(2, second);
    // Pixel 0 was not edited, so blue is right whether the frame was kept or decoded again.
    EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 2), kBlue);
}

TEST_F(ImageRep, AnimatedFramesKeepTheirDurationsAcrossAFlush)
{
    Rep rep = EncodedRep(ThreeFrameGIF());
    EXPECT_EQ(rep->GetCompression(), kZRImageCompressionGIF);
    ASSERT_EQ(rep->GetFrameCount(), 3u);
    // Decodes the frames first, so that the flush has something to drop.
    EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 2), kBlue);
    ZRImageRepCacheFlushAll();
    EXPECT_EQ(ZRimagecacheusage, 0u);
    // Durations are asked for while no pixels are held: the flush takes the frames but not their
    // timing. The last check then decodes again on demand.
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t duration = 0;
        EXPECT_TRUE(rep->GetFrameDuration(i, &duration));
        EXPECT_EQ(duration, (i + 1) * 10);
    }
    EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 1), kGreen);
}

TEST_F(ImageRep, CacheCountsFramesAndCompactsLeastRecentlyUsedFirst)
{
    Rep a = EncodedRep(SolidPNG(4, 4, 0xFF000001));
    Rep b = EncodedRep(SolidPNG(4, 4, 0xFF000002));
    Rep c = EncodedRep(SolidPNG(4, 4, 0xFF000003));
    // Prepare decodes for drawing without lending a frame, so nothing is locked and compaction may
    // drop the frames later.
    for (ZRImageRep* rep : {a.get(), b.get(), c.get()})
        ASSERT_TRUE(ZRImageRepPrepare(rep, 1.0f));
    // 4 x 4 pixels of 4 bytes and 40 more for the frame make 104, so three reps count 312.
    const uint32_t one = 4 * 4 * 4 + 40;
    EXPECT_EQ(ZRimagecacheusage, 3 * one);
    EXPECT_EQ(ZRImageRepCacheGetHead(), c.get());

    // Lowering the limit changes nothing until the next decode.
    ZRimagecachelimit = 0;
    EXPECT_EQ(ZRimagecacheusage, 3 * one);
    Rep d = EncodedRep(SolidPNG(4, 4, 0xFF000004));
    ASSERT_TRUE(ZRImageRepPrepare(d.get(), 1.0f));
    // One frame already exceeds a limit of 0, yet the rep that has just decoded is spared;
    // otherwise its frames would be gone before they could be drawn.
    EXPECT_EQ(ZRimagecacheusage, one) << "only the rep that decoded keeps its frames";
    for (ZRImageRep* rep : {a.get(), b.get(), c.get()})
        EXPECT_FALSE(static_cast<ZRLoadableImageRep*>(rep)->HasImageFrames());
    EXPECT_TRUE(static_cast<ZRLoadableImageRep*>(d.get())->HasImageFrames());

    // A rep decoded again after being passed is flushed by the next decode too.
    ASSERT_TRUE(ZRImageRepPrepare(a.get(), 1.0f));
    EXPECT_EQ(ZRimagecacheusage, one);
    EXPECT_FALSE(static_cast<ZRLoadableImageRep*>(d.get())->HasImageFrames());
}

TEST_F(ImageRep, DestroyingTheHeadOrTheCursorKeepsTheListWhole)
{
    Rep a = EncodedRep(SolidPNG(1, 1, 0xFF000001));
    Rep b = EncodedRep(SolidPNG(1, 1, 0xFF000002));
    Rep c = EncodedRep(SolidPNG(1, 1, 0xFF000003));
    // New reps enter at the head, so a, the oldest, is at the other end, where the cursor stands.
    EXPECT_EQ(ZRImageRepCacheGetCursor(), a.get());
    // This drops the last reference. The rep leaves the list as it is destroyed, and the cursor
    // must step to its neighbour, or it would point at freed memory.
    a.reset();
    EXPECT_EQ(ZRImageRepCacheGetCursor(), b.get());
    // Now the head goes, and b is left as both ends of the list.
    c.reset();
    EXPECT_EQ(ZRImageRepCacheGetHead(), b.get());
    EXPECT_EQ(ZRImageRepCacheGetTail(), b.get());
}

TEST_F(ImageRep, ReferencedRepsAreFoundByTheirExactKey)
{
    TempFolder folder;
    const std::string path = folder.Put("Pic.png", SolidPNG(5, 3, 0xFF0000FF));
    ZRImageRep* first = nullptr;
    ZRImageRep* second = nullptr;
    ASSERT_TRUE(ZRImageRepGetReferenced(String(path).Get(), &first));
    Rep keepFirst(first);
    // A hit adds a reference to the same object, so the second result needs a holder of its own.
    ASSERT_TRUE(ZRImageRepGetReferenced(String(path).Get(), &second));
    Rep keepSecond(second);
    EXPECT_EQ(first, second);
    std::string otherCase = path;
    // Pic.png has 7 characters, so the replacement starts at the P. The lookup compares names
    // exactly, even where the file system would treat both as one file.
    otherCase.replace(otherCase.size() - 7, 3, "pic");
    EXPECT_EQ(ZRImageRepCacheFind(String(otherCase).Get()), nullptr);
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(first->GetGeometry(&width, &height));
    EXPECT_EQ(width, 5u);

    // A name that is neither a file nor a URL stays in the cache with no frames.
    ZRImageRep* missing = nullptr;
    ASSERT_TRUE(ZRImageRepGetReferenced(String(folder.Path("none.png")).Get(), &missing));
    Rep keepMissing(missing);
    // Creation succeeds for a missing file. The caller learns of it from a frame count of 0 and a
    // refused geometry, not from a pending error.
    EXPECT_EQ(missing->GetFrameCount(), 0u);
    EXPECT_FALSE(missing->GetGeometry(&width, &height));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST_F(ImageRep, DataOrDrawingNeedsMoreThanTwoBytesForADrawing)
{
    struct Case {
        Bytes bytes;
        ZRImageRepType type;
    };
    // Two bytes are too few to test for a drawing, so they become an encoded rep, although they do
    // not decode. The second case holds the floats 0x41200000 = 10.0 and 0x40800000 = 4.0 as its
    // size.
    const Case kCases[] = {
        {{'Q', 'V'}, kZRImageRepTypeEncoded},
        {{'Q', 'V', 'D', 0, 0, 0, 0x20, 0x41, 0, 0, 0x80, 0x40}, kZRImageRepTypeVector},
    };
    for (const Case& c : kCases) {
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRDataCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), data.Out()));
        ZRImageRep* made = nullptr;
        ASSERT_TRUE(ZRImageRepCreateWithDataOrDrawing(data.Get(), &made));
        Rep rep(made);
        EXPECT_EQ(rep->GetType(), c.type);
        if (c.type == kZRImageRepTypeVector) {
            uint32_t width = 0, height = 0;
            EXPECT_TRUE(rep->GetGeometry(&width, &height));
            EXPECT_EQ(width, 10u);
            EXPECT_EQ(height, 4u);
            EXPECT_EQ(rep->GetCompression(), kZRImageCompressionDrawing);
            // A drawing has no pixels to lend; it is drawn through Render instead.
            ZRImageGFrame frame;
            EXPECT_FALSE(rep->LockImageFrame(0, 1.0f, &frame));
        }
    }
}

TEST_F(ImageRep, PixelRepsReadEachByteOrderAndFillWhatTheDataLacks)
{
    struct Case {
        uint32_t format;
        uint32_t first;
    };
    // The bytes 0x11 0x22 0x33 0x80 as the first pixel.
    const Case kCases[] = {
        {kZRImagePixelFormatNative, 0x80332211},
        {kZRImagePixelFormatRGBA, 0x80112233},
        {kZRImagePixelFormatABGR, 0x11803322},
        {kZRImagePixelFormatARGB, 0x11223380},
        {9, 0},
    };
    // Eight bytes are one row of two pixels, while the rep below is created as 2 x 2.
    const Bytes bytes = {0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF};
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.format);
        ZRImageRep* made = nullptr;
        ASSERT_TRUE(ZRImageRepCreateWithPixels(data.Get(), 2, 2, c.format, false, &made));
        Rep rep(made);
        ZRImageBitmap* bitmap = nullptr;
        ASSERT_TRUE(rep->LockBitmapFrame(0, 1.0f, &bitmap));
        EXPECT_EQ(ZRImageBitmapRow(bitmap, 0)[0], c.first);
        // The row that the data lacks is filled with black of alpha 1, whatever the format; it is
        // neither left unset nor read from beyond the data.
        EXPECT_EQ(ZRImageBitmapRow(bitmap, 1)[0], 0x01000000u);
        EXPECT_EQ(ZRImageBitmapRow(bitmap, 1)[1], 0x01000000u);
        EXPECT_TRUE(bitmap->hasMask);
        EXPECT_TRUE(bitmap->hasAlpha);
        rep->UnlockBitmapFrame(0, bitmap);
    }
}

TEST_F(ImageRep, ResampledRepScalesEveryFrameAndKeepsDurations)
{
    Rep source = EncodedRep(ThreeFrameGIF());
    ZRImageRep* made = nullptr;
    ASSERT_TRUE(ZRImageRepCreateResampled(4, 3, true, false, source.get(), &made));
    Rep rep(made);
    // Size, both flags and the source make up the match. The next check differs in one flag; the
    // one after asks the source itself, which is not a resampled rep.
    EXPECT_TRUE(ZRImageRepIsResampledFrom(rep.get(), 4, 3, true, false, source.get()));
    EXPECT_FALSE(ZRImageRepIsResampledFrom(rep.get(), 4, 3, false, false, source.get()));
    EXPECT_FALSE(ZRImageRepIsResampledFrom(source.get(), 4, 3, true, false, source.get()));
    ASSERT_EQ(rep->GetFrameCount(), 3u);
    // The compression is that of the source, although the scaled pixels were never stored in that
    // format.
    EXPECT_EQ(rep->GetCompression(), kZRImageCompressionGIF);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        uint32_t duration = 0;
        EXPECT_TRUE(rep->GetFrameDuration(i, &duration));
        EXPECT_EQ(duration, (i + 1) * 10);
        ZRImageGFrame frame;
        ASSERT_TRUE(rep->LockImageFrame(i, 1.0f, &frame));
        EXPECT_EQ(ZRGImageGetWidth(frame.image), 4u);
        EXPECT_EQ(ZRGImageGetHeight(frame.image), 3u);
        uint32_t pixel = 0;
        // The bottom right pixel of the 4 x 3 result. Each source frame has one colour, so scaling
        // must return it unchanged, even at the edge.
        EXPECT_TRUE(ZRGImageGetPixel(frame.image, 3, 2, &pixel));
        EXPECT_EQ(pixel, (i == 0 ? kRed : i == 1 ? kGreen : kBlue));
        rep->UnlockImageFrame(i, &frame);
    }
}

TEST_F(ImageRep, CompressedRepDecodesRunLengthData)
{
    Bitmap bitmap = MakeBitmap(2, 1, {0xFFFF0000, 0xFF0000FF});
    ZRImageCompressedBitmap* record = nullptr;
    ASSERT_TRUE(ZRImageBitmapCompressRLE(bitmap.get(), &record));
    // The size is set on the record by hand before the rep is made from it.
    record->width = 2;
    record->height = 1;
    ZRImageRep* made = nullptr;
    ASSERT_TRUE(ZRImageRepCreateWithCompressedBitmap(record, &made));
    // The record is freed before the first decode, so the rep must not depend on it; the pixel
    // read below confirms this.
    ZRImageCompressedBitmapFree(record);
    Rep rep(made);
    EXPECT_EQ(rep->GetType(), kZRImageRepTypeCompressed);
    EXPECT_EQ(FirstPixelOfImageFrame(rep.get(), 0), 0xFFFF0000u);
}

TEST_F(ImageRep, DensityPathsSplitAtTheLastKnownSuffix)
{
    struct Case {
        const char* path;
        const char* base;
        const char* extension;
        bool hasDensity;
        float scale;
    };
    // Dots and suffixes in folder names do not count. An unknown suffix such as @3x, or a known
    // one in capitals, stays in the base with scale 1. After a known suffix the extension is the
    // whole rest, so .tar.gz stays together; it is empty when nothing follows.
    const Case kCases[] = {
        {"a/b.c/icon@2x.png", "a/b.c/icon", ".png", true, 2.0f},
        {"icon@3x.png", "icon@3x", ".png", false, 1.0f},
        {"a@2x/icon.png", "a@2x/icon", ".png", false, 1.0f},
        {"icon@ultra-low.tar.gz", "icon", ".tar.gz", true, 0.25f},
        {"icon@HIGH.png", "icon@HIGH", ".png", false, 1.0f},
        {"icon@medium", "icon", "", true, 1.0f},
        {"plain", "plain", "", false, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ZRAutoRef<ZRStringRef> base, extension;
        bool hasDensity = false;
        // Starts at 0, so the scale of 1 for a plain name must have been written by the call.
        float scale = 0;
        ASSERT_TRUE(ZRImageRepParseDensityPath(String(c.path).Get(), base.Out(), extension.Out(), &hasDensity, &scale));
        EXPECT_EQ(Text(base.Get()), c.base);
        EXPECT_EQ(Text(extension.Get()), c.extension);
        EXPECT_EQ(hasDensity, c.hasDensity);
        EXPECT_EQ(scale, c.scale);
    }
    ZRAutoRef<ZRStringRef> base, extension;
    bool hasDensity;
    float scale;
    // An empty path is refused instead of being split into empty parts.
    EXPECT_FALSE(ZRImageRepParseDensityPath(kZREmptyString, base.Out(), extension.Out(), &hasDensity, &scale));
}

TEST(ImageDensity, SelectsTheSmallestScaleNotBelowTheRequest)
{
    struct Case {
        std::vector<float> scales;
        float requested;
        int32_t chosen;
    };
    // A request of 1.5 takes 2.0. A request of 3.0 is above both scales and falls back to the
    // largest. Of two equal scales the first is taken, and an empty list gives -1, which must not
    // be used as an index.
    const Case kCases[] = {
        {{1.0f, 2.0f}, 1.5f, 1}, {{1.0f, 2.0f}, 2.0f, 1},        {{1.0f, 2.0f}, 1.0f, 0}, {{1.0f, 2.0f}, 0.5f, 0},
        {{1.0f, 2.0f}, 3.0f, 1}, {{0.5f, 1.0f, 4.0f}, 0.75f, 1}, {{1.0f, 1.0f}, 1.0f, 0}, {{}, 1.0f, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.requested << " of " << c.scales.size());
        EXPECT_EQ(ZRImageDensitySelectSource(c.scales.data(), uint32_t(c.scales.size()), c.requested), c.chosen);
    }
}

TEST_F(ImageRep, DensityMappedRepLendsTheVariantForTheDrawingScale)
{
    TempFolder folder;
    // The variants differ in colour and size, so a pixel tells which file was lent. The geometry
    // stays that of the plain file, 4 x 2, whatever variant is drawn.
    const std::string plain = folder.Put("icon.png", SolidPNG(4, 2, 0xFFFF0000));
    folder.Put("icon@2x.png", SolidPNG(8, 4, 0xFF0000FF));
    ZRImageRep* made = nullptr;
    ASSERT_TRUE(ZRImageRepGetForPath(String(plain).Get(), &made));
    Rep rep(made);
    EXPECT_EQ(rep->GetType(), kZRImageRepTypeReferenced);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(rep->GetGeometry(&width, &height));
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    struct Case {
        float density;
        uint32_t pixel;
        float frameScale;
    };
    // The frame scale is that of the chosen variant, not the density asked for: at 3.0 the blue
    // file is lent with scale 2, as its 8 x 4 pixels cover 4 x 2 units.
    const Case kCases[] = {
        {0.5f, 0xFFFF0000, 1.0f}, {1.0f, 0xFFFF0000, 1.0f}, {1.5f, 0xFF0000FF, 2.0f},
        {2.0f, 0xFF0000FF, 2.0f}, {3.0f, 0xFF0000FF, 2.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.density);
        ZRImageGFrame frame;
        ASSERT_TRUE(rep->LockImageFrame(0, c.density, &frame));
        uint32_t pixel = 0;
        EXPECT_TRUE(ZRGImageGetPixel(frame.image, 0, 0, &pixel));
        EXPECT_EQ(pixel, c.pixel);
        EXPECT_EQ(frame.xScale, c.frameScale);
        EXPECT_EQ(frame.yScale, c.frameScale);
        rep->UnlockImageFrame(0, &frame);
    }

    // The same path finds the same rep; the 2x file is cached under its preferred suffix.
    ZRImageRep* again = nullptr;
    // This lookup adds a reference as well, so the repeated result gets its own holder.
    ASSERT_TRUE(ZRImageRepGetForPath(String(plain).Get(), &again));
    Rep keepAgain(again);
    EXPECT_EQ(again, rep.get());
    // No files with these names exist; they are cache keys, with medium standing for the plain
    // file. Find lends its result without a reference, so there is nothing to release.
    EXPECT_NE(ZRImageRepCacheFind(String(folder.Path("icon@extra-high.png")).Get()), nullptr);
    EXPECT_NE(ZRImageRepCacheFind(String(folder.Path("icon@medium.png")).Get()), nullptr);

    // A name with a suffix gives that one variant; a missing one gives none, and no error.
    ZRImageRep* variant = nullptr;
    ASSERT_TRUE(ZRImageRepGetForPath(String(folder.Path("icon@2x.png")).Get(), &variant));
    Rep keepVariant(variant);
    EXPECT_TRUE(variant->GetGeometry(&width, &height));
    EXPECT_EQ(width, 8u);
    ZRImageRep* none = nullptr;
    // The plain icon.png exists, but a name with a suffix does not fall back to it. The output
    // stays null, and the caller must take false without an error as not found.
    EXPECT_FALSE(ZRImageRepGetForPath(String(folder.Path("icon@low.png")).Get(), &none));
    EXPECT_FALSE(ZRImageRepGetForPath(String(folder.Path("other.png")).Get(), &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST_F(ImageRep, RenderAsksForTheDeviceDensity)
{
    TempFolder folder;
    const std::string plain = folder.Put("dot.png", SolidPNG(2, 2, 0xFFFF0000));
    folder.Put("dot@2x.png", SolidPNG(4, 4, 0xFF0000FF));
    ZRImageRep* made = nullptr;
    ASSERT_TRUE(ZRImageRepGetForPath(String(plain).Get(), &made));
    Rep rep(made);
    struct Case {
        float scale;
        uint32_t pixel;
    };
    for (const Case& c : {Case{1.0f, 0xFFFF0000}, Case{2.0f, 0xFF0000FF}}) {
        SCOPED_TRACE(c.scale);
        ZRGContextRef context;
        ASSERT_TRUE(ZRGContextCreate(8, 8, true, &context));
        // The rectangles are the same in both cases; only the context's transform changes. At
        // scale 2 the 2 x 2 units cover 4 x 4 device pixels, which calls for the 2x file.
        ZRGContextScaleCTM(context, c.scale, c.scale);
        rep->Render(context, 0, {{0, 0}, {2, 2}}, {{0, 0}, {2, 2}}, kZRGImageFilterNone, nullptr);
        EXPECT_EQ(static_cast<uint32_t*>(ZRGContextGetPixels(context))[0], c.pixel);
        // Released in each round, because the next one creates a new context.
        ZRGContextRelease(context);
    }
}

TEST_F(ImageRep, DrawingRepsPlayTheirDrawingInTheCurrentColour)
{
    // A 10 by 4 drawing filled whole with the current colour: header, four scalars, six opcodes.
    const Bytes bytes = {'Q', 'V', 'D', 0, 0, 0,    0x20, 0x41, 0, 0,    0x80, 0x40, 4, 0, 0, 0, 0, 0, 0, 0,  0,
                         0,   0,   0,   0, 0, 0x20, 0x41, 0,    0, 0x80, 0x40, 6,    0, 0, 0, 5, 0, 2, 5, 13, 0};
    ZRImageRep* made = nullptr;
    ASSERT_TRUE(ZRImageRepCreateWithDrawing(bytes.data(), uint32_t(bytes.size()), &made));
    Rep rep(made);
    ZRGPaintRef green = nullptr;
    // Green is handed to Render as the current colour, so the green pixels below show that the
    // drawing uses the paint it is given.
    ASSERT_TRUE(ZRGPaintCreateWithSolidColor(0, 1, 0, 1, &green));
    ZRGContextRef context;
    ASSERT_TRUE(ZRGContextCreate(8, 8, true, &context));
    // The whole drawing into a 5 by 2 rectangle.
    rep->Render(context, 0, {{0, 0}, {10, 4}}, {{1, 1}, {5, 2}}, kZRGImageFilterNone, green);
    const auto* pixels = static_cast<uint32_t*>(ZRGContextGetPixels(context));
    // Halving 10 x 4 gives columns 1 to 5 and rows 1 to 2. The first two checks are opposite
    // corners inside; the others lie just right of the area, just below it and at the origin. The
    // index is row times 8, the context's width, plus column.
    EXPECT_EQ(pixels[1 * 8 + 1], 0xFF00FF00u);
    EXPECT_EQ(pixels[2 * 8 + 5], 0xFF00FF00u);
    EXPECT_EQ(pixels[1 * 8 + 6], 0u);
    EXPECT_EQ(pixels[3 * 8 + 1], 0u);
    EXPECT_EQ(pixels[0], 0u);
    // The pixels belong to the context, so it is released after the last read.
    ZRGContextRelease(context);
    ZRGPaintRelease(green);
}

TEST_F(ImageRep, RunningOutOfMemoryLeavesNothingBehind)
{
    const Bytes png = SolidPNG(3, 2, 0x80112233);
    const Bytes gif = ThreeFrameGIF();
    // The PNG covers a single frame with partial alpha, the GIF the path with several frames and
    // durations.
    for (const Bytes* bytes : {&png, &gif}) {
        uint32_t tries = 0;
        ExpectCleanAllocationFailures(
            [&] {
                ++tries;
                ZRImageRep* rep = nullptr;
                // A failed creation hands out no rep, so this exit has nothing to release.
                if (!ZRImageRepCreateWithData(bytes->data(), uint32_t(bytes->size()), &rep))
                    return false;
                ZRImageGFrame frame;
                ZRImageBitmap* bitmap = nullptr;
                bool ok = rep->LockImageFrame(0, 1.0f, &frame);
                if (ok) {
                    rep->UnlockImageFrame(0, &frame);
                    // The last frame is locked as a bitmap after frame 0 was locked for drawing,
                    // so one attempt runs through both ways of decoding.
                    ok = rep->LockBitmapFrame(rep->GetFrameCount() - 1, 1.0f, &bitmap);
                }
                if (ok)
                    rep->UnlockBitmapFrame(rep->GetFrameCount() - 1, bitmap);
                // Reached whether the locks succeeded or not. The rep must be gone before the
                // check below, which expects an empty list.
                rep->Release();
                return ok;
            },
            [] {
                // A rep left in the list or bytes still counted would mean that a failure halfway
                // did not undo its bookkeeping.
                EXPECT_EQ(ZRImageRepCacheGetHead(), nullptr);
                EXPECT_EQ(ZRimagecacheusage, 0u);
            });
        // Every allocation of the decode was made to fail once.
        EXPECT_GT(tries, 10u);
    }
}
