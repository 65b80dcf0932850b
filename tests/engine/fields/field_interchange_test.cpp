// A field's text set and read as HTML and RTF, whole and by ranges: a range's new paragraphs join
// the text around them, styles outside the range stay, and the field's own font completes the
// effective export.
#include <gtest/gtest.h>

#include <string>

#include "controls/field.h"
#include "engine/fields/styled_text_helpers.h"
#include "engine/objects/object_fixture.h"
#include "fields/text_export.h"
#include "foundation/error.h"
#include "objects/text_style.h"

namespace {

class FieldInterchangeTest : public ObjectTest {};

std::string HTMLOf(ZRField& field, uint32_t start = 0, uint32_t finish = UINT32_MAX, bool effective = false)
{
    ZRAutoRef<ZRStringRef> html;
    EXPECT_TRUE(field.CopyHTMLText(0, start, finish, effective, html.Out()));
    return html.Get() != nullptr ? ZRStringGetCString(html.Get()) : "";
}

TEST_F(FieldInterchangeTest, RangesTakeStyledTextAndKeepTheRest)
{
    struct Case {
        uint32_t start, finish;
        const char* html;
        const char* result;
    };
    // The field holds "one <b>two</b>" / "three" / "<i>four</i>".
    const Case cases[] = {
        {4, 7, "<u>2</u>", "<p>one <u>2</u></p>\n<p>three</p>\n<p><i>four</i></p>"},
        {0, 0, "<b>zero </b>", "<p><b>zero </b>one <b>two</b></p>\n<p>three</p>\n<p><i>four</i></p>"},
        {5, 10, "X", "<p>one <b>t</b>Xree</p>\n<p><i>four</i></p>"},
        {6, 16, "<p>a</p><p>b</p>", "<p>one <b>tw</b>a</p>\n<p>b<i>ur</i></p>"},
        {8, 8, "<p>new</p><p>lines</p>", "<p>one <b>two</b></p>\n<p>new</p>\n<p>linesthree</p>\n<p><i>four</i></p>"},
        {18, 99, "<b>!</b>", "<p>one <b>two</b></p>\n<p>three</p>\n<p><i>four</i><b>!</b></p>"},
        // An empty field has no HTML at all.
        {0, UINT32_MAX, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.finish) + " " + c.html);
        ZRField field;
        ZRAutoRef<ZRStringRef> original(MakeString("<p>one <b>two</b></p><p>three</p><p><i>four</i></p>"));
        bool refused = true;
        ASSERT_TRUE(field.SetHTMLText(0, 0, UINT32_MAX, true, original.Get(), &refused));
        EXPECT_FALSE(refused);
        ZRAutoRef<ZRStringRef> html(MakeString(c.html));
        ASSERT_TRUE(field.SetHTMLText(0, c.start, c.finish, false, html.Get(), &refused));
        EXPECT_EQ(HTMLOf(field), c.result);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(field.CopyText(0, text.Out()));
        EXPECT_EQ(ZRStringGetLength(text.Get()) + 1, field.CountTextLength(0));
    }
}

TEST_F(FieldInterchangeTest, RTFRangesAndTheFieldsOwnFont)
{
    ZRField field;
    field.SetTextFont(ZRNAME("Courier"));
    field.SetTextSize(12);
    ZRAutoRef<ZRStringRef> rtf(MakeString("{\\rtf1 a\\b b\\b0\\par c}"));
    ASSERT_TRUE(field.SetRTFText(0, 0, UINT32_MAX, true, rtf.Get()));
    EXPECT_EQ(HTMLOf(field), "<p>a<b>b</b></p>\n<p>c</p>");
    // The effective form states the field's font and its text colour, the default black included.
    EXPECT_EQ(HTMLOf(field, 1, 2, true),
              "<p align=\"left\" firstindent=\"0\" leftindent=\"0\" rightindent=\"0\" spaceabove=\"0\" "
              "spacebelow=\"0\" borderwidth=\"0\" bordercolor=\"#000000\" padding=\"0\" nohgrid novgrid wrap>"
              "<b><sub shift=\"0\"><font face=\"Courier\" size=\"12\" color=\"#000000\">b</font></sub></b></p>");
    ZRAutoRef<ZRStringRef> out;
    ASSERT_TRUE(field.CopyRTFText(0, 3, 4, out.Out()));
    EXPECT_STREQ(ZRStringGetCString(out.Get()), "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Courier;}}\n"
                                                "{\\colortbl;\\red0\\green0\\blue0;}\n\\pard \\f0 \\fs18 \\cf1 c\n}");
    ZRAutoRef<ZRStringRef> replacement(MakeString("{\\rtf1 \\i x}"));
    ASSERT_TRUE(field.SetRTFText(0, 0, 1, false, replacement.Get()));
    EXPECT_EQ(HTMLOf(field), "<p><i>x</i><b>b</b></p>\n<p>c</p>");
}

TEST_F(FieldInterchangeTest, EffectiveExportOutOfMemoryKeepsTheFieldsTabStops)
{
    // The field's own tab stops go out as text with every paragraph of an effective export.
    ZRField field;
    field.SetTabStops({10, 20, 35});
    ZRAutoRef<ZRStringRef> original(MakeString("<p>a</p>"));
    bool refused = true;
    ASSERT_TRUE(field.SetHTMLText(0, 0, UINT32_MAX, true, original.Get(), &refused));
    const std::string html = HTMLOf(field, 0, UINT32_MAX, true);
    EXPECT_NE(html.find("tabstops=\"10,20,35\""), std::string::npos) << html;
    ExpectWritesFailCleanly([&](ZRStringRef* out) { return field.CopyHTMLText(0, 0, UINT32_MAX, true, out); }, html);
}

}  // namespace
