// A field's text replaced by ranges: every edit gives the same text as splicing the plain text, and
// the runs of text outside the range keep their styles.
#include <gtest/gtest.h>

#include <string>

#include "controls/field.h"
#include "engine/objects/object_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Fields are objects: they are made with the deletion pools up.
class FieldTextTest : public ObjectTest {};

std::string TextOf(ZRField& field)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(field.CopyText(0, text.Out()));
    return ZRStringGetCString(text.Get());
}

TEST_F(FieldTextTest, RangeReplacementMatchesSplicingThePlainText)
{
    struct Case {
        uint32_t start, end;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "X"},    {5, 5, "!"},    {2, 3, ""},   {4, 9, ""},        {3, 7, "-"},      {0, 17, "all"},
        {6, 6, "a\nb"}, {5, 6, "\n\n"}, {0, 0, "\n"}, {17, 17, "\nend"}, {40, 50, "past"}, {9, 12, "one\ntwo\nthree"},
        {6, 10, "\n"},  {5, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " " + c.text);
        const std::string original = "alpha\nbeta\ngamma\n";
        ZRField field;
        ASSERT_TRUE(field.SetText(0, ZRSTR(original.c_str())));
        std::string expected = original;
        const size_t start = std::min<size_t>(c.start, expected.size());
        const size_t end = std::min<size_t>(std::max(c.start, c.end), expected.size());
        expected.replace(start, end - start, c.text);
        // The text read before the edit is kept and spliced; a copy of the field makes it anew from
        // the paragraphs. Both must be the spliced plain text.
        EXPECT_EQ(TextOf(field), original);
        ASSERT_TRUE(field.SetTextRange(0, c.start, c.end, ZRSTR(c.text)));
        EXPECT_EQ(TextOf(field), expected);
        ZRField copy(field);
        EXPECT_EQ(TextOf(copy), expected);
        EXPECT_EQ(field.CountTextLength(0), expected.size() + 1);
    }
}

TEST_F(FieldTextTest, StylesOutsideTheRangeStay)
{
    ZRField field;
    ASSERT_TRUE(field.SetText(0, ZRSTR("bold\nplain\nbold")));
    ZRParagraphList* paragraphs = field.GetParagraphs(0);
    ASSERT_NE(paragraphs, nullptr);
    (*paragraphs)[0]->GetBlocks()[0].SetTextStyle(1);
    (*paragraphs)[2]->GetBlocks()[0].SetTextStyle(1);
    // Replace the middle line; the first and last keep their bold runs.
    ASSERT_TRUE(field.SetTextRange(0, 5, 10, ZRSTR("new\nlines")));
    EXPECT_EQ(TextOf(field), "bold\nnew\nlines\nbold");
    paragraphs = field.GetParagraphs(0);
    ASSERT_EQ(paragraphs->size(), 4u);
    uint16_t style = 0;
    EXPECT_TRUE((*paragraphs)[0]->GetBlocks()[0].GetTextStyle(&style));
    EXPECT_TRUE((*paragraphs)[3]->GetBlocks()[0].GetTextStyle(&style));
    EXPECT_FALSE((*paragraphs)[1]->GetBlocks()[0].GetTextStyle(&style));
}

TEST_F(FieldTextTest, CopiesHoldTheirOwnText)
{
    ZRField field;
    ASSERT_TRUE(field.SetText(0, ZRSTR("one")));
    ZRField copy(field);
    ASSERT_TRUE(copy.SetTextRange(0, 3, 3, ZRSTR(" two")));
    EXPECT_EQ(TextOf(field), "one");
    EXPECT_EQ(TextOf(copy), "one two");
}

TEST_F(FieldTextTest, ANewFieldTakesTabbingAndOneLineHeight)
{
    ZRField field;
    EXPECT_TRUE(field.GetFlag(kZRObjectFlagTraversalOn));
    EXPECT_TRUE(field.GetFlag(kZRFieldFlagFixedLineHeight));
    EXPECT_FALSE(field.GetFlag(kZRFieldFlagDontWrap | kZRFieldFlagLockText | kZRFieldFlagSharedText));
}

TEST_F(FieldTextTest, SharedTextUsesOneRecord)
{
    ZRField field;
    ASSERT_TRUE(field.SetText(1002, ZRSTR("card")));
    field.SetFlag(true, kZRFieldFlagSharedText);
    EXPECT_EQ(field.GetTextCardId(1002), 0u);
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(field.CopyText(1002, text.Out()));
    EXPECT_TRUE(ZRStringIsEmpty(text.Get()));
    ASSERT_TRUE(field.SetText(1003, ZRSTR("all")));
    field.SetFlag(false, kZRFieldFlagSharedText);
    text.Reset();
    ASSERT_TRUE(field.CopyText(1002, text.Out()));
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "card");
}

}  // namespace
