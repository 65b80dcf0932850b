// Keys reaching a focused field: typing and its undo records, deleting, and the moves of the
// insertion point by the standard and the emacs key tables, over a field laid out in a monospaced
// face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "controls/field.h"
#include "fields/card_data.h"
#include "exec/exec_context.h"
#include "engine/fields/styled_text_helpers.h"
#include "engine/objects/object_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "library/object_commands.h"
#include "library/object_resolvers.h"
#include "library/selection_commands.h"
#include "objects/undo_list.h"
#include "runtime/clipboard.h"
#include "runtime/font.h"
#include "runtime/globals.h"

namespace {

constexpr uint32_t kBackspace = 0xFF08;
constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kHome = 0xFF50;
constexpr uint32_t kLeft = 0xFF51;
constexpr uint32_t kUp = 0xFF52;
constexpr uint32_t kRight = 0xFF53;
constexpr uint32_t kDown = 0xFF54;
constexpr uint32_t kEnd = 0xFF57;
constexpr uint32_t kDelete = 0xFFFF;
constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;

class FieldEditing : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        m_field = std::make_unique<ZRField>();
        ZRAutoRef<ZRNameRef> font;
        ASSERT_TRUE(ZRNameCreate(ZRSTR("DejaVu Sans Mono"), font.Out()));
        m_field->SetTextFont(font.Get());
        m_field->SetTextSize(12);
        ZRFont* measured = nullptr;
        ASSERT_TRUE(ZRFontCreate(font.Get(), 0, 12, &measured));
        m_advance = ZRFontMeasureTextFloat(measured, ZRSTR("xxxxxxxxxx")) / 10;
        ZRFontRelease(measured);
        // Room for ten characters and a half: border and margins take 16 pixels.
        m_field->SetRect(ZRRectangle{0, 0, uint16_t(16 + 10.5 * m_advance), 200});
        m_field->Open();
        m_field->FocusIn();
        ZRmodifierstate = 0;
        ZRemacskeybindings = false;
        ZRtextarrows = true;
    }
    void TearDown() override
    {
        ZRundos.Clear();
        ZRactivefield.Clear();
        ZRmodifierstate = 0;
        ZRemacskeybindings = false;
        ZRtextarrows = false;
        m_field->Close();
        m_field.reset();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        ObjectTest::TearDown();
    }

    void Key(uint32_t key, uint16_t modifiers = 0)
    {
        ZRmodifierstate = modifiers;
        m_field->KeyDown(kZREmptyString, key);
        ZRmodifierstate = 0;
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            const char typed[2] = {c, 0};
            m_field->KeyDown(ZRSTR(typed), uint32_t(uint8_t(c)));
        }
    }
    std::string Text()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(m_field->CopyText(0, text.Out()));
        return ZRStringGetCString(text.Get());
    }
    void SetText(const std::u16string& text)
    {
        ZRAutoRef<ZRStringRef> string;
        ASSERT_TRUE(ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out()));
        ASSERT_TRUE(m_field->SetText(0, string.Get()));
    }
    void Place(uint32_t index) { m_field->SetSelectedRange(index, index); }
    uint32_t Insertion()
    {
        uint32_t start = 0, end = 0;
        EXPECT_TRUE(m_field->GetSelectedRange(&start, &end));
        EXPECT_EQ(start, end);
        return start;
    }

    std::unique_ptr<ZRField> m_field;
    float m_advance = 0;
};

TEST_F(FieldEditing, TypingIsOneRecordThatUndoesAndRedoes)
{
    Type("abc");
    EXPECT_EQ(Text(), "abc");
    EXPECT_EQ(Insertion(), 3u);
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "abc");
}

TEST_F(FieldEditing, TypingOverADeletionKeepsTheDeletedText)
{
    Type("abc");
    Key(kBackspace);
    EXPECT_EQ(Text(), "ab");
    Type("x");
    EXPECT_EQ(Text(), "abx");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "abc");
}

TEST_F(FieldEditing, UndoAfterAJoinAndTypingPutsTheBreakBack)
{
    SetText(u"ab\ncd");
    Place(3);
    Key(kBackspace);
    Type("x");
    EXPECT_EQ(Text(), "abxcd");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "ab\ncd");
}

// Undo records keep indices and lengths whole: a deletion past the first 65,536 characters, or
// longer than that, comes back where it was.
TEST_F(FieldEditing, UndoPutsBackDeletionsBeyondSixteenBits)
{
    std::u16string text;
    for (int line = 0; line < 10000; ++line)
        text += (line == 0 ? u"" : u"\n") + std::u16string(u"0123456789");
    struct Case {
        uint32_t start;
        uint32_t end;
    };
    for (const Case& c : {Case{70000, 109000}, Case{1000, 100000}}) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        SetText(text);
        const std::string original = Text();
        m_field->SetSelectedRange(c.start, c.end);
        Key(kBackspace);
        ASSERT_EQ(Text().size(), original.size() - (c.end - c.start));
        ASSERT_TRUE(ZRundos.Undo());
        EXPECT_TRUE(Text() == original);
        ZRundos.Clear();
    }
}

TEST_F(FieldEditing, DeletingByKey)
{
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t at;
        uint32_t key;
        uint16_t modifiers;
        const char* expected;
        uint32_t insertion;
    };
    const Case cases[] = {
        {"backspace", u"abc", 2, kBackspace, 0, "ac", 1},
        {"backspace at the start changes nothing", u"abc", 0, kBackspace, 0, "abc", 0},
        {"backspace joins paragraphs", u"ab\ncd", 3, kBackspace, 0, "abcd", 2},
        {"delete", u"abc", 0, kDelete, 0, "bc", 0},
        {"delete at the end changes nothing", u"abc", 3, kDelete, 0, "abc", 3},
        {"delete joins paragraphs", u"ab\ncd", 2, kDelete, 0, "abcd", 2},
        {"word before", u"one two three", 7, kBackspace, kControl, "one  three", 4},
        {"word after", u"one two three", 3, kDelete, kControl, "one three", 3},
        {"a character with its accent", u"e\u0301x", 2, kBackspace, 0, "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        Place(c.at);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(Insertion(), c.insertion);
    }
}

TEST_F(FieldEditing, ReturnStartsAParagraph)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("abcd")));
    Place(2);
    Key(kReturn);
    EXPECT_EQ(Text(), "ab\ncd");
    EXPECT_EQ(Insertion(), 3u);
    // The typing before no longer matches the text: nothing is left to undo.
    EXPECT_FALSE(ZRundos.Undo());
}

TEST_F(FieldEditing, MovingTheInsertionPoint)
{
    // "aaa bbb " and "ccc" are the lines of the first paragraph at this width.
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("aaa bbb ccc\nd ee")));
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t key;
        uint16_t modifiers;
        uint32_t expected;
    };
    const Case cases[] = {
        {"left", 2, kLeft, 0, 1},
        {"left at the start stays", 0, kLeft, 0, 0},
        {"left over a line end", 12, kLeft, 0, 11},
        {"right", 2, kRight, 0, 3},
        {"right at the end stays", 16, kRight, 0, 16},
        {"word left", 6, kLeft, kControl, 4},
        {"word right", 1, kRight, kControl, 3},
        {"home: the start of the line", 10, kHome, 0, 8},
        {"end: before the wrap", 1, kEnd, 0, 7},
        {"end of the last line", 9, kEnd, 0, 11},
        {"control-home: the start of the text", 14, kHome, kControl, 0},
        {"control-end: the end of the text", 1, kEnd, kControl, 16},
        {"down a wrapped line", 1, kDown, 0, 9},
        {"down into the next paragraph", 9, kDown, 0, 13},
        {"up into the previous paragraph", 13, kUp, 0, 9},
        {"up at the first line stays", 2, kUp, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.at);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Insertion(), c.expected);
    }
}

TEST_F(FieldEditing, PageMovesGoAPageLessALine)
{
    // Forty short lines in a field 200 high: a page less a line is ten lines of 16 (the text
    // area is 196, a line 16).
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += i == 0 ? u"ab" : u"\nab";
    SetText(text);
    constexpr uint32_t kPrior = 0xFF55, kNext = 0xFF56;
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t key;
        uint32_t expected;
    };
    const Case cases[] = {
        {"down a page, the same x", 1, kNext, 11 * 3 + 1},
        {"up a page", 20 * 3 + 2, kPrior, 8 * 3 + 2},
        {"up past the top: the first line", 3 * 3, kPrior, 0},
        {"down past the bottom: the last line", 35 * 3 + 1, kNext, 39 * 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.at);
        Key(c.key);
        EXPECT_EQ(Insertion(), c.expected);
    }
}

TEST_F(FieldEditing, SentenceMovesOfTheEmacsTable)
{
    SetText(u"One two. Three four! Five\nSix");
    ZRemacskeybindings = true;
    constexpr uint16_t kAlt = 4;
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t key;
        uint32_t expected;
    };
    const Case cases[] = {
        {"back to the sentence's start", 12, 'a', 9},
        {"from a start to the one before", 9, 'a', 0},
        {"at the paragraph's start: the previous paragraph's end", 26, 'a', 25},
        {"forward to the mark", 0, 'e', 7},
        {"from a mark to the next", 7, 'e', 19},
        {"the last sentence runs to the end", 21, 'e', 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.at);
        Key(c.key, kAlt);
        EXPECT_EQ(Insertion(), c.expected);
    }
}

TEST_F(FieldEditing, ShiftExtendsAndAPlainMoveCollapses)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("abcdef")));
    Place(2);
    Key(kRight, kShift);
    Key(kRight, kShift);
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(m_field->GetSelectedRange(&start, &end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 4u);
    Key(kLeft);
    EXPECT_EQ(Insertion(), 2u);
}

// Shift-extensions move the insertion point's end and keep the other, backwards as forwards, and
// a plain move starts from the insertion point: the end of a selection made forwards, the column
// of an insertion point put there since the last Up or Down.
TEST_F(FieldEditing, ShiftExtensionsMoveTheInsertionPointsEnd)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("aaaaa\nbbbbb\nccccc")));
    struct Step {
        uint32_t key;
        uint16_t modifiers;
        uint32_t start;
        uint32_t end;
    };
    const Step kSteps[] = {
        {kLeft, kShift, 4, 5}, {kLeft, kShift, 3, 5},  {kLeft, kShift, 2, 5}, {kRight, kShift, 3, 5},
        {kDown, kShift, 5, 9}, {kDown, kShift, 5, 15}, {kUp, kShift, 5, 9},   {kUp, kShift, 3, 5},
        {kUp, kShift, 3, 5},   {kHome, kShift, 0, 5},  {kEnd, kShift, 5, 5},  {kRight, 0, 6, 6},
    };
    Place(5);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << step.key << " modifiers " << step.modifiers);
        Key(step.key, step.modifiers);
        uint32_t start = 0, end = 0;
        ASSERT_TRUE(m_field->GetSelectedRange(&start, &end));
        EXPECT_EQ(start, step.start);
        EXPECT_EQ(end, step.end);
    }
    m_field->SetSelectedRange(1, 8);
    Key(kDown);
    EXPECT_EQ(Insertion(), 14u);
    // Down after the insertion point was put elsewhere goes from its new column.
    Place(10);
    Key(kDown);
    EXPECT_EQ(Insertion(), 16u);
}

// In a list field the arrow keys move the hilite a line up or down (staying at the ends), as a
// press on that line would; the keys that move along a line leave it.
TEST_F(FieldEditing, ArrowsMoveTheHiliteOfAList)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("one\ntwo\nthree\nfour")));
    m_field->SetFlag(true, kZRFieldFlagListBehavior | kZRFieldFlagLockText);
    const uint32_t second = 2;
    m_field->SetHilitedLines(&second, 1, false);
    struct Step {
        uint32_t key;
        uint32_t hilited;
    };
    const Step kSteps[] = {{kDown, 3}, {kDown, 4}, {kDown, 4}, {kUp, 3}, {kLeft, 2}, {kRight, 3},
                           {kHome, 3}, {kEnd, 3},  {kUp, 2},   {kUp, 1}, {kUp, 1}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << step.key);
        Key(step.key);
        EXPECT_EQ(m_field->GetHilitedLines(), std::vector<uint32_t>{step.hilited});
    }
}

// Keys and typing scroll the field so that the insertion point's line shows: at the end of a long
// text the last line ends inside the text area, at its start the text shows from the top.
TEST_F(FieldEditing, KeysScrollTheInsertionPointIntoView)
{
    std::string text;
    for (int line = 0; line < 60; ++line)
        text += "line\n";
    ASSERT_TRUE(m_field->SetText(0, ZRSTR(text.c_str())));
    Place(0);
    Key(kEnd, kControl);
    const int32_t bottom = m_field->GetVScroll() + m_field->GetTextAreaHeight();
    EXPECT_GT(m_field->GetVScroll(), 0);
    EXPECT_GE(bottom, m_field->GetFormattedHeight() - 24);
    Key(kHome, kControl);
    EXPECT_EQ(m_field->GetVScroll(), 0);
    Key(kDown);
    for (int line = 0; line < 30; ++line)
        Key(kReturn);
    EXPECT_GT(m_field->GetVScroll(), 0);
}

TEST_F(FieldEditing, UpAndDownKeepTheirColumnPastAShortLine)
{
    // Down twice through a line of one character comes back to the fourth column; any other key
    // between them starts again from where the insertion point stands.
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("aaaaa\nb\nccccc\nd\neeeee")));
    Place(3);
    Key(kDown);
    EXPECT_EQ(Insertion(), 7u);
    Key(kDown);
    EXPECT_EQ(Insertion(), 11u);
    Key(kDown);
    Key(kDown);
    EXPECT_EQ(Insertion(), 19u);
    Key(kUp);
    Key(kUp);
    EXPECT_EQ(Insertion(), 11u);
    Key(kDown);
    Key(kLeft);
    Key(kDown);
    EXPECT_EQ(Insertion(), 16u);
}

TEST_F(FieldEditing, VisualMovementFollowsTheScreen)
{
    // "abc" then three Hebrew letters, which show right to left: a b c gimel bet alef.
    SetText(u"abc\u05D0\u05D1\u05D2");
    struct Case {
        const char* name;
        uint32_t movement;
        uint32_t at;
        uint32_t key;
        uint32_t expected;
    };
    static constexpr Case kCases[] = {
        {"logical right in right-to-left text goes on in the text", 0, 4, kRight, 5},
        {"visual right in right-to-left text goes back in the text", 1, 5, kRight, 4},
        {"visual left in right-to-left text goes on in the text", 1, 4, kLeft, 5},
        {"visual right at the end of the left-to-right run enters the other before its end", 1, 3, kRight, 5},
        {"visual left-to-right text moves as logical", 1, 1, kRight, 2},
        {"visual left from the start of the line stays", 1, 0, kLeft, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_field->SetCursorMovement(c.movement);
        Place(c.at);
        Key(c.key);
        EXPECT_EQ(Insertion(), c.expected);
    }
    m_field->SetCursorMovement(0);
}

// Control with the arrows, Backspace and Delete goes by the word rules of "en_US": white space is
// passed over, a word is passed whole, a run of punctuation is one step, and the ends of a
// paragraph are stops of their own.
TEST_F(FieldEditing, WordMovesAndDeletesFollowTheWordRules)
{
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t movement;
        uint32_t at;
        uint32_t key;
        const char* expected;  // the text after the key, or null when the text stays
        uint32_t insertion;
    };
    const Case cases[] = {
        {"left from inside a word: its start", u"one two", 0, 6, kLeft, nullptr, 4},
        {"left from one past a word's start: its start", u"one two", 0, 5, kLeft, nullptr, 4},
        {"left from a word's start: the word before", u"one two", 0, 4, kLeft, nullptr, 0},
        {"right from inside a word: its end", u"one two", 0, 1, kRight, nullptr, 3},
        {"right from a word's end: the next word's end", u"one two", 0, 3, kRight, nullptr, 7},
        {"a comma parts words", u"one,two", 0, 7, kLeft, nullptr, 4},
        {"a comma is a stop of its own", u"one,two", 0, 3, kRight, nullptr, 4},
        {"a run of marks is one step", u"wait... what", 0, 4, kRight, nullptr, 7},
        {"a run of marks is one step back", u"wait... what", 0, 8, kLeft, nullptr, 4},
        {"an apostrophe stays inside its word", u"don't stop", 0, 0, kRight, nullptr, 5},
        {"several spaces are passed at once", u"a    b", 0, 5, kLeft, nullptr, 0},
        {"several spaces are passed at once forward", u"a    b", 0, 1, kRight, nullptr, 6},
        {"words without spaces between them", u"\u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8", 0, 0, kRight, nullptr, 3},
        {"right at the text's end stays", u"one", 0, 3, kRight, nullptr, 3},
        {"left at the text's start stays", u"one", 0, 0, kLeft, nullptr, 0},
        {"spaces before a line end stop at it", u"ab  \ncd", 0, 2, kRight, nullptr, 4},
        {"right at a line end: the next paragraph's start", u"ab\ncd", 0, 2, kRight, nullptr, 3},
        {"left at a paragraph's start: the line end before", u"ab\ncd", 0, 3, kLeft, nullptr, 2},
        {"right-to-left words, logical", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 0, 9, kLeft, nullptr, 5},
        {"right-to-left words, visual left goes on in the text", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
         1, 0, kLeft, nullptr, 4},
        {"right-to-left words, visual right goes back in the text",
         u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", 1, 9, kRight, nullptr, 5},
        {"delete back over punctuation only", u"one,two", 0, 7, kBackspace, "one,", 4},
        {"delete back over spaces and a word", u"one two  ", 0, 9, kBackspace, "one ", 4},
        {"delete back at the start of a paragraph joins", u"ab\ncd", 0, 3, kBackspace, "abcd", 2},
        {"delete forward from inside a word: to its end", u"hello world", 0, 4, kDelete, "hell world", 4},
        {"delete forward over a run of marks", u"wait... what", 0, 4, kDelete, "wait what", 4},
        {"delete forward at the text's end changes nothing", u"one", 0, 3, kDelete, "one", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        const std::string before = Text();
        m_field->SetCursorMovement(c.movement);
        Place(c.at);
        Key(c.key, kControl);
        EXPECT_EQ(Text(), c.expected != nullptr ? std::string(c.expected) : before);
        EXPECT_EQ(Insertion(), c.insertion);
    }
    m_field->SetCursorMovement(0);
}

TEST_F(FieldEditing, ControlATakesTheTableInForce)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("aaa bbb ccc")));
    Place(9);
    m_field->KeyDown(ZRSTR("a"), 'a');
    ZRmodifierstate = kControl;
    m_field->KeyDown(ZRSTR("a"), 'a');
    ZRmodifierstate = 0;
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(m_field->GetSelectedRange(&start, &end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 12u);
    ZRemacskeybindings = true;
    Place(10);
    Key('a', kControl);
    EXPECT_EQ(Insertion(), 8u);
}

TEST_F(FieldEditing, LockedTextTakesNoEdit)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("abc")));
    m_field->SetFlag(true, kZRFieldFlagLockText);
    Place(3);
    Type("x");
    Key(kBackspace);
    Key(kReturn);
    EXPECT_EQ(Text(), "abc");
}

}  // namespace

TEST_F(FieldEditing, SelectEmptyEndsTheTextSelection)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("abcdef")));
    m_field->SelectRange(1, 4);
    ASSERT_EQ(ZRactivefield.Get(), m_field.get());
    ZRExecContext ctxt;
    const auto selectedText = [&] {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRFieldDescribeSelection(ctxt, kZRFieldRangeText, nullptr, text.Out()));
        return std::string(ZRStringGetCString(text.Get()));
    };
    EXPECT_EQ(selectedText(), "bcd");
    ZRInterfaceExecSelectEmpty(ctxt);
    uint32_t start = 0, end = 0;
    EXPECT_FALSE(m_field->GetSelectedRange(&start, &end));
    EXPECT_EQ(ZRactivefield.Get(), nullptr);
    EXPECT_EQ(selectedText(), "");
}

namespace {

// The vendor keys act alike under both bindings, whatever modifiers are held; each round types
// anew where the undone typing of the round before was, and undoes only its own typing.
TEST_F(FieldEditing, TheVendorUndoKeyUndoesUnderBothBindings)
{
    constexpr uint32_t kVendorUndo = 0x1004FF65;
    for (bool emacs : {false, true}) {
        for (uint16_t modifiers : {uint16_t(0), kControl, uint16_t(kControl | kShift)}) {
            SCOPED_TRACE(testing::Message() << (emacs ? "emacs" : "standard") << ", modifiers " << modifiers);
            ZRemacskeybindings = emacs;
            ASSERT_TRUE(m_field->SetText(0, ZRSTR("")));
            Place(0);
            Type("ab");
            Key(kVendorUndo, modifiers);
            EXPECT_EQ(Text(), "");
        }
    }
}

// Typing after an undo makes a record of its own: the undone typing is not part of it.
TEST_F(FieldEditing, TypingAfterAnUndoIsUndoneAlone)
{
    Type("ab");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "");
    Type("cd");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "cd");
    // A replacement undone and typed after: the replaced text comes back, the typing goes.
    SetText(u"xyz");
    m_field->SetSelectedRange(1, 2);
    Type("Q");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "xyz");
}

// A script's change of the text leaves no record of the typing before it: undo then does
// nothing, where it would take out the three characters typed, at indices that no longer hold them.
TEST_F(FieldEditing, ScriptChangesForgetTheUndoRecord)
{
    struct Case {
        const char* change;
        std::function<void(ZRField&)> run;
        const char* text;
    };
    auto paragraphs = [](ZRField& field, const std::u16string& text) {
        ZRParagraphList list;
        EXPECT_TRUE(ZRParagraphsFromText(text.data(), text.size(), false, &field, &list));
        return list;
    };
    const Case kCases[] = {
        {"a range", [](ZRField& f) { ASSERT_TRUE(f.SetTextRange(0, 0, 1, ZRSTR("Q"))); }, "Qbc"},
        {"the whole text", [](ZRField& f) { ASSERT_TRUE(f.SetText(0, ZRSTR("hello"))); }, "hello"},
        {"a styled range",
         [&](ZRField& f) { ASSERT_TRUE(f.ReplaceWithParagraphs(0, 1, 2, false, paragraphs(f, u"XY"))); }, "aXYc"},
        {"the whole styled text", [&](ZRField& f) { ASSERT_TRUE(f.SetParagraphs(0, paragraphs(f, u"hello"))); },
         "hello"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.change);
        SetText(u"");
        Place(0);
        Type("abc");
        c.run(*m_field);
        EXPECT_FALSE(ZRundos.Undo());
        EXPECT_EQ(Text(), c.text);
    }
}

// What an edit took away comes back with its styles: a deleted selection across paragraphs, a
// character deleted by key, a joined line break, a selection typed over and a paste's replaced text.
TEST_F(FieldEditing, UndoPutsDeletedTextBackWithItsStyles)
{
    enum Edit { kBackspaceKey, kTypeZ, kPaste };
    struct Case {
        const char* edit;
        uint32_t start;
        uint32_t end;
        Edit run;
    };
    const Case kCases[] = {
        {"a selection", 2, 8, kBackspaceKey},
        {"a character", 4, 4, kBackspaceKey},
        {"a line break", 7, 7, kBackspaceKey},
        {"typing over", 2, 5, kTypeZ},
        {"a paste", 3, 9, kPaste},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.edit);
        ASSERT_TRUE(m_field->SetParagraphs(
            0, MakeParagraphs({{{"ab"}, {"cde", 1}, {"f"}}, {{"gh", 0, 0, nullptr, 0xFF0000}, {"i"}}})));
        const std::string original = Describe(*m_field->GetParagraphs(0));
        m_field->SetSelectedRange(c.start, c.end);
        uint32_t length = 0;
        switch (c.run) {
        case kBackspaceKey:
            Key(kBackspace);
            break;
        case kTypeZ:
            Type("Z");
            break;
        case kPaste:
            ASSERT_TRUE(m_field->InsertParagraphsAt(c.start, c.end, MakeParagraphs({{{"new"}}}), &length));
            break;
        }
        ASSERT_NE(Describe(*m_field->GetParagraphs(0)), original);
        ASSERT_TRUE(ZRundos.Undo());
        EXPECT_EQ(Describe(*m_field->GetParagraphs(0)), original);
        ZRundos.Clear();
    }
}

}  // namespace

namespace {

// Composition as the run loop hands it over: each update replaces the uncommitted text, the
// insertion point follows the input method's caret, and the end types the result for good.
class FieldComposition : public FieldEditing {
protected:
    void Compose(bool enabled, uint32_t caret, const std::u16string& text)
    {
        ZRFieldComposeText(enabled, caret, text.data(), uint32_t(text.size()));
    }
    void SetUp() override
    {
        FieldEditing::SetUp();
        ZRallowinlineinput = true;
    }
    void TearDown() override
    {
        m_field->StopComposition(false, false);
        ZRallowinlineinput = true;
        FieldEditing::TearDown();
    }
};

TEST_F(FieldComposition, UpdatesReplaceTheUncommittedTextAndTheEndTypesIt)
{
    SetText(u"ab");
    Place(1);
    Compose(true, 1, u"k");
    Compose(true, 2, u"ka");
    EXPECT_EQ(Text(), "akab");
    EXPECT_TRUE(ZRcomposing);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(m_field->GetCompositionRange(&start, &end));
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(Insertion(), 3u);
    // Uncommitted text keeps no record: the list still holds nothing.
    EXPECT_TRUE(ZRundos.IsEmpty());
    Compose(true, 1, u"KA");
    EXPECT_EQ(Insertion(), 2u);
    Compose(false, 0, u"K");
    EXPECT_FALSE(ZRcomposing);
    EXPECT_FALSE(m_field->GetCompositionRange(&start, &end));
    EXPECT_EQ(Text(), "aKb");
    EXPECT_EQ(Insertion(), 2u);
    // The result is one typing: undone it goes.
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(), "ab");
}

TEST_F(FieldComposition, StoppingRemovesOrKeepsTheUncommittedText)
{
    SetText(u"ab");
    Place(2);
    Compose(true, 2, u"xy");
    m_field->StopComposition(true, false);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(Insertion(), 2u);
    // An update that empties the uncommitted text takes it out too.
    Compose(true, 1, u"x");
    Compose(true, 0, u"");
    EXPECT_EQ(Text(), "ab");
    m_field->StopComposition(false, false);
    // A key of the tables ends the composition; what was composed stays as typed.
    Compose(true, 0, u"zz");
    Key(kLeft);
    EXPECT_FALSE(ZRcomposing);
    EXPECT_EQ(Text(), "abzz");
    EXPECT_EQ(Insertion(), 3u);
    // So does losing the focus.
    Place(0);
    Compose(true, 1, u"q");
    m_field->FocusOut();
    EXPECT_FALSE(ZRcomposing);
    EXPECT_EQ(Text(), "qabzz");
}

TEST_F(FieldComposition, WithoutInlineInputOnlyTheResultArrives)
{
    ZRallowinlineinput = false;
    Compose(true, 1, u"k");
    EXPECT_FALSE(ZRcomposing);
    EXPECT_EQ(Text(), "");
    Compose(false, 0, u"K");
    EXPECT_EQ(Text(), "K");
    // Without an active field there is nowhere to compose.
    ZRallowinlineinput = true;
    ZRactivefield.Clear();
    Compose(true, 0, u"x");
    EXPECT_FALSE(ZRcomposing);
    EXPECT_EQ(Text(), "K");
}

// A composition belongs to its field: another field that becomes the active one starts its own,
// and the first keeps what it had composed.
TEST_F(FieldComposition, AnotherActiveFieldComposesOnItsOwn)
{
    SetText(u"ab");
    Place(2);
    Compose(true, 1, u"k");
    ZRField other;
    ASSERT_TRUE(other.SetText(0, ZRSTR("xyz")));
    other.SetSelectedRange(1, 1);
    ZRactivefield = ZRObjectHandle(&other);
    Compose(true, 1, u"Q");
    EXPECT_EQ(Text(), "abk");
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(other.CopyText(0, text.Out()));
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "xQyz");
    int32_t start = 0, end = 0;
    EXPECT_FALSE(m_field->GetCompositionRange(&start, &end));
    ASSERT_TRUE(other.GetCompositionRange(&start, &end));
    EXPECT_EQ(start, 1);
    other.StopComposition(true, false);
    ZRactivefield = ZRObjectHandle(m_field.get());
}

TEST_F(FieldComposition, TheRectangleIsThatOfAComposedCharacter)
{
    SetText(u"ab");
    Place(2);
    ZRRectangle rect{};
    EXPECT_FALSE(m_field->GetCompositionRect(&rect, -1));
    m_field->StartComposition();
    // Nothing uncommitted yet: the insertion point.
    ASSERT_TRUE(m_field->GetCompositionRect(&rect, -1));
    const int16_t origin = int16_t(rect.x - std::floor(2 * m_advance));
    EXPECT_GT(rect.height, 0);
    Compose(true, 1, u"xyz");
    ASSERT_TRUE(m_field->GetCompositionRect(&rect, -1));
    EXPECT_NEAR(rect.x, origin + 3 * m_advance, 1.0);
    ASSERT_TRUE(m_field->GetCompositionRect(&rect, 3));
    EXPECT_NEAR(rect.x, origin + 5 * m_advance, 1.0);
    EXPECT_FALSE(m_field->GetCompositionRect(&rect, 4));
}

}  // namespace

namespace {

// The insertion point passes over a hidden paragraph, by characters and by lines alike.
TEST_F(FieldEditing, TheInsertionPointSkipsHiddenParagraphs)
{
    SetText(u"one\ntwo\nthree");
    ASSERT_TRUE((*m_field->GetParagraphs(0))[1]->SetHidden(true));
    Place(3);
    Key(kRight);
    EXPECT_EQ(Insertion(), 8u);
    Key(kLeft);
    EXPECT_EQ(Insertion(), 3u);
    Place(1);
    Key(kDown);
    EXPECT_EQ(Insertion(), 9u);
    Key(kUp);
    EXPECT_EQ(Insertion(), 1u);
    // Hidden at the start: the start of the text is the first paragraph that shows.
    ASSERT_TRUE((*m_field->GetParagraphs(0))[0]->SetHidden(true));
    Place(10);
    Key(kHome, kControl);
    EXPECT_EQ(Insertion(), 8u);
}

}  // namespace

namespace {

// A field a few lines high over forty lines of text, so that most of the text lies out of view.
class FieldInsertionInView : public FieldEditing {
protected:
    static constexpr int kLineHeight = 16;
    static constexpr uint32_t kTextEnd = 8 * 40 - 1;

    void SetUp() override
    {
        FieldEditing::SetUp();
        m_field->SetTextHeight(kLineHeight);
        m_field->SetRect(ZRRectangle{0, 0, m_field->GetRect().width, 88});
        std::string text;
        for (int line = 0; line < 40; ++line) {
            char number[32];
            std::snprintf(number, sizeof number, "line %02d", line);
            text += (line > 0 ? "\n" : "") + std::string(number);
        }
        m_text = text;
    }
    void TearDown() override
    {
        ZRClipboard::System().Clear();
        FieldEditing::TearDown();
    }
    // Whether the line of the index lies wholly inside the field, and the index between its
    // left and right edges.
    bool Shows(uint32_t index)
    {
        ZRAutoRef<ZRStringRef> location;
        EXPECT_TRUE(m_field->CopyLocation(index, location.Out()));
        int x = 0, y = 0;
        if (std::sscanf(ZRStringGetCString(location.Get()), "%d,%d", &x, &y) != 2)
            return false;
        const ZRRectangle inner = m_field->GetInnerRect();
        return y >= inner.y && y + kLineHeight <= inner.y + inner.height && x >= inner.x &&
               x < inner.x + inner.width;
    }
    uint32_t Caret()
    {
        uint32_t start = 0, end = 0;
        EXPECT_TRUE(m_field->GetSelectedRange(&start, &end));
        return end;
    }

    std::string m_text;
};

// Every path that moves the insertion point or the selection scrolls it into view, from either
// end of the text: the field is scrolled away from where the path leaves the insertion point
// before the path runs.
TEST_F(FieldInsertionInView, EveryPathScrollsTheInsertionPointIntoView)
{
    ZRExecContext ctxt;
    const auto selectLine30 = [&] { m_field->SetSelectedRange(8 * 30, 8 * 31 - 1); };
    struct Case {
        const char* path;
        bool fromBottom;
        std::function<void()> prepare;
        std::function<void()> act;
    };
    const Case kCases[] = {
        {"select after the text", false, [] {}, [&] { m_field->SelectRange(kTextEnd, kTextEnd); }},
        {"select before the text", true, [] {}, [&] { m_field->SelectRange(0, 0); }},
        {"select lines 25 to 30", false, [] {}, [&] { m_field->SelectRange(8 * 25, 8 * 31 - 1); }},
        {"select all by key", false, [] {}, [&] { Key('a', kControl); }},
        {"page down", false, [&] { Place(0); }, [&] { Key(0xFF56); }},
        {"paste", false,
         [&] {
             Place(kTextEnd);
             ASSERT_TRUE(ZRClipboard::System().AddText(ZRSTR("pasted")));
         },
         [&] { EXPECT_TRUE(m_field->PasteFromClipboard()); }},
        {"cut", false, selectLine30, [&] { EXPECT_TRUE(m_field->CutSelectionToClipboard()); }},
        {"delete key over a selection", false, selectLine30, [&] { Key(kDelete); }},
        {"delete of the selection by script", false, selectLine30, [&] { ZRInterfaceExecDeleteSelection(ctxt); }},
        {"undo of typing", false,
         [&] {
             Place(kTextEnd);
             Type("xy");
         },
         [&] { EXPECT_TRUE(ZRundos.Undo()); }},
        {"redo of typing", false,
         [&] {
             Place(kTextEnd);
             Type("xy");
             ASSERT_TRUE(ZRundos.Undo());
         },
         [&] { EXPECT_TRUE(ZRundos.Undo()); }},
        {"undo of a join", true,
         [&] {
             Place(8);
             Key(kBackspace);
         },
         [&] { EXPECT_TRUE(ZRundos.Undo()); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(m_field->SetText(0, ZRSTR(m_text.c_str())));
        ZRundos.Clear();
        Place(0);
        c.prepare();
        m_field->VScroll(c.fromBottom ? 100000 : -100000);
        ASSERT_EQ(m_field->GetVScroll() == 0, !c.fromBottom);
        c.act();
        EXPECT_TRUE(Shows(Caret())) << "caret " << Caret() << ", vScroll " << m_field->GetVScroll();
    }
}

// Sideways in a field that does not wrap: the end of a long line scrolls into view and its start
// back; when text after the insertion point goes, the field scrolls back so that the line still
// reaches the right edge.
TEST_F(FieldInsertionInView, ALongLineScrollsSideways)
{
    m_field->SetFlag(true, kZRFieldFlagDontWrap);
    SetText(u"0123456789012345678901234567890123456789\nshort");
    m_field->SelectRange(40, 40);
    EXPECT_GT(m_field->GetHScroll(), 0);
    EXPECT_TRUE(Shows(40));
    m_field->SelectRange(0, 0);
    EXPECT_EQ(m_field->GetHScroll(), 0);
    m_field->SelectRange(40, 40);
    for (int i = 0; i < 5; ++i)
        Key(kLeft, kShift);
    const int32_t before = m_field->GetHScroll();
    Key(kDelete);
    EXPECT_EQ(Text(), "01234567890123456789012345678901234\nshort");
    EXPECT_TRUE(Shows(35));
    EXPECT_LT(m_field->GetHScroll(), before - 3 * m_advance);
}

// Uncommitted text typed at the end of the text brings it into view, as typing does.
TEST_F(FieldInsertionInView, ComposingScrollsToTheCaret)
{
    ASSERT_TRUE(m_field->SetText(0, ZRSTR(m_text.c_str())));
    ZRallowinlineinput = true;
    Place(kTextEnd);
    ASSERT_EQ(m_field->GetVScroll(), 0);
    ZRFieldComposeText(true, 1, u"x", 1);
    EXPECT_GT(m_field->GetVScroll(), 0);
    EXPECT_TRUE(Shows(kTextEnd + 1));
    m_field->StopComposition(true, false);
    EXPECT_TRUE(Shows(kTextEnd));
}

}  // namespace
