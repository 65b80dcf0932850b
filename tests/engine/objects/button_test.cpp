// Buttons as records: the bits each style sets and the style read back from them, the menuHistory
// kept within an option menu's lines with the label following it, the chosen item's chunk texts,
// the accelerator key as text both ways, the icon record that lives only while an icon is set, a
// press that leaves the button without a release, and the hilite as a snapshot shows it.
#include <gtest/gtest.h>

#include <string>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "runtime/globals.h"
#include "stack_fixture.h"

namespace {

// Exercises ZRButton objects built directly in each test, by calling setters and reading the
// resulting flags, texts and pixels back. Most tests walk a table, with a fresh button per row
// where rows must not affect one another. Native reads strings from Get calls, and Take those from
// Copy calls. The press test changes the global look and puts it back, and the drawing test
// compares snapshots taken before and after the hilite is set.
class ButtonTest : public StackTest {};

ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

std::string Native(ZRStringRef string)
{
    return ZRStringGetCString(string);
}

// Holds the copied string in an auto reference while Native copies its characters, so callers can
// check a Copy result in one expression. Labels from GetLabel go straight to Native instead.
std::string Take(ZRStringRef string)
{
    ZRAutoRef<ZRStringRef> held(string);
    return Native(held.Get());
}

constexpr uint32_t kBorder = kZRObjectFlagShowBorder;
constexpr uint32_t kOpaque = kZRObjectFlagOpaque;
constexpr uint32_t kShadow = kZRObjectFlagShadow;
constexpr uint32_t kLooks =
    kZRButtonFlagHiliteBorder | kZRButtonFlagHiliteFill | kZRButtonFlagArmBorder | kZRButtonFlagArmFill;

}  // namespace

TEST_F(ButtonTest, StylesSetTheirBitsAndReadBack)
{
    struct Case {
        uint32_t style;
        // Not unique: standard, transparent, shadow and opaque all store 0, and menu and popup
        // both store 5.
        uint32_t stored;
        uint32_t on;   // bits that must be set
        uint32_t off;  // bits that must be clear
        uint32_t reads;
    };
    // For the styles stored as 0 the flags decide what GetStyle reads: border and opaque mean
    // standard, those two with shadow mean shadow, opaque alone means opaque, and none of the
    // three means transparent. Popup leaves no trace of its own and reads back as menu.
    static constexpr Case kCases[] = {
        {kZRButtonStyleStandard, 0, kBorder | kOpaque, kShadow, kZRButtonStyleStandard},
        {kZRButtonStyleRoundRect, 1, kBorder | kOpaque, kShadow, kZRButtonStyleRoundRect},
        {kZRButtonStyleCheckbox, 3, 0, kBorder | kOpaque, kZRButtonStyleCheckbox},
        {kZRButtonStyleRadio, 4, 0, kBorder | kOpaque | kZRButtonFlagSharedHilite, kZRButtonStyleRadio},
        {kZRButtonStyleMenu, 5, kBorder | kOpaque, kShadow, kZRButtonStyleMenu},
        {kZRButtonStylePopup, 5, kBorder | kOpaque, kShadow, kZRButtonStyleMenu},
        {kZRButtonStyleOval, 6, 0, kBorder | kOpaque, kZRButtonStyleOval},
        {kZRButtonStyleRectangle, 7, kBorder | kOpaque, kShadow, kZRButtonStyleRectangle},
        {kZRButtonStyleTransparent, 0, 0, kBorder | kOpaque | kShadow, kZRButtonStyleTransparent},
        {kZRButtonStyleShadow, 0, kBorder | kOpaque | kShadow, 0, kZRButtonStyleShadow},
        {kZRButtonStyleOpaque, 0, kOpaque, kBorder | kShadow, kZRButtonStyleOpaque},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        ZRButton button;
        // The hilite and arm looks are only ever added, never taken away.
        button.SetFlag(true, kLooks);
        // Starts from a style that leaves border and opaque clear, so a row expecting those bits
        // proves that its own style set them.
        button.SetStyle(kZRButtonStyleRadio);
        button.SetStyle(c.style);
        EXPECT_EQ(button.GetStoredStyle(), c.stored);
        // Only the bits named in a row are checked; the check box row, for example, says nothing
        // about the shadow.
        EXPECT_EQ(button.GetFlags() & c.on, c.on);
        EXPECT_EQ(button.GetFlags() & c.off, 0u);
        EXPECT_EQ(button.GetFlags() & kLooks, kLooks);
        EXPECT_EQ(button.GetStyle(), c.reads);
    }
}

// The text has three lines, as its final newline adds none, so a history of 7 is kept as 3 and 0
// becomes 1. Chunks count characters from 1 with both ends included: "Apple" is 1 to 5, its
// newline is 6, and "Banana" is 7 to 12. The "!c" stays in the label because option menus treat it
// as plain text.
TEST_F(ButtonTest, OptionMenuHistoryStaysWithinItsLinesAndNamesTheLabel)
{
    ZRButton button;
    button.SetStyle(kZRButtonStyleMenu);
    button.SetMenuMode(kZRButtonMenuOption);
    button.SetText(Text("Apple\nBanana\n!cCherry\n").Get());
    EXPECT_EQ(Native(button.GetLabel()), "Apple");
    struct Case {
        uint32_t set;
        uint16_t kept;
        const char* label;
        const char* chunk;
    };
    static constexpr Case kCases[] = {
        {2, 2, "Banana", "char 7 to 12 of button 0"},
        {7, 3, "!cCherry", "char 14 to 21 of button 0"},
        {0, 1, "Apple", "char 1 to 5 of button 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.set);
        ASSERT_TRUE(button.SetMenuHistory(c.set));
        EXPECT_EQ(button.GetMenuHistory(), c.kept);
        EXPECT_EQ(Native(button.GetLabel()), c.label);
        ZRStringRef chunk, selected;
        // Asserted, because the string variables start without a value and must not be read if the
        // copy fails.
        ASSERT_TRUE(button.CopyMenuChunk(&chunk));
        EXPECT_EQ(Take(chunk), c.chunk);
        ASSERT_TRUE(button.CopySelectedText(&selected));
        EXPECT_EQ(Take(selected), c.label);
    }
    // A new text starts again at its first line.
    ASSERT_TRUE(button.SetMenuHistory(2));
    button.SetText(Text("X\nY").Get());
    EXPECT_EQ(button.GetMenuHistory(), 1);
    EXPECT_EQ(Native(button.GetLabel()), "X");
    button.SetText(kZREmptyString);
    EXPECT_EQ(Native(button.GetLabel()), "");
    EXPECT_FALSE(button.GetFlag(kZRButtonFlagHasLabel));
}

// A key name is tried first, ignoring case, and reads back in its table spelling: "pgup" becomes
// "page_up". Text that is no key name gives its first character, so "xyz" is kept as "x", and a
// single character keeps its case.
TEST_F(ButtonTest, AcceleratorKeysReadAsCharactersOrKeyNames)
{
    struct Case {
        const char* set;
        // Holds 16 bits, so "help" appears as 0xFF6A, the low half of the key table's 0x1004FF6A.
        // That short code has no name and reads back as empty text.
        uint16_t code;
        const char* reads;
    };
    static constexpr Case kCases[] = {
        {"q", 'q', "q"},      {"Q", 'Q', "Q"},   {"F1", 0xFFBE, "f1"}, {"pgup", 0xFF55, "page_up"},
        {"help", 0xFF6A, ""}, {"xyz", 'x', "x"}, {"", 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.set);
        ZRButton button;
        button.SetAcceleratorKey(Text(c.set).Get());
        EXPECT_EQ(button.GetAcceleratorKey(), c.code);
        ZRStringRef read;
        ASSERT_TRUE(button.CopyAcceleratorKey(&read));
        EXPECT_EQ(Take(read), c.reads);
    }
    ZRButton button;
    // Three raw bits, 0x31 together, must read back as exactly shift, control and alt.
    button.SetAcceleratorModifiers(0x10 | 0x20 | 0x1);
    EXPECT_EQ(button.GetAcceleratorModifiers(), kZRMenuModifierShift | kZRMenuModifierControl | kZRMenuModifierAlt);
}

TEST_F(ButtonTest, IconRecordLivesWhileAnIconIsSet)
{
    ZRButton button;
    EXPECT_FALSE(button.GetFlag(kZRButtonFlagShowIcon));
    button.SetIconId(kZRButtonIconHilited, 12);
    EXPECT_TRUE(button.GetFlag(kZRButtonFlagShowIcon | kZRButtonFlagHasIcons));
    EXPECT_EQ(button.GetIconId(kZRButtonIconHilited), 12u);
    button.SetIconId(kZRButtonIconIcon, 13);
    // The other icon is still 13, so clearing this one must leave the flag on; only clearing the
    // last icon drops both flags.
    button.SetIconId(kZRButtonIconHilited, 0);
    EXPECT_TRUE(button.GetFlag(kZRButtonFlagShowIcon));
    button.SetIconId(kZRButtonIconIcon, 0);
    EXPECT_FALSE(button.GetFlag(kZRButtonFlagShowIcon));
    EXPECT_FALSE(button.GetFlag(kZRButtonFlagHasIcons));
    // Asking for an icon once the record is gone gives 0.
    EXPECT_EQ(button.GetIconId(kZRButtonIconIcon), 0u);
}

TEST_F(ButtonTest, APressThatLeavesTheButtonIsNoClick)
{
    struct Case {
        uint16_t look;
        uint32_t style;
        bool hilited;
        bool after;
    };
    static constexpr Case kCases[] = {
        // Check boxes and radio buttons keep what they had, whether the press changed it (Motif) or not.
        {2, kZRButtonStyleCheckbox, false, false},
        {2, kZRButtonStyleCheckbox, true, true},
        {5, kZRButtonStyleCheckbox, false, false},
        {5, kZRButtonStyleCheckbox, true, true},
        {2, kZRButtonStyleRadio, false, false},
        {5, kZRButtonStyleRadio, true, true},
        // A push button is shown unpressed.
        {2, kZRButtonStyleStandard, false, false},
        {5, kZRButtonStyleStandard, false, false},
    };
    // The look is a global that outlives this test. The loop uses only EXPECT checks, which don't
    // return early, so the restore after it is reached even when a row fails.
    const uint16_t look = ZRlookandfeel;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "look " << c.look << " style " << c.style << " hilited " << c.hilited);
        ZRlookandfeel = c.look;
        ZRButton button;
        button.SetStyle(c.style);
        // Set after the style, since a radio button comes out of SetStyle with this flag clear.
        button.SetFlag(true, kZRButtonFlagSharedHilite);
        button.SetHilite(c.hilited);
        button.Open();
        EXPECT_TRUE(button.MouseDown(1));
        // No release comes before this, so the press is abandoned and the hilite must settle here.
        button.MouseLeave();
        EXPECT_EQ(button.GetHilite(0), c.after);
        EXPECT_EQ(button.GetState(kZRButtonStateHilited), c.after);
        button.Close();
    }
    ZRlookandfeel = look;
}

namespace {

// The pixel at x, y (the button's coordinates) of a snapshot of the button.
uint32_t SnapshotPixel(ZRButton& button, int16_t x, int16_t y)
{
    // At scale 1.0 one bitmap pixel matches one unit of the button's rectangle. The bitmap belongs
    // to this function, which reads the pixel before freeing it.
    ZRImageBitmap* bitmap = button.RenderSnapshot(nullptr, nullptr, 1.0, false);
    EXPECT_NE(bitmap, nullptr);
    if (bitmap == nullptr)
        return 0;
    const ZRRectangle rect = button.GetRect();
    // The stride is in bytes and a pixel takes four, so dividing gives pixels per row. With a
    // stride of 320, the point 6, 12 of a button at 0, 0 is element 12 * 80 + 6 = 966.
    const uint32_t pixel = bitmap->pixels[uint32_t(y - rect.y) * (bitmap->stride / 4) + uint32_t(x - rect.x)];
    ZRImageBitmapFree(bitmap);
    return pixel;
}

}  // namespace

TEST_F(ButtonTest, DrawingShowsTheHiliteInTheFillAndTheMark)
{
    struct Case {
        const char* what;
        uint32_t style;
        int16_t x, y;  // a pixel of the fill or of the mark
    };
    static constexpr Case kCases[] = {
        {"standard", kZRButtonStyleStandard, 6, 12},
        {"rectangle", kZRButtonStyleRectangle, 6, 12},
        {"check box mark", kZRButtonStyleCheckbox, 4 + 3, 6 + 8},
        {"radio button dot", kZRButtonStyleRadio, 4 + 6, 6 + 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRButton button;
        button.SetRect(ZRRectangle{0, 0, 80, 24});
        button.SetStyle(c.style);
        button.SetFlag(true, kZRButtonFlagSharedHilite);
        // Same button, same rectangle and same point as the second reading, so only the hilite can
        // account for a difference.
        const uint32_t off = SnapshotPixel(button, c.x, c.y);
        button.SetHilite(true);
        const uint32_t on = SnapshotPixel(button, c.x, c.y);
        // The top byte is alpha: something must be drawn at the point even without the hilite. The
        // colours themselves are left open, as long as they differ.
        EXPECT_NE(off >> 24, 0u);
        EXPECT_NE(on, off);
    }
    ZRButton transparent;
    transparent.SetRect(ZRRectangle{0, 0, 80, 24});
    transparent.SetStyle(kZRButtonStyleTransparent);
    transparent.SetHilite(true);
    // The middle of a transparent button stays fully clear even when hilited.
    EXPECT_EQ(SnapshotPixel(transparent, 40, 12) >> 24, 0u);
}
