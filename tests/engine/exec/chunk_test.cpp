// Chunk expressions: parsing (term order, ranges, containers, errors), marking text by kind with
// delimiter inclusion and filling, a differential check against the foundation's iterators,
// evaluation, puts into chunks of variables, counting and iteration.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exec/chunk.h"
#include "exec/chunk_marking.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/chunk_iterator.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/testing.h"
#include "syntax/expression_parser.h"
#include "syntax/script_point.h"
#include "engine/objects/object_fixture.h"

namespace {

// The length is passed along, so the bytes need no terminator and a NUL among them counts as text.
// A failed creation is recorded without stopping the helper. The caller owns the result: where a
// test writes Native(x).Get(), the reference it holds lasts only to the end of that statement.
ZRAutoRef<ZRStringRef> Native(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// Lengths and offsets count UTF-16 units here, so U+1F600 takes two places and "e" with a
// combining mark also two.
ZRAutoRef<ZRStringRef> Wide(const std::u16string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateUnicodeWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// Reads through a native copy, so wide and native strings come out in the same form and can be
// compared with plain literals. The returned std::string has its own bytes and outlives that copy.
std::string TextOf(ZRStringRef string)
{
    ZRAutoRef<ZRStringRef> native;
    EXPECT_TRUE(ZRStringNativeCopy(string, native.Out()));
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(native.Get(), &length);
    return std::string(chars, length);
}

// The codes of an error list, in the order the lines were added.
std::vector<int> Codes(const ZRErrorList& list)
{
    std::vector<int> codes;
    ZRAutoRef<ZRStringRef> text;
    // A list that gives no text yields no codes, which callers read as "no errors".
    if (!list.CopyText(text.Out()))
        return codes;
    const std::string lines = TextOf(text.Get());
    size_t start = 0;
    while (start < lines.size()) {
        // The last line may lack its line feed. For "37\n109" the first pass takes 37 and moves
        // start to 3; the second finds no line feed, takes end as 6, adds 109 and moves start to
        // 7, past the end.
        size_t end = lines.find('\n', start);
        if (end == std::string::npos)
            end = lines.size();
        // std::stoi stops at the first character that cannot belong to the number, so only the
        // code that begins a line is kept. A line without a leading number would throw and fail
        // the test.
        codes.push_back(std::stoi(lines.substr(start, end - start)));
        start = end + 1;
    }
    return codes;
}

// The list is global and grows until it is cleared. A test that compares codes case by case
// therefore clears it at the top of its loop.
std::vector<int> ParseErrors()
{
    return Codes(ZRparseerrors);
}

std::vector<int> ExecErrors()
{
    return Codes(ZRexecerrors);
}

// Fixture that parses and runs chunks without a stack. The parse and exec error lists, the
// variable runtime and the explicit-variables flag are global, so they are put back around each
// test. Nodes handed out as raw pointers belong to the fixture and stay valid until TearDown.
class ChunkTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failure here skips the test body, but googletest still runs TearDown.
        ASSERT_TRUE(ZRExecVariablesInitialize());
        ZRErrorListClear(&ZRparseerrors);
        ZRErrorListClear(&ZRexecerrors);
    }
    void TearDown() override
    {
        // The order matters: parsed nodes go first because a destination chunk refers to a
        // variable of the script locals, then the locals themselves, and the variable runtime
        // last.
        m_nodes.clear();
        m_scriptLocals.reset();
        ZRExecVariablesFinalize();
        // DestinationsNameVariables leaves this flag set after its last case; without the reset,
        // later tests would refuse undeclared names.
        ZRexplicitvariables = false;
        ZRErrorListClear(&ZRparseerrors);
        ZRErrorListClear(&ZRexecerrors);
    }

    // Parses an expression; null when it fails (the errors stay in the list).
    ZRExpression* Expression(const std::string& text)
    {
        ZRScriptPoint sp;
        EXPECT_TRUE(ZRScriptPointInitWithText(sp, Native(text).Get()));
        ZRExpression* root = nullptr;
        const ZRParseStatus status = sp.ParseExpression(false, false, &root);
        // The node is handed to the fixture before the status is looked at, so whatever a failed
        // parse left in root is freed too. A null root is harmless in a unique_ptr.
        m_nodes.emplace_back(root);
        return status == kZRParseNormal ? root : nullptr;
    }

    // Parses a chunk made as a destination (or not); null when it fails.
    ZRChunk* Chunk(const std::string& text, bool destination, std::string* rest = nullptr)
    {
        // Variables a destination names become script locals of the handler list.
        ZRScriptPoint sp;
        EXPECT_TRUE(ZRScriptPointInitForObject(sp, nullptr, m_scriptLocals.get(), Native(text).Get()));
        auto* chunk = new (std::nothrow) ZRChunk(destination);
        // Ownership passes to the fixture before parsing, so the early return on a parse error
        // leaks nothing.
        m_nodes.emplace_back(chunk);
        if (chunk->Parse(sp, false) != kZRParseNormal)
            return nullptr;
        if (rest != nullptr) {
            rest->clear();
            ZRScriptSymbol symbol;
            while (ZRScriptPointNext(sp, &symbol) == kZRParseNormal) {
                ZRStringRef token;
                ZRScriptPointGetTokenString(sp, &token);
                rest->append(rest->empty() ? "" : " ").append(TextOf(token));
            }
        }
        return chunk;
    }

    // The text an expression evaluates to; "<error>" when it fails.
    std::string Eval(const std::string& text)
    {
        // Gives two different markers, so a test can tell an expression that did not parse from
        // one that parsed and failed when evaluated.
        ZRExpression* node = Expression(text);
        if (node == nullptr)
            return "<parse error>";
        ZRAutoRef<ZRStringRef> value;
        // The context is shared by all cases of a test, so an error status from an earlier
        // evaluation has to be cleared before this one.
        m_ctxt.SetStatus(kZRExecStatusNormal);
        if (!m_ctxt.EvalExprAsString(node, 1, value.Out()))
            return "<error>";
        return TextOf(value.Get());
    }

    // A destination chunk over a variable that holds value.
    ZRChunk* Destination(const std::string& text, const std::string& value)
    {
        ZRChunk* chunk = Chunk(text, true);
        // Parsing is not enough: a destination such as "the selectedtext" parses with a function
        // as its origin, so the variable reference is checked before it is used.
        if (chunk == nullptr || chunk->GetVariableReference() == nullptr) {
            ADD_FAILURE() << "no destination in " << text;
            return nullptr;
        }
        // Storing the value afresh makes the cases independent, even though they all name the
        // variable v in the same list of script locals.
        EXPECT_TRUE(chunk->GetVariableReference()->Set(m_ctxt, Native(value).Get(), kZRPutInto));
        return chunk;
    }

    // Reads the whole variable and not just the chunk, so a put that damages the text around its
    // target shows up.
    std::string VariableText(ZRChunk* chunk)
    {
        ZRExecValue value;
        chunk->GetVariableReference()->Eval(m_ctxt, value);
        ZRAutoRef<ZRValueRef> boxed;
        EXPECT_TRUE(m_ctxt.ExecValueToValueRef(value, boxed.Out()));
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(m_ctxt.ConvertToString(boxed.Get(), text.Out()));
        return TextOf(text.Get());
    }

    // One context serves a whole test: delimiters, case sensitivity and status set for one case
    // stay in force for the next.
    ZRExecContext m_ctxt;
    std::unique_ptr<ZRScriptHandlerList> m_scriptLocals = std::make_unique<ZRScriptHandlerList>();
    std::vector<std::unique_ptr<ZRExpression>> m_nodes;
};

// Marks the chunks first to last of the kind in text, as a target (with the flags) or for reading.
struct Mark {
    // Offsets into the marked text, with finish just past the last unit. added is the number of
    // delimiters that had to be supplied to reach the chunk: for item 5 of "a,b" it is 3.
    uint32_t start, finish, added;
    std::string text;
};
Mark MarkRange(ZRExecContext& ctxt, ZRStringRef string, uint32_t kind, int32_t first, int32_t last, bool fill,
               bool whole)
{
    ZRMarkedText marked;
    // Reset takes over a reference, so the caller's string is retained first and the caller keeps
    // its own.
    marked.Reset(ZRRetain(string));
    EXPECT_TRUE(ZRMarkChunkByRange(ctxt, kind, first, last, fill, whole, false, marked));
    ZRAutoRef<ZRStringRef> part;
    EXPECT_TRUE(ZRMarkedTextCopySubstring(ctxt, marked, part.Out()));
    return Mark{marked.start, marked.finish, marked.added, TextOf(part.Get())};
}

}  // namespace

TEST_F(ChunkTest, ParseErrorsFollowTheTermRules)
{
    struct Case {
        const char* text;
        std::vector<int> errors;  // empty: parses
    };
    // A failing case lists its specific code first and 109 last. 37 is a term inside one that
    // cannot hold it, such as a line of a word or a button of a button, while groups may nest. 41
    // is a chunk without a source, 39 a range begun by an ordinal, and 117 a missing number,
    // followed by 43 for the first index or 42 for the one after "to".
    const Case kCases[] = {
        {"line 3 of word 2 of \"x\"", {37, 109}},
        {"the last char to 4 of \"x\"", {39, 109}},
        {"char 2 to 4 of \"x\"", {}},
        {"word 2", {41, 109}},
        {"word 2 of", {41, 109}},
        {"stack \"a\" of stack \"b\"", {}},
        {"group 1 of group 2", {}},
        {"button 1 of button 2", {37, 109}},
        {"button 1 of card 2 of stack \"s\"", {}},
        {"card 2 of button 1", {37, 109}},
        // A control reached through "card" or "background" is a control term: cards, groups and
        // stacks may hold it, other controls may not.
        {"card field 1 of card 2", {}},
        {"background button 1 of card 2 of stack \"s\"", {}},
        {"card button 1 of group 1", {}},
        {"card field 1 of field 2", {37, 109}},
        {"word 1 of me()", {}},
        {"word 1 of me(", {36, 109}},
        {"word 1 of me", {}},
        {"the first line of \"x\"", {}},
        {"line 1 into", {38, 109}},
        {"word of \"x\"", {117, 43, 109}},
        {"char 1 to of \"x\"", {117, 42, 109}},
        {"card 3 of marked cards", {}},
        {"line 1 of cards", {41, 109}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRparseerrors);
        ZRExpression* node = Expression(c.text);
        // Ties the two results together: a null node without a code fails the case, and so does a
        // code reported by a parse that succeeded.
        EXPECT_EQ(node != nullptr, c.errors.empty());
        EXPECT_EQ(ParseErrors(), c.errors);
    }
}

TEST_F(ChunkTest, ParseBuildsTermsAndContainers)
{
    ZRChunk* chunk = Chunk("card button 3", false);
    ASSERT_NE(chunk, nullptr);
    ASSERT_NE(chunk->GetControlTerms(), nullptr);
    EXPECT_EQ(chunk->GetControlTerms()->code, kZRChunkTermButton);
    EXPECT_EQ(chunk->GetControlTerms()->part, uint32_t(kZRChunkTermCard));
    // "card" has only become the part of the button term. A card term here would mean it had been
    // taken for a container.
    EXPECT_EQ(chunk->GetCardTerm(), nullptr);

    chunk = Chunk("background field 2", false);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetControlTerms()->code, kZRChunkTermField);
    EXPECT_EQ(chunk->GetControlTerms()->part, uint32_t(kZRChunkTermBackground));

    chunk = Chunk("group 1 of group 2 of card id 7", false);
    ASSERT_NE(chunk, nullptr);
    ASSERT_NE(chunk->GetGroupTerms(), nullptr);
    // Nested groups are chained through next, so two groups in the source must give two linked
    // terms.
    ASSERT_NE(chunk->GetGroupTerms()->next, nullptr);
    EXPECT_EQ(chunk->GetCardTerm()->selector, uint32_t(kZRChunkSelectorById));

    chunk = Chunk("the owner of me", false);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetOrigin(), kZRChunkOriginOwner);
    EXPECT_EQ(Chunk("owner me", false), nullptr);
    // The list is not cleared within this test, so a single 297 also shows that the parses before
    // it reported nothing.
    EXPECT_EQ(ParseErrors(), std::vector<int>{297});

    chunk = Chunk("this me", false);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetOrigin(), kZRChunkOriginThisMe);

    chunk = Chunk("the selectedtext", true);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetOrigin(), kZRChunkOriginFunction);
    // No text term is written in the source; the function itself names a piece of text. "the
    // selectedfield" below names an object and so must answer false.
    EXPECT_TRUE(chunk->HasTextChunkTerms());
    chunk = Chunk("the selectedfield", true);
    ASSERT_NE(chunk, nullptr);
    EXPECT_FALSE(chunk->HasTextChunkTerms());
    chunk = Chunk("the foundline", true);
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(chunk->IsLineChunk());

    // The chunk stops before what it cannot use and leaves it to the statement.
    std::string rest;
    chunk = Chunk("line 2 of \"abc\" into", false, &rest);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(rest, "into");
    EXPECT_EQ(chunk->GetInnermostTextKind(), kZRChunkTermLine);
    EXPECT_TRUE(chunk->IsLineChunk());
    // After the container, "to" is the statement's ("set the textFont of line 1 of me to ...").
    for (const char* text : {"line 1 of me to 2", "word 1 of the target to 2", "line 1 of me() to 2"}) {
        SCOPED_TRACE(text);
        chunk = Chunk(text, false, &rest);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(rest, "to 2");
        // The container was recognised as an origin of its own, so the words after it are not
        // drawn into an expression.
        EXPECT_NE(chunk->GetOrigin(), kZRChunkOriginNone);
    }
    chunk = Chunk("char 1 of line 2 of \"abc\"", false);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetInnermostTextKind(), kZRChunkTermCharacter);
    // The innermost term decides: this chunk lies in a line but is itself a character.
    EXPECT_FALSE(chunk->IsLineChunk());
}

TEST_F(ChunkTest, DestinationsNameVariables)
{
    ZRChunk* chunk = Chunk("line 2 of v", true);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetOrigin(), kZRChunkOriginVariable);
    EXPECT_NE(chunk->GetVariableReference(), nullptr);
    // A variable chunk is the bare variable; with a text term in front, the destination is only
    // part of its value.
    EXPECT_FALSE(chunk->IsVariableChunk());
    chunk = Chunk("w", true);
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(chunk->IsVariableChunk());

    struct Case {
        const char* text;
        int error;
    };
    // Each case expects one code, without the 109 seen in the expression tests, because Chunk
    // calls the chunk's own Parse and not the expression parser.
    static constexpr Case kCases[] = {
        {"line 2 of the foo", 44},      // "the" before a variable
        {"line 2 of empty", 44},        // a constant is no variable
        {"line 2 of \"lit\"", 35},      // a literal cannot take a put
        {"button 1 of foo", 44},        // object terms take no variable
        {"line 2 of undeclared", 44},   // explicitVariables
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRparseerrors);
        // Declarations are required only for the case that tests them. In the other cases an
        // unknown name is allowed, so their errors come from the rule named beside them.
        ZRexplicitvariables = std::string(c.text).find("undeclared") != std::string::npos;
        EXPECT_EQ(Chunk(c.text, true), nullptr);
        EXPECT_EQ(ParseErrors(), std::vector<int>{c.error});
    }
}

TEST_F(ChunkTest, MarksTextByKind)
{
    struct Case {
        const char* text;
        uint32_t kind;
        int32_t first, last;
        bool whole;
        const char* chunk;
        uint32_t start;
        uint32_t added;
    };
    // Only kinds with delimiters can be filled: item 5 of "a,b" lacks 3 commas, while word 5 of
    // "one two three" and character 9 of "hello" add nothing and lie empty at the end. Quotes also
    // depend on the kind: a quoted word starts at its opening quote, at 4 in "one \"two three\"
    // four", but a quoted token starts after it, at 5 in "say \"hi there\" now".
    static constexpr Case kCases[] = {
        {"a\nb\nc", kZRChunkTermLine, 2, 2, false, "b", 2, 0},
        {"abc", kZRChunkTermLine, 2, 2, false, "", 3, 1},  // empty, at the end
        {"a\nb\n", kZRChunkTermLine, 3, 3, false, "", 4, 0},  // after the ending delimiter
        {"a\nb\n", kZRChunkTermLine, 4, 4, false, "", 4, 1},
        {"a\nb\nc", kZRChunkTermLine, -1, -1, false, "c", 4, 0},
        {"a\nb\nc", kZRChunkTermLine, 2, -1, false, "b\nc", 2, 0},
        {"a\nb\nc", kZRChunkTermLine, 3, 1, false, "", 4, 0},  // no line, where line 3 begins
        {"a\nb\nc", kZRChunkTermLine, 3, 3, true, "\nc", 3, 0},  // the last line takes the delimiter before it
        {"a\nb\nc", kZRChunkTermLine, 2, 2, true, "b\n", 2, 0},  // others the one after
        {"a\nb\nc", kZRChunkTermLine, 1, 1, true, "a\n", 0, 0},
        {"abc", kZRChunkTermLine, 1, 1, true, "abc", 0, 0},
        {"a,b,c,d", kZRChunkTermItem, 3, 3, false, "c", 4, 0},
        {"a,b", kZRChunkTermItem, 5, 5, false, "", 3, 3},
        {"  one two  three ", kZRChunkTermWord, 2, 2, false, "two", 6, 0},
        {"  one two  three ", kZRChunkTermWord, 1, 2, false, "one two", 2, 0},
        {"one \"two three\" four", kZRChunkTermWord, 2, 2, false, "\"two three\"", 4, 0},
        {"one \"two three\" four", kZRChunkTermWord, 3, 3, false, "four", 16, 0},
        {"one two three", kZRChunkTermWord, 2, 2, true, "two ", 4, 0},
        {"one two three", kZRChunkTermWord, 3, 3, true, " three", 7, 0},  // the space before a last word
        {"one two three", kZRChunkTermWord, 5, 5, false, "", 13, 0},
        {"hello", kZRChunkTermCharacter, 2, 4, false, "ell", 1, 0},
        {"hello", kZRChunkTermCharacter, -2, -1, false, "lo", 3, 0},
        {"hello", kZRChunkTermCharacter, 9, 9, false, "", 5, 0},
        {"hello", kZRChunkTermCodeunit, 1, 2, false, "he", 0, 0},
        {"p1\np2\xA0q\np3", kZRChunkTermParagraph, 2, 2, false, "p2\xA0q", 3, 0},
        {"put x into y -- c", kZRChunkTermToken, 2, 3, false, "x into", 4, 0},
        {"say \"hi there\" now", kZRChunkTermToken, 2, 2, false, "hi there", 5, 0},
        {"", kZRChunkTermLine, 3, 3, false, "", 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " kind " << c.kind << " " << c.first << " to " << c.last);
        const Mark mark = MarkRange(m_ctxt, Native(c.text).Get(), c.kind, c.first, c.last, false, c.whole);
        EXPECT_EQ(mark.text, c.chunk);
        EXPECT_EQ(mark.start, c.start);
        // Without filling nothing is added, but the number missing shows through a fill run.
        ZRMarkedText filled;
        // The retain is needed because Native's temporary drops its own reference at the end of
        // this statement, while marked text is still used on the next lines.
        filled.Reset(ZRRetain(Native(c.text).Get()));
        ASSERT_TRUE(ZRMarkChunkByRange(m_ctxt, c.kind, c.first, c.last, true, false, false, filled));
        EXPECT_EQ(filled.added, c.added);
    }
}

TEST_F(ChunkTest, ParagraphsEndAtEitherSeparatorButSkipByLineFeeds)
{
    // "a" U+2029 "b" LF "c": paragraph 1 ends at the separator, paragraph 2 starts after the LF.
    ZRAutoRef<ZRStringRef> text = Wide(u"a\u2029b\nc");
    EXPECT_EQ(MarkRange(m_ctxt, text.Get(), kZRChunkTermParagraph, 1, 1, false, false).finish, 1u);
    const Mark second = MarkRange(m_ctxt, text.Get(), kZRChunkTermParagraph, 2, 2, false, false);
    // The units are "a" 0, separator 1, "b" 2, line feed 3, "c" 4. Stopping at the separator when
    // skipping as well would give 2 here.
    EXPECT_EQ(second.start, 4u);
    EXPECT_EQ(second.text, "c");
}

TEST_F(ChunkTest, OrdinalsSelectByCount)
{
    struct Case {
        const char* text;
        uint32_t ordinal;
        const char* chunk;
    };
    // The middle of n chunks is number n / 2 + 1 in whole numbers, so both four and five items
    // give the third. "second" is written as kZRChunkTermFirst + 1, which relies on the ordinal
    // codes following one another.
    static constexpr Case kCases[] = {
        {"a,b,c,d", kZRChunkTermMiddle, "c"},  // the middle of four is the third
        {"a,b,c,d,e", kZRChunkTermMiddle, "c"},
        {"a,b,c", kZRChunkTermLast, "c"},
        {"a,b,c", kZRChunkTermFirst + 1, "b"},
        {"", kZRChunkTermLast, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRMarkedText marked;
        marked.Reset(ZRRetain(Native(c.text).Get()));
        ASSERT_TRUE(ZRMarkChunkByOrdinal(m_ctxt, kZRChunkTermItem, c.ordinal, false, false, false, marked));
        ZRAutoRef<ZRStringRef> part;
        ASSERT_TRUE(ZRMarkedTextCopySubstring(m_ctxt, marked, part.Out()));
        EXPECT_EQ(TextOf(part.Get()), c.chunk);
    }
    // "any" never goes beyond the last chunk.
    for (int i = 0; i < 50; ++i) {
        ZRMarkedText marked;
        marked.Reset(ZRRetain(Native("a,b,c").Get()));
        ASSERT_TRUE(ZRMarkChunkByOrdinal(m_ctxt, kZRChunkTermItem, kZRChunkTermAny, false, false, false, marked));
        // All three items are one character long, so any valid draw has length 1 and a draw past
        // the end would have length 0. The draw is repeated because a single one could miss the
        // bad index by luck.
        EXPECT_EQ(marked.GetLength(), 1u);
    }
    // "next" means nothing for text.
    ZRMarkedText marked;
    marked.Reset(ZRRetain(Native("a,b").Get()));
    // The message goes to stderr, so capturing has to start before the call. The capture is read
    // before the error list is checked.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ZRMarkChunkByOrdinal(m_ctxt, kZRChunkTermItem, kZRChunkTermNext, false, false, false, marked));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZRChunk: ERROR bad extents\n");
    EXPECT_EQ(ExecErrors(), std::vector<int>{810});
}

TEST_F(ChunkTest, MarksTheSameChunksAsTheFoundationIterators)
{
    // The seed is fixed and the values are reduced with % instead of a library distribution, so a
    // failing round number from the trace comes back on each run.
    std::mt19937 random(31);
    // The pieces are chosen to collide: delimiters next to each other, double spaces and unpaired
    // quotes. The wide set adds a surrogate pair, a letter with a combining mark and a character
    // outside the native set, where units and characters differ.
    const std::u16string native[] = {u"a", u"b", u" ", u",", u"\n", u"\"", u"\u00E9", u"  "};
    const std::u16string wide[] = {u"a", u" ", u",", u"\n", u"\"", u"\U0001F600", u"e\u0301", u"\u4E2D"};
    const uint32_t kinds[] = {kZRChunkTermLine, kZRChunkTermItem, kZRChunkTermWord, kZRChunkTermCharacter};
    for (int round = 0; round < 200; ++round) {
        const bool isWide = round % 2 == 1;
        std::u16string text;
        const int pieces = int(random() % 24);
        for (int i = 0; i < pieces; ++i)
            text += isWide ? wide[random() % std::size(wide)] : native[random() % std::size(native)];
        // Even rounds pass the same UTF-16 text through TextOf, which turns U+00E9 into a single
        // native byte. Both storage forms are tested this way.
        ZRAutoRef<ZRStringRef> string = isWide ? Wide(text) : Native(TextOf(Wide(text).Get()));
        for (uint32_t kind : kinds) {
            SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind);
            ZRTextChunkIterator* iterator = nullptr;
            ASSERT_TRUE(m_ctxt.CreateTextChunkIterator(string.Get(), kind, &iterator));
            std::unique_ptr<ZRTextChunkIterator> owner(iterator);
            uint32_t count = 0;
            // The count comes from a separate walk before the stepping starts. Three answers must
            // agree for each kind: the count, the iterator's ranges and the marks found by index.
            ASSERT_TRUE(m_ctxt.CountChunks(kind, string.Get(), &count));
            uint32_t n = 0;
            while (m_ctxt.StepTextChunkIterator(iterator)) {
                ++n;
                const ZRRange chunk = iterator->GetChunk();
                // Marks are found by numbers from 1, so n is raised before it is used as the
                // index.
                const Mark mark = MarkRange(m_ctxt, string.Get(), kind, int32_t(n), int32_t(n), false, false);
                EXPECT_EQ(mark.start, chunk.offset) << "chunk " << n;
                EXPECT_EQ(mark.finish, chunk.offset + chunk.length) << "chunk " << n;
            }
            EXPECT_EQ(n, count);
        }
    }
}

TEST_F(ChunkTest, EvaluatesChunksOfValues)
{
    // With "|" as the line delimiter, a text of several lines fits in a quoted literal on one
    // script line.
    m_ctxt.SetLineDelimiter(ZRSTR("|"));
    struct Case {
        const char* text;
        const char* value;
    };
    static constexpr Case kCases[] = {
        {"word 2 of \"a b c\"", "b"},
        {"char 2 to 3 of \"hello\"", "el"},
        {"the last item of \"a,b,c\"", "c"},
        {"the second item of \"a,b,c\"", "b"},
        {"item 2 of line 2 of \"x|p,q,r|z\"", "q"},
        {"line 2 to 3 of \"a|b|c|d\"", "b|c"},
        // A first of 0 counts as 1 for lines and items, the count included.
        {"line 0 of \"a|b\"", "a"},
        {"line 0 to 1 of \"a|b|c\"", "a"},
        {"line 0 to 0 of \"a|b|c\"", "a"},
        {"item 0 to 2 of \"a,b,c\"", "a,b"},
        {"item 0 of \"a,b\"", "a"},
        {"item 0 of line 2 of \"a,b|c,d\"", "c"},
        {"item 2 to 0 of \"a,b\"", ""},
        {"line 5 of \"a|b\"", ""},
        {"char 1 of word 2 of line 1 of \"ab cd\"", "c"},
        {"byte 2 of \"abc\"", "b"},
        {"codepoint 1 of \"xy\"", "x"},
        {"token 3 of \"put 1 into x\"", "into"},
        {"the middle word of \"a b c d\"", "c"},
        // Numbers past the integer range lie past the end or before the start.
        {"char 2 to 3000000000 of \"abc\"", "bc"},
        {"char -3000000000 to 2 of \"abc\"", "ab"},
        {"byte 2 to 3000000000 of \"abc\"", "bc"},
        {"char 3000000000 of \"abc\"", ""},
        {"char 1.5 to 2.5 of \"abcd\"", "bc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Eval(c.text), c.value);
    }
    // The expression parses, since "next" is a legal ordinal; it fails only when evaluated against
    // text.
    EXPECT_EQ(Eval("the next word of \"a\""), "<error>");
    // A chunk is one factor: what follows its source is the expression's.
    EXPECT_EQ(dynamic_cast<ZRChunk*>(Expression("item 2 of \"a,b\" & \"!\"")), nullptr);
}

TEST_F(ChunkTest, EvaluationErrors)
{
    struct Case {
        const char* text;
        std::vector<int> errors;
    };
    // The cause comes first, and 1 is added as the failure passes out through the evaluation. 71
    // and 70 tell apart the two ends of a range: the first index is no number in one, the last
    // index in the other.
    const Case kCases[] = {
        {"element 1 of \"x\"", {94, 1}},
        {"button 1", {91, 1}},  // no default stack to look in
        {"word \"a\" of \"b c\"", {71, 1}},
        {"char 1 to \"z\" of \"abc\"", {70, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRexecerrors);
        EXPECT_EQ(Eval(c.text), "<error>");
        EXPECT_EQ(ExecErrors(), c.errors);
    }
}

TEST_F(ChunkTest, PutsIntoChunksOfVariables)
{
    struct Case {
        const char* destination;
        const char* value;
        ZRChunkPreposition preposition;
        const char* put;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"item 5 of v", "a,b", kZRChunkPrepositionInto, "x", "a,b,,,x"},
        {"item 2 of v", "a,b,c", kZRChunkPrepositionInto, "x", "a,x,c"},
        {"item 2 of v", "a,b,c", kZRChunkPrepositionAfter, "x", "a,bx,c"},
        {"item 2 of v", "a,b,c", kZRChunkPrepositionBefore, "x", "a,xb,c"},
        {"line 4 of v", "one", kZRChunkPrepositionInto, "four", "one\n\n\nfour"},
        {"item 2 of line 3 of v", "a\nb", kZRChunkPrepositionInto, "x", "a\nb\n,x"},
        {"word 2 of v", "one two three", kZRChunkPrepositionInto, "2", "one 2 three"},
        {"char 2 to 3 of v", "hello", kZRChunkPrepositionInto, "EE", "hEElo"},
        {"char 1 of v", "", kZRChunkPrepositionInto, "x", "x"},
        {"v", "old", kZRChunkPrepositionInto, "new", "new"},
        {"v", "old", kZRChunkPrepositionAfter, "er", "older"},
        {"v", "old", kZRChunkPrepositionBefore, "b", "bold"},
        {"byte 2 of v", "abc", kZRChunkPrepositionInto, "X", "aXc"},
        {"the last line of v", "a\nb", kZRChunkPrepositionInto, "c", "a\nc"},
        {"char 3000000000 of v", "abc", kZRChunkPrepositionInto, "Q", "abcQ"},
        {"char 2 to 3000000000 of v", "abc", kZRChunkPrepositionInto, "Q", "aQ"},
        {"char -3000000000 of v", "abc", kZRChunkPrepositionInto, "Q", "Qabc"},
        {"char 0.49999999999999994 of v", "abc", kZRChunkPrepositionInto, "Q", "Qabc"},
        // A range of no chunks is empty where its first chunk would begin.
        {"item 3 to 2 of v", "1,2,3", kZRChunkPrepositionInto, "X", "1,2,X3"},
        {"line 2 to 1 of v", "a\nb", kZRChunkPrepositionInto, "X", "a\nXb"},
        {"paragraph 2 to 1 of v", "a\nb", kZRChunkPrepositionInto, "X", "a\nXb"},
        {"codeunit 3 to 2 of v", "abc", kZRChunkPrepositionInto, "X", "abXc"},
        {"token 2 to 1 of v", "put 1", kZRChunkPrepositionInto, "X", "put X1"},
        {"item 3 to 2 of line 2 of v", "x\n1,2,3", kZRChunkPrepositionInto, "X", "x\n1,2,X3"},
        {"item 4 to 3 of v", "1,2", kZRChunkPrepositionInto, "X", "1,2X"},
        {"item -5 of v", "1,2,3", kZRChunkPrepositionInto, "X", "X1,2,3"},
        {"item 0 to 1 of v", "a,b,c", kZRChunkPrepositionInto, "X", "X,b,c"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.destination);
        ZRChunk* chunk = Destination(c.destination, c.value);
        ASSERT_NE(chunk, nullptr);
        // A range of no chunks is not filled either: item 4 to 3 of "1,2" puts "X" straight at the
        // end, giving "1,2X", where item 4 alone would first add a comma.
        EXPECT_TRUE(chunk->Put(m_ctxt, c.preposition, Native(c.put).Get(), false));
        EXPECT_EQ(VariableText(chunk), c.result);
    }
}

TEST_F(ChunkTest, WholeChunkTargetsTakeTheirDelimiter)
{
    struct Case {
        const char* destination;
        const char* value;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"line 3 of v", "a\nb\nc", "a\nb"},  // the last line takes the delimiter before it
        {"line 1 of v", "a\nb\nc", "b\nc"},
        {"item 2 of v", "a,b,c", "a,c"},
        {"word 3 of v", "one two three", "one two"},
        {"word 1 of v", "one two three", "two three"},
        {"char 2 of v", "abc", "ac"},
        {"word 1 of line 2 of v", "a\nb c", "a\nc"},
        {"item 3 to 2 of v", "a,b,c", "a,b,c"},  // no chunk, no delimiter
        {"line 2 to 1 of v", "a\nb", "a\nb"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.destination);
        ZRChunk* chunk = Destination(c.destination, c.value);
        ASSERT_NE(chunk, nullptr);
        ZRVariableChunkTarget target;
        ASSERT_TRUE(chunk->EvalVariableChunk(m_ctxt, true, false, target));
        EXPECT_TRUE(ZRVariableChunkPut(m_ctxt, target, kZREmptyString, kZRChunkPrepositionInto));
        EXPECT_EQ(VariableText(chunk), c.result);
    }
}

TEST_F(ChunkTest, SteppingThroughLinesSeesEveryChange)
{
    // A line or word read goes on from where the last one stopped while its text is unchanged; each
    // change below moves the lines under that position, and the next read must find them anew.
    m_ctxt.SetLineDelimiter(ZRSTR("\n"));
    const std::string text = "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8\n";
    struct Case {
        const char* change;
        bool (*apply)(ZRStringRef);
    };
    static constexpr Case kCases[] = {
        {"insert", [](ZRStringRef s) { return ZRStringInsertNativeChars(s, 0, "p\n", 2); }},
        {"remove", [](ZRStringRef s) { return ZRStringRemove(s, ZRRange{0, 3}); }},
        {"pad", [](ZRStringRef s) { return ZRStringPad(s, 0, 2, ZRSTR("\n")); }},
        {"prepend", [](ZRStringRef s) { return ZRStringPrepend(s, ZRSTR("q\n")); }},
        {"substring", [](ZRStringRef s) { return ZRStringSubstring(s, ZRRange{6, 18}); }},
        {"find and replace",
         [](ZRStringRef s) { return ZRStringFindAndReplace(s, ZRSTR("l"), ZRSTR("\nl"), kZRStringOptionExact); }},
        // The same length: only the lines have moved.
        {"replace", [](ZRStringRef s) { return ZRStringReplace(s, ZRRange{0, 2}, ZRSTR("\n\n")); }},
        {"replace chars",
         [](ZRStringRef s) { return ZRStringFindAndReplaceChar(s, 'l', '\n', kZRStringOptionExact); }},
        {"remove and append",
         [](ZRStringRef s) { return ZRStringRemove(s, ZRRange{0, 3}) && ZRStringAppend(s, ZRSTR("l9\n")); }},
        {"widen", [](ZRStringRef s) { return ZRStringInsertChars(s, 2, u"\u03b1", 1) && ZRStringRemove(s, ZRRange{3, 1}); }},
    };
    for (const uint32_t kind : {kZRChunkTermLine, kZRChunkTermWord}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.change);
            ZRAutoRef<ZRStringRef> changing;
            ASSERT_TRUE(ZRStringMutableCopy(Native(text).Get(), changing.Out()));
            // This read leaves a position behind for the next one to go on from; without it the
            // changes below would test nothing.
            EXPECT_EQ(MarkRange(m_ctxt, changing.Get(), kind, 5, 5, false, false).text, "l5");
            ASSERT_TRUE(c.apply(changing.Get()));
            // The copy has the same characters but has not been read by chunks, so its marks are
            // worked out from the start and serve as the expected answer.
            ZRAutoRef<ZRStringRef> fresh;
            ASSERT_TRUE(
                ZRStringCopySubstring(changing.Get(), ZRRange{0, ZRStringGetLength(changing.Get())}, fresh.Out()));
            // Index 5 asks for the chunk that was read before the change, and index 6 for the one
            // a continued read would step to next.
            for (int32_t index : {5, 6}) {
                const Mark got = MarkRange(m_ctxt, changing.Get(), kind, index, index, false, false);
                const Mark want = MarkRange(m_ctxt, fresh.Get(), kind, index, index, false, false);
                EXPECT_EQ(got.text, want.text) << "kind " << kind << ", chunk " << index;
                EXPECT_EQ(got.start, want.start) << "kind " << kind << ", chunk " << index;
            }
        }
    }
    // Items keep a position of their own in the same text: an item read after a change must not
    // hide the change from the next line read.
    ZRAutoRef<ZRStringRef> both;
    ASSERT_TRUE(ZRStringMutableCopy(Native("a\nb\nc,d\ne\nf\n").Get(), both.Out()));
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermLine, 3, 3, false, false).text, "c,d");
    ASSERT_TRUE(ZRStringReplace(both.Get(), ZRRange{0, 1}, ZRSTR("\n")));
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermItem, 2, 2, false, false).text, "d\ne\nf\n");
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermLine, 4, 4, false, false).text, "c,d");
    // So must a word read, and a word read after a line read of the same text.
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermWord, 2, 2, false, false).text, "c,d");
    ASSERT_TRUE(ZRStringReplace(both.Get(), ZRRange{0, 1}, ZRSTR("x\ny")));
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermLine, 3, 3, false, false).text, "b");
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermWord, 3, 3, false, false).text, "b");
    ASSERT_TRUE(ZRStringReplace(both.Get(), ZRRange{0, 1}, ZRSTR("v w")));
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermWord, 4, 4, false, false).text, "b");
    EXPECT_EQ(MarkRange(m_ctxt, both.Get(), kZRChunkTermLine, 4, 4, false, false).text, "c,d");
    // A text freed after a read and another of the same length made in its place (most likely in
    // the same record) share nothing.
    ZRStringRef first = Native("a\nb\nc\nd\ne\n").Take();
    EXPECT_EQ(MarkRange(m_ctxt, first, kZRChunkTermLine, 4, 4, false, false).text, "d");
    // Take handed over the only reference, so it is released by hand, and before the next string
    // is made so that its record can be used again.
    ZRValueRelease(first);
    ZRAutoRef<ZRStringRef> second = Native("\n\n\n\nw\nx\nyz");
    EXPECT_EQ(MarkRange(m_ctxt, second.Get(), kZRChunkTermLine, 5, 5, false, false).text, "w");
}

TEST_F(ChunkTest, CountsChunksOfWhatTheChunkNames)
{
    struct Case {
        const char* text;
        uint32_t kind;
        uint32_t count;
    };
    // A delimiter at the end closes the last item and starts no new one, so "a,b," has two items;
    // one at the start does leave an empty first item, so ",a" has two as well. A missing line is
    // empty and has no items.
    static constexpr Case kCases[] = {
        {"\"a b  c\"", kZRChunkTermWord, 3},
        {"\"a,b,\"", kZRChunkTermItem, 2},
        {"\",a\"", kZRChunkTermItem, 2},
        {"\"\"", kZRChunkTermItem, 0},
        {"\"hello\"", kZRChunkTermCharacter, 5},
        {"\"hello\"", kZRChunkTermByte, 5},
        {"\"put x into y\"", kZRChunkTermToken, 4},
        {"line 2 of \"a,b\"", kZRChunkTermItem, 0},
        {"\"x\"", kZRChunkTermElement, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRChunk* chunk = Chunk(c.text, false);
        ASSERT_NE(chunk, nullptr);
        // The odd starting value shows that a count of 0 was really written.
        uint32_t count = 99;
        ASSERT_TRUE(chunk->CountChunks(m_ctxt, ZRChunkTermCode(c.kind), 0, &count));
        EXPECT_EQ(count, c.count);
    }
    // Characters of text with surrogate pairs and combining marks are walked.
    uint32_t count = 0;
    ASSERT_TRUE(m_ctxt.CountChunks(kZRChunkTermCharacter, Wide(u"a\U0001F600e\u0301").Get(), &count));
    // The text has five units: the pair is one character, and the "e" with its mark is another. As
    // code points the mark counts by itself, which makes four below.
    EXPECT_EQ(count, 3u);
    ASSERT_TRUE(m_ctxt.CountChunks(kZRChunkTermCodepoint, Wide(u"a\U0001F600e\u0301").Get(), &count));
    EXPECT_EQ(count, 4u);
}

TEST_F(ChunkTest, IterationFollowsDelimiterChangesFromTheNextStep)
{
    ZRAutoRef<ZRStringRef> text = Native("a,b;c,d;e");
    ZRTextChunkIterator* iterator = nullptr;
    ASSERT_TRUE(m_ctxt.CreateTextChunkIterator(text.Get(), kZRChunkTermItem, &iterator));
    std::unique_ptr<ZRTextChunkIterator> owner(iterator);
    std::vector<std::string> items;
    // The delimiter is looked up at each step. The comma ends "a", then ";" takes over from the
    // next position, so "b" ends at the semicolon and "c,d" stays whole.
    while (m_ctxt.StepTextChunkIterator(iterator)) {
        ZRAutoRef<ZRStringRef> item;
        ASSERT_TRUE(ZRStringCopySubstring(text.Get(), iterator->GetChunk(), item.Out()));
        items.push_back(TextOf(item.Get()));
        if (items.size() == 1)
            m_ctxt.SetItemDelimiter(ZRSTR(";"));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "c,d", "e"}));

    // Tokens come from the script reader: string literals without their quotes, no comments.
    text = Native("put \"a b\" into x -- note\nadd 1");
    ASSERT_TRUE(m_ctxt.CreateTextChunkIterator(text.Get(), kZRChunkTermToken, &iterator));
    // Creating the second iterator overwrote only the raw pointer; the first is still held by
    // owner and is freed here.
    owner.reset(iterator);
    std::vector<std::string> tokens;
    while (m_ctxt.StepTextChunkIterator(iterator)) {
        ZRAutoRef<ZRStringRef> token;
        ASSERT_TRUE(ZRStringCopySubstring(text.Get(), iterator->GetChunk(), token.Out()));
        tokens.push_back(TextOf(token.Get()));
    }
    // The comment is skipped up to the line end, and reading goes on with the next line; the line
    // end itself is no token.
    EXPECT_EQ(tokens, (std::vector<std::string>{"put", "a b", "into", "x", "add", "1"}));
}

TEST_F(ChunkTest, DelimitersFollowTheCaseRule)
{
    m_ctxt.SetItemDelimiter(ZRSTR("x"));
    struct Case {
        bool caseSensitive;
        int32_t item;
        const char* chunk;
    };
    static constexpr Case kCases[] = {{false, 2, "b"}, {false, 3, "c"}, {true, 1, "aXb"}, {true, 2, "c"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.caseSensitive << " item " << c.item);
        // MarkRange and Eval use the same context, so the one setting covers marking directly and
        // marking through a parsed expression. Ignoring case, "aXbxc" has the items a, b and c;
        // with case it has "aXb" and "c".
        m_ctxt.SetCaseSensitive(c.caseSensitive);
        EXPECT_EQ(MarkRange(m_ctxt, Native("aXbxc").Get(), kZRChunkTermItem, c.item, c.item, false, false).text,
                  c.chunk);
        m_ctxt.SetStatus(kZRExecStatusNormal);
        EXPECT_EQ(Eval("item " + std::to_string(c.item) + " of \"aXbxc\""), c.chunk);
    }
}

TEST_F(ChunkTest, WarmPutsAndCountsAllocateNothing)
{
    ZRChunk* chunk = Destination("line 3 of v", "a\nb\nc\nd");
    ASSERT_NE(chunk, nullptr);
    // The strings are made before allocations are set to fail, since creating them needs memory.
    ZRAutoRef<ZRStringRef> x = Native("x"), y = Native("y"), words = Native("one two three");
    // The first put gives the variable a text of its own; later ones splice it in place.
    ASSERT_TRUE(chunk->Put(m_ctxt, kZRChunkPrepositionInto, x.Get(), false));
    // Arms a failure for the next allocation. The failure still pending at the end proves that
    // neither the put nor the three counts asked for memory, which their results alone would not
    // show.
    ZRTestingFailAllocation(1);
    EXPECT_TRUE(chunk->Put(m_ctxt, kZRChunkPrepositionInto, y.Get(), false));
    uint32_t count = 0;
    EXPECT_TRUE(m_ctxt.CountChunks(kZRChunkTermWord, words.Get(), &count));
    EXPECT_TRUE(m_ctxt.CountChunks(kZRChunkTermLine, words.Get(), &count));
    EXPECT_TRUE(m_ctxt.CountChunks(kZRChunkTermCharacter, words.Get(), &count));
    EXPECT_TRUE(ZRTestingAllocationFailurePending());
    // Disarmed before VariableText, which builds new strings.
    ZRTestingFailAllocation(0);
    EXPECT_EQ(VariableText(chunk), "a\nb\ny\nd");
}

using ChunkObjects = ObjectTest;

TEST_F(ChunkObjects, ResolvesMeAndTextNamingIt)
{
    std::vector<std::unique_ptr<ZRExpression>> nodes;
    TestObject stack(kZRObjectTypeStack);
    ZRExecContext ctxt(&stack, nullptr, nullptr);
    struct Case {
        const char* text;
        bool strict;
        bool found;
        std::vector<int> errors;
    };
    // Text naming an object is tried only in strict mode, where an unknown name reports 69.
    // Without it, text quietly resolves to nothing. A missing button reports 88 even then.
    const Case kCases[] = {
        {"this me", false, true, {}},
        {"line 1 of me", false, true, {}},
        {"\"me\"", true, true, {}},        // a source whose text names an object
        {"\"me\"", false, false, {}},      // only in strict mode
        {"\"nothing\"", true, false, {69}},
        {"line 2 of \"x\"", false, false, {}},  // text alone names no object
        {"button 1 of me", false, false, {88}},  // a stack without cards
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRErrorListClear(&ZRexecerrors);
        ZRScriptPoint sp;
        ASSERT_TRUE(ZRScriptPointInitForObject(sp, &stack, nullptr, Native(c.text).Get()));
        auto* chunk = new (std::nothrow) ZRChunk(false);
        nodes.emplace_back(chunk);
        ASSERT_EQ(chunk->Parse(sp, false), kZRParseNormal);
        // The context is used for all cases, so the status left by a failed one is cleared first.
        ctxt.SetStatus(kZRExecStatusNormal);
        ZRObjectTarget target;
        chunk->ResolveObject(ctxt, target, c.strict);
        // The outcome is read from the target and the error list together, because finding nothing
        // is an error in some cases and not in others.
        EXPECT_EQ(target.GetObject() == &stack, c.found);
        EXPECT_EQ(ExecErrors(), c.errors);
    }
}
