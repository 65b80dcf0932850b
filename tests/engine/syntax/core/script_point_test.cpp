// The script reader: tokens, line and column, skipping to the end of a line, backing up, keyword
// lookups, built-in constants.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "support/allocation_faults.h"
#include "syntax/script_point.h"

namespace {

// The length is passed explicitly, so lone surrogates and other odd units reach the reader as
// written.
ZRAutoRef<ZRStringRef> Text(const std::u16string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// A point over text as a script: line 1, column 1.
void Open(ZRScriptPoint& point, const std::u16string& text)
{
    // The string made by Text is released at the end of this statement, yet the tests go on
    // reading from the point, so the point can't depend on the caller's reference.
    ASSERT_TRUE(ZRScriptPointInitForObject(point, nullptr, nullptr, Text(text).Get()));
}

// The token is given as a pointer and a length, so the length has to limit the copy. For a string
// literal the quotes aren't part of it: "a;b" in quotes comes back as a;b.
std::u16string TokenText(const ZRScriptPoint& point)
{
    return std::u16string(point.GetTokenChars(), point.GetTokenLength());
}

// One read, written as the token's text, "<eol>", "<end>" or "<error>".
std::u16string ReadOne(ZRScriptPoint& point, ZRScriptSymbol* symbol = nullptr)
{
    // Read into a local first, so the caller's symbol is changed only when a token was really
    // read.
    ZRScriptSymbol read;
    switch (ZRScriptPointNext(point, &read)) {
    case kZRParseNormal:
        if (symbol != nullptr)
            *symbol = read;
        return TokenText(point);
    case kZRParseEndOfLine:
        return u"<eol>";
    case kZRParseEndOfScript:
        return u"<end>";
    default:
        return u"<error>";
    }
}

// Every read up to and including the first that is not a token.
std::vector<std::u16string> ReadAll(const std::u16string& text)
{
    // Stops at the first line end without skipping it, so a case shows one statement at most:
    // "a;b" gives a and "<eol>", and b is never reached.
    ZRScriptPoint point;
    Open(point, text);
    std::vector<std::u16string> tokens;
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus status = ZRScriptPointNext(point, &symbol);
        if (status != kZRParseNormal) {
            tokens.push_back(status == kZRParseEndOfLine ? u"<eol>" : status == kZRParseEndOfScript ? u"<end>" : u"<error>");
            return tokens;
        }
        tokens.push_back(TokenText(point));
    }
}

// Cuts each unit down to one char. That loses text outside Latin-1, which is good enough for trace
// labels; comparisons use the full text.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// Copies the global error list as text, one row to a line. Rows stay there until the list is
// cleared, so a test that compares the whole text has to clear it first.
std::string ParseErrors()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRparseerrors.CopyText(text.Out()));
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
    return std::string(chars, length);
}

}  // namespace

TEST(ScriptPoint, SplitsTokens)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> tokens;
    };
    const Case kCases[] = {
        {u"1e-5", {u"1e-5", u"<end>"}},
        {u"0x1F", {u"0x1F", u"<end>"}},
        {u"3.14", {u"3.14", u"<end>"}},
        {u"12abc", {u"12abc", u"<end>"}},
        {u"12g", {u"12", u"g", u"<end>"}},
        {u"a.b foo?", {u"a.b", u"foo?", u"<end>"}},
        {u"? ' @x", {u"?", u"'", u"@x", u"<end>"}},
        {u"x--y\nz", {u"x", u"<eol>"}},
        {u"x--y", {u"x", u"<end>"}},
        {u"x - -y", {u"x", u"-", u"-", u"y", u"<end>"}},
        {u"x /*/ y", {u"x", u"y", u"<end>"}},
        {u"x /* a\n b */ y", {u"x", u"y", u"<end>"}},
        {u"a <= b<>c =< d", {u"a", u"<=", u"b", u"<>", u"c", u"=<", u"d", u"<end>"}},
        {u"a // note\r\n", {u"a", u"<eol>"}},
        {u"a # note\nb", {u"a", u"<eol>"}},
        {u"$# $a", {u"$#", u"$a", u"<end>"}},
        {u"put \"a;b\" into x", {u"put", u"a;b", u"into", u"x", u"<end>"}},
        {u"f(1,2)[k]{}", {u"f", u"(", u"1", u",", u"2", u")", u"[", u"k", u"]", u"{", u"}", u"<end>"}},
        {u"a \\ ignored\n b", {u"a", u"b", u"<end>"}},
        {u"a;b", {u"a", u"<eol>"}},
        {u"\u00e9t\u00e9 \u03b1\u03b2", {u"\u00e9t\u00e9", u"\u03b1\u03b2", u"<end>"}},
        {u"\u2260 x", {u"\u2260", u"x", u"<end>"}},
        {u"\U0001D400b", {u"\U0001D400b", u"<end>"}},
        {u"x \\", {u"x", u"<end>"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ReadAll(c.text), c.tokens);
    }
}

TEST(ScriptPoint, CountsLinesAndColumns)
{
    ZRScriptPoint point;
    Open(point, u"put  x\r\ny\rz\n\u00e9 \U0001D400 w");
    struct Step {
        std::u16string token;
        uint16_t line;
        uint16_t column;  // after the read
    };
    const Step kSteps[] = {
        {u"put", 1, 4}, {u"x", 1, 7}, {u"<eol>", 1, 7},
        {u"y", 2, 2}, {u"<eol>", 2, 2},
        {u"z", 3, 2}, {u"<eol>", 3, 2},
        {u"\u00e9", 4, 2}, {u"\U0001D400", 4, 5}, {u"w", 4, 7}, {u"<end>", 4, 7},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(Narrow(step.token));
        std::u16string token = ReadOne(point);
        EXPECT_EQ(token, step.token);
        EXPECT_EQ(point.GetLine(), step.line);
        EXPECT_EQ(point.GetColumn(), step.column);
        // Reading a line end leaves line and column where they were. Only the skip moves the point
        // onto the next line, so it has to come before the next read.
        if (token == u"<eol>") {
            EXPECT_EQ(point.SkipToEndOfLine(), kZRParseNormal);
        }
    }
}

TEST(ScriptPoint, SkipsToTheEndOfALine)
{
    // "a;b": b follows on the same line once the rest of the statement is skipped.
    ZRScriptPoint point;
    // The first read of "<eol>" stands at the ";", and the skip goes just past it. So b is read at
    // column 3 of the same line and the column after it is 4.
    Open(point, u"a;b \"x;y\" c\nd");
    EXPECT_EQ(ReadOne(point), u"a");
    EXPECT_EQ(ReadOne(point), u"<eol>");
    EXPECT_EQ(point.SkipToEndOfLine(), kZRParseNormal);
    EXPECT_EQ(ReadOne(point), u"b");
    EXPECT_EQ(point.GetLine(), 1);
    EXPECT_EQ(point.GetColumn(), 4);
    // A ";" inside a string literal does not end the line.
    EXPECT_EQ(point.SkipToEndOfLine(), kZRParseNormal);
    // The skip passed the quoted "x;y" and c in one go. Had it stopped at the ";" in the quotes,
    // the next read would not be d.
    EXPECT_EQ(ReadOne(point), u"d");
    EXPECT_EQ(point.GetLine(), 2);
    // After d there is no line end left to find, which the skip reports as the end of the script.
    EXPECT_EQ(point.SkipToEndOfLine(), kZRParseEndOfScript);

    ZRScriptSymbol symbol;
    Open(point, u"\n\n  \r\n x");
    EXPECT_EQ(ZRScriptPointNextNonEmptyToken(point, &symbol), kZRParseNormal);
    EXPECT_EQ(TokenText(point), u"x");
    EXPECT_EQ(point.GetLine(), 4);
}

TEST(ScriptPoint, TheRestOfALineSkipsItsComments)
{
    // After "try" or the name that ends a handler: a ";" or a quote in a comment is part of the
    // comment, and a block comment ends where it closes, lines later, not at the first line end.
    struct Case {
        const char16_t* text;
        ZRParseStatus status;
        const char16_t* next;  // the read after the skip
        uint16_t line;
        const char* errors;
    };
    const Case kCases[] = {
        {u"try -- see notes; twice\nx", kZRParseNormal, u"x", 2, ""},
        {u"try # it's; here\nx", kZRParseNormal, u"x", 2, ""},
        {u"try // a; b\r\nx", kZRParseNormal, u"x", 2, ""},
        {u"try /* a; b */\nx", kZRParseNormal, u"x", 2, ""},
        {u"try /* a\n on hidden\r\n end \"hidden */ -- c\nx", kZRParseNormal, u"x", 4, ""},
        {u"try /*/ closed; open", kZRParseNormal, u"open", 1, ""},  // as Next reads "/*/"
        {u"try \"a -- b; c\" ; y", kZRParseNormal, u"y", 1, ""},
        {u"try x - y; z", kZRParseNormal, u"z", 1, ""},
        {u"try -- the last line", kZRParseEndOfScript, u"<end>", 1, ""},
        {u"try /* never closed; x\ny", kZRParseNormal, u"x", 1, ""},  // as before: text
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        // The list is shared by the whole program and is compared whole below, so a row left by an
        // earlier case would fail this one.
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint point;
        Open(point, c.text);
        ASSERT_EQ(ReadOne(point), u"try");
        EXPECT_EQ(point.SkipRestOfLine(), c.status);
        EXPECT_EQ(ReadOne(point), c.next);
        EXPECT_EQ(point.GetLine(), c.line);
        EXPECT_EQ(ParseErrors(), c.errors);
    }
    ZRErrorListClear(&ZRparseerrors);
}

TEST(ScriptPoint, ContinuationJoinsLines)
{
    ZRScriptPoint point;
    Open(point, u"put 1 \\ anything here\r\n  into x");
    EXPECT_EQ(ReadOne(point), u"put");
    EXPECT_EQ(ReadOne(point), u"1");
    EXPECT_EQ(ReadOne(point), u"into");
    EXPECT_EQ(point.GetLine(), 2);
    EXPECT_EQ(point.GetColumn(), 7);
}

TEST(ScriptPoint, OpenCommentsAndStringsFail)
{
    // The error stands at the opener; the reader stays on the line where it failed.
    struct Case {
        std::u16string text;
        const char* errors;
        uint16_t line;
    };
    const Case kCases[] = {
        {u"x /* never closed\n", "267,1,3", 1},
        {u"x\n  /* never", "267,2,3", 2},
        {u"x\r\n/* a\n b", "267,2,1", 2},
        {u"put \"abc\nx", "268,1,5", 1},
        {u"put \"abc", "268,1,5", 1},
        {u"  \"ab\\", "268,1,3", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Narrow(c.text));
        ZRErrorListClear(&ZRparseerrors);
        ZRScriptPoint point;
        Open(point, c.text);
        std::u16string token;
        // Steps over line ends until the reader fails or runs out. Stopping at "<end>" too keeps
        // the loop finite if an error is missed; the check below then reports it.
        do {
            token = ReadOne(point);
            if (token == u"<eol>")
                point.SkipToEndOfLine();
        } while (token != u"<error>" && token != u"<end>");
        EXPECT_EQ(token, u"<error>");
        EXPECT_EQ(point.GetLine(), c.line);
        EXPECT_EQ(ParseErrors(), c.errors);
    }
    ZRErrorListClear(&ZRparseerrors);
}

TEST(ScriptPoint, ParseErrorsStandAtThePreviousToken)
{
    ZRErrorListClear(&ZRparseerrors);
    ZRScriptPoint point;
    Open(point, u"put  foo bar");
    ReadOne(point);
    ReadOne(point);
    // Two tokens have been read. The row takes its position from the one before, put at 1,1, but
    // its text from the current one, foo. After one more read the same rule gives foo's position
    // 1,6 with the text bar.
    EXPECT_EQ(ZRScriptPointThrowParseError(point, 117), kZRParseError);
    ReadOne(point);
    ZRScriptPointThrowParseError(point, 118);
    // A position given by the caller is used as it is, and the row carries no token text.
    ZRScriptPointThrowParseErrorAt(point, 119, 7, 9);
    EXPECT_EQ(ParseErrors(), "117,1,1,foo\n118,1,6,bar\n119,7,9");
    ZRErrorListClear(&ZRparseerrors);
}

TEST(ScriptPoint, EscapesKeepQuotesInsideStrings)
{
    ZRScriptPoint point;
    Open(point, u"\"a\\\"b\" \"c\\");
    // With escapes on, a backslash keeps the quote after it from closing the string. The backslash
    // stays in the token, which is why the expected text still holds it.
    point.SetEscapes(true);
    ZRScriptSymbol symbol;
    EXPECT_EQ(ReadOne(point, &symbol), u"a\\\"b");
    EXPECT_EQ(symbol, kZRScriptSymbolQuote);
    // A "\" before the end of the script stops there.
    EXPECT_EQ(ReadOne(point), u"<error>");
}

TEST(ScriptPoint, LoneSurrogatesStopAtTheEnd)
{
    // A high surrogate with nothing after it, a low one after a letter, and a high one inside an
    // unclosed string. The first and last tempt a reader to fetch a second half that isn't there.
    const std::u16string kTexts[] = {std::u16string(1, char16_t(0xD800)), std::u16string(u"a") + char16_t(0xDC00),
                                     std::u16string(u"\"") + char16_t(0xD834)};
    for (const std::u16string& text : kTexts) {
        ZRScriptPoint point;
        Open(point, text);
        std::u16string token;
        // Four reads are more than any of these texts has tokens, so the later ones are made at
        // the end of the text, where the point must stay put.
        for (int reads = 0; reads < 4; ++reads)
            token = ReadOne(point);
        EXPECT_TRUE(token == u"<end>" || token == u"<error>");
        // An offset beyond the size would mean that a lone surrogate was stepped over as if it
        // were a pair.
        EXPECT_EQ(point.GetOffset(), text.size());
    }
}

TEST(ScriptPoint, BacksUpOverTheToken)
{
    ZRScriptPoint point;
    Open(point, u"put   it");
    EXPECT_EQ(ReadOne(point), u"put");
    EXPECT_EQ(ReadOne(point), u"it");
    // Backing up returns to the start of the token, not to the end of the one before. The word it
    // starts at column 7, after three spaces, so the column is 7 and reading it again gives 9.
    ZRScriptPointBackup(point);
    EXPECT_EQ(point.GetTokenLength(), 0u);
    EXPECT_EQ(point.GetColumn(), 7);
    EXPECT_EQ(ReadOne(point), u"it");
    EXPECT_EQ(point.GetColumn(), 9);

    // A copy reads on from the same place without disturbing the original.
    ZRScriptPoint saved(point);
    // The original moves to another text while the copy still stands at the end of the old one.
    // The copy must therefore keep the old text by itself.
    Open(point, u"other");
    EXPECT_EQ(ReadOne(saved), u"<end>");
    EXPECT_EQ(ReadOne(point), u"other");
    point = saved;
    // The assignment brings back the place as well as the text: "put   it" is 8 units long and the
    // copy had read all of it.
    EXPECT_EQ(point.GetOffset(), 8u);
}

TEST(ScriptPoint, LinesAndColumnsStopAtTheirLimit)
{
    // The count is 70001 lines, more than 16 bits can hold. It must stop at 65535; wrapping round
    // would give 70001 - 65536 = 4465, a believable but wrong line.
    std::u16string text(70000, u'\n');
    text += u"x";
    ZRScriptPoint point;
    Open(point, text);
    ZRScriptSymbol symbol;
    EXPECT_EQ(ZRScriptPointNextNonEmptyToken(point, &symbol), kZRParseNormal);
    EXPECT_EQ(point.GetLine(), 65535);

    Open(point, std::u16string(70000, u' ') + u"y");
    EXPECT_EQ(ReadOne(point), u"y");
    EXPECT_EQ(point.GetColumn(), 65535);
}

TEST(ScriptPoint, LooksUpKeywords)
{
    struct Case {
        std::u16string text;
        ZRKeywordTableId table;
        bool found;
        ZRTokenType type;
        uint32_t code;
    };
    // One word can mean different things by table: "date" is function 50 among the factors, chunk
    // 11 among the date forms and option 3 among the value types. Different spellings can also
    // share a row's code, as "<=" and U+00B2 do with 15. Near misses are listed too: "the2", a
    // quoted "the", and the longest word here with one letter added. In rows marked false the type
    // and code are fillers that aren't compared.
    const Case kCases[] = {
        {u"THE", kZRKeywordTableFactors, true, kZRTokenTypeThe, 0},
        {u"the2", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"\"the\"", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"the", kZRKeywordTableCommands, false, kZRTokenTypeOption, 0},
        {u"date", kZRKeywordTableFactors, true, kZRTokenTypeFunction, 50},
        {u"Date", kZRKeywordTableDateForms, true, kZRTokenTypeChunk, 11},
        {u"date", kZRKeywordTableValueTypes, true, kZRTokenTypeOption, 3},
        {u"top", kZRKeywordTableExitTargets, true, kZRTokenTypeOption, 1},
        {u"hypercard", kZRKeywordTableExitTargets, true, kZRTokenTypeOption, 1},
        {u"fenwarra", kZRKeywordTableExitTargets, true, kZRTokenTypeOption, 1},
        {u"SuperCard", kZRKeywordTableExitTargets, true, kZRTokenTypeOption, 1},
        {u"unhilite", kZRKeywordTableCommands, true, kZRTokenTypeCommand, 129},
        {u"dehilite", kZRKeywordTableCommands, true, kZRTokenTypeCommand, 129},
        {u"release", kZRKeywordTableCommands, true, kZRTokenTypeCommand, 117},
        {u"stop", kZRKeywordTableCommands, true, kZRTokenTypeCommand, 117},
        {u"_internal", kZRKeywordTableCommands, true, kZRTokenTypeCommand, 56},
        {u"else", kZRKeywordTableCommands, true, kZRTokenTypeElse, 0},
        {u"CURSORMOVEMENT", kZRKeywordTableFactors, true, kZRTokenTypeProperty, 644},
        {u"cursormovement", kZRKeywordTableFactors, true, kZRTokenTypeProperty, 644},
        {u"<=", kZRKeywordTableFactors, true, kZRTokenTypeBinaryOperator, 15},
        {u"=<", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"\u00b2", kZRKeywordTableFactors, true, kZRTokenTypeBinaryOperator, 15},
        {u"\u00ad", kZRKeywordTableFactors, true, kZRTokenTypeBinaryOperator, 19},
        {u"\u2260", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"\u2264", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"\u2265", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"url", kZRKeywordTableFactors, true, kZRTokenTypeChunk, 30},
        {u"templatebutton", kZRKeywordTableFactors, true, kZRTokenTypeFunction, 222},
        {u"populationstandarddeviation", kZRKeywordTableFactors, true, kZRTokenTypeFunction, 167},
        {u"populationstandarddeviations", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
        {u"tool", kZRKeywordTableTools, true, kZRTokenTypeEnd, 0},
        {u"\u00c9T\u00c9", kZRKeywordTableFactors, false, kZRTokenTypeOption, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << Narrow(c.text) << " in table " << c.table);
        ZRScriptPoint point;
        Open(point, c.text);
        ZRScriptSymbol symbol;
        // The lookup works on the token read last, so one has to be read first.
        ASSERT_EQ(ZRScriptPointNext(point, &symbol), kZRParseNormal);
        const ZRKeywordRow* row = nullptr;
        ZRParseStatus status = point.LookupKeyword(c.table, &row);
        // This has to be an ASSERT: after a wrong status the row could still be null when its
        // fields are read below.
        ASSERT_EQ(status, c.found ? kZRParseNormal : kZRParseNoMatch);
        if (status == kZRParseNormal) {
            EXPECT_EQ(row->type, c.type);
            EXPECT_EQ(row->code, c.code);
        }
    }
}

TEST(ScriptPoint, ClassifiesTheNotEqualAndComparisonSigns)
{
    // These signs are operators to the reader, although the factors table has no row for them.
    // U+00B2 is the other way round: it has a row there but its symbol class is Other.
    for (char32_t sign : {U'\u2260', U'\u2264', U'\u2265'})
        EXPECT_EQ(ZRScriptSymbolOfCodepoint(sign), kZRScriptSymbolOperator);
    EXPECT_EQ(ZRScriptSymbolOfCodepoint(U'\u00b2'), kZRScriptSymbolOther);
    EXPECT_TRUE(ZRScriptPointIsIdentifierChar(U'\u0152', true));
    EXPECT_TRUE(ZRScriptPointIsIdentifierChar(U'\u4e00', true));
    // The second argument tells whether the character would start the identifier: a digit may
    // follow but not begin one.
    EXPECT_FALSE(ZRScriptPointIsIdentifierChar(U'5', true));
    EXPECT_TRUE(ZRScriptPointIsIdentifierChar(U'5', false));
    EXPECT_FALSE(ZRScriptPointIsIdentifierChar(U'\u00b2', true));
}

TEST(ScriptPoint, SkipsExpectedTokens)
{
    ZRScriptPoint point;
    Open(point, u"to top repeat");
    // The last argument is the code wanted, and 0 accepts any code. The word to has code 4 and is
    // skipped.
    EXPECT_EQ(ZRScriptPointSkipToken(point, kZRKeywordTableExitTargets, kZRTokenTypeOption, 4), kZRParseNormal);
    // The next word, top, is in the table with code 1, so asking for 4 fails. The point doesn't
    // move, which lets the following call with 0 take the same word.
    EXPECT_EQ(ZRScriptPointSkipToken(point, kZRKeywordTableExitTargets, kZRTokenTypeOption, 4), kZRParseNoMatch);
    EXPECT_EQ(ZRScriptPointSkipToken(point, kZRKeywordTableExitTargets, kZRTokenTypeOption, 0), kZRParseNormal);
    EXPECT_EQ(TokenText(point), u"top");
    EXPECT_EQ(ZRScriptPointSkipToken(point, kZRKeywordTableExitTargets, kZRTokenTypeOption, 2), kZRParseNormal);
    // All three words are used up, and running out of script is told apart from a word that
    // doesn't match.
    EXPECT_EQ(ZRScriptPointSkipToken(point, kZRKeywordTableExitTargets, kZRTokenTypeOption, 0), kZRParseEndOfScript);

    // A string literal is never a keyword.
    Open(point, u"\"to\"");
    EXPECT_EQ(ZRScriptPointSkipToken(point, kZRKeywordTableExitTargets, kZRTokenTypeOption, 0), kZRParseNoMatch);
    // The literal had to be read to be judged, so offset 0 shows that a failed skip puts the point
    // back where it was.
    EXPECT_EQ(point.GetOffset(), 0u);
}

TEST(ScriptPoint, MakesTheTokenNameOnce)
{
    ZRScriptPoint point;
    Open(point, u"Hello world");
    ReadOne(point);
    ZRNameRef first, second;
    ASSERT_TRUE(ZRScriptPointGetTokenName(point, &first));
    // The second call for the same token hands back the same name. The test never releases either,
    // as the point keeps hold of them.
    ASSERT_TRUE(ZRScriptPointGetTokenName(point, &second));
    EXPECT_EQ(first, second);
    // TokenIs ignores case: the token is "Hello". The name made from it keeps the case of the
    // script.
    EXPECT_TRUE(point.TokenIs("hello"));
    EXPECT_FALSE(point.TokenIs("world"));
    // Reading on must drop the name of the old token, or the next call would answer "Hello" for
    // world.
    ReadOne(point);
    ASSERT_TRUE(ZRScriptPointGetTokenName(point, &second));
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(second), "world", kZRStringOptionExact));
}

// A point keeps the names of the words it has read for later lines; a kept name is only ever
// handed out for exactly its own text (case, length and every unit), also when many words share
// the point's few places, and nothing kept outlives the point.
TEST(ScriptPoint, KeptNamesAnswerOnlyTheirOwnText)
{
    std::u16string script;
    std::vector<std::u16string> words;
    // The two letters after w are the remainder and the quotient of i by 26, so no word repeats: 0
    // gives "waa", 1 gives "wba" and 26 gives "wab". Each is added a second time with a capital W,
    // to catch a lookup that ignores case.
    for (int i = 0; i < 300; ++i) {
        std::u16string word = {u'w', char16_t(u'a' + i % 26), char16_t(u'a' + i / 26)};
        words.push_back(word);
        words.push_back(u"W" + word.substr(1));
    }
    words.push_back(u"caf\u00e9");
    // These two differ only in length, 40 units against 41, to catch a comparison that stops
    // early.
    words.push_back(std::u16string(40, u'x'));
    words.push_back(std::u16string(41, u'x'));
    for (const std::u16string& word : words)
        script += word + u" ";
    script += u"\n";
    script += script;  // every word a second time, after the others have filled the places

    ZRAutoRef<ZRNameRef> probe;
    ASSERT_TRUE(ZRNameCreateWithChars(u"wab", 3, probe.Out()));
    // "wab" is one of the script's words. Its count is taken before the point exists, so that a
    // reference the point fails to give back shows up at the end.
    const uint32_t probeBefore = ZRValueGetRetainCount(probe.Get());
    {
        // The point lives in a block of its own, since the names it keeps are released only when
        // it is destroyed and the count is compared after that.
        ZRScriptPoint point;
        Open(point, script);
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t index = 0; index < words.size(); ++index) {
                SCOPED_TRACE(testing::Message() << "pass " << pass << ", word " << index);
                const std::u16string& word = words[index];
                ASSERT_EQ(ReadOne(point), word);
                ZRNameRef name;
                ASSERT_TRUE(ZRScriptPointGetTokenName(point, &name));
                // Compared with a string made afresh from the word, so a kept name handed out for
                // a different word can't pass.
                EXPECT_TRUE(ZRStringIsEqualTo(ZRNameGetString(name), Text(word).Get(), kZRStringOptionExact));
            }
            ASSERT_EQ(ReadOne(point), u"<eol>");
            point.SkipToEndOfLine();
        }
    }
    // The same count as before means that the point held on to nothing: neither a lost reference
    // nor one released twice.
    EXPECT_EQ(ZRValueGetRetainCount(probe.Get()), probeBefore);
}

TEST(ScriptPoint, ReadsScriptData)
{
    // Script data without its NUL unit (or with an odd byte) is read from a terminated copy.
    const char16_t kUnits[] = u"go next";
    // With its NUL the text is 8 units, so the sizes are 16 bytes (whole), 14 (no NUL) and 15
    // (half of the NUL is missing). All three must read as the same two words and then the end.
    for (uint32_t bytes : {uint32_t(sizeof(kUnits)), uint32_t(sizeof(kUnits) - 2), uint32_t(sizeof(kUnits) - 1)}) {
        SCOPED_TRACE(bytes);
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(kUnits), bytes, data.Out()));
        ZRScriptPoint point;
        ASSERT_TRUE(ZRScriptPointInitForScript(point, data.Get(), nullptr, nullptr));
        EXPECT_EQ(point.GetLine(), 1);
        EXPECT_EQ(ReadOne(point), u"go");
        EXPECT_EQ(ReadOne(point), u"next");
        EXPECT_EQ(ReadOne(point), u"<end>");
    }
}

TEST(ScriptPoint, FindsBuiltInConstants)
{
    struct Case {
        std::u16string word;
        bool literal;  // written as its own value
    };
    // A constant is literal only when the word as written equals its value. So up is literal and
    // UP is not, though both are found, and return is not because its value isn't its name.
    const Case kCases[] = {{u"Empty", false}, {u"pi", false}, {u"null", false}, {u"up", true},
                           {u"UP", false}, {u"true", true}, {u"True", false}, {u"return", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(Narrow(c.word));
        ZRScriptPoint point;
        Open(point, c.word);
        ReadOne(point);
        EXPECT_NE(point.LookupBuiltinConstant(), nullptr);
        EXPECT_EQ(point.IsLiteralConstant(), c.literal);
    }

    ZRScriptPoint point;
    // Quotes turn a constant's name into plain text, and pie must not match just because it begins
    // with pi.
    Open(point, u"\"empty\" pie");
    ReadOne(point);
    EXPECT_EQ(point.LookupBuiltinConstant(), nullptr);
    ReadOne(point);
    EXPECT_EQ(point.LookupBuiltinConstant(), nullptr);
}

// Every constant answers to its own name in any case, and words one letter longer or shorter
// answer only when they are constants themselves.
TEST(ScriptPoint, EveryBuiltInConstantIsFoundByItsNameAlone)
{
    // The pointer stays good after the point is gone, because it leads into the table of constants
    // and not into the point. That also lets the checks compare by address, which tells apart
    // constants that have equal values.
    auto lookup = [](const std::string& word) {
        ZRScriptPoint point;
        Open(point, std::u16string(word.begin(), word.end()));
        ReadOne(point);
        return point.LookupBuiltinConstant();
    };
    // A plain search through the table that the lookup is measured against. It gives null when the
    // changed word is no constant, and the right entry if it happens to be one.
    auto constantNamed = [](const std::string& word) -> const ZRScriptConstant* {
        for (const ZRScriptConstant& constant : ZRbuiltinconstants)
            if (word == constant.name)
                return &constant;
        return nullptr;
    };
    for (const ZRScriptConstant& constant : ZRbuiltinconstants) {
        SCOPED_TRACE(constant.name);
        const std::string name = constant.name;
        std::string upper = name;
        // toupper is defined only for values that fit an unsigned char, hence the cast before the
        // call.
        for (char& c : upper)
            c = char(std::toupper(uint8_t(c)));
        EXPECT_EQ(lookup(name), &constant);
        EXPECT_EQ(lookup(upper), &constant);
        EXPECT_EQ(lookup(name + "s"), constantNamed(name + "s"));
        EXPECT_EQ(lookup(name.substr(0, name.size() - 1)), constantNamed(name.substr(0, name.size() - 1)));
    }
}

TEST(ScriptPoint, ConstantValues)
{
    auto valueOf = [](const char* word) {
        ZRScriptPoint point;
        Open(point, std::u16string(word, word + strlen(word)));
        ReadOne(point);
        ZRAutoRef<ZRValueRef> value;
        const ZRScriptConstant* constant = point.LookupBuiltinConstant();
        EXPECT_NE(constant, nullptr);
        // EXPECT_NE doesn't stop the test, so an unknown word has to be kept from being
        // dereferenced here. The reference that is returned is then empty.
        if (constant != nullptr) {
            EXPECT_TRUE(ZRScriptConstantCreateValue(*constant, value.Out()));
        }
        return value;
    };
    // These three are compared as pointers: the constants must give the shared values themselves,
    // not equal copies.
    EXPECT_EQ(valueOf("Empty").Get(), kZREmptyString);
    EXPECT_EQ(valueOf("true").Get(), kZRTrue);
    EXPECT_EQ(valueOf("FALSE").Get(), kZRFalse);
    EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(valueOf("pi").Get())), 3.141592653589793);
    EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(valueOf("scrollbarfactor").Get())), 65535);
    ZRAutoRef<ZRValueRef> null = valueOf("null");
    ZRStringRef text = ZRNameGetString(static_cast<ZRNameRef>(null.Get()));
    // The constant null is not empty: it is a string of one unit whose value is 0. A comparison
    // with a C string would see no characters, so the length and the unit are checked separately.
    ASSERT_EQ(ZRStringGetLength(text), 1u);
    EXPECT_EQ(ZRStringGetCharAtIndex(text, 0), 0);
    ZRAutoRef<ZRValueRef> crlf = valueOf("crlf");
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(static_cast<ZRNameRef>(crlf.Get())), "\r\n",
                                         kZRStringOptionExact));
}

TEST(ScriptPoint, TakesTheContextsPlace)
{
    int object = 0, list = 0, handler = 0;  // stand-ins: the point only carries them
    ZRExecContext context(reinterpret_cast<ZRObject*>(&object), reinterpret_cast<ZRScriptHandlerList*>(&list),
                          reinterpret_cast<ZRScriptHandler*>(&handler));
    ZRScriptPoint point;
    ASSERT_TRUE(ZRScriptPointInitForContext(point, context, Text(u"put 1").Get()));
    EXPECT_EQ(point.GetObject(), context.GetObject());
    EXPECT_EQ(point.GetHandlerList(), context.GetHandlerList());
    EXPECT_EQ(point.GetHandler(), context.GetHandler());
    EXPECT_EQ(point.GetLine(), 0);
    EXPECT_EQ(ReadOne(point), u"put");

    // The point takes the handler from the context but has no script text, so the first read is
    // already the end.
    ZRScriptPointInitEmpty(point, context);
    EXPECT_EQ(point.GetHandler(), context.GetHandler());
    EXPECT_EQ(ReadOne(point), u"<end>");
}

TEST(ScriptPoint, AllocationFailures)
{
    // The text is made here, outside the tested call, so that the allocation failures strike the
    // point's setup and not the making of its input.
    ZRAutoRef<ZRStringRef> text = Text(u"caf\u00e9 x");
    ZRScriptPoint point;
    // A setup that fails must still leave a point that can be read: it answers "<end>" at once
    // instead of leading into text it never got.
    ExpectCleanAllocationFailures([&] { return ZRScriptPointInitForObject(point, nullptr, nullptr, text.Get()); },
                                  [&] { EXPECT_EQ(ReadOne(point), u"<end>"); });
    ReadOne(point);
    ZRNameRef name;
    ExpectCleanAllocationFailures([&] { return ZRScriptPointGetTokenName(point, &name); }, [] {});
    // After the failures the call succeeds with the right name. The accented letter is the single
    // byte E9 in the C string it is compared with.
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(name), "caf\xe9", kZRStringOptionExact));
}
