/*
 * Puts text, styled text, HTML, pictures, file lists and private data on the shared system board
 * and checks what the matching reads give back. The fixture clears that board before a test and
 * finalizes the clipboards after it, so no test depends on what an earlier one left. Some tests go
 * beneath the board to its raw clipboard, to see the stored representations, the dirty state under
 * nested locks and the takeover by another program's data. The drag board has its own test outside
 * the fixture, because it must stay locked throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "objects/deletion_pool.h"
#include "runtime/clipboard.h"

namespace {

// The length is passed explicitly, so the bytes are not measured by a terminator. A failed
// creation is recorded without ending the test. Callers that write Str(...).Get() rely on the
// temporary reference living until the end of the full expression, which covers the call it is
// passed to.
ZRAutoRef<ZRStringRef> Str(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

ZRAutoRef<ZRDataRef> Bytes(const std::string& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(
        ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), data.Out()));
    return data;
}

std::string Utf8(ZRStringRef string)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRStringEncode(string, kZRStringEncodingUTF8, false, data.Out()));
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
}

// Copies the bytes out by length, so zeros inside binary data survive and the result does not
// depend on the data object staying alive.
std::string Text(ZRDataRef data)
{
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
}

// The bytes of a PNG file of a width x 1 picture of the pixels.
std::string PNGOf(const std::vector<uint32_t>& pixels)
{
    ZRImageBitmap* bitmap = nullptr;
    EXPECT_TRUE(ZRImageBitmapCreate(uint32_t(pixels.size()), 1, &bitmap));
    std::copy(pixels.begin(), pixels.end(), bitmap->pixels);
    // Has to follow the copy, since the pixels are written straight into the buffer and the check
    // can only judge what is already there.
    ZRImageBitmapCheckTransparency(bitmap);
    ZRAutoRef<ZRDataRef> png;
    EXPECT_TRUE(ZRImageBitmapEncodePNG(bitmap, png.Out()));
    ZRImageBitmapFree(bitmap);
    return Text(png.Get());
}

class ClipboardTest : public ::testing::Test {
protected:
    // Styled text travels in a carrier object, which goes through the deletion pools.
    void SetUp() override
    {
        ASSERT_TRUE(ZRDeletionPoolsInitialize());
        ZRClipboard::System().Clear();
    }
    void TearDown() override
    {
        // The clipboards go first: a carrier object they let go of still needs the deletion pools,
        // which are torn down on the next line.
        ZRClipboardsFinalize();
        ZRDeletionPoolsFinalize();
    }
    ZRClipboard& board = ZRClipboard::System();
};

TEST_F(ClipboardTest, EmptyBoardReadsNothing)
{
    EXPECT_TRUE(board.IsEmpty());
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRDataRef> data;
    ZRAutoRef<ZRValueRef> value;
    EXPECT_FALSE(board.CopyAsText(text.Out()));
    EXPECT_FALSE(board.CopyAsStyledText(data.Out()));
    EXPECT_FALSE(board.CopyAsImage(data.Out()));
    EXPECT_FALSE(board.CopyAsFileList(text.Out()));
    EXPECT_FALSE(board.CopyPrivateData(value.Out()));
}

TEST_F(ClipboardTest, TextIsStoredForPeersAndReadWithLineFeeds)
{
    // Covers three line breaks at once: the CR LF pair collapses to one line feed, the lone CR
    // becomes a line feed, and U+2028 comes back as a vertical tab.
    ASSERT_TRUE(board.AddText(Str("a\r\nb\rc\u2028d").Get()));
    const ZRRawClipboardItem* item = board.GetRawClipboard()->GetItemAtIndex(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetRepresentationCount(), 3u);  // UTF-16, native and the locale beside it
    EXPECT_EQ(Utf8(item->GetRepresentationAtIndex(0)->type.Get()), "CF_UNICODETEXT");
    EXPECT_EQ(Utf8(item->GetRepresentationAtIndex(1)->type.Get()), "CF_TEXT");
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(board.CopyAsText(text.Out()));
    EXPECT_EQ(Utf8(text.Get()), "a\nb\nc\vd");
}

TEST_F(ClipboardTest, TextReplacesStyledFormsAndPicturesJoinText)
{
    ASSERT_TRUE(board.AddStyledTextFromHTML(Str("<p><b>bold</b> words</p>").Get()));
    EXPECT_TRUE(board.HasStyledTextInAnyForm());
    EXPECT_TRUE(board.HasKind(kZRRawClipboardTypeRTF));
    ZRAutoRef<ZRStringRef> plain;
    ASSERT_TRUE(board.CopyAsText(plain.Out()));
    EXPECT_NE(Utf8(plain.Get()).find("bold words"), std::string::npos);

    // Plain text drops the styled forms added above, while the picture added next leaves this text
    // in place.
    ASSERT_TRUE(board.AddText(Str("plain").Get()));
    EXPECT_FALSE(board.HasStyledTextInAnyForm());
    const std::string png = PNGOf({0xFF102030});
    ASSERT_TRUE(board.AddImage(Bytes(png).Get()));
    EXPECT_TRUE(board.HasPlainText());
    ZRAutoRef<ZRDataRef> image;
    ASSERT_TRUE(board.CopyAsImage(image.Out()));
    // The picture comes back byte for byte, although adding it also involves decoding it.
    EXPECT_EQ(Text(image.Get()), png);
    EXPECT_FALSE(board.AddImage(Bytes("not a picture").Get()));
}

TEST_F(ClipboardTest, StyledTextConvertsBetweenItsForms)
{
    ZRAutoRef<ZRDataRef> pickle;
    ASSERT_TRUE(ZRClipboardStyledTextFromPlainText(Str("one\ntwo").Get(), pickle.Out()));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRClipboardStyledTextToPlainText(pickle.Get(), text.Out()));
    EXPECT_EQ(Utf8(text.Get()), "one\ntwo");
    ZRAutoRef<ZRDataRef> rtf;
    ASSERT_TRUE(ZRClipboardStyledTextToRTF(pickle.Get(), rtf.Out()));
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(Text(rtf.Get()).rfind("{\\rtf1", 0), 0u);
    ZRAutoRef<ZRDataRef> back;
    ASSERT_TRUE(ZRClipboardStyledTextFromRTF(rtf.Get(), back.Out()));
    ASSERT_TRUE(ZRClipboardStyledTextToPlainText(back.Get(), text.Out()));
    EXPECT_EQ(Utf8(text.Get()), "one\ntwo");
    // Bytes that are no pickle convert to nothing.
    EXPECT_FALSE(ZRClipboardStyledTextToPlainText(Bytes("WEXM8100junk").Get(), text.Out()));
}

TEST_F(ClipboardTest, HTMLIsWrappedAndComesBackWhole)
{
    ASSERT_TRUE(board.AddHTMLText(Str("abc").Get()));
    ZRAutoRef<ZRDataRef> stored;
    ASSERT_TRUE(board.CopyData(kZRRawClipboardTypeHTML, stored.Out()));
    // The markup read back below is 69 bytes long: 12 + 21 + 3 + 19 + 14. The other 105 of the 174
    // stored bytes are therefore wrapping that CopyAsHTMLText strips again.
    EXPECT_EQ(ZRDataGetLength(stored.Get()), 174u);
    ZRAutoRef<ZRStringRef> html;
    ASSERT_TRUE(board.CopyAsHTMLText(html.Out()));
    EXPECT_EQ(Utf8(html.Get()), "<html><body><!--StartFragment -->abc<!--EndFragment --></body></html>");
}

TEST_F(ClipboardTest, OnlyTheOutermostUnlockPushes)
{
    ZRRawClipboard* raw = board.GetRawClipboard();
    // Locks nest. After two locks the first unlock leaves one outstanding, so the added text is
    // still unpushed and the raw clipboard dirty; the second unlock pushes it.
    board.Lock();
    board.Lock();
    ASSERT_TRUE(board.AddText(Str("x").Get()));
    board.Unlock();
    EXPECT_TRUE(raw->IsDirty());
    board.Unlock();
    EXPECT_FALSE(raw->IsDirty());
    EXPECT_FALSE(board.IsLocked());
    // More unlocks than locks change nothing.
    EXPECT_TRUE(board.Unlock());
    EXPECT_FALSE(board.IsLocked());
}

TEST_F(ClipboardTest, AnotherProgramsCopyEndsPrivateDataAndIsReplacedWhole)
{
    ASSERT_TRUE(board.SetPrivateData(Bytes("mine").Get()));
    EXPECT_TRUE(board.HasPrivateData());
    // The size is given because the literal holds zeros and would otherwise end after "h". The six
    // bytes are little-endian UTF-16 for "h", "i" and a terminating zero, which must not show up
    // in the text read.
    const std::string foreign("h\0i\0\0\0", 6);
    ASSERT_TRUE(board.GetRawClipboard()->TakeExternalItem({{"CF_UNICODETEXT", Bytes(foreign).Get()}}));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(board.CopyAsText(text.Out()));
    EXPECT_EQ(Utf8(text.Get()), "hi");
    EXPECT_FALSE(board.HasPrivateData());
    // The first add after another program's data starts afresh.
    ASSERT_TRUE(board.AddData(kZRRawClipboardTypePNG, Bytes(PNGOf({0xFF102030})).Get()));
    EXPECT_FALSE(board.HasPlainText());
    EXPECT_TRUE(board.GetRawClipboard()->IsOwned());
}

TEST_F(ClipboardTest, PicturesBringTheirBitmapAndMustDecode)
{
    // A picture brings the bitmap of its pixels, which reads back as a BMP file.
    ASSERT_TRUE(board.AddImage(Bytes(PNGOf({0xFF102030, 0x80405060})).Get()));
    EXPECT_TRUE(board.HasKind(kZRRawClipboardTypePNG));
    ASSERT_TRUE(board.HasBMP());
    ZRAutoRef<ZRDataRef> dib;
    ASSERT_TRUE(board.CopyData(kZRRawClipboardTypeDIBV5, dib.Out()));
    // A 124-byte V5 header and two pixels of four bytes each.
    EXPECT_EQ(ZRDataGetLength(dib.Get()), 124u + 8u);
    ZRAutoRef<ZRDataRef> bmp;
    ASSERT_TRUE(board.CopyAsBMP(bmp.Out()));
    const std::string file = Text(bmp.Get());
    ASSERT_EQ(file.size(), 14u + 124u + 8u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // The pixel offset in the BMP file header: 0x8A is 138, which is 14 bytes of file header plus
    // 124 of bitmap header.
    EXPECT_EQ(file.substr(10, 4), std::string("\x8A\0\0\0", 4));
    // Pixels are stored low byte first, so 0xFF102030 becomes 30 20 10 FF. The half-transparent
    // pixel keeps its colour values unscaled by its alpha of 0x80.
    EXPECT_EQ(file.substr(138), std::string("\x30\x20\x10\xFF\x60\x50\x40\x80", 8));
    // The picture itself is still what an image read gives.
    ZRAutoRef<ZRDataRef> image;
    ASSERT_TRUE(board.CopyAsImage(image.Out()));
    EXPECT_EQ(Text(image.Get()), PNGOf({0xFF102030, 0x80405060}));

    // Bytes that only look like a picture fail the add, of whichever kind they claim to be.
    board.Clear();
    for (uint32_t kind : {kZRRawClipboardTypePNG, kZRRawClipboardTypeGIF, kZRRawClipboardTypeJPEG}) {
        SCOPED_TRACE(kind);
        // The bytes begin with a real GIF signature, so for the GIF kind a check of the signature
        // alone would let them through.
        EXPECT_FALSE(board.AddData(kind, Bytes("GIF89a and no more").Get()));
        // Drops any error the refused add left pending, so it cannot reach the next round.
        ZRErrorReset();
        EXPECT_FALSE(board.HasBMP());
    }
    // A complete eight-byte PNG signature with no valid chunk after it.
    EXPECT_FALSE(board.AddImage(Bytes(std::string("\x89PNG\r\n\x1a\n", 8) + "rest").Get()));
    ZRErrorReset();
}

TEST_F(ClipboardTest, FileListsAreAlsoText)
{
    ASSERT_TRUE(board.AddFileList(Str("/a/b.txt\n/c").Get()));
    ZRAutoRef<ZRStringRef> files;
    ASSERT_TRUE(board.CopyAsFileList(files.Out()));
    EXPECT_EQ(Utf8(files.Get()), "/a/b.txt\n/c");
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(board.CopyAsText(text.Out()));
    EXPECT_EQ(Utf8(text.Get()), "/a/b.txt\n/c");
}

// Runs without the fixture, so it finalizes the clipboards itself. It adds plain text only, which
// needs no carrier object and hence no deletion pools.
TEST(DragBoardTest, StaysLockedAndStartsEmpty)
{
    ZRClipboard& drag = ZRClipboard::Drag();
    EXPECT_TRUE(drag.IsLocked());
    EXPECT_TRUE(drag.IsEmpty());
    ASSERT_TRUE(drag.AddText(Str("dragged").Get()));
    // Its own lock and unlock leave it locked, so the raw view of the drag data stays readable.
    EXPECT_TRUE(drag.IsLocked());
    drag.Clear();
    EXPECT_TRUE(drag.IsEmpty());
    EXPECT_TRUE(drag.IsLocked());
    ZRClipboardsFinalize();
}

}  // namespace
