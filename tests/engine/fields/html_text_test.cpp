// Field text as HTML: what the writer makes of styled paragraphs, what the reader makes of the
// engine's own dialect and of ordinary HTML, and that the one reads back what the other wrote.
#include <gtest/gtest.h>

#include <string>

#include "engine/fields/styled_text_helpers.h"
#include "fields/html_text.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "objects/text_style.h"
#include "support/script_harness.h"

namespace {

// Colour names are read through the engine's screen, which the harness brings up.
class HTMLTextTest : public testing::Test {
protected:
    // A member of the fixture, so gtest builds it before each test body and destroys it after: no
    // test sees screen state left by another.
    ScriptHarness harness;
};

// With no range given, the whole text is exported. With null defaults only the styles a run states
// are written; passing defaults asks for the effective export, which also states every paragraph
// attribute.
std::string Write(ZRParagraphList& paragraphs, uint32_t start = 0, uint32_t finish = UINT32_MAX,
                  const ZRFieldExportDefaults* defaults = nullptr)
{
    ZRAutoRef<ZRStringRef> html;
    EXPECT_TRUE(ZRFieldExportHTML(paragraphs, start, finish, defaults, html.Out()));
    // The null check keeps ZRStringGetCString from being handed a null string. It also means that
    // a null result and an empty string look alike here, so the empty range {2, 2} further down
    // accepts either.
    return html.Get() != nullptr ? ZRStringGetCString(html.Get()) : "";
}

// Takes any value, not just strings: the tests pass strings, names, data and null. A read must
// succeed and leave at least one paragraph even for empty input. These are EXPECTs, so a failure
// still returns the paragraphs, and a caller that indexes them has to assert the size first.
ZRParagraphList Read(ZRValueRef value)
{
    ZRParagraphList paragraphs;
    EXPECT_TRUE(ZRFieldImportHTML(nullptr, value, &paragraphs));
    EXPECT_FALSE(paragraphs.empty());
    return paragraphs;
}

// The value must outlive the read, so it is held here until the paragraphs are made. The result is
// the notation of Describe, which the tables compare as one string.
std::string ReadText(const char* html)
{
    ZRAutoRef<ZRStringRef> value;
    EXPECT_TRUE(ZRStringCreateWithCString(html, value.Out()));
    ZRParagraphList paragraphs = Read(value.Get());
    return Describe(paragraphs);
}

TEST_F(HTMLTextTest, WriterNestsAndEscapes)
{
    struct Case {
        const char* name;
        std::vector<std::vector<RunSpec>> paragraphs;
        const char* html;
    };
    // A link is written as href only when the run's style has the 0x4000 bit; without it the same
    // field becomes a name anchor. The link element lies outside the bold one, so ending the link
    // closes bold too, and "y" has to open it again. Text escapes the angle brackets and the
    // ampersand but leaves quotes, while attributes escape the quote and the ampersand but leave
    // brackets. Characters with a named entity use it and others go out as one decimal code point,
    // so the emoji is a single 128512, not a surrogate pair.
    const Case cases[] = {
        {"plain paragraphs", {{{"a"}}, {{"b"}}, {{""}}}, "<p>a</p>\n<p>b</p>\n<p></p>"},
        {"bold in a link reopens",
         {{{.text = "x", .style = 0x4057, .link = "go"}, {.text = "y", .style = 0x57}, {.text = "z"}}},
         "<p><a href=\"go\"><b>x</b></a><b>y</b>z</p>"},
        {"anchor", {{{.text = "t", .link = "here"}}}, "<p><a name=\"here\">t</a></p>"},
        {"text escapes", {{{"a<b>&c\"d"}}}, "<p>a&lt;b&gt;&amp;c\"d</p>"},
        {"entities",
         {{{"\u00a0\u20ac\u0100\t\u0152\u2665\U0001F600\x7f"}}},
         "<p>&nbsp;&euro;&#256;&#9;&OElig;&hearts;&#128512;&#127;</p>"},
        {"attribute escapes", {{{.text = "q", .link = "a\"<b&c"}}}, "<p><a name=\"a&quot;<b&amp;c\">q</a></p>"},
        {"styles in slot order",
         {{{.text = "s", .style = 0x3d77 | 0x100}}},
         "<p><i><b><strike><u><expanded><threedbox><box>s</box></threedbox></expanded></u></strike></b></i></p>"},
        {"condensed", {{{.text = "c", .style = 0x35}}}, "<p><condensed>c</condensed></p>"},
        {"shift",
         {{{.text = "2", .shift = 4}, {.text = "3", .shift = -3}}},
         "<p><sub shift=\"4\">2</sub><sup shift=\"-3\">3</sup></p>"},
        {"font",
         {{{.text = "f", .size = 20, .font = "Courier", .color = 0xff0080, .back = 0x0a0b0c}}},
         "<p><font face=\"Courier\" size=\"20\" color=\"#FF0080\" bgcolor=\"#0A0B0C\">f</font></p>"},
        {"metadata", {{{.text = "m", .metadata = "k=v"}}}, "<p><span metadata=\"k=v\">m</span></p>"},
        {"image",
         {{{.text = "x"}, {.text = "\u00e9", .image = "pic.png"}}},
         "<p>x<img src=\"pic.png\" char=\"&eacute;\"></p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraphList paragraphs = MakeParagraphs(c.paragraphs);
        EXPECT_EQ(Write(paragraphs), c.html);
    }
}

TEST_F(HTMLTextTest, WriterExportsRanges)
{
    // Offsets run over the whole text, with one position for each paragraph break: "one two"
    // covers 0 to 7, "three" 8 to 13 and "four" starts at 14.
    ZRParagraphList paragraphs =
        MakeParagraphs({{{"one "}, {.text = "two", .style = kZRTextStyleBold}}, {{"three"}}, {{"four"}}});
    struct Case {
        uint32_t start, finish;
        const char* html;
    };
    // Crossing a break opens the next paragraph even when none of its characters are taken. So
    // 7..10 gives an empty paragraph and then "th", and 6..14 gives "o", "three" and an empty
    // paragraph, since 14 is where "four" begins.
    const Case cases[] = {
        {0, 3, "<p>one</p>"},
        {4, 7, "<p><b>two</b></p>"},
        // A range that begins where a run ends reports no empty run of the earlier style.
        {7, 10, "<p></p>\n<p>th</p>"},
        {6, 14, "<p><b>o</b></p>\n<p>three</p>\n<p></p>"},
        {2, 2, ""},
        {0, UINT32_MAX, "<p>one <b>two</b></p>\n<p>three</p>\n<p>four</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.finish));
        EXPECT_EQ(Write(paragraphs, c.start, c.finish), c.html);
    }
}

TEST_F(HTMLTextTest, EffectiveExportStatesEveryStyle)
{
    // Every paragraph attribute and the whole run style are written; an element opened later
    // nests inside those already open.
    ZRParagraphList paragraphs = MakeParagraphs({{{"a"}, {.text = "b", .style = kZRTextStyleBold}}});
    // The present mask says which fields of the run style count, so a field set below needs its
    // bit here as well. Run "a" states nothing and takes all three values from the defaults; run
    // "b" replaces only the style.
    ZRFieldExportDefaults defaults;
    defaults.runStyle.present = kZRRunStyleTextFont | kZRRunStyleTextSize | kZRRunStyleTextStyle;
    defaults.runStyle.textFont = ZRNAME("Helvetica");
    defaults.runStyle.textSize = 14;
    defaults.runStyle.textStyle = kZRTextStylePlain;
    // The shift is not in the mask and still comes out, as 0. The sub and font elements hold for
    // both runs and stay open across them, so only bold opens and closes around "b".
    EXPECT_EQ(Write(paragraphs, 0, UINT32_MAX, &defaults),
              "<p align=\"left\" firstindent=\"0\" leftindent=\"0\" rightindent=\"0\" spaceabove=\"0\" "
              "spacebelow=\"0\" borderwidth=\"0\" bordercolor=\"#000000\" padding=\"0\" nohgrid novgrid wrap>"
              "<sub shift=\"0\"><font face=\"Helvetica\" size=\"14\">a<b>b</b></font></sub></p>");
}

// A closing tag also closes whatever was opened inside its element: in the case "x", "y", "z",
// closing b ends the italic too, so "y" is plain and the late closing i does nothing. A pre
// element is a barrier to this: a closing b inside it cannot end a b opened outside, so "c" stays
// bold italic, and closing pre drops only the italic, leaving "d" bold.
TEST_F(HTMLTextTest, ReaderTakesTextEntitiesAndTags)
{
    // In the described form a paragraph break is a newline and braces belong to the run just
    // before them, so "x2{shift=4}" is a plain "x" and then a shifted "2". Styles are in hex and
    // sizes in decimal.
    struct Case {
        const char* html;
        const char* described;
    };
    // An entity that cannot be decoded stays as literal text: an unknown name, a missing
    // semicolon, a surrogate, zero, or 1114112, which is one past the last code point. Number 150
    // is taken as its Windows-1252 character, the en dash. Condensed inside bold changes only the
    // spacing digit of the style, 57 to 37, and keeps the bold bit. Huge sizes stop at 32767. An
    // image without a char attribute stands on a space. Text directly inside a list, outside any
    // item or paragraph, is dropped.
    const Case cases[] = {
        {"plain text\nover\r\nlines", "plain text over lines"},
        {"a < b & c", "a < b & c"},
        {"&lt;&amp;&gt;&quot;&apos;&nbsp;&euro;&#65;&#x42;&#150;", "<&>\"'\u00a0\u20acAB\u2013"},
        {"&bogus; &#xZZ; &#; &thisnameislongerthansixteen; &amp",
         "&bogus; &#xZZ; &#; &thisnameislongerthansixteen; &amp"},
        {"&#xD800;&#1114112;&#0;", "&#xD800;&#1114112;&#0;"},
        {"<p>one</p>\n<p>two</p>", "one\ntwo"},
        {"<P>caseless</P><unknown attr=1>skipped</unknown>", "caseless\nskipped"},
        {"<b>bold</b> <i>it</i><u>u</u><strike>s</strike>", "bold{style=57} it{style=155}u{style=1055}s{style=2055}"},
        {"<strong><em>both</em></strong>", "both{style=157}"},
        {"<condensed>c</condensed><expanded>e</expanded><box>b</box><threedbox>t</threedbox>",
         "c{style=35}e{style=75}b{style=455}t{style=855}"},
        {"<b><condensed>bc</condensed></b>", "bc{style=37}"},
        {"x<sub>2</sub><sup shift=\"-7\">3</sup>", "x2{shift=4}3{shift=-7}"},
        {"<font face=\"Times\" size=\"+2\" color=\"red\" bgcolor=\"0,0,255\">f</font>",
         "f{size=20 font=Times color=ff0000 back=0000ff}"},
        {"<font size=-4>a</font><font size=7>b</font><font size=0>c</font><font size=\"+9\">d</font>",
         "a{size=14}b{size=7}cd{size=13}"},
        {"<font size=+99999999999>a</font><font size=-99999999999>b</font><font size=99999999999>c</font>",
         "a{size=32767}bc{size=32767}"},
        {"<a href=\"http://x\">link</a><a name='n'>anchor</a><a>bare</a>",
         "link{style=4055 link=http://x}anchor{link=n}bare{style=4055}"},
        {"<span metadata=\"m &amp; n\">meta</span>", "meta{meta=m & n}"},
        {"a<img src=\"p.png\" char=\"*\">b<img src=q.png>c", "a*{img=p.png}b {img=q.png}c"},
        {"<h1>big</h1>after", "big{style=57 size=34}\nafter"},
        {"<h5>h</h5>", "h{style=157 size=12}"},
        {"one<br>two<br/>three", "one\ntwo\nthree"},
        {"<pre>a\nb\n\nc</pre>", "a\nb\n\nc"},
        {"<i><b>x</i>y", "x{style=157}y"},
        {"<b><i>x</b>y</i>z", "x{style=157}yz"},
        {"<b>a<pre><i>b</b>c</pre>d", "a{style=57}bc{style=157}d{style=57}"},
        {"<b>a<pre><i>b</i>c</pre>d", "a{style=57}b{style=157}c{style=57}d{style=57}"},
        {"<b>open", "open{style=57}"},
        {"text<b", "text"},
        {"", ""},
        {"<ul>dropped<li>item</li></ul>", "item"},
        {"<ul><p>kept</p>dropped<li>item</li></ul>", "kept\nitem"},
        {"<ol><li>open item</ol>after", "open item\nafter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(ReadText(c.html), c.described);
    }
}

TEST_F(HTMLTextTest, ReaderDecodesByTheValueItIsGiven)
{
    // Native text is read byte by byte; data is native until a charset declaration says UTF-8;
    // text with characters outside the native set is read as UTF-8 whatever it declares.
    const std::string utf8 = "\xc3\xa9\xe2\x82\xac";
    struct Case {
        const char* name;
        ZRAutoRef<ZRValueRef> value;
        const char* described;
    };
    // Data is built from a pointer and a length, with no terminator needed. The new reference goes
    // straight into the ZRAutoRef, which releases it.
    auto data = [](const std::string& bytes) {
        ZRDataRef value = nullptr;
        EXPECT_TRUE(
            ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &value));
        return ZRAutoRef<ZRValueRef>(value);
    };
    // In the bad UTF-8 case each byte that fits no sequence becomes one U+FFFD: FF, then C3, whose
    // continuation is missing, so the "z" after it survives, then the overlong E0 80 80 as three.
    // The name is retained first because the ZRAutoRef will release it. The null value must still
    // read as one empty paragraph.
    Case cases[] = {
        {"native string", ZRAutoRef<ZRValueRef>(MakeString("caf\u00e9")), "caf\u00e9"},
        {"unicode string", ZRAutoRef<ZRValueRef>(MakeString("\u0416<meta charset=latin1>\u20ac")), "\u0416\u20ac"},
        {"data", data(utf8), "\u00c3\u00a9\u00e2\u201a\u00ac"},
        {"data declared utf-8", data("<meta http-equiv=x content=\"text/html; charset=UTF-8\">" + utf8),
         "\u00e9\u20ac"},
        {"bad utf-8", data("<meta charset=utf-8>a\xff\xc3z\xe0\x80\x80"), "a\ufffd\ufffdz\ufffd\ufffd\ufffd"},
        {"name", ZRAutoRef<ZRValueRef>(ZRRetain(ZRNAME("<b>n</b>"))), "n{style=57}"},
        {"nothing", ZRAutoRef<ZRValueRef>(), ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraphList paragraphs = Read(c.value.Get());
        EXPECT_EQ(Describe(paragraphs), c.described);
    }
}

TEST_F(HTMLTextTest, ParagraphAttributesAndListsReadBack)
{
    // Lists nest and number, a further paragraph of an item is a skip paragraph, and the "p"
    // attributes come back as they went.
    const char* html = "<ul type=\"circle\">\n<li>\n<p>one</p>\n</li>\n<li>\n<p>two</p>\n<p>more</p>\n"
                       "<ol type=\"I\">\n<li value=\"4\"><p>deep</p>\n</li>\n</ol></ul><p align=\"center\" "
                       "firstindent=\"-10\" leftindent=\"5\" spaceabove=\"3\" tabstops=\"10,20\" "
                       "bgcolor=\"#FF0000\" borderwidth=\"2\" bordercolor=\"#00FF00\" padding=\"1\" hgrid nowrap "
                       "hidden metadata=\"m\">p</p>";
    ZRAutoRef<ZRStringRef> value(MakeString(html));
    ZRParagraphList paragraphs = Read(value.Get());
    // Asserted, not expected, because the lines below index up to paragraph 4.
    ASSERT_EQ(paragraphs.size(), 5u);
    struct Expected {
        ZRListStyle style;
        uint32_t depthBits;
    };
    // Depth counts from 0 for the outermost list, and a paragraph in no list has 0 too, so only
    // the style tells the two apart. "more" is the second paragraph of item two, hence the skip
    // style at that item's depth.
    const Expected lists[] = {{kZRListStyleCircle, 0},
                              {kZRListStyleCircle, 0},
                              {kZRListStyleSkip, 0},
                              {kZRListStyleUpperRoman, 1},
                              {kZRListStyleNone, 0}};
    for (size_t i = 0; i < std::size(lists); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paragraphs[i]->GetListStyle(), lists[i].style);
        EXPECT_EQ(paragraphs[i]->GetListDepth(), lists[i].depthBits);
    }
    EXPECT_EQ(paragraphs[3]->GetListIndex(), 4u);
    const std::string written = Write(paragraphs);
    // Not the input letter for letter: the item "two" is closed before the nested list starts, and
    // metadata comes first among the attributes. Right indent and space below were never stated,
    // so they are not written.
    EXPECT_EQ(written, "<ul type=\"circle\">\n<li>\n<p>one</p>\n</li>\n<li>\n<p>two</p>\n<p>more</p>\n</li>\n"
                       "<ol type=\"I\">\n<li value=\"4\"><p>deep</p>\n</li>\n</ol></ul><p metadata=\"m\" "
                       "align=\"center\" firstindent=\"-10\" leftindent=\"5\" spaceabove=\"3\" tabstops=\"10,20\" "
                       "bgcolor=\"#FF0000\" borderwidth=\"2\" bordercolor=\"#00FF00\" padding=\"1\" hgrid nowrap "
                       "hidden>p</p>");
    ZRAutoRef<ZRStringRef> again(MakeString(written.c_str()));
    ZRParagraphList back = Read(again.Get());
    // The writer's own form must be stable: reading it and writing again gives the same string.
    EXPECT_EQ(Write(back), written);

    // Every list type reads back as written; a paragraph that continues no item (its item was
    // deleted) keeps its text.
    ZRParagraphList kinds = MakeParagraphs({{{"s"}}, {{"d"}}, {{"la"}}, {{"ua"}}, {{"lr"}}, {{"ur"}}, {{"t"}}});
    const ZRListStyle styles[] = {kZRListStyleSkip,       kZRListStyleDecimal,    kZRListStyleLowerLatin,
                                  kZRListStyleUpperLatin, kZRListStyleLowerRoman, kZRListStyleUpperRoman,
                                  kZRListStyleSkip};
    for (size_t i = 0; i < kinds.size(); ++i) {
        ASSERT_TRUE(kinds[i]->SetListStyle(styles[i]));
        // The first and last paragraphs are skips at depth 2 while the others sit at depth 1, so
        // neither has an item of its own depth before it to continue.
        ASSERT_TRUE(kinds[i]->SetListDepth(i == 0 || i == 6 ? 2 : 1));
    }
    const std::string listed = Write(kinds);
    ZRAutoRef<ZRStringRef> listedValue(MakeString(listed.c_str()));
    ZRParagraphList listedBack = Read(listedValue.Get());
    EXPECT_EQ(Describe(listedBack), "s\nd\nla\nua\nlr\nur\nt");
    ASSERT_EQ(listedBack.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listedBack[i]->GetListStyle(), styles[i]);
        EXPECT_EQ(listedBack[i]->GetListDepth(), kinds[i]->GetListDepth());
    }
    // Equal styles and depths could still hide a lost attribute; comparing the second writing with
    // the first covers whatever the writer puts out.
    EXPECT_EQ(Write(listedBack), listed);
}

TEST_F(HTMLTextTest, ListIndentIsWrittenAsItsSize)
{
    ZRParagraphList paragraphs = MakeParagraphs({{{"a"}}});
    const int16_t indent = -30;
    // No list style is set here, yet the paragraph is written as an item of a disc list: the
    // indent alone is enough. The sign is lost in the text, -30 going out as 30.
    ASSERT_TRUE(paragraphs[0]->SetListIndent(&indent));
    EXPECT_EQ(Write(paragraphs), "<ul type=\"disc\">\n<li>\n<p listindent=\"30\">a</p>\n</li>\n</ul>");
}

TEST_F(HTMLTextTest, WhatTheWriterWritesReadsBack)
{
    // Values chosen to break careless escaping: a quote inside a link, metadata that already
    // contains the letters of an entity, and an image whose own text is "&amp;". Each ampersand
    // must be escaped once on writing and decoded once on reading, or the text would come back
    // changed. The third paragraph has no runs and must survive as an empty line.
    ZRParagraphList paragraphs = MakeParagraphs({
        {{"plain "}, {.text = "bold", .style = kZRTextStyleBold}, {.text = " link", .style = 0x4155, .link = "x\"y"}},
        {{.text = "\u0416\u00e9<&>", .size = 18, .font = "Courier", .color = 0x102030}},
        {},
        {{.text = "m", .metadata = "a&lt;b"}, {.text = "sub", .shift = 2}, {.text = "&amp;", .image = "i.png?a&b"}},
    });
    const std::string html = Write(paragraphs);
    ZRAutoRef<ZRStringRef> value(MakeString(html.c_str()));
    ZRParagraphList back = Read(value.Get());
    // Styles the reader states in full (a plain style under a link) come back as they were
    // written; the text and every attribute survive.
    EXPECT_EQ(Describe(back), "plain bold{style=57} link{style=4155 link=x\"y}\n"
                              "\u0416\u00e9<&>{size=18 font=Courier color=102030}\n"
                              "\n"
                              "m{meta=a&lt;b}sub{shift=2}&amp;{img=i.png?a&b}");
    EXPECT_EQ(Write(back), html);
}

TEST_F(HTMLTextTest, RunningOutOfMemoryFailsTheRead)
{
    // The paragraph attributes' strings, links, metadata, fonts and images all need memory.
    ZRAutoRef<ZRStringRef> html(
        MakeString("<p tabstops=\"10,20\" tabalign=\"right,center\" metadata=\"m\" leftindent=\"4\">a<b>b</b></p>"
                   "<ol><li value=\"3\"><a href=\"x\">c</a><span metadata=\"s\">d</span></li></ol>"
                   "<font face=\"F\" size=\"3\" color=\"red\" bgcolor=\"#0000FF\">e</font><img src=\"i\" char=\"*\">"));
    // The first lambda is the read under test. The second describes the complete result, so it can
    // hold only for a read that had all its memory.
    ExpectReadsFailCleanly([&](ZRParagraphList& out) { return ZRFieldImportHTML(nullptr, html.Get(), &out); },
                           [](ZRParagraphList& out) {
                               EXPECT_EQ(Describe(out), "ab{style=57}\nc{style=4055 link=x}d{meta=s}\ne{size=3 "
                                                        "font=F color=ff0000 back=0000ff}*{img=i}");
                               // Inside a lambda an ASSERT returns from the lambda only; that is
                               // enough to protect the index and the pointer used after it.
                               ASSERT_EQ(out.size(), 3u);
                               const ZRParagraphAttrs* attrs = out[0]->GetAttributes();
                               ASSERT_NE(attrs, nullptr);
                               EXPECT_EQ(attrs->tabStops, (std::vector<uint16_t>{10, 20}));
                               // Alignments are stored as numbers: right is 2 and center is 1, in
                               // the order of the stops they belong to.
                               EXPECT_EQ(attrs->tabAlignments, (std::vector<uint32_t>{2, 1}));
                               EXPECT_TRUE(ZRStringIsEqualTo(out[0]->GetMetadata(), ZRSTR("m"), kZRStringOptionExact));
                           });
}

TEST_F(HTMLTextTest, RunningOutOfMemoryFailsTheWrite)
{
    // The tab lists go out as text, which needs memory like the rest.
    ZRParagraphList paragraphs = MakeParagraphs({{{.text = "a", .font = "F", .link = "l", .metadata = "m"}}, {{"b"}}});
    // Stops and alignments pair up by position: 10 is right aligned and 20 is centred.
    const std::vector<uint16_t> stops{10, 20};
    const std::vector<uint32_t> alignments{2, 1};
    ASSERT_TRUE(paragraphs[0]->SetTabStops(&stops));
    ASSERT_TRUE(paragraphs[0]->SetTabAlignments(&alignments));
    ASSERT_TRUE(paragraphs[1]->SetListStyle(kZRListStyleDecimal));
    // Written once with memory available, as the reference that ExpectWritesFailCleanly is given
    // below.
    const std::string html = Write(paragraphs);
    // Makes sure the reference really contains both tab lists; without them the failing writes
    // would never reach the code that turns the lists into text.
    EXPECT_NE(html.find("tabstops=\"10,20\" tabalign=\"right,center\""), std::string::npos) << html;
    ExpectWritesFailCleanly(
        [&](ZRStringRef* out) { return ZRFieldExportHTML(paragraphs, 0, UINT32_MAX, nullptr, out); }, html);
}

}  // namespace
