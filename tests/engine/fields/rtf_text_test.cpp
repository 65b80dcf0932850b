// Field text as RTF: the writer's header, escapes, formatting and groups, the reader's control
// words, code pages, Unicode escapes, tables and fields, the errors that end a parse, and that the
// reader takes back what the writer wrote.
#include <gtest/gtest.h>

#include <string>

#include "engine/fields/styled_text_helpers.h"
#include "fields/rtf_text.h"
#include "foundation/error.h"
#include "objects/text_style.h"

namespace {

// What an effective export of a field with the default font starts every run from.
ZRFieldExportDefaults Defaults()
{
    ZRFieldExportDefaults defaults;
    // Marks which of the style's fields count as given; it has to name the three fields filled in
    // below.
    defaults.runStyle.present = kZRRunStyleTextFont | kZRRunStyleTextSize | kZRRunStyleTextStyle;
    defaults.runStyle.textFont = ZRNAME("Helvetica");
    defaults.runStyle.textSize = 16;
    defaults.runStyle.textStyle = kZRTextStylePlain;
    return defaults;
}

// The default range reaches past any text used here, so a plain call exports all the paragraphs.
std::string Write(ZRParagraphList& paragraphs, uint32_t start = 0, uint32_t finish = UINT32_MAX)
{
    const ZRFieldExportDefaults defaults = Defaults();
    ZRAutoRef<ZRStringRef> rtf;
    EXPECT_TRUE(ZRFieldExportRTF(paragraphs, start, finish, &defaults, rtf.Out()));
    // The characters are copied into the returned std::string before the local reference goes
    // away. A null result becomes an empty string, so a failed export shows up as a mismatch and
    // not as a crash.
    return rtf.Get() != nullptr ? ZRStringGetCString(rtf.Get()) : "";
}

// The import is expected to return true even for malformed RTF; a parse error comes back
// separately through the last argument. This is what lets the error cases below look at the text
// read up to that point.
std::string Read(const std::string& rtf, ZRRtfError expectedError = kZRRtfErrorNone)
{
    ZRParagraphList paragraphs;
    ZRRtfError error = kZRRtfErrorNone;
    EXPECT_TRUE(
        ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &paragraphs, &error));
    EXPECT_EQ(error, expectedError);
    // Holds for an empty input as well, which still gives a paragraph with no text.
    EXPECT_FALSE(paragraphs.empty());
    return Describe(paragraphs);
}

// The colour table opens with an empty entry, number 0, so black is number 1 and the bodies below
// select it with \cf1.
constexpr const char* kHeader = "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Helvetica;}}\n"
                                "{\\colortbl;\\red0\\green0\\blue0;}\n";

TEST(RTFText, WriterHeaderEscapesAndFormatting)
{
    // Each inner vector is a paragraph and each RunSpec a run in it. Fields a run leaves out are
    // filled from Defaults(), which is why even bare text is written with \f0 \fs24 \cf1.
    struct Case {
        const char* name;
        std::vector<std::vector<RunSpec>> paragraphs;
        const char* body;  // what follows the header
    };
    const Case cases[] = {
        {"one plain paragraph", {{{"text"}}}, "\\pard \\f0 \\fs24 \\cf1 text\n}"},
        {"two paragraphs", {{{"a"}}, {{"b"}}}, "\\pard \\f0 \\fs24 \\cf1 a\n\\par \\pard b\n}"},
        {"braces and backslashes", {{{"{x}\\"}}}, "\\pard \\f0 \\fs24 \\cf1 \\'7Bx\\'7D\\'5C\n}"},
        {"native and unicode",
         {{{"\u00e9e\u0301\u03bb\u2022\U0001F600\v\t"}}},
         "\\pard \\f0 \\fs24 \\cf1 \\'E9\\'E9\\u955?\\'95\\u-10179?\\u-8704?\\line \\'09\n}"},
        {"shifts",
         {{{.text = "a", .shift = 4}, {.text = "b", .shift = -4}, {.text = "c"}}},
         "\\pard \\sub \\f0 \\fs24 \\cf1 a\\super b\\nosupersub c\n}"},
        {"styles on and off",
         {{{.text = "x", .style = 0x3157}, {.text = "y"}}},
         "\\pard \\i \\b \\strike \\ul \\f0 \\fs24 \\cf1 x\\i0 \\b0 \\strike0 \\ul0 y\n}"},
        {"link then plain",
         {{{.text = "go", .style = 0x4055, .link = "http://x"}, {.text = " on"}}},
         "\\pard {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt \\f0 \\fs24 \\cf1 go}}\\f0 \\fs24 \\cf1  "
         "on\n}"},
        {"anchor and metadata",
         {{{.text = "a", .link = "top", .metadata = "m"}}},
         "\\pard {\\field{\\*\\fldinst QVANCHOR \"top\"}{\\fldrslt {\\field{\\*\\fldinst QVMETADATA \"m\"}{\\fldrslt "
         "\\f0 \\fs24 \\cf1 a}}}}\n}"},
    };
    // Formatting is written as changes. The style 0x3157 adds 0x3102 to the usual 0x55: bold 0x2,
    // italic 0x100, underline 0x1000 and strikeout 0x2000, each turned off again for "y". A
    // positive shift is a subscript. A link whose style has the 0x4000 bit is written as
    // HYPERLINK, one without it as QVANCHOR.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraphList paragraphs = MakeParagraphs(c.paragraphs);
        EXPECT_EQ(Write(paragraphs), std::string(kHeader) + c.body);
    }
}

TEST(RTFText, WriterTablesCollectFontsAndColours)
{
    // The second run has no font, size or text colour, so it falls back to the defaults, while its
    // background brings a further colour into the table.
    ZRParagraphList paragraphs = MakeParagraphs(
        {{{.text = "a", .size = 20, .font = "Courier", .color = 0xff0000}, {.text = "b", .back = 0x00ff00}},
         {{.text = "c", .color = 0xff0000}}});
    // Fonts are numbered as first used, Courier 0 and Helvetica 1; colours follow black, so red is
    // 2 and green 3. The run with a background stands in its own group, whose end brings back \f0
    // \fs30 \cf2. That is why "c" has to state its font and size again but not its colour, red
    // being already in force.
    EXPECT_EQ(Write(paragraphs),
              "{\\rtf1\\ansi {\\fonttbl{\\f0\\fnil \\fcharset0 Courier;}{\\f1\\fnil \\fcharset0 "
              "Helvetica;}}\n{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green255"
              "\\blue0;}\n\\pard \\f0 \\fs30 \\cf2 a{\\f1 \\fs24 \\cf1 \\cb3\\chcbpat3 b}\n"
              "\\par \\pard \\f1 \\fs24 c\n}");
    // An empty range still makes a document.
    EXPECT_EQ(Write(paragraphs, 1, 1), "{\\rtf1\\ansi \n}");
}

TEST(RTFText, FontNamesKeepTheirSemicolons)
{
    // A plain semicolon ends a font table entry: the writer escapes the ones inside a name, and the
    // reader takes an escaped one as part of the name.
    ZRParagraphList paragraphs = MakeParagraphs({{{.text = "a", .font = "Semi;Colon;"}}});
    const std::string rtf = Write(paragraphs);
    EXPECT_NE(rtf.find("{\\f0\\fnil \\fcharset0 Semi\\'3BColon\\'3B;}"), std::string::npos) << rtf;
    // The style 55 here and in the other expected strings is hexadecimal; it is what the reader
    // gives text that no control word has styled.
    EXPECT_EQ(Read(rtf), "a{style=55 size=16 font=Semi;Colon; color=000000}");
    // In the first entry only the last semicolon is plain, so the name is "A;B". In the second the
    // name ends after "C", and "D" does not become part of it.
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f0 A\\'3bB;}{\\f1 C;D;}}\\f0 x\\f1 y}"),
              "x{style=55 font=A;B}y{style=55 font=C}");
}

TEST(RTFText, ReaderControlWords)
{
    // The expected text lists each run followed by its attributes in braces, with a newline
    // between paragraphs. Neighbouring text with equal formatting appears as one run, even if the
    // RTF had it in separate groups.
    struct Case {
        const char* name;
        std::string rtf;
        const char* described;
    };
    const Case cases[] = {
        {"paragraphs", "{\\rtf1\\ansi abc\\par def}", "abc{style=55}\ndef{style=55}"},
        {"empty paragraphs", "{\\rtf1 \\par\\par x}", "\n\nx{style=55}"},
        {"line breaks", "{\\rtf1 a\\line b\\\nc}", "a\vb{style=55}\nc{style=55}"},
        {"hex escapes", "{\\rtf1\\ansi \\'e9\\'7b\\{\\}\\\\}", "\u00e9{{}\\{style=55}"},
        {"cyrillic font",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 Cyr;}}\\f0 \\'e9\\f1 \\'e9}",
         "\u00e9{style=55 font=Arial}\u0439{style=55 font=Cyr}"},
        {"document code page", "{\\rtf1\\ansi\\ansicpg1253 \\'e1}", "\u03b1{style=55}"},
        {"mac roman", "{\\rtf1\\mac \\'8e}", "\u00e9{style=55}"},
        {"unicode escapes", "{\\rtf1 \\u8364?x\\uc2\\u955ABy\\uc1\\u-10179?\\u-8704?}",
         "\u20acx\u03bby\U0001F600{style=55}"},
        {"bold", "{\\rtf1 \\b bold\\b0 plain}", "bold{style=57}plain{style=55}"},
        {"other styles", "{\\rtf1 \\i\\ul i\\ulnone\\strike s\\plain p}", "i{style=1155}s{style=2155}p{style=55}"},
        {"font size", "{\\rtf1 \\fs24 x}", "x{style=55 size=16}"},
        {"shift to group end", "{\\rtf1 {\\sub a\\nosupersub b\\super c}d\\dn e\\plain f}",
         "a{style=55 shift=4}b{style=55}c{style=55 shift=-4}d{style=55}e{style=55 shift=4}f{style=55}"},
        {"colours", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 r\\cb2 rb\\cf9 n}",
         "r{style=55 color=ff0000}rb{style=55 color=ff0000 back=0000ff}n{style=55 back=0000ff}"},
        {"quotes and bullets", "{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
         "\u2018\u2019\u201c\u201d\u2022{style=55}"},
        {"table cells", "{\\rtf1 a\\cell b\\cell\\row c}", "a\tb{style=55}\nc{style=55}"},
        {"tab", "{\\rtf1 a\\tab b}", "a\tb{style=55}"},
        {"hyperlink field", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt y}}z}",
         "y{style=4055 link=x}z{style=55}"},
        {"anchor and metadata fields",
         "{\\rtf1 {\\field{\\*\\fldinst  qvanchor  \"a\"}{\\fldrslt {\\field{\\*\\fldinst QVMETADATA \"m\"}{\\fldrslt "
         "t}}}}}",
         "t{style=55 link=a meta=m}"},
        {"link and metadata through nested groups",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt {a{\\b b}{{{\\field{\\*\\fldinst QVMETADATA "
         "\"m\"}{\\fldrslt {c}}}}}}d}}e}",
         "a{style=4055 link=x}b{style=4057 link=x}c{style=4055 link=x meta=m}d{style=4055 link=x}e{style=55}"},
        {"field without its argument", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x}{\\fldrslt y}}}", "y{style=55}"},
        {"escapes in a field argument",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"a\\\\\"b\\\\\\\\c\\\\d\"}{\\fldrslt y}}}",
         "y{style=4055 link=a\"b\\c\\d}"},
        {"field argument ending in a backslash", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"c:\\\\\"}{\\fldrslt y}}}",
         "y{style=4055 link=c:\\}"},
        {"unknown word and destination", "{\\rtf1 a\\foo b{\\*\\unknown stuff}c{\\info{\\title t}}d}",
         "abcd{style=55}"},
        {"binary data", "{\\rtf1 a{\\*\\pict\\bin3 }}{}b}", "ab{style=55}"},
        {"binary data longer than the text", "{\\rtf1 a{\\*\\pict\\bin99999 xy}", "a{style=55}"},
        {"binary data as a skipped character", "{\\rtf1 a\\uc1\\u8364\\bin2147483647 xy}", "a\u20ac{style=55}"},
        {"text outside groups", "x{\\rtf1 y}z", "y{style=55}"},
        {"nothing", "", ""},
    };
    // Link arguments are unescaped twice, first as RTF and then as a quoted field argument. The
    // RTF a\\"b\\\\c\\d turns into a\"b\\c\d, and then into a"b\c\d, since a backslash before any
    // other character stands for itself. In c:\\" the remaining backslash comes right before the
    // closing quote and is kept, so that Windows paths survive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A \cell right before \row adds no tab, so two cells read as "a", a tab and "b". A colour
        // number missing from the table, like \cf9, clears the text colour but leaves the
        // background. Formatting set inside a group ends with it, as the shift cases show.
        EXPECT_EQ(Read(c.rtf), c.described);
    }
}

TEST(RTFText, ReaderErrorsKeepWhatWasRead)
{
    struct Case {
        std::string rtf;
        ZRRtfError error;
        const char* described;
    };
    // The limits are tested from both sides where that matters: a control word of 31 letters is
    // skipped as unknown and "b" is still read, while 32 letters end the parse. An extra closing
    // brace ends it too, so the "c" after it is not read. A hex escape needs two digits, whether
    // the second is wrong or the input runs out.
    const Case cases[] = {
        {"{\\rtf1 a\\par b}}c", kZRRtfErrorUnmatchedGroupEnd, "a{style=55}\nb{style=55}"},
        {"{\\rtf1 a\\'4g}", kZRRtfErrorBadHexDigit, "a{style=55}"},
        {"{\\rtf1 a\\'4", kZRRtfErrorBadHexDigit, "a{style=55}"},
        {"{\\rtf1 a\\", kZRRtfErrorBadBackslash, "a{style=55}"},
        {std::string("{\\rtf1 a\\\0", 9), kZRRtfErrorBadBackslash, "a{style=55}"},
        {"{\\rtf1 a\\" + std::string(32, 'x') + " b}", kZRRtfErrorWordTooLong, "a{style=55}"},
        {"{\\rtf1 a\\" + std::string(31, 'x') + " b}", kZRRtfErrorNone, "ab{style=55}"},
        {"{\\rtf1 a\\fs-" + std::string(19, '1') + " b}", kZRRtfErrorParameterTooLong, "a{style=55}"},
        {std::string(5000, '{') + "x", kZRRtfErrorNoMemoryForGroup, ""},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters because one of the inputs is 5000 braces long.
        SCOPED_TRACE(c.rtf.substr(0, 40));
        EXPECT_EQ(Read(c.rtf, c.error), c.described);
    }
}

TEST(RTFText, ListsAndParagraphFormattingReadBack)
{
    ZRParagraphList paragraphs = MakeParagraphs({{{"a"}}, {{"b"}}, {{"c"}}, {{"d"}}, {{"e"}}});
    // Two neighbours share a list style, the third has another, and the fourth has none. The
    // fourth shows that list formatting does not carry over into the next paragraph.
    ASSERT_TRUE(paragraphs[0]->SetListStyle(kZRListStyleDecimal));
    ASSERT_TRUE(paragraphs[1]->SetListStyle(kZRListStyleDecimal));
    ASSERT_TRUE(paragraphs[2]->SetListStyle(kZRListStyleDisc));
    ASSERT_TRUE(paragraphs[2]->SetListDepth(2));
    const ZRTextAlign center = kZRTextAlignCenter;
    const int16_t left = 10;
    ASSERT_TRUE(paragraphs[4]->SetTextAlign(&center));
    ASSERT_TRUE(paragraphs[4]->SetLeftIndent(&left));
    const std::string rtf = Write(paragraphs);
    ZRParagraphList back;
    ASSERT_TRUE(ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &back));
    // Fatal, because the loop indexes the arrays of five by the size of the result.
    ASSERT_EQ(back.size(), 5u);
    const ZRListStyle styles[] = {kZRListStyleDecimal, kZRListStyleDecimal, kZRListStyleDisc, kZRListStyleNone,
                                  kZRListStyleNone};
    // The third paragraph's depth was set as 2 and is expected back as 1; items whose depth was
    // never set give 0.
    const uint32_t depths[] = {0, 0, 1, 0, 0};
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i]->GetListStyle(), styles[i]);
        EXPECT_EQ(back[i]->GetListDepth(), depths[i]);
    }
    // Only paragraph formatting makes sure there are attributes to look at, so the pointer is
    // checked before it is followed.
    ASSERT_NE(back[4]->GetAttributes(), nullptr);
    EXPECT_EQ(back[4]->GetAttributes()->GetTextAlign(), kZRTextAlignCenter);
    EXPECT_EQ(back[4]->GetAttributes()->leftIndent, 10);
    // The older paragraph numbering: a bullet at level 1.
    const std::string legacy = "{\\rtf1{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}x\\par}";
    ZRParagraphList numbered;
    ASSERT_TRUE(
        ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(legacy.data()), legacy.size(), &numbered));
    // The older numbering has no list tables: the style comes from the paragraph's own \pn group,
    // and its first level corresponds to depth 0.
    EXPECT_EQ(numbered[0]->GetListStyle(), kZRListStyleDisc);
    EXPECT_EQ(numbered[0]->GetListDepth(), 0u);
}

TEST(RTFText, TablesAnswerWithTheFirstEntryOfANumber)
{
    // A font number, list id or override number that two entries share means the first of them; an
    // entry that changes its number is found by the new number only.
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f1 A;}{\\f1 B;}{\\f2 C;}}\\f1 x\\f2 y\\f3 z}"),
              "x{style=55 font=A}y{style=55 font=C}z{style=55}");
    // The first list ends up as number 1 and hides the second one. The third gives up number 2 for
    // 8, so number 2 means the fourth. Among the overrides, the first trades \ls5 for \ls3 and
    // hides the one after it. So \ls3 leads to list 1 with \levelnfc0, \ls5 to nothing, and \ls4
    // to list 2 with \levelnfc3.
    const std::string rtf = "{\\rtf1{\\*\\listtable"
                            "{\\list\\listid7\\listid1{\\listlevel\\levelnfc0}}"
                            "{\\list\\listid1{\\listlevel\\levelnfc1}}"
                            "{\\list\\listid2\\listid8{\\listlevel\\levelnfc2}}"
                            "{\\list\\listid2{\\listlevel\\levelnfc3}}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\ls5\\ls3}{\\listoverride\\listid9\\ls3}"
                            "{\\listoverride\\listid2\\ls4}}"
                            "\\pard\\ls3 a\\par\\pard\\ls5 b\\par\\pard\\ls4 c\\par}";
    ZRParagraphList back;
    ASSERT_TRUE(ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &back));
    // Each \par ends a paragraph; the last one does not open an empty fourth.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->GetListStyle(), kZRListStyleDecimal);
    EXPECT_EQ(back[1]->GetListStyle(), kZRListStyleNone);
    EXPECT_EQ(back[2]->GetListStyle(), kZRListStyleUpperLatin);
}

TEST(RTFText, ListIndentIsWrittenAsItsSize)
{
    // A list indent counts by its size whatever its sign: the label hangs that far left of an
    // item that its depth moves that far right.
    ZRParagraphList paragraphs = MakeParagraphs({{{"a"}}});
    const int16_t indent = -30, left = 4;
    ASSERT_TRUE(paragraphs[0]->SetListIndent(&indent));
    ASSERT_TRUE(paragraphs[0]->SetListDepth(2));
    ASSERT_TRUE(paragraphs[0]->SetLeftIndent(&left));
    const std::string rtf = Write(paragraphs);
    // Units are written as 20 twips each. The indent of -30 counts as 30, giving \fi-600 and
    // \tx600, and the left edge is two levels of 30 plus the left indent of 4, 64 in all, giving
    // \li1280. Depth 2 is level 1 because \ilvl counts from 0.
    EXPECT_NE(rtf.find("\\pard \\fi-600 \\li1280 \\tx600\\ls1\\ilvl1"), std::string::npos) << rtf;
}

TEST(RTFText, WhatTheWriterWritesReadsBack)
{
    // The paragraphs differ on purpose: the second changes font, size and colour, so the fourth
    // reads back right only if the writer returns to the defaults. The empty third must survive as
    // a paragraph of its own, and the braces and backslash must come back as text.
    ZRParagraphList paragraphs = MakeParagraphs({
        {{"plain "}, {.text = "bold", .style = kZRTextStyleBold}, {.text = " link", .style = 0x4155, .link = "x y"}},
        {{.text = "\u0416\u00e9{\\}", .size = 18, .font = "Courier", .color = 0x102030}},
        {},
        {{.text = "m", .metadata = "a b"}, {.text = "sub", .shift = 4}, {.text = "up", .shift = -4}},
    });
    const std::string rtf = Write(paragraphs);
    // Every run states its font, size and colour (the field's black for runs without one).
    EXPECT_EQ(Read(rtf), "plain {style=55 size=16 font=Helvetica color=000000}bold{style=57 size=16 font=Helvetica "
                         "color=000000} link{style=4155 size=16 font=Helvetica color=000000 link=x y}\n"
                         "\u0416\u00e9{\\}{style=55 size=18 font=Courier color=102030}\n"
                         "\n"
                         "m{style=55 size=16 font=Helvetica color=000000 meta=a b}sub{style=55 size=16 font=Helvetica "
                         "color=000000 shift=4}up{style=55 size=16 font=Helvetica color=000000 shift=-4}");
}

TEST(RTFText, TextSizesReadBackAsWritten)
{
    // Sizes go out in half points, to the nearest: what the reader takes back is the same size.
    struct Case {
        uint16_t size;
        const char* halfPoints;
    };
    // A size is written as one and a half times its value, halves rounded up, and divided again on
    // reading: 21 gives 31.5, written as 32, and 32 / 1.5 is 21.3, read as 21. The odd sizes are
    // the ones where rounding could lose a unit.
    const Case cases[] = {{14, "\\fs21 "}, {16, "\\fs24 "}, {21, "\\fs32 "}, {13, "\\fs20 "}, {3, "\\fs5 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ZRParagraphList paragraphs = MakeParagraphs({{{.text = "x", .size = c.size}}});
        const std::string rtf = Write(paragraphs);
        // The space at the end of the pattern keeps \fs21 from matching a longer number such as
        // \fs210; the "size=" search below does the same.
        EXPECT_NE(rtf.find(c.halfPoints), std::string::npos) << rtf;
        EXPECT_NE(Read(rtf).find("size=" + std::to_string(c.size) + " "), std::string::npos);
    }
}

TEST(RTFText, TextWithCharactersBeyondNativeKeepsThem)
{
    // RTF held in a Unicode string: characters the native set lacks read as themselves, in text
    // whose formatting they do not disturb, instead of as question marks.
    ZRAutoRef<ZRStringRef> rtf(MakeString("{\\rtf1\\ansi \\b \u4e2d\U0001F600\u00e9x\\b0 y\\uc2 z}"));
    ZRParagraphList paragraphs;
    ASSERT_TRUE(ZRFieldImportRTF(nullptr, rtf.Get(), &paragraphs));
    EXPECT_EQ(Describe(paragraphs), "\u4e2d\U0001F600\u00e9x{style=57}yz{style=55}");
}

TEST(RTFText, QuotesLineBreaksAndParagraphMetadataReadBack)
{
    // The metadata and links hold the characters that field arguments and RTF both treat
    // specially: quotes, braces, and a backslash before the closing quote. The anchor adds a tab,
    // a vertical tab and characters outside the native set.
    ZRParagraphList paragraphs = MakeParagraphs({
        {{.text = "j", .metadata = "{\"k\":\"\\\"}"}, {.text = "l", .style = 0x4055, .link = "say \"hi\"\\"}},
        {{.text = "a\vb"}, {.text = "u", .link = "\u03bb\U0001F600\t\v", .metadata = "\u0416"}},
        {},
        {},
    });
    // A border colour leads the colour table; text without a colour stays black all the same.
    const uint8_t width = 2;
    const uint32_t blue = 0x0000ff;
    // With this border colour in the table, the text's black can no longer be assumed to be the
    // first entry; the color=000000 expected below checks that its number is still right.
    ASSERT_TRUE(paragraphs[0]->SetBorderWidth(&width));
    ASSERT_TRUE(paragraphs[0]->SetBorderColor(&blue));
    ZRAutoRef<ZRStringRef> first(MakeString("p \"1\"")), empty(MakeString("e"));
    // Only the first and third paragraphs get metadata. The second has none, which shows that the
    // first one's does not leak into its neighbour.
    ASSERT_TRUE(paragraphs[0]->SetMetadata(first.Get()));
    ASSERT_TRUE(paragraphs[2]->SetMetadata(empty.Get()));
    // The last paragraph is empty: nothing but its formatting says it is there.
    ASSERT_TRUE(paragraphs[3]->SetListStyle(kZRListStyleDecimal));
    const std::string rtf = Write(paragraphs);
    ZRParagraphList back;
    ASSERT_TRUE(ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &back));
    EXPECT_EQ(Describe(back), "j{style=55 size=16 font=Helvetica color=000000 meta={\"k\":\"\\\"}}l{style=4055 "
                              "size=16 font=Helvetica color=000000 link=say \"hi\"\\}\n"
                              "a\vb{style=55 size=16 font=Helvetica color=000000}u{style=55 size=16 "
                              "font=Helvetica color=000000 link=\u03bb\U0001F600\t\v meta=\u0416}\n\n");
    // Fatal before the indexing below. Both trailing empty paragraphs have to be there, the last
    // one recognised by its list style alone.
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(UTF8(back[0]->GetMetadata()), "p \"1\"");
    EXPECT_TRUE(ZRStringIsEmpty(back[1]->GetMetadata()));
    EXPECT_EQ(UTF8(back[2]->GetMetadata()), "e");
    EXPECT_EQ(back[3]->GetListStyle(), kZRListStyleDecimal);
}

TEST(RTFText, RunningOutOfMemoryFailsTheRead)
{
    // Fonts, links, metadata, paragraph metadata, list tables and code-page text all need memory.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 Cyr;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0}}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
        "\\pard\\ls1 {\\field{\\*\\fldinst QVLINEMETADATA \"p\"}{\\fldrslt \\f0 a\\b b}}\\par"
        "\\pard {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt {\\field{\\*\\fldinst QVMETADATA \"m\"}"
        "{\\fldrslt \\cf1 c}}}}\\f1 \\'e9\\u8364?}";
    // The read is handed over as a callable, with its result checked by the second callable, so
    // that the helper decides when and how often to run them.
    ExpectReadsFailCleanly(
        [&](ZRParagraphList& out) {
            return ZRFieldImportRTFBytes(nullptr, reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size(), &out);
        },
        [](ZRParagraphList& out) {
            // QVLINEMETADATA belongs to the paragraph, so it is absent from the runs and checked
            // through GetMetadata below. The font, bold and colour set inside the field groups end
            // with them: "c" has no font, and the text after it no colour, only the \f1 set
            // outside, whose charset turns \'e9 into a Cyrillic letter.
            EXPECT_EQ(Describe(out), "a{style=55 font=Arial}b{style=57 font=Arial}\n"
                                     "c{style=4055 color=ff0000 link=x meta=m}\u0439\u20ac{style=55 font=Cyr}");
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(out[0]->GetListStyle(), kZRListStyleDecimal);
            EXPECT_TRUE(ZRStringIsEqualTo(out[0]->GetMetadata(), ZRSTR("p"), kZRStringOptionExact));
        });
}

TEST(RTFText, RunningOutOfMemoryFailsTheWrite)
{
    ZRParagraphList paragraphs =
        MakeParagraphs({{{.text = "a\u03bb", .font = "F", .color = 0x102030, .link = "l", .metadata = "m"}}, {{"b"}}});
    ZRAutoRef<ZRStringRef> metadata(MakeString("p"));
    ASSERT_TRUE(paragraphs[0]->SetMetadata(metadata.Get()));
    ASSERT_TRUE(paragraphs[1]->SetListStyle(kZRListStyleLowerRoman));
    const ZRFieldExportDefaults defaults = Defaults();
    // Written first under normal conditions, this is the text the helper gets to compare with.
    const std::string rtf = Write(paragraphs);
    ExpectWritesFailCleanly(
        [&](ZRStringRef* out) { return ZRFieldExportRTF(paragraphs, 0, UINT32_MAX, &defaults, out); }, rtf);
}

}  // namespace
