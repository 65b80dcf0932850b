// HyperCard import: the three containers of one stack give one result, the blocks become cards,
// groups, buttons and fields with their texts and styles, pictures decode to known rows, the
// resource fork's icons, cursors and sounds convert, and damaged files fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>

#include "controls/button.h"
#include "controls/control_templates.h"
#include "controls/field.h"
#include "controls/group.h"
#include "controls/image.h"
#include "engine/objects/stack_fixture.h"
#include "exec/exec_context.h"
#include "fields/block.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "images/image_bitmap.h"
#include "hypercard_builder.h"
#include "hypercard_reader.h"
#include "media/audio_clip.h"
#include "objects/card.h"
#include "objects/list_node.h"
#include "objects/text_style.h"
#include "storage/hypercard_import.h"
#include "storage/io_handle.h"
#include "syntax/property_code.h"

using namespace hypercard_test;

namespace {

// Null counts as the empty string. The result is in native bytes, which is why expected scripts
// below hold values such as \x93.
std::string Native(ZRStringRef string)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(
        ZRStringEncode(string != nullptr ? string : kZREmptyString, kZRStringEncodingNative, false, data.Out()));
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
}

Bytes Snd(uint8_t baseNote, uint16_t rate, const Bytes& samples, uint8_t encoding = 0)
{
    // These 20 bytes lead up to the sound header, and the number at 16 is that header's offset.
    // The header takes 22 bytes more, so the samples start at 42.
    Bytes b(20, 0);
    Put16(b, 0, 1);
    Put16(b, 2, 1);
    Put16(b, 10, 1);
    Put16(b, 12, 0x8051);
    Put32(b, 16, 20);
    Bytes header(22, 0);
    Put32(header, 4, uint32_t(samples.size()));
    // The whole part of the rate; the two bytes of its fraction stay zero.
    Put16(header, 8, rate);
    header[20] = encoding;
    header[21] = baseNote;
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

Bytes Icon()
{
    Bytes bits(128, 0);
    bits[0] = 0x80;
    return bits;
}

Bytes Cursor()
{
    Bytes b(68, 0);
    // The picture's 32 bytes come first, then the mask's. The mask covers one pixel more than the
    // picture: three against two in the first row.
    b[0] = 0xC0;
    b[32] = 0xE0;
    Put16(b, 64, 3);  // vertical
    Put16(b, 66, 5);  // horizontal
    return b;
}

// A picture of one 32-pixel row band: row 0 copied as given, row 1 all set.
Bytes TwoRowPicture()
{
    // 0x80 takes the next four bytes as a row, and 0x82 makes a set row without any data.
    return {0x80, 0xF0, 0x0F, 0x00, 0x01, 0x82};
}

// The data fork of a small stack of layout 2: two cards on one background, the second first
// in page order, with fields, buttons, a styled text and a card picture.
Bytes DataFork(uint8_t layout = 2)
{
    // The layout goes into the STAK block alone; the other records are written in layout 2
    // whatever it is.
    Object background;
    background.id = 50;
    background.name = "bg";
    background.script = "on mouseUp\r  beep\rend mouseUp";
    Part bgField;
    bgField.id = 1;
    bgField.type = 2;
    bgField.name = "notes";
    bgField.style = 7;
    Part bgButton;
    bgButton.id = 2;
    bgButton.type = 1;
    bgButton.name = "check";
    bgButton.style = 5;
    bgButton.flagsLow = 0x10;  // not shared: each card keeps its hilite
    background.parts = {bgField, bgButton};
    background.contents = {Content{1, "shared background text", {}}};

    Object first;
    first.id = 100;
    first.backgroundId = 50;
    first.name = "first";
    first.bitmapId = 300;
    Part own;
    own.id = 3;
    own.type = 2;
    own.name = "lines";
    Part defaultButton;
    defaultButton.id = 4;
    defaultButton.type = 1;
    defaultButton.style = 9;
    defaultButton.name = "OK";
    // ResourcesFork has no ICON with this number, so the importer has to find a replacement.
    defaultButton.iconId = 2002;
    defaultButton.flagsLow = 0x80;
    first.parts = {own, defaultButton};
    // -3 is this card's own field. 1 and 2 are parts of the background: its field gets this card's
    // text, and the text "1" for its button means hilited on this card, while the second card has
    // "0".
    first.contents = {Content{-3, "line one\rline two\rline three", {}}, Content{1, "first card text", {}},
                      Content{2, "1", {}}};

    Object second;
    second.id = 101;
    second.backgroundId = 50;
    second.name = "second";
    second.script = "on openCard\r  if 1 \xAD 2 then put \xD2x\xD3\rend openCard";
    // The run at 6 starts with the B: five letters and a space come before it.
    second.contents = {Content{-5, "plain BOLD", {{0, 0}, {6, 1}}}, Content{2, "0", {}}};
    Part styled;
    styled.id = 5;
    styled.type = 2;
    styled.name = "styled";
    Part menu;
    menu.id = 6;
    menu.type = 1;
    menu.style = 11;
    menu.name = "choices";
    // For this popup menu the title width becomes the width of the label, and the icon number
    // becomes the chosen line.
    menu.titleWidth = 40;
    menu.iconId = 2;
    // Large enough that the imported text height reaches the limit of 16 bits.
    menu.textSize = 60000;
    second.parts = {styled, menu};
    second.contents.push_back(Content{-6, "one\rtwo\rthree", {}});

    const int16_t rect[4] = {0, 0, 2, 32};
    // The first card's block stands before the second's while the page lists 101 before 100, so a
    // check of the card order shows that the page decides it.
    return Join({Stak(layout, 640, 480, "on openStack\r  global g\rend openStack"), FontTable({{3, "Geneva"}}),
                 StyleTable({{0, -1, 0, 12}, {1, 3, 0x100, 14}}), List(8), Page({{101, false}, {100, true}}),
                 ObjectBlock(background, false), ObjectBlock(first, true), ObjectBlock(second, true),
                 BitmapBlock(300, rect, TwoRowPicture()), Tail()});
}

Bytes ResourcesFork()
{
    // The last sample is 0x90, the BinHex run mark, so the escape for that byte is used as well.
    Bytes samples = {0x80, 0xFF, 0x00, 0x90};
    // Base note 72 is twelve semitones above 60, so the sound is expected at half its rate, 11127.
    // The STR resource is there as a type that is not converted.
    return ResourceFork({{"ICON", 128, "hand", Icon()},
                         {"CURS", 200, "arrow", Cursor()},
                         {"snd ", 300, "boing", Snd(72, 22254, samples)},
                         {"STR ", 5, "x", {0, 1}}});
}

class HyperCardImportTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRControlTemplatesCreate());
    }
    void TearDown() override
    {
        // The stacks go before the templates and the base fixture, the reverse of the order they
        // were made in.
        for (ZRStack* stack : m_stacks)
            delete stack;
        ZRControlTemplatesRelease();
        StackTest::TearDown();
    }

    // Imports from memory and keeps the result in m_status. A stack that was made belongs to the
    // fixture, which deletes it in TearDown, so callers must not. On failure the result is null.
    ZRStack* Import(const Bytes& file, const char* path = "/stacks/Home Stack")
    {
        ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(file.data(), file.size());
        ZRAutoRef<ZRStringRef> name;
        EXPECT_TRUE(ZRStringCreateWithCString(path, name.Out()));
        // A made-up address that is never followed: if a failed import left the variable alone,
        // the check for null below would notice.
        ZRStack* stack = reinterpret_cast<ZRStack*>(1);
        m_status = ZRHyperCardImport(name.Get(), handle, &stack);
        ZRIOHandleRelease(&handle);
        if (m_status != 0) {
            EXPECT_EQ(stack, nullptr);
            return nullptr;
        }
        m_stacks.push_back(stack);
        return stack;
    }

    static std::string Status()
    {
        // The call names no import, so a test makes it right after the one it is about.
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRHyperCardCopyImportStatus(text.Out()));
        return Native(text.Get());
    }

    // Everything the build made, as text: cards in order with their objects, and every control
    // with its kind, names, rectangle, flags and its texts on each card.
    static std::string Describe(ZRStack* stack)
    {
        std::string out = Native(ZRNameGetString(stack->GetName())) + " " + std::to_string(stack->GetRect().width) +
                          "x" + std::to_string(stack->GetRect().height) + "\n";
        // The cards are walked first and their ids kept, because the fields and buttons below are
        // then asked for their state on each card.
        std::vector<uint32_t> cards;
        ZRRingForEach(stack->GetCards(), [&](ZRCard* card) {
            out += "card " + std::to_string(card->GetId()) + (card->IsMarked() ? " marked" : "") + ":";
            for (uint32_t id : card->GetObjectIds())
                out += " " + std::to_string(id);
            out += "\n";
            cards.push_back(card->GetId());
            return true;
        });
        // A std::function, since the walk calls itself for the controls inside a group, indented
        // by two more blanks each time.
        std::function<void(ZRControl*, const std::string&)> control = [&](ZRControl* c, const std::string& indent) {
            const ZRRectangle& r = c->GetRect();
            out += indent + c->GetTypeName() + " " + std::to_string(c->GetId()) + " alt " +
                   std::to_string(c->GetAltId()) + " \"" + Native(ZRNameGetString(c->GetName())) + "\" " +
                   std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                   std::to_string(r.height) + " flags " + std::to_string(c->GetFlags()) + "\n";
            if (auto* field = dynamic_cast<ZRField*>(c)) {
                for (uint32_t id : cards) {
                    ZRAutoRef<ZRStringRef> text;
                    // A field for which CopyText returns false on a card adds no line for it.
                    if (field->CopyText(id, text.Out()))
                        out += indent + "  on " + std::to_string(id) + ": " + Native(text.Get()) + "\n";
                }
            }
            if (auto* button = dynamic_cast<ZRButton*>(c)) {
                out += indent + "  text " + Native(button->GetText()) + " icon " + std::to_string(button->GetIconId(0));
                for (uint32_t id : cards)
                    out += button->GetHilite(id) ? " hilite on " + std::to_string(id) : "";
                out += "\n";
            }
            // The comma runs the walk of the child and then returns true, so the ring goes on to
            // its end.
            if (auto* group = dynamic_cast<ZRGroup*>(c))
                ZRRingForEach(group->GetControls(),
                              [&](ZRControl* child) { return control(child, indent + "  "), true; });
        };
        ZRRingForEach(stack->GetControls(), [&](ZRControl* c) { return control(c, ""), true; });
        // Clips come last, so those from a resource fork add lines only after all the controls.
        ZRRingForEach(stack->GetAudioClips(), [&](ZRObject* o) {
            auto* clip = static_cast<ZRAudioClip*>(o);
            out += "audioclip \"" + Native(ZRNameGetString(clip->GetName())) + "\" rate " +
                   std::to_string(clip->GetRate()) + " size " + std::to_string(clip->GetSize()) + "\n";
            return true;
        });
        return out;
    }

    template <typename T>
    static T* Find(ZRStack* stack, const char* name)
    {
        T* found = nullptr;
        // Looks inside groups too. A match returns false, which ends this ring, and the same test
        // after the inner walk ends the outer ones. The result stays null when no control has both
        // the type and the name.
        std::function<bool(ZRControl*)> visit = [&](ZRControl* c) {
            if (auto* typed = dynamic_cast<T*>(c); typed != nullptr && Native(ZRNameGetString(c->GetName())) == name)
                found = typed;
            if (auto* group = dynamic_cast<ZRGroup*>(c))
                ZRRingForEach(group->GetControls(), visit);
            return found == nullptr;
        };
        ZRRingForEach(stack->GetControls(), visit);
        return found;
    }

    uint32_t m_status = 0;
    // Owned here until TearDown, so a test can keep several stacks alive and compare them.
    std::vector<ZRStack*> m_stacks;
};

TEST_F(HyperCardImportTest, EveryContainerGivesTheSameStack)
{
    const Bytes data = DataFork();
    const Bytes resources = ResourcesFork();
    ZRStack* bare = Import(data);
    ZRStack* macBinary = Import(MacBinary("Home Stack", data, resources));
    ZRStack* binHex = Import(BinHex("Home Stack", data, resources));
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(macBinary, nullptr);
    ASSERT_NE(binHex, nullptr);
    const std::string described = Describe(macBinary);
    EXPECT_EQ(Describe(binHex), described);
    // The bare data fork has no resource fork: the same stack without icons, cursors and sounds.
    const std::string withoutResources = Describe(bare);
    // Only a common start is asked for: the groups and clips from the resource fork must come
    // after what the data fork made, adding lines without changing those before.
    EXPECT_EQ(described.compare(0, withoutResources.size(), withoutResources), 0) << described << withoutResources;

    // Cards in page order with the page's mark; the background group then the card's picture and
    // parts on each card.
    EXPECT_NE(described.find("Home Stack 640x480\ncard 101: 50 "), std::string::npos) << described;
    EXPECT_NE(described.find("\ncard 100 marked: 50 300 "), std::string::npos) << described;
    // The background has a text of its own for this field, but the card's content replaces it
    // here.
    EXPECT_NE(described.find("  on 100: first card text\n"), std::string::npos) << described;
    EXPECT_NE(described.find("  on 100: line one\nline two\nline three\n"), std::string::npos) << described;
    EXPECT_NE(described.find("hilite on 100\n"), std::string::npos) << described;
    EXPECT_NE(described.find("audioclip \"boing\" rate 11127 size 4\n"), std::string::npos) << described;
    EXPECT_TRUE(macBinary->IsHCStack());
    EXPECT_TRUE(macBinary->IsHCAddressing());
    EXPECT_TRUE(macBinary->GetFileName() == nullptr || ZRStringIsEmpty(macBinary->GetFileName()));
    EXPECT_EQ(Native(macBinary->GetStoredScript()), "on openStack\n  global g\nend openStack");
    // 300 is the largest block number in the data fork, so the stack's own number must lie above
    // all of them.
    EXPECT_GT(macBinary->GetId(), 300u);
}

TEST_F(HyperCardImportTest, PartsBecomeControls)
{
    ZRStack* stack = Import(MacBinary("s", DataFork(), ResourcesFork()));
    ASSERT_NE(stack, nullptr);

    ZRButton* ok = Find<ZRButton>(stack, "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->GetFlag(kZRButtonFlagDefault));
    // Style 9 sets the default flag and leaves the style bits at zero, where the check box's 5
    // gives 3 and the popup's 11 gives 5.
    EXPECT_EQ(ok->GetFlags() & kZRButtonFlagStyle, 0u);
    EXPECT_EQ(ok->GetIconId(0), 361u);  // not in the file: the built-in table's
    EXPECT_TRUE(ok->GetFlag(kZRButtonFlagShowIcon | kZRButtonFlagShowName));
    // The part record asks for 12, so 9 is the importer's choice for this button and not a copy.
    EXPECT_EQ(ok->GetTextSize(), 9);
    ZRButton* check = Find<ZRButton>(stack, "check");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetFlags() & kZRButtonFlagStyle, 3u);
    EXPECT_FALSE(check->GetFlag(kZRButtonFlagSharedHilite));

    ZRButton* choices = Find<ZRButton>(stack, "choices");
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->GetFlags() & kZRButtonFlagStyle, 5u);
    EXPECT_EQ(choices->GetMenuMode(), 9);
    EXPECT_EQ(choices->GetMenuHistory(), 2);
    EXPECT_EQ(choices->GetTextHeight(), UINT16_MAX);  // past 16 bits: the tallest, not wrapped
    EXPECT_EQ(Native(choices->GetText()), "one\ntwo\nthree");
    ZRExecContext ctxt;
    uint32_t labelWidth = 0;
    EXPECT_TRUE(choices->GetUnsignedProp(ctxt, 0, kZRPropertyLabelWidth, false, &labelWidth));
    EXPECT_EQ(labelWidth, 40u);

    ZRField* notes = Find<ZRField>(stack, "notes");
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(notes->GetVScrollbar(), nullptr);
    // The alternate id keeps the number the part had in the file.
    EXPECT_EQ(notes->GetAltId(), 1);
    EXPECT_EQ(notes->GetMargins().left, 8);

    // Three lines without runs: three paragraphs with no character styles.
    ZRField* lines = Find<ZRField>(stack, "lines");
    ASSERT_NE(lines, nullptr);
    ZRParagraphList* paragraphs = lines->GetParagraphs(100);
    ASSERT_NE(paragraphs, nullptr);
    ASSERT_EQ(paragraphs->size(), 3u);
    for (const auto& paragraph : *paragraphs)
        for (const ZRBlock& block : paragraph->PeekBlocks()) {
            // The value is never read: GetTextStyle has to return false, which tells that the
            // block has no style of its own.
            uint16_t style;
            EXPECT_FALSE(block.GetTextStyle(&style));
        }

    // The run from 6 is style 1: Geneva, 14, bold.
    ZRField* styled = Find<ZRField>(stack, "styled");
    ASSERT_NE(styled, nullptr);
    paragraphs = styled->GetParagraphs(101);
    ASSERT_NE(paragraphs, nullptr);
    ASSERT_EQ(paragraphs->size(), 1u);
    const ZRBlock* bold = nullptr;
    // Finds the block by where it starts, so the test does not depend on how many blocks the text
    // before it has.
    for (const ZRBlock& block : (*paragraphs)[0]->PeekBlocks())
        if (block.GetIndex() == 6)
            bold = &block;
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->GetSize(), 4);
    uint16_t style = 0, size = 0;
    ZRAutoRef<ZRNameRef> font;
    EXPECT_TRUE(bold->GetTextStyle(&style));
    EXPECT_EQ(style, kZRTextStyleBold);
    EXPECT_TRUE(bold->GetTextSize(&size));
    EXPECT_EQ(size, 14);
    EXPECT_TRUE(bold->GetFontName(font.Out()));
    // The style entry holds font number 3, which the FTBL block names.
    EXPECT_EQ(Native(ZRNameGetString(font.Get())), "Geneva");

    // The script marks become the engine's spellings.
    ZRCard* second = stack->GetCardById(101);
    ASSERT_NE(second, nullptr);
    // 0xAD becomes the two-character not-equal sign, and the curly quotes 0xD2 and 0xD3 become
    // 0x93 and 0x94.
    EXPECT_EQ(Native(second->GetStoredScript()), "on openCard\n  if 1 <> 2 then put \x93x\x94\nend openCard");

    // The icon and cursor groups; the cursor keeps its hot spot.
    ZRImage* hand = Find<ZRImage>(stack, "hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetRect().width, 32);
    ZRImage* arrow = Find<ZRImage>(stack, "arrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetRect().width, 16);
    // The resource stores vertical before horizontal, so a reader that took them in the usual
    // order would swap 5 and 3.
    EXPECT_EQ(arrow->GetXHot(), 5);
    EXPECT_EQ(arrow->GetYHot(), 3);
    EXPECT_NE(Find<ZRGroup>(stack, "HC Icons"), nullptr);
    EXPECT_NE(Find<ZRGroup>(stack, "HC cursors"), nullptr);
}

TEST_F(HyperCardImportTest, PictureMaskMakesWhiteAndClearPixels)
{
    Object card;
    card.id = 10;
    card.bitmapId = 300;
    card.flags = 0x20;                       // picture hidden
    const int16_t rect[4] = {5, 40, 7, 60};  // widened to 32..64
    // In both pictures 0x80 copies a row and 0x81 gives a clear one. Byte 1 of the image is 0x40,
    // which is pixel 8 + 1 = 9; byte 1 of the mask is 0x60, which is pixels 9 and 10.
    const Bytes image = {0x80, 0x00, 0x40, 0x00, 0x00, 0x81};
    const Bytes mask = {0x80, 0x00, 0x60, 0x00, 0x00, 0x81};
    ZRStack* stack =
        Import(Join({Stak(2, 0, 0, ""), ObjectBlock(card, true), BitmapBlock(300, rect, image, rect, mask), Tail()}));
    ASSERT_NE(stack, nullptr);
    ZRImage* picture = nullptr;
    // Found by number, which is that of the BMAP block.
    ZRRingForEach(stack->GetControls(), [&](ZRControl* c) {
        if (c->GetId() == 300)
            picture = dynamic_cast<ZRImage*>(c);
        return picture == nullptr;
    });
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->GetFlag(kZRObjectFlagVisible));
    const ZRRectangle& r = picture->GetRect();
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{32, 5, 32, 2}));
    ZRImageBitmap* pixels = picture->CopyFrameAtRectSize();
    ASSERT_NE(pixels, nullptr);
    // The stride is in bytes and a pixel takes four. x counts from the widened edge at 32, so 9
    // here is 41 on the card.
    auto at = [&](uint32_t x, uint32_t y) { return pixels->pixels[y * pixels->stride / 4 + x]; };
    EXPECT_EQ(at(9, 0), 0xFF000000u);   // image set: black
    EXPECT_EQ(at(10, 0), 0xFFFFFFFFu);  // inside the mask only: white
    EXPECT_EQ(at(11, 0) >> 24, 0u);     // outside both: clear
    EXPECT_EQ(at(9, 1) >> 24, 0u);
    // CopyFrameAtRectSize hands the bitmap over to the caller, so it is freed here.
    ZRImageBitmapFree(pixels);
}

TEST_F(HyperCardImportTest, ButtonIconsFromTheFileKeepTheirNumbers)
{
    struct Case {
        int16_t icon;
        uint8_t style;
        uint32_t shown;
    };
    // 128 is in the file and keeps its number. 2002 is not, and gives 361 as in the test above;
    // 7777 gives 330. Number 0 means no icon, and style 5, the check box, shows none even when the
    // record has a number.
    static constexpr Case kCases[] = {{128, 0, 128}, {2002, 0, 361}, {0, 0, 0}, {7777, 0, 330}, {2002, 5, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.icon);
        Object card;
        card.id = 10;
        Part button;
        button.name = "b";
        button.iconId = c.icon;
        button.style = c.style;
        card.parts = {button};
        ZRStack* stack = Import(MacBinary("s", Join({Stak(2, 0, 0, ""), ObjectBlock(card, true), Tail()}),
                                          ResourceFork({{"ICON", 128, "", Icon()}})));
        ASSERT_NE(stack, nullptr);
        ZRButton* made = Find<ZRButton>(stack, "b");
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetIconId(0), c.shown);
        EXPECT_EQ(made->GetFlag(kZRButtonFlagShowIcon), c.shown != 0);
    }
}

TEST_F(HyperCardImportTest, CardSizeFollowsTheLayout)
{
    struct Case {
        uint8_t layout;
        uint16_t width, height;
        uint16_t expectWidth, expectHeight;
    };
    // Layouts 0 and 1 come out as 512 by 342 whatever the block says. Layout 2 uses the stored
    // size, but a zero width drops both numbers, the height of 480 included.
    static constexpr Case kCases[] = {
        {0, 640, 480, 512, 342}, {1, 640, 480, 512, 342}, {2, 640, 480, 640, 480}, {2, 0, 480, 512, 342}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.layout);
        ZRStack* stack = Import(Join({Stak(c.layout, c.width, c.height, ""), Tail()}));
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(stack->GetRect().width, c.expectWidth);
        EXPECT_EQ(stack->GetRect().height, c.expectHeight);
    }
    // Layout 3 is not accepted, so there is no stack at all.
    EXPECT_EQ(Import(Join({Stak(3, 640, 480, ""), Tail()})), nullptr);
}

TEST_F(HyperCardImportTest, ReadsTheFirstLayout)
{
    // Layout 1 places the card fields four bytes earlier and keeps contents as bare texts.
    Part field;
    field.id = 1;
    field.type = 2;
    field.name = "old";
    // 46 bytes where layout 2 has 50, with the part count at 32 instead of 36. The part record
    // itself is built the same way for both.
    Bytes background(46, 0);
    Put16(background, 32, 1);
    Bytes part = PartRecord(field);
    background.insert(background.end(), part.begin(), part.end());
    background.insert(background.end(), {'b', 0, 0});
    Bytes card(50, 0);
    // The background number at 32 and the count of contents at 44 are each four less than in
    // ObjectBlock. The part count at 36 stays zero.
    Put32(card, 32, 50);
    Put16(card, 44, 2);
    // A content here is a part number and a text ended by zero, with no size, run mark or padding.
    // The first one ends at 50 + 2 + 13 = 65, so the second starts on an odd offset.
    Append16(card, 1);
    AppendText(card, "first\rsecond");
    Append16(card, 0xFFFF);  // -1: a card part this card does not have
    AppendText(card, "ignored");
    card.insert(card.end(), {'c', 0, 0});
    ZRStack* stack =
        Import(Join({Stak(1, 640, 480, ""), Block("BKGD", 50, background), Block("CARD", 60, card), Tail()}));
    ASSERT_NE(stack, nullptr);
    ZRField* old = Find<ZRField>(stack, "old");
    ASSERT_NE(old, nullptr);
    ZRAutoRef<ZRStringRef> text;
    // Asked for on card 60: the text is the card's, though the field belongs to the background.
    ASSERT_TRUE(old->CopyText(60, text.Out()));
    EXPECT_EQ(Native(text.Get()), "first\nsecond");
    ASSERT_NE(stack->GetCardById(60), nullptr);
    EXPECT_EQ(Native(ZRNameGetString(stack->GetCardById(60)->GetName())), "c");
}

TEST_F(HyperCardImportTest, EmptyDataForkFindsTheResourcesAt128)
{
    // With no data bytes there is nothing to pad, and the resource fork follows the 128-byte
    // header at once.
    ZRStack* stack = Import(MacBinary("icons", {}, ResourceFork({{"ICON", 128, "one", Icon()}})));
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(Find<ZRImage>(stack, "one"), nullptr);
    // No STAK block gave a size, so this is the default width.
    EXPECT_EQ(stack->GetRect().width, 512);
}

TEST_F(HyperCardImportTest, StatusTellsWhatWasNotConverted)
{
    // An unknown block, part type or resource type does not stop the import; each leaves a line in
    // the status.
    Object card;
    card.id = 10;
    Part odd;
    odd.type = 9;
    card.parts = {odd};
    ZRStack* stack =
        Import(MacBinary("s", Join({Stak(2, 0, 0, ""), Block("ABCD", 7, {}), ObjectBlock(card, true), Tail()}),
                         ResourceFork({{"STR ", 5, "x", {0}}})));
    ASSERT_NE(stack, nullptr);
    // The block type is shown as hex, 41 to 44 for ABCD. The gap after STR is the type's own
    // trailing blank and a separator.
    EXPECT_EQ(Status(), "Loading stack /stacks/Home Stack...\nError: unknown section type -> 41424344\n"
                        "Error: Unknown object type 9\nNot converting STR  id     5 \"x\"");
}

TEST_F(HyperCardImportTest, DamagedFilesFailCleanly)
{
    const Bytes data = DataFork();
    // A lying size in each kind of record.
    Bytes blockTooLong = data;
    // The first block claims one byte more than the whole file has.
    Put32(blockTooLong, 0, uint32_t(data.size() + 1));
    Bytes partTooLong = data;
    const size_t background = size_t(std::search(data.begin(), data.end(), "BKGD", "BKGD" + 4) - data.begin()) - 4;
    // 50 is the length of a background's fixed part, so this is the size word of its first part
    // record.
    Put16(partTooLong, background + 50, 0x7FFF);
    // Page entries of 0 bytes would never bring a reader to the next card.
    Bytes zeroPageEntries = Join({Stak(2, 0, 0, ""), List(0), Page({{1, false}}), Tail()});
    // One byte of data stands for 30000 rows of 4 bytes, or 120000 bytes.
    const int16_t huge[4] = {0, 0, 30000, 32};
    Bytes hugePicture = Join({Stak(2, 0, 0, ""), BitmapBlock(1, huge, {0x82}), Tail()});
    // Each rectangle is only 32 pixels wide, but one that holds both reaches from -32000 to 32032,
    // which is 64032 pixels.
    const int16_t left[4] = {0, -32000, 1, -31968}, right[4] = {0, 32000, 1, 32032};
    Object card;
    card.id = 10;
    card.bitmapId = 2;
    Bytes farMask =
        Join({Stak(2, 0, 0, ""), ObjectBlock(card, true), BitmapBlock(2, left, {0x82}, right, {0x82}), Tail()});
    Bytes resources = ResourcesFork();
    Bytes lyingResource = resources;
    // The length of the data area, which now goes far past the end of the fork.
    Put32(lyingResource, 8, 0x7FFFFFF0);
    // Two sounds whose references name the same bytes: a small fork could so claim any number of
    // copies of its largest sound.
    Bytes sharedSound =
        ResourceFork({{"snd ", 1, "", Snd(60, 22050, Bytes(64, 0x80))}, {"snd ", 2, "", Snd(60, 22050, {})}});
    const size_t map =
        size_t(sharedSound[4]) << 24 | size_t(sharedSound[5]) << 16 | size_t(sharedSound[6]) << 8 | sharedSound[7];
    // 30 reaches the first type entry (28 for the map's head, 2 for the count), 8 passes it, 12
    // passes the first reference, and 4 gets to the data offset in the second. Zero is the offset
    // of the first sound.
    Put32(sharedSound, map + 30 + 8 + 12 + 4, 0);
    const Bytes cases[] = {blockTooLong,
                           partTooLong,
                           zeroPageEntries,
                           farMask,
                           hugePicture,
                           MacBinary("s", data, lyingResource),
                           MacBinary("s", data, sharedSound),
                           Bytes{'n', 'o', 'n', 'e'}};
    for (const Bytes& file : cases) {
        SCOPED_TRACE(&file - cases);
        EXPECT_EQ(Import(file), nullptr);
        EXPECT_EQ(m_status, 2u);
    }
    // Every cut of each container reads as far as it can, and nothing past it.
    for (const Bytes& whole : {data, MacBinary("s", data, resources), BinHex("s", data, resources)}) {
        // The step is 1 below length 64 and then grows by one for each 64 bytes, so short cuts are
        // tried one by one and long files stay quick.
        for (size_t length = 0; length < whole.size(); length += 1 + length / 64) {
            Bytes cut(whole.begin(), whole.begin() + long(length));
            // With no spare room after the bytes, a read past the end leaves the allocation, where
            // a memory checker can see it.
            cut.shrink_to_fit();
            ZRHyperCardImportState state;
            ZRHyperCardImporter importer;
            // The result is not checked, since a cut may still hold something readable; the point
            // is that the call returns without reading outside the buffer. The first cut is empty,
            // so its data pointer may be null.
            ZRHyperCardReadFile(cut.data(), cut.size(), state, &importer);
        }
    }
}

TEST_F(HyperCardImportTest, TheStackLoaderImportsHyperCardFiles)
{
    NewMainStack("home", 1);
    // The path serves as both name arguments, and the handle is released before the status goes
    // back. These stacks are not put in m_stacks, so the loop in TearDown does not delete them.
    auto load = [](const Bytes& bytes, const char* path, ZRStack** stack) {
        ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
        ZRAutoRef<ZRStringRef> name;
        EXPECT_TRUE(ZRStringCreateWithCString(path, name.Out()));
        uint32_t status = ZRdispatcher->LoadStack(name.Get(), name.Get(), handle, stack);
        ZRIOHandleRelease(&handle);
        return status;
    };
    ZRStack* stack = nullptr;
    ASSERT_EQ(load(BinHex("x", DataFork(), ResourcesFork()), "/old/Addresses", &stack), 0u);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->IsHCStack());
    // Taken from the last part of the path, not from the name x inside the container.
    EXPECT_EQ(Native(ZRNameGetString(stack->GetName())), "Addresses");
    EXPECT_EQ(ZRdispatcher->FindStack(ZRNameGetString(stack->GetName())), stack);

    // A script that only mentions the container is still read as a script-only stack.
    std::string text = "script \"Notes\"\n-- BinHex texts start with a line: then a colon\n";
    ASSERT_EQ(load(Bytes(text.begin(), text.end()), "/old/Notes", &stack), 0u);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->IsScriptOnly());

    // A damaged HyperCard file is refused.
    Bytes cut = DataFork();
    cut.resize(cut.size() / 2);
    // Cleared because it still points at the Notes stack.
    stack = nullptr;
    EXPECT_EQ(load(cut, "/old/Cut", &stack), 2u);
    EXPECT_EQ(stack, nullptr);
}

TEST(HyperCardBitmap, DecodesOpcodes)
{
    struct Case {
        const char* name;
        // The test decodes at a width of 32 pixels throughout, so a row is 4 bytes.
        Bytes input;
        uint32_t height;
        Bytes rows;
        // The whole text expected in the state. It is empty even when the input ends early; the
        // bytes not reached are then zero.
        const char* status;
    };
    // A byte below 0x80 has a count of data bytes in its high half and of zeros before them in its
    // low half: 21 12 34 gives 00 12 34. 0xA2 does the next opcode twice. 0x8F xors each byte with
    // the finished one to its left: 1, 2^1 = 3, 3^3 = 0, 4^0 = 4. 0x8C does this with the pixel to
    // the left, so the first set bit runs on until the 1 in the third byte ends it: FF FF FE 00.
    const Case cases[] = {
        {"copy a row, then a full row", TwoRowPicture(), 2, {0xF0, 0x0F, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
        {"zeros and bytes", {0x21, 0x12, 0x34, 0x10, 0x56}, 1, {0x00, 0x12, 0x34, 0x56}, ""},
        {"repeat count for zero rows",
         {0x82, 0xA2, 0x81, 0x82},
         4,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         ""},
        {"a stored pattern byte, then the kept pattern",
         {0x83, 0x3C, 0x84},
         2,
         {0x3C, 0x3C, 0x3C, 0x3C, 0x55, 0x55, 0x55, 0x55},
         ""},
        {"row above and two above",
         {0x40, 1, 2, 3, 4, 0x82, 0x86},
         3,
         {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4},
         ""},
        {"eight-pixel stride", {0x40, 1, 2, 3, 4, 0x8F, 0x40, 1, 2, 3, 4}, 2, {1, 2, 3, 4, 1, 3, 0, 4}, ""},
        {"xor with the row above",
         {0x40, 0xFF, 0, 0xFF, 0, 0x8A, 0x40, 0x0F, 0, 0, 0},
         2,
         {0xFF, 0, 0xFF, 0, 0xF0, 0, 0xFF, 0},
         ""},
        {"pixel to the left, carried across bytes", {0x8C, 0x40, 0x80, 0, 0x01, 0}, 1, {0xFF, 0xFF, 0xFE, 0x00}, ""},
        {"two pixels to the left", {0x8E, 0x40, 0x80, 0, 0, 0}, 1, {0xAA, 0xAA, 0xAA, 0xAA}, ""},
        {"unknown opcode keeps the rows before it",
         {0x82, 0x87, 0x82},
         2,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
         "Unknown BMAP opcode 87 at offset 1, line 1"},
        {"running off the end",
         {0x82, 0xA3, 0x82},
         2,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         "Error: ran off end of image at offset 2 line 2"},
        {"a zero byte is skipped", {0x00, 0x82}, 1, {0xFF, 0xFF, 0xFF, 0xFF}, ""},
        {"input ends early", {0x80, 0x12}, 2, {0x12, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so that no status text is left over from the one before.
        ZRHyperCardImportState state;
        EXPECT_EQ(ZRHyperCardDecodeBitmap(c.input.data(), c.input.size(), 32, c.height, state), c.rows);
        EXPECT_EQ(state.status, c.status);
    }
}

TEST(HyperCardConversions, StylesTextsAndSounds)
{
    struct StyleCase {
        uint16_t from, to;
    };
    // Each result has the bits of 0x55. 0x100 adds 0x02, 0x200 adds 0x100, 0x400 adds 0x1000 and
    // 0x8000 adds 0x4000; 0x800 adds nothing, and 0xFFFF gives the same as 0 and not all the
    // styles together.
    static constexpr StyleCase kStyles[] = {{0xFFFF, 0x55},  {0, 0x55},        {0x100, 0x57}, {0x300, 0x157},
                                            {0x400, 0x1055}, {0x8000, 0x4055}, {0x800, 0x55}};
    for (const StyleCase& c : kStyles)
        EXPECT_EQ(ZRHyperCardConvertStyle(c.from), c.to) << c.from;
    // The return becomes a line feed, and 0x8E, e acute in Mac Roman, becomes 0xE9.
    EXPECT_EQ(ZRHyperCardConvertText("a\rb\x8E"), "a\nb\xE9");
    // 0xC2 at the end of a line becomes the backslash that continues it.
    EXPECT_EQ(ZRHyperCardConvertScript("a \xB2 b \xB3 c\xC2\rd"), "a <= b >= c\\\nd");

    ZRHyperCardSound sound;
    Bytes octaveUp = Snd(72, 22000, {0x80, 0xFF, 0x00});
    ASSERT_TRUE(ZRHyperCardParseSound(octaveUp.data(), octaveUp.size(), &sound));
    EXPECT_EQ(sound.rate, 11000u);
    // Samples turn from unsigned to signed by taking 128 away: the middle value 0x80 becomes 0 and
    // 0xFF becomes 0x7F.
    EXPECT_EQ(sound.samples, (Bytes{0x00, 0x7F, 0x80}));
    Bytes middle = Snd(60, 22000, {1});
    ASSERT_TRUE(ZRHyperCardParseSound(middle.data(), middle.size(), &sound));
    EXPECT_EQ(sound.rate, 22000u);
    // Just the encoding byte differs from the sound before, so it alone causes the refusal.
    Bytes compressed = Snd(60, 22000, {1}, 0xFE);
    EXPECT_FALSE(ZRHyperCardParseSound(compressed.data(), compressed.size(), &sound));
    Bytes lying = Snd(60, 22000, {1});
    // 24 is the header's offset of 20 plus 4: the sample count now says 1000 with one sample
    // there.
    Put32(lying, 24, 1000);
    EXPECT_FALSE(ZRHyperCardParseSound(lying.data(), lying.size(), &sound));
}

}  // namespace
