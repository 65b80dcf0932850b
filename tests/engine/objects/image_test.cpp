// Image controls: their defaults and the settings' ranges, contents set from the bytes of image
// files (kept as they came for GIF, JPEG and PNG, re-encoded for others, refused for anything
// else), the pixel size taken about the centre, copies, and the record: the same bytes written
// again after a read, the hot spot and angle, and the file name of a file-referring
// image.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "controls/image.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "images/image_compressed.h"
#include "images/image_rep.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"
#include "syntax/property_code.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A PNG file of a width x height bitmap whose pixels are all the colour.
ZRDataRef PNGFile(uint32_t width, uint32_t height, uint32_t color)
{
    ZRImageBitmap* bitmap;
    EXPECT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = color;
    // Runs after the loop, once the pixels hold their final values, and before the encoder reads
    // the bitmap. A colour is written with alpha in the top byte, then red, green and blue:
    // 0x80FF8000 is a half-transparent orange.
    ZRImageBitmapCheckTransparency(bitmap);
    // Starts as null because the EXPECT_ below does not stop the function. The ASSERT_ macros
    // return without a value, so they cannot be used in a helper that returns one.
    ZRDataRef data = nullptr;
    EXPECT_TRUE(ZRImageBitmapEncodePNG(bitmap, &data));
    ZRImageBitmapFree(bitmap);
    // The reference passes to the caller, who ends it with ZRValueRelease or hands it to a
    // ZRAutoRef.
    return data;
}

ZRDataRef BytesData(const Bytes& bytes)
{
    // The caller owns the reference returned here and has to release it, as with PNGFile.
    ZRDataRef data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), &data));
    return data;
}

Bytes TextOf(const ZRImage& image)
{
    ZRDataRef data;
    EXPECT_TRUE(image.CopyText(&data));
    // The bytes go into a vector before the reference is dropped, so the result can still be
    // compared after the image has changed or been deleted.
    Bytes bytes(ZRDataGetBytePtr(data), ZRDataGetBytePtr(data) + ZRDataGetLength(data));
    ZRValueRelease(data);
    return bytes;
}

// The bytes a writer makes of a width x height bitmap of one colour.
template <typename Write>
Bytes Encoded(uint32_t width, uint32_t height, Write write)
{
    ZRImageBitmap* bitmap;
    EXPECT_TRUE(ZRImageBitmapCreate(width, height, &bitmap));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = 0xFF3366CC;
    ZRImageBitmapCheckTransparency(bitmap);
    // The writer callback puts its file into memory, so the tests can make real GIF, JPEG and PNG
    // files without sample files on disk.
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    uint32_t count = 0;
    EXPECT_TRUE(write(bitmap, handle, &count));
    ZRImageBitmapFree(bitmap);
    void* buffer = nullptr;
    uint64_t length = 0;
    // Closing the handle hands its buffer over to this function. The bytes are copied into the
    // vector first, and the buffer is then freed with ZRMemoryDeallocate.
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(handle, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

class ImageTest : public StackFileTest {};

// A rep of one 1 x 1 frame that answers that it is locked, as an editable rep does while a paint
// step records its undo.
class LockedRep final : public ZRImageRep {
public:
    ZRImageRepType GetType() const override { return kZRImageRepTypePixels; }
    uint32_t GetCompression() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    bool GetFrameDuration(uint32_t, uint32_t* outDuration) override
    {
        *outDuration = 0;
        return true;
    }
    // Both lock calls refuse, so no frame is ever handed out and the two unlock methods have
    // nothing to undo.
    bool LockBitmapFrame(uint32_t, float, ZRImageBitmap**) override { return false; }
    void UnlockBitmapFrame(uint32_t, ZRImageBitmap*) override {}
    bool LockImageFrame(uint32_t, float, ZRImageGFrame*) override { return false; }
    void UnlockImageFrame(uint32_t, ZRImageGFrame*) override {}
    bool GetGeometry(uint32_t* outWidth, uint32_t* outHeight) override
    {
        *outWidth = *outHeight = 1;
        return true;
    }
    bool GetMetadata(ZRImageMetadata* outMetadata) override
    {
        *outMetadata = m_metadata;
        return true;
    }
    // The answer the test below depends on: an image holding this rep has to refuse new contents.
    bool IsLocked() override { return true; }
};

}  // namespace

TEST_F(ImageTest, ANewImageHasTheDefaults)
{
    ZRImage image;
    EXPECT_EQ(image.GetXHot(), 1);
    EXPECT_EQ(image.GetYHot(), 1);
    EXPECT_FALSE(image.HasCenterRect());
    EXPECT_EQ(image.GetRepeatCount(), 0);
    EXPECT_EQ(image.GetResizeQuality(), 0);
    EXPECT_EQ(image.GetContentKind(), kZRImageContentNone);
    EXPECT_EQ(image.GetFrameCount(), 0u);
    EXPECT_TRUE(ZRStringIsEmpty(image.GetFileName()));
    EXPECT_TRUE(TextOf(image).empty());
}

TEST_F(ImageTest, AnglesAreKeptWithinATurn)
{
    // The stored angle is the remainder within 0 to 359, also for negative input: -90 + 360 = 270,
    // and 725 - 720 = 5. The lowest int32_t is -5965232 * 360 - 128, which gives 360 - 128 = 232.
    // It is written as a subtraction because 2147483648 does not fit an int.
    const struct {
        int32_t set;
        uint16_t stored;
    } cases[] = {{-90, 270}, {360, 0}, {-1, 359}, {-360, 0}, {725, 5}, {-2147483647 - 1, 232}};
    for (const auto& c : cases) {
        ZRImage image;
        // A turn is set first, so that the cases ending at 0 have to clear the angle flag and
        // cannot pass merely because a new image has it off.
        image.SetAngle(45);
        image.SetAngle(c.set);
        EXPECT_EQ(image.GetAngle(), c.stored) << c.set;
        EXPECT_EQ(image.GetFlag(kZRImageFlagAngle), c.stored != 0) << c.set;
    }
}

TEST_F(ImageTest, TheHotSpotStaysInsideTheImage)
{
    ZRImage image;
    image.SetRect(ZRRectangle{0, 0, 40, 30});
    // The hot spot counts from 1, so the range for this rectangle is 1 to 40 across and 1 to 30
    // down. The first case is too low on both axes, the second one too high on both, and the third
    // passes unchanged.
    const struct {
        int32_t x, y;
        int16_t xHot, yHot;
    } cases[] = {{0, -5, 1, 1}, {41, 31, 40, 30}, {12, 7, 12, 7}};
    for (const auto& c : cases) {
        image.SetHotSpot(c.x, c.y);
        EXPECT_EQ(image.GetXHot(), c.xHot);
        EXPECT_EQ(image.GetYHot(), c.yHot);
    }
    // With contents the contents' size bounds it, not the rectangle's.
    ZRDataRef png = PNGFile(8, 6, 0xFF102030);
    ASSERT_TRUE(image.SetText(png));
    ZRValueRelease(png);
    image.SetHotSpot(100, 100);
    EXPECT_EQ(image.GetXHot(), 8);
    EXPECT_EQ(image.GetYHot(), 6);
}

TEST_F(ImageTest, ContentsDoNotChangeWhileAPaintStepLocksTheRep)
{
    ZRImage image;
    image.SetRect(ZRRectangle{0, 0, 8, 6});
    ZRAutoRef<ZRDataRef> png(PNGFile(8, 6, 0xFF102030));
    ASSERT_TRUE(image.SetText(png.Get()));
    // Taken while the image still has its ordinary rep, to be compared with the text read at the
    // end.
    const Bytes before = TextOf(image);
    auto* locked = new LockedRep();
    // The test holds a reference of its own across SetRep and then drops it. From there on the
    // image's reference keeps the rep alive, and the pointer serves for the comparisons below.
    locked->Retain();
    image.SetRep(locked);
    locked->Release();
    // The error list is global. It is emptied here and again at the end of each round, so that the
    // text checked belongs to the property just set.
    ZRErrorListClear(&ZRexecerrors);
    for (ZRPropertyCode code :
         {kZRPropertyText, kZRPropertyFileName, kZRPropertyImageData, kZRPropertyMaskData, kZRPropertyAlphaData}) {
        SCOPED_TRACE(code);
        // A new context for each property, so an error left by the previous round cannot satisfy
        // the check.
        ZRExecContext context;
        // A white 2 x 2 picture differs from the 8 x 6 one in size and colour, so contents that
        // slipped through would show in the final text comparison.
        ZRAutoRef<ZRDataRef> bytes(PNGFile(2, 2, 0xFFFFFFFF));
        ZRExecValue value;
        ZRExecValueSetWithValueRef(value, code == kZRPropertyFileName ? ZRRetain(kZREmptyString)
                                                                      : ZRValueRef(ZRRetain(bytes.Get())));
        image.SetProperty(context, 0, code, nullptr, false, value);
        EXPECT_TRUE(context.HasError());
        ZRAutoRef<ZRStringRef> errors;
        ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
        // Only the leading error number and its comma are compared. What follows them in the list
        // is left open.
        EXPECT_EQ(std::string(ZRStringGetCString(errors.Get())).substr(0, 4), "895,");
        ZRErrorListClear(&ZRexecerrors);
        EXPECT_EQ(image.GetRep(), locked);
    }
    // Reading the text leaves the rep alone too.
    EXPECT_EQ(TextOf(image), before);
    EXPECT_EQ(image.GetRep(), locked);
}

TEST_F(ImageTest, ACenterRectClampsItsCornerAndCanBeRemoved)
{
    ZRImage image;
    const ZRRectangle rect{-4, 3, 10, 12};
    // Only the corner is moved: x goes from -4 to 0 while the width stays 10 and is not cut to 6.
    // The y of 3 is already in range.
    image.SetCenterRect(&rect);
    ASSERT_TRUE(image.HasCenterRect());
    EXPECT_EQ(image.GetCenterRect(), (ZRRectangle{0, 3, 10, 12}));
    image.SetCenterRect(nullptr);
    EXPECT_FALSE(image.HasCenterRect());
}

TEST_F(ImageTest, PNGBytesAreKeptAsTheyCameAndGiveTheSizeAboutTheCentre)
{
    ZRImage image;
    image.SetRect(ZRRectangle{100, 100, 20, 20});
    ZRDataRef png = PNGFile(7, 4, 0xFFFF0000);
    // A copy of the file's bytes, made before the reference is released, for the comparison with
    // the stored text.
    const Bytes file(ZRDataGetBytePtr(png), ZRDataGetBytePtr(png) + ZRDataGetLength(png));
    ASSERT_TRUE(image.SetText(png));
    ZRValueRelease(png);
    image.ContentsChanged();
    EXPECT_EQ(image.GetCompression(), uint32_t(kZRImageCompressionPNG));
    // The flags carry the compression too, under the mask and without a shift. A change to the
    // enum's values therefore also changes these flag bits.
    EXPECT_EQ(image.GetFlags() & kZRImageFlagCompressionMask, uint32_t(kZRImageCompressionPNG));
    EXPECT_EQ(TextOf(image), file);
    EXPECT_EQ(image.GetStoredSize(), file.size());
    // The old centre is 100 + 20 / 2 = 110 on both axes. Half of 7 rounds down to 3, so x is 110 -
    // 3 = 106, and y is 110 - 2 = 108.
    EXPECT_EQ(image.GetRect(), (ZRRectangle{106, 108, 7, 4}));

    // lockLoc keeps the rectangle.
    image.SetFlag(true, kZRObjectFlagLockLocation);
    png = PNGFile(30, 30, 0xFF00FF00);
    ASSERT_TRUE(image.SetText(png));
    ZRValueRelease(png);
    // The same call that resized the rectangle above must leave it alone now, although the
    // contents have grown to 30 x 30.
    image.ContentsChanged();
    EXPECT_EQ(image.GetRect(), (ZRRectangle{106, 108, 7, 4}));
    uint32_t width, height;
    ASSERT_TRUE(image.GetContentSize(&width, &height));
    EXPECT_EQ(width, 30u);
    EXPECT_EQ(height, 30u);

    // The pixels come back at the rectangle's size.
    ZRImageBitmap* frame = image.CopyFrameAtRectSize();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 7u);
    EXPECT_EQ(frame->height, 4u);
    // A pixel from the middle of the 7 x 4 frame. The source is one flat colour, so scaling 30 x
    // 30 down should not alter it, whichever resize method is used.
    EXPECT_EQ(ZRImageBitmapRow(frame, 2)[3], 0xFF00FF00u);
    ZRImageBitmapFree(frame);
}

TEST_F(ImageTest, GIFJPEGAndPNGFilesAreKeptAsTheyCame)
{
    // The sides differ, 11 and 5, so a reader that swaps width and height is caught.
    const struct {
        const char* what;
        uint32_t compression;
        Bytes file;
    } cases[] = {
        {"gif", kZRImageCompressionGIF,
         Encoded(11, 5,
                 [](const ZRImageBitmap* b, ZRIOHandle* h, uint32_t* n) {
                     return ZRImageBitmapEncodeAsGIF(b, h, false, n);
                 })},
        {"jpeg", kZRImageCompressionJPEG,
         Encoded(11, 5,
                 [](const ZRImageBitmap* b, ZRIOHandle* h, uint32_t* n) {
                     return ZRImageBitmapEncodeAsJPEG(b, nullptr, h, n);
                 })},
        {"png", kZRImageCompressionPNG,
         Encoded(11, 5,
                 [](const ZRImageBitmap* b, ZRIOHandle* h, uint32_t* n) {
                     return ZRImageBitmapEncodeAsPNG(b, nullptr, h, n);
                 })},
    };
    for (const auto& c : cases) {
        ZRImage image;
        ZRDataRef data = BytesData(c.file);
        ASSERT_TRUE(image.SetText(data)) << c.what;
        ZRValueRelease(data);
        EXPECT_EQ(image.GetCompression(), c.compression) << c.what;
        // Byte equality matters most for JPEG, where decoding and encoding again could change the
        // pixels as well as the bytes.
        EXPECT_EQ(TextOf(image), c.file) << c.what;
        uint32_t width, height;
        ASSERT_TRUE(image.GetContentSize(&width, &height)) << c.what;
        EXPECT_EQ(width, 11u) << c.what;
        EXPECT_EQ(height, 5u) << c.what;
    }
}

TEST_F(ImageTest, BytesThatAreNoImageLeaveTheContents)
{
    ZRImage image;
    ZRDataRef png = PNGFile(3, 3, 0xFF000000);
    ASSERT_TRUE(image.SetText(png));
    ZRValueRelease(png);
    const Bytes before = TextOf(image);
    for (const Bytes& junk : {Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
                              // A PNG signature with nothing after it.
                              Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}}) {
        ZRDataRef data = BytesData(junk);
        // The second candidate starts like a real PNG, so recognising the signature is not enough:
        // SetText has to find a readable picture before it replaces what the image holds.
        EXPECT_FALSE(image.SetText(data));
        ZRValueRelease(data);
        EXPECT_EQ(TextOf(image), before);
    }
}

TEST_F(ImageTest, OtherFormatsAreStoredByThePaintCompression)
{
    // A binary pixmap of 2 x 1: red, blue.
    const Bytes ppm = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0, 0, 0, 255};
    ZRImage image;
    ZRDataRef data = BytesData(ppm);
    ASSERT_TRUE(image.SetText(data));
    ZRValueRelease(data);
    // Reading the text gives the re-encoded form, not the pixmap that was set, so callers cannot
    // expect their own bytes back for such formats.
    EXPECT_NE(TextOf(image), ppm);
    uint32_t width, height;
    ASSERT_TRUE(image.GetContentSize(&width, &height));
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
    // The frame below is made at the rectangle's size, and this image was never given one. This
    // call fits the rectangle to the 2 x 1 contents, so each pixel can be checked unscaled.
    image.ContentsChanged();
    ZRImageBitmap* frame = image.CopyFrameAtRectSize();
    ASSERT_NE(frame, nullptr);
    // The pixmap has three bytes a pixel and no alpha, so 255, 0, 0 becomes 0xFFFF0000: opaque,
    // with red above green and blue.
    EXPECT_EQ(ZRImageBitmapRow(frame, 0)[0], 0xFFFF0000u);
    EXPECT_EQ(ZRImageBitmapRow(frame, 0)[1], 0xFF0000FFu);
    ZRImageBitmapFree(frame);
}

TEST_F(ImageTest, AFileThatCannotBeReadKeepsItsNameAndNoContents)
{
    ZRImage image;
    ZRDataRef png = PNGFile(3, 3, 0xFF000000);
    // The image starts with contents, so that the check for none below proves the failed file name
    // removed them.
    ASSERT_TRUE(image.SetText(png));
    ZRValueRelease(png);
    ZRStringRef name;
    ASSERT_TRUE(ZRStringCreateWithCString("/nonexistent/picture.png", &name));
    // False reports that the file could not be read, yet the name and the file reference flag stay
    // set. A caller must not take false to mean that nothing changed.
    EXPECT_FALSE(image.SetFileName(name));
    EXPECT_EQ(image.GetContentKind(), kZRImageContentNone);
    EXPECT_TRUE(image.GetFlag(kZRImageFlagFileReference));
    EXPECT_EQ(image.GetFlags() & kZRImageFlagCompressionMask, 0u);
    EXPECT_TRUE(ZRStringIsEqualTo(image.GetFileName(), name, kZRStringOptionExact));
    ZRValueRelease(name);
    // An empty name counts as success and ends the file reference.
    EXPECT_TRUE(image.SetFileName(kZREmptyString));
    EXPECT_FALSE(image.GetFlag(kZRImageFlagFileReference));
}

TEST_F(ImageTest, ACopyHasItsOwnContentsAndSettings)
{
    // Made on the heap so that it can be deleted before the copy is read. A copy that still leaned
    // on the original's contents would then fail.
    auto* image = new ZRImage();
    ZRDataRef png = PNGFile(5, 5, 0xFF112233);
    ASSERT_TRUE(image->SetText(png));
    ZRValueRelease(png);
    // The three settings differ from a new image's 0, so one that the copy constructor misses
    // shows up.
    image->SetAngle(30);
    image->SetRepeatCount(3);
    image->SetResizeQuality(2);
    const Bytes text = TextOf(*image);
    ZRImage copy(*image);
    delete image;
    EXPECT_EQ(TextOf(copy), text);
    EXPECT_EQ(copy.GetAngle(), 30);
    EXPECT_EQ(copy.GetRepeatCount(), 3);
    EXPECT_EQ(copy.GetResizeQuality(), 2);
}

TEST_F(ImageTest, RecordsKeepTheContentsAndSettings)
{
    ZRDataRef png = PNGFile(9, 4, 0x80FF8000);
    ZRStringRef missing;
    ASSERT_TRUE(ZRStringCreateWithCString("pictures/gone.gif", &missing));
    const ZRRectangle center{2, 2, 3, 1};
    // Each row turns on a different mix of contents, file name and settings. The version chooses
    // the form of the record, and the same one must be used to save and to load it.
    const struct {
        const char* what;
        bool contents, file, center;
        uint8_t quality;
        int32_t angle;
        uint32_t version;
    } cases[] = {
        {"empty", false, false, false, 0, 0, 8100},
        {"png with angle", true, false, false, 0, 90, 8100},
        {"png, centre rect and quality", true, false, true, 2, 0, 8100},
        {"file name, unicode form", false, true, false, 1, 0, 8100},
        {"file name, native form", false, true, false, 0, 0, 2400},
    };
    for (const auto& c : cases) {
        ZRImage image;
        image.SetRect(ZRRectangle{10, 10, 50, 50});
        if (c.contents) {
            ASSERT_TRUE(image.SetText(png));
            image.ContentsChanged();
        }
        if (c.file)
            image.SetFileName(missing);
        if (c.center)
            image.SetCenterRect(&center);
        image.SetResizeQuality(c.quality);
        image.SetAngle(c.angle);
        // Set after the contents and rectangle, because the hot spot is clamped to their size. 3,
        // 2 fits both the 9 x 4 picture and the 50 x 50 rectangle, so it is stored unchanged in
        // every row.
        image.SetHotSpot(3, 2);
        const Bytes record = SavedRecord(image, c.version);
        ASSERT_FALSE(record.empty()) << c.what;
        // The record starts with a byte for the object's type.
        EXPECT_EQ(record[0], kZRObjectRecordImage) << c.what;

        ZRImage read;
        ASSERT_EQ(LoadedRecord(read, record, c.version), kZRIOStatusNormal) << c.what;
        EXPECT_EQ(TextOf(read), TextOf(image)) << c.what;
        EXPECT_EQ(read.GetAngle(), image.GetAngle()) << c.what;
        EXPECT_EQ(read.GetXHot(), 3) << c.what;
        EXPECT_EQ(read.GetYHot(), 2) << c.what;
        EXPECT_EQ(read.GetResizeQuality(), c.quality) << c.what;
        EXPECT_EQ(read.HasCenterRect(), c.center) << c.what;
        if (c.center) {
            EXPECT_EQ(read.GetCenterRect(), center) << c.what;
        }
        EXPECT_TRUE(ZRStringIsEqualTo(read.GetFileName(), image.GetFileName(), kZRStringOptionExact)) << c.what;
        // Saving the loaded image again and comparing whole records also covers fields that have
        // no check of their own above.
        EXPECT_EQ(SavedRecord(read, c.version), record) << c.what;
    }
    ZRValueRelease(missing);
    ZRValueRelease(png);
}

TEST_F(ImageTest, FilesBeforeBlendLevelsKeepAnImagesLevelInItsInkByte)
{
    // blendSrcOver with a level: the level travels in the ink byte; half is the plain blend.
    const struct {
        uint8_t opacity;
        uint8_t ink, readInk, readOpacity;
    } cases[] = {
        {70, 29, 29, 70},
        {50, 29, 18, 100},
        {70, 18, 18, 100},
    };
    for (const auto& c : cases) {
        ZRImage image;
        image.SetInk(c.ink);
        image.SetOpacity(c.opacity);
        const Bytes record = SavedRecord(image, 2400);
        // Folding the level into the ink byte is a matter for the record alone: saving must leave
        // the image's own ink as it was.
        EXPECT_EQ(image.GetInk(), c.ink);
        ZRImage read;
        ASSERT_EQ(LoadedRecord(read, record, 2400), kZRIOStatusNormal);
        // Ink 29 at level 70 survives the trip. At level 50 it comes back as ink 18 with opacity
        // 100, and ink 18 at level 70 loses its level and also reads as 100.
        EXPECT_EQ(read.GetInk(), c.readInk) << int(c.opacity);
        EXPECT_EQ(read.GetOpacity(), c.readOpacity) << int(c.opacity);
    }
}

TEST_F(ImageTest, DamagedDataFailsTheLoad)
{
    ZRImage image;
    ZRDataRef png = PNGFile(4, 4, 0xFF000000);
    ASSERT_TRUE(image.SetText(png));
    ZRValueRelease(png);
    const Bytes whole = SavedRecord(image, 8100);
    // The record cut inside the PNG bytes, and the PNG block's length made larger than the file.
    ASSERT_GT(whole.size(), 60u);
    Bytes cut(whole.begin(), whole.end() - 30);
    Bytes lying = whole;
    const uint8_t kSignature[] = {0x89, 'P', 'N', 'G'};
    auto signature = std::search(lying.begin(), lying.end(), std::begin(kSignature), std::end(kSignature));
    ASSERT_GT(signature - lying.begin(), 4);
    // The four bytes before the signature hold the block's length. Filling them all with 0xF0
    // gives 4042322160, the same in either byte order and far more than the record holds.
    std::fill(signature - 4, signature, uint8_t(0xF0));
    for (const Bytes* record : {&cut, &lying}) {
        // The reader starts one byte in, past the type byte, because Load is called directly on an
        // image and expects what follows it.
        ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(record->data() + 1, record->size() - 1);
        ZRImage read;
        // Any status but normal will do. The two kinds of damage need not be reported alike.
        EXPECT_NE(read.Load(handle, 8100), kZRIOStatusNormal);
        ZRIOHandleRelease(&handle);
    }
}
