/*
 * Exercises a clipboard that holds at most one item made of named byte forms: first alone in
 * memory, then joined to a fake platform clipboard, and last the encodings of path lists, HTML
 * fragments and bitmaps. Small helpers turn C++ strings into the library's data and string objects
 * and back, so expectations can be plain literals. Adding one form may bring others with it, so
 * the tests compare the whole ordered list of type names as well as the bytes. The image converter
 * and the pending error belong to no board, so a test that sets either must clear it again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "platform/raw_clipboard.h"

namespace {

// The returned reference owns the data, so a temporary used through Get() lives until the end of
// the calling statement. The check is an EXPECT because gtest's ASSERT macros only work in
// functions that return void.
ZRAutoRef<ZRDataRef> Bytes(const std::string& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(
        ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), data.Out()));
    return data;
}

// The length is passed along with the pointer, so zero bytes inside the data survive into the
// string.
std::string Text(ZRDataRef data)
{
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
}

ZRAutoRef<ZRStringRef> Str(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

// Cuts each UTF-16 unit down to one char, which is right only for ASCII; the type names and paths
// compared here stay within it.
std::string Utf8(ZRStringRef string)
{
    std::string out;
    std::u16string units(ZRStringGetLength(string), u'\0');
    ZRStringGetChars(string, ZRRange{0, uint32_t(units.size())}, units.data());
    for (char16_t unit : units)
        out += char(unit);
    return out;
}

// Keeps the item's own order, so comparing the result checks where a side form was placed as well
// as that it is there.
std::vector<std::string> Types(const ZRRawClipboardItem& item)
{
    std::vector<std::string> types;
    for (uint32_t i = 0; i < item.GetRepresentationCount(); ++i)
        types.push_back(Utf8(item.GetRepresentationAtIndex(i)->type.Get()));
    return types;
}

TEST(RawClipboardTest, HoldsOneItemAndRefusesASecond)
{
    std::unique_ptr<ZRRawClipboard> board(ZRRawClipboard::CreatePrivate());
    EXPECT_EQ(board->GetItemCount(), 0u);
    ZRRawClipboardItem* item = board->CreateNewItem();
    ASSERT_NE(item, nullptr);
    // The refusal must leave the first item alone: the count stays 1 and index 0 still gives the
    // same pointer.
    EXPECT_EQ(board->CreateNewItem(), nullptr);
    EXPECT_EQ(board->GetItemCount(), 1u);
    EXPECT_EQ(board->GetItemAtIndex(0), item);
    // An index past the last item answers null.
    EXPECT_EQ(board->GetItemAtIndex(1), nullptr);
    board->Clear();
    EXPECT_EQ(board->GetItemCount(), 0u);
}

TEST(RawClipboardTest, NativeTextAndPathListsBringTheirSideFormsOnce)
{
    std::unique_ptr<ZRRawClipboard> board(ZRRawClipboard::CreateSystem());
    ZRRawClipboardItem* item = board->CreateNewItem();
    ASSERT_TRUE(item->AddRepresentation(Str("CF_TEXT").Get(), Bytes("one").Get()));
    // Adding matches names without regard to case. This replaces the bytes in the first slot,
    // keeps the spelling CF_TEXT and brings no second CF_LOCALE.
    ASSERT_TRUE(item->AddRepresentation(Str("cf_text").Get(), Bytes("two").Get()));
    ASSERT_TRUE(item->AddRepresentation(Str("CF_HDROP").Get(), Bytes("x").Get()));
    EXPECT_EQ(Types(*item), (std::vector<std::string>{"CF_TEXT", "CF_LOCALE", "CF_HDROP", "Preferred DropEffect"}));
    EXPECT_EQ(Text(item->GetRepresentationAtIndex(0)->data.Get()), "two");
    // The length of 4 is needed in the expected value: without it the string would end at the
    // first zero byte.
    EXPECT_EQ(Text(item->GetRepresentationAtIndex(1)->data.Get()), std::string("\x09\x04\x00\x00", 4));
    EXPECT_EQ(Text(item->GetRepresentationAtIndex(3)->data.Get()), std::string("\x01\x00\x00\x00", 4));
    // Looking a representation up is exact.
    EXPECT_TRUE(item->HasRepresentation(Str("CF_TEXT").Get()));
    EXPECT_FALSE(item->HasRepresentation(Str("cf_text").Get()));
}

// A converter that knows one picture, "pic", whose bitmap is "dib".
bool FakeConverter(ZRDataRef picture, ZRDataRef* dib)
{
    // Throwing leaves an error pending, which the test below expects after an add that fails.
    if (Text(picture) != "pic")
        return ZRErrorThrowGeneric(ZRSTR("no picture"));
    return ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("dib"), 3, dib);
}

TEST(RawClipboardTest, PicturesBringTheirBitmapOrFailTheAdd)
{
    ZRRawClipboardSetImageConverter(FakeConverter);
    std::unique_ptr<ZRRawClipboard> board(ZRRawClipboard::CreatePrivate());
    ZRRawClipboardItem* item = board->CreateNewItem();
    struct Case {
        const char* type;
        const char* bytes;
        bool added;
        std::vector<std::string> types;
    };
    // The cases share one item, so their order matters and each list contains the forms added
    // before it. The gif and JFIF add only themselves because CF_DIBV5 is already there. The junk
    // that fails as a PNG is accepted as a TIFF.
    const Case kCases[] = {
        {"PNG", "pic", true, {"PNG", "CF_DIBV5"}},
        {"gif", "pic", true, {"PNG", "CF_DIBV5", "gif"}},
        {"JFIF", "pic", true, {"PNG", "CF_DIBV5", "gif", "JFIF"}},
        // A picture that does not decode stays, but the add fails.
        {"PNG", "junk", false, {"PNG", "CF_DIBV5", "gif", "JFIF"}},
        {"TIFF", "junk", true, {"PNG", "CF_DIBV5", "gif", "JFIF", "TIFF"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.bytes);
        EXPECT_EQ(item->AddRepresentation(Str(c.type).Get(), Bytes(c.bytes).Get()), c.added);
        EXPECT_EQ(ZRErrorIsPending(), !c.added);
        // Without the reset, the error of a failed case would still be pending when the next one
        // is checked.
        ZRErrorReset();
        EXPECT_EQ(Types(*item), c.types);
    }
    // The failed add had already replaced the PNG's bytes but left the earlier bitmap, so the two
    // forms now come from different pictures.
    EXPECT_EQ(Text(item->GetData(item->FetchRepresentation(Str("CF_DIBV5").Get()))), "dib");
    EXPECT_EQ(Text(item->GetData(item->FetchRepresentation(Str("PNG").Get()))), "junk");
    // Without a converter pictures are kept alone.
    ZRRawClipboardSetImageConverter(nullptr);
    // The board is emptied first because it would refuse a second item, and the new item must
    // start without the old CF_DIBV5. Junk can then be added, since nothing tries to decode it.
    board->Clear();
    item = board->CreateNewItem();
    EXPECT_TRUE(item->AddRepresentation(Str("PNG").Get(), Bytes("junk").Get()));
    EXPECT_EQ(Types(*item), std::vector<std::string>{"PNG"});
}

TEST(RawClipboardTest, AnotherProgramsDataIsReadOnlyAndEndsOwnership)
{
    std::unique_ptr<ZRRawClipboard> board(ZRRawClipboard::CreateSystem());
    EXPECT_TRUE(board->IsOwned());
    // The two bytes are one little-endian UTF-16 unit, the letter a; the explicit length keeps the
    // zero.
    ASSERT_TRUE(board->TakeExternalItem({{"CF_UNICODETEXT", Bytes(std::string("a\0", 2)).Get()}}));
    EXPECT_FALSE(board->IsOwned());
    EXPECT_TRUE(board->IsExternalData());
    EXPECT_FALSE(board->GetItemAtIndex(0)->AddRepresentation(Str("CF_TEXT").Get(), Bytes("x").Get()));
    // Clearing drops the other program's data, and with it the state that made the board read-only
    // and not owned.
    board->Clear();
    EXPECT_TRUE(board->IsOwned());
    std::unique_ptr<ZRRawClipboard> drag(ZRRawClipboard::CreatePrivate());
    // A private board is not owned even when fresh, unlike the system board at the top of this
    // test.
    EXPECT_FALSE(drag->IsOwned());
}

// A platform clipboard in memory: who owns it, what another program offers, and how often the
// board asked.
class FakePeer final : public ZRRawClipboardPeer {
public:
    // Counts each call, so a test can tell a needed take from a repeated one.
    bool Own(ZRRawClipboard* board) override
    {
        ++owns;
        owner = board;
        return true;
    }
    bool IsOwner(const ZRRawClipboard* board) override { return owner == board; }
    // Fills the list even when it then answers false, so the board has to heed the answer and not
    // just look for forms.
    bool ListForms(const ZRRawClipboard*, std::vector<Form>* forms) override
    {
        *forms = offered;
        return answers;
    }
    bool FetchForm(const ZRRawClipboard*, uint64_t token, ZRDataRef* out) override
    {
        // Counted before the failure check, so failed tries show in the total too.
        ++fetches;
        if (failFetches)
            return false;
        return ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("form"), 4, out) && token != 0;
    }
    bool Flush(const ZRRawClipboard*) override
    {
        ++flushes;
        return true;
    }
    void Forget(const ZRRawClipboard* board) override
    {
        // A board that is not the owner must not end another's ownership.
        if (owner == board)
            owner = nullptr;
    }

    // Compared by address only and never followed. Tests set it to null to play another program
    // taking the clipboard.
    const ZRRawClipboard* owner = nullptr;
    std::vector<Form> offered;
    bool answers = true;
    bool failFetches = false;
    int owns = 0, fetches = 0, flushes = 0;
};

TEST(RawClipboardTest, WithAPeerTheBoardIsThePlatformsClipboard)
{
    // Declared before the board so that it is destroyed after it: an ASSERT that ends the test
    // early leaves the two still joined.
    FakePeer peer;
    std::unique_ptr<ZRRawClipboard> board(ZRRawClipboard::CreateSystem());
    board->SetPeer(&peer);
    // A new item takes the platform's clipboard at once; a push after changes takes it again.
    ZRRawClipboardItem* item = board->CreateNewItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(peer.owns, 1);
    EXPECT_TRUE(board->IsOwned());
    ASSERT_TRUE(item->AddRepresentation(Str("PNG").Get(), Bytes("p").Get()));
    EXPECT_TRUE(board->PushUpdates());
    EXPECT_EQ(peer.owns, 2);
    // Nothing has changed since the last push, so this one succeeds without taking the clipboard
    // again.
    EXPECT_TRUE(board->PushUpdates());
    EXPECT_EQ(peer.owns, 2);
    // Owned contents are not read back.
    peer.offered = {{"CF_UNICODETEXT", 1}};
    EXPECT_TRUE(board->PullUpdates());
    EXPECT_FALSE(board->IsExternalData());
    EXPECT_TRUE(board->FlushData());
    EXPECT_EQ(peer.flushes, 1);

    // Another program takes the clipboard: its forms are listed at a pull and read when asked,
    // once; a form that cannot be read is asked for again.
    peer.owner = nullptr;
    // The loss shows at once, before any pull, because ownership is asked of the peer.
    EXPECT_FALSE(board->IsOwned());
    peer.offered = {{"CF_UNICODETEXT", 1}, {"HTML Format", 2}};
    ASSERT_TRUE(board->PullUpdates());
    ASSERT_TRUE(board->IsExternalData());
    EXPECT_FALSE(board->IsOwned());
    const ZRRawClipboardItem* external = board->GetItemAtIndex(0);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(Types(*external), (std::vector<std::string>{"CF_UNICODETEXT", "HTML Format"}));
    // The pull has listed both names without reading a single byte.
    EXPECT_EQ(peer.fetches, 0);
    peer.failFetches = true;
    EXPECT_EQ(external->GetData(external->GetRepresentationAtIndex(1)), nullptr);
    peer.failFetches = false;
    ASSERT_NE(external->GetData(external->GetRepresentationAtIndex(1)), nullptr);
    EXPECT_EQ(Text(external->GetData(external->GetRepresentationAtIndex(1))), "form");
    // Three GetData calls made two fetches: the one that failed and the first good one. The last
    // call was answered from the bytes already read.
    EXPECT_EQ(peer.fetches, 2);
    EXPECT_FALSE(board->GetItemAtIndex(0)->AddRepresentation(Str("PNG").Get(), Bytes("p").Get()));

    // A platform that does not answer leaves the board empty; nothing offered is no item.
    peer.answers = false;
    EXPECT_FALSE(board->PullUpdates());
    EXPECT_EQ(board->GetItemCount(), 0u);
    peer.answers = true;
    peer.offered.clear();
    EXPECT_TRUE(board->PullUpdates());
    EXPECT_EQ(board->GetItemCount(), 0u);
    // With nothing offered there is no external data left, so the board counts as owned again.
    EXPECT_TRUE(board->IsOwned());

    // Forms named by the peer mean nothing without it.
    peer.offered = {{"PNG", 7}};
    ASSERT_TRUE(board->PullUpdates());
    board->SetPeer(nullptr);
    EXPECT_EQ(board->GetItemCount(), 0u);
}

TEST(ClipboardEncodingTest, PathListsRoundTripAndSurviveForeignData)
{
    ZRAutoRef<ZRDataRef> empty;
    ASSERT_TRUE(ZRRawClipboardEncodeFileList(Str("").Get(), empty.Out()));
    // The first four bytes give the offset of the names, 0x14 = 20, and the 1 at byte 16 marks
    // them as two bytes per character. An empty list is that header and two zero units: 20 + 4 =
    // 24 bytes.
    EXPECT_EQ(Text(empty.Get()), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0", 24));

    ZRAutoRef<ZRDataRef> list;
    ASSERT_TRUE(ZRRawClipboardEncodeFileList(Str("a\nb").Get(), list.Out()));
    // Each name ends with a zero unit and one more ends the list: a, 0, b, 0, 0 is five units, or
    // 10 bytes.
    EXPECT_EQ(Text(list.Get()).substr(20), std::string("a\0\0\0b\0\0\0\0\0", 10));

    // The first list opens with a terminator, so it is empty and the a behind it is not read. In
    // the second, backslashes come back as forward slashes.
    struct Case {
        std::string data;
        const char* paths;  // null: no list
    } cases[] = {
        {std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20) + std::string("\0\0a\0\0\0", 6), ""},
        {std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20) +
             std::string("C\0:\0\\\0a\0\\\0b\0\0\0\0\0", 16),
         "C:/a/b"},
        // Narrow names, and a list whose last terminator is missing.
        {std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20) + std::string("x\0y", 3), "x\ny"},
        // An offset past the data, and a header cut short.
        {std::string("\xff\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20), nullptr},
        {std::string("\x14\0\0", 3), nullptr},
    };
    for (const Case& c : cases) {
        ZRAutoRef<ZRStringRef> paths;
        const bool decoded = ZRRawClipboardDecodeFileList(Bytes(c.data).Get(), paths.Out());
        EXPECT_EQ(decoded, c.paths != nullptr) << c.data.size();
        if (decoded && c.paths != nullptr) {
            EXPECT_EQ(Utf8(paths.Get()), c.paths);
        }
    }
}

TEST(ClipboardEncodingTest, HTMLFragmentsCarryTheirOffsets)
{
    ZRAutoRef<ZRDataRef> wrapped;
    ASSERT_TRUE(ZRRawClipboardEncodeHTMLFragment(Bytes("abc").Get(), wrapped.Out()));
    const std::string text = Text(wrapped.Get());
    // The offsets count from the first byte of the data. The header takes 105 bytes and the
    // document 69, which gives 174. The opening tags and start marker take 33, so the fragment
    // runs from 138 to 141.
    ASSERT_EQ(text.size(), 174u);
    EXPECT_NE(text.find("EndHTML:0000000174\r\n"), std::string::npos);
    EXPECT_NE(text.find("EndFragment:0000000141\r\n"), std::string::npos);
    ZRAutoRef<ZRDataRef> document;
    ASSERT_TRUE(ZRRawClipboardDecodeHTMLFragment(wrapped.Get(), document.Out()));
    EXPECT_EQ(Text(document.Get()), "<html><body><!--StartFragment -->abc<!--EndFragment --></body></html>");

    // The end offset is exclusive. In the second case the two header lines take 14 + 12 = 26
    // bytes, so 27 is the b just after the first bracket, and 31 stops before the slash.
    const struct {
        const char* data;
        const char* document;
    } cases[] = {
        {"StartHTML:5\r\n<b>x</b>", ""},                          // no EndHTML
        {"STARTHTML:27\r\nendhtml:31\r\n<b>x</b>", "b>x<"},       // keys in any case
        {"StartHTML:27\r\nEndHTML:999\r\n<b>x</b>", "<b>x</b>"},  // the end cut to the data
        {"StartHTML:30\r\nEndHTML:20\r\n<b>x</b>", ""},           // a start past the end
        {"StartHTML:x\r\nEndHTML:20\r\n<b>x</b>", ""},            // a value that is no number
    };
    for (const auto& c : cases) {
        ZRAutoRef<ZRDataRef> out;
        // Bad offsets are no failure: the call succeeds and gives an empty document.
        ASSERT_TRUE(ZRRawClipboardDecodeHTMLFragment(Bytes(c.data).Get(), out.Out()));
        EXPECT_EQ(Text(out.Get()), c.document) << c.data;
    }
}

TEST(ClipboardEncodingTest, BitmapsLoseAndRegainTheirFileHeader)
{
    ZRAutoRef<ZRDataRef> shortData;
    // Ten bytes are fewer than the 14 of a bitmap file header, so the result is empty, yet the
    // call succeeds.
    ASSERT_TRUE(ZRRawClipboardEncodeBMPForTransfer(Bytes("0123456789").Get(), shortData.Out()));
    EXPECT_EQ(ZRDataGetLength(shortData.Get()), 0u);

    // A DIB with a 40-byte header, 8 bits and no stated colour count has 256 colours before its
    // pixels: they start at 14 + 40 + 1024.
    std::string dib(40 + 1024 + 4, '\0');
    // Header fields are little-endian and the rest of the string is zero, so setting the low byte
    // is enough: the header size at 0 and the bits per pixel at 14.
    dib[0] = 40;
    dib[14] = 8;
    ZRAutoRef<ZRDataRef> file;
    ASSERT_TRUE(ZRRawClipboardDecodeTransferredBMP(Bytes(dib).Get(), file.Out()));
    const std::string bytes = Text(file.Get());
    ASSERT_EQ(bytes.size(), dib.size() + 14);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The file size is 1068 + 14 = 1082, which fits in the two low bytes read here; the pixel
    // offset below is 1078.
    EXPECT_EQ(uint8_t(bytes[2]) | uint8_t(bytes[3]) << 8, int(dib.size() + 14));
    EXPECT_EQ(uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8, 14 + 40 + 1024);
    ZRAutoRef<ZRDataRef> back;
    // Taking the file header off again must give back the very bytes that went in.
    ASSERT_TRUE(ZRRawClipboardEncodeBMPForTransfer(file.Get(), back.Out()));
    EXPECT_EQ(Text(back.Get()), dib);

    // A version-5 header without colours, and a DIB too short to read: 138.
    std::string v5(124 + 4, '\0');
    v5[0] = char(124);
    // At 32 bits a pixel there is no colour table to count, so the pixels start at 14 + 124 = 138.
    v5[14] = 32;
    for (const std::string& d : {v5, std::string("abc")}) {
        ZRAutoRef<ZRDataRef> f;
        ASSERT_TRUE(ZRRawClipboardDecodeTransferredBMP(Bytes(d).Get(), f.Out()));
        // The cast matters where char is signed: 138 is above 127 and would compare as a negative
        // number.
        EXPECT_EQ(uint8_t(Text(f.Get())[10]), 138);
    }
}

}  // namespace
