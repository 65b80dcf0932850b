// Scripts parsed into handler lists: the parse errors of handlers and scripts, which handler a
// name finds, and the listing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "syntax/expression.h"

namespace {

ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

ZRAutoRef<ZRNameRef> Name(const char* text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text, uint32_t(strlen(text)), name.Out()));
    return name;
}

std::string ErrorText(const ZRErrorList& list)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(list.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

// The error lines without their column field.
std::string WithoutColumns(const std::string& errors)
{
    std::string result;
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        std::string line = errors.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t second = line.find(',', line.find(',') + 1);
        size_t third = line.find(',', second + 1);
        result += line.substr(0, second) + (third == std::string::npos ? "" : line.substr(third));
        if (end == std::string::npos)
            break;
        result += '\n';
        start = end + 1;
    }
    return result;
}

class HandlerListTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZREngineCreateNames());
        ZRErrorListClear(&ZRparseerrors);
    }
    void TearDown() override
    {
        ZRErrorListClear(&ZRparseerrors);
        ZREngineReleaseNames();
    }

    ZRParseStatus Parse(const std::string& script) { return m_list.ParseScriptText(nullptr, Text(script).Get()); }

    ZRScriptHandler* Find(ZRScriptHandlerType type, const char* name)
    {
        ZRScriptHandler* handler = nullptr;
        return m_list.FindHandler(type, Name(name).Get(), &handler) == kZRExecStatusNormal ? handler : nullptr;
    }

    ZRScriptHandlerList m_list;
};

}  // namespace

TEST_F(HandlerListTest, ParseErrorsOfHandlersAndScripts)
{
    struct Case {
        const char* script;
        const char* errors;
    };
    // Lines as "code,line[,hint]": the columns are the reader's.
    static const Case kCases[] = {
        // The handler's own error comes first, then the script's 165.
        {"on foo\nend bar\n", "167,2,bar\n165,2,bar"},
        {"on foo\nend\n", "174,2\n165,2"},
        {"on foo\n", "173,2\n165,2"},
        {"on foo\n  bar 1,2\n", "173,3\n165,3"},
        {"private getprop x\nend x\n", "165,1,getprop"},
        {"private\n", "165,1"},
        {"on put\nend put\n", "169,1,put\n165,1,put"},
        {"function length\nend length\n", "169,1,length\n165,1,length"},
        {"on foo @a, a\nend foo\n", "493,1,a\n165,1,a"},
        {"on foo a b\nend foo\n", ""},
        {"on log\nend log\n", ""},
        {"on\n", "175,1\n165,1"},
        {"on foo\n  else\nend foo\n", "176,2,else\n165,2,else"},
        {"getprop p [\nend p\n", "170,1\n165,1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ZRErrorListClear(&ZRparseerrors);
        ZRParseStatus status = Parse(c.script);
        EXPECT_EQ(status, *c.errors == '\0' ? kZRParseNormal : kZRParseError);
        EXPECT_EQ(WithoutColumns(ErrorText(ZRparseerrors)), c.errors);
    }
}

TEST_F(HandlerListTest, TheFirstOfTwoHandlersOfOneKindAndNameStays)
{
    ASSERT_EQ(Parse("on foo\nend foo\n\non FOO a\nend FOO\nfunction foo\nend foo\n"), kZRParseNormal);
    EXPECT_EQ(m_list.GetHandlerCount(kZRScriptHandlerTypeCommand), 1u);
    ZRScriptHandler* command = Find(kZRScriptHandlerTypeCommand, "Foo");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetFirstLine(), 1);
    EXPECT_EQ(command->GetLastLine(), 2);
    EXPECT_EQ(command->GetFormalParameterCount(), 0);
    // A function of the same name lives in its own array.
    ZRScriptHandler* function = Find(kZRScriptHandlerTypeFunction, "foo");
    ASSERT_NE(function, nullptr);
    EXPECT_NE(function, command);
    EXPECT_EQ(function->GetFirstLine(), 6);
    EXPECT_EQ(Find(kZRScriptHandlerTypeGetProp, "foo"), nullptr);
}

TEST_F(HandlerListTest, TextOutsideHandlersIsIgnored)
{
    ASSERT_EQ(Parse("this is \"not\" a handler ( [\n-- a comment\non a\nend a\nmore text\n"), kZRParseNormal);
    EXPECT_NE(Find(kZRScriptHandlerTypeCommand, "a"), nullptr);
    EXPECT_TRUE(ZRparseerrors.IsEmpty());
    // Nor are the comments on such a line: neither a ";" in one nor the lines a block comment spans.
    ASSERT_EQ(Parse("notes -- see below; on b\nend b\nold /* switched off:\non c\nend c\n*/\non d\nend d\n"),
              kZRParseNormal);
    EXPECT_EQ(Find(kZRScriptHandlerTypeCommand, "b"), nullptr);
    EXPECT_EQ(Find(kZRScriptHandlerTypeCommand, "c"), nullptr);
    EXPECT_NE(Find(kZRScriptHandlerTypeCommand, "d"), nullptr);
    // A "/*" that never closes is text like the rest.
    ASSERT_EQ(Parse("see the files in dir/* for more\non e\nend e\n"), kZRParseNormal);
    EXPECT_NE(Find(kZRScriptHandlerTypeCommand, "e"), nullptr);
    EXPECT_TRUE(ZRparseerrors.IsEmpty());
}

TEST_F(HandlerListTest, AScriptThatCompilesLeavesNoParseErrors)
{
    // A user function called in the "the" form has no parameter list; looking for one records
    // errors that the accepted call does not need. Setting a script reports the list, so a script
    // that compiles must not leave them there.
    ASSERT_EQ(Parse("on a\n  get the foo\n  put the foo + 1 into x\nend a\nfunction foo\n  return 7\nend foo\n"),
              kZRParseNormal);
    EXPECT_NE(Find(kZRScriptHandlerTypeCommand, "a"), nullptr);
    EXPECT_EQ(ErrorText(ZRparseerrors), "");
}

TEST_F(HandlerListTest, HeadersDeclareFormalsAndIt)
{
    ASSERT_EQ(Parse("on a x, @y z\nend a\non b x, it\nend b\ngetprop p [k] v\nend p\nsetprop q v\nend q\n"),
              kZRParseNormal);
    ZRScriptHandler* a = Find(kZRScriptHandlerTypeCommand, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->GetFormalParameterCount(), 3);
    EXPECT_EQ(a->GetFormalParameter(1).flags, kZRScriptParameterByReference);
    EXPECT_TRUE(ZRNameIsEqualToCaseless(a->GetFormalParameter(1).name, Name("y").Get()));
    uint32_t index;
    bool isParameter;
    // "it" is an implicit local, unless a formal takes its name.
    ASSERT_TRUE(a->GetItDeclaration(&index, &isParameter));
    EXPECT_FALSE(isParameter);
    EXPECT_TRUE(ZRNameIsEqualToCaseless(a->GetLocal(index).name, ZREngineName<"it">()));
    ZRScriptHandler* b = Find(kZRScriptHandlerTypeCommand, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->GetItDeclaration(&index, &isParameter));
    EXPECT_TRUE(isParameter);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(b->GetLocalCount(), 0);
    // A property handler's bracketed key is its first formal.
    ZRScriptHandler* p = Find(kZRScriptHandlerTypeGetProp, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsPropertyHandler());
    EXPECT_TRUE(p->HasKeyParameter());
    EXPECT_EQ(p->GetFormalParameterCount(), 2);
    ZRScriptHandler* q = Find(kZRScriptHandlerTypeSetProp, "q");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->HasKeyParameter());
    EXPECT_EQ(q->GetFormalParameterCount(), 1);
}

TEST_F(HandlerListTest, ManyHandlersAreFoundByBinarySearch)
{
    std::string script;
    for (int index = 0; index < 200; ++index)
        script += "on h" + std::to_string(index) + "\nend h" + std::to_string(index) + "\n";
    ASSERT_EQ(Parse(script), kZRParseNormal);
    for (int index = 0; index < 200; ++index) {
        std::string name = std::string("H").append(std::to_string(index));
        ZRScriptHandler* handler = Find(kZRScriptHandlerTypeCommand, name.c_str());
        ASSERT_NE(handler, nullptr) << name;
        EXPECT_EQ(handler->GetFirstLine(), 2 * index + 1);
    }
    ZRScriptHandler* handler = nullptr;
    EXPECT_EQ(m_list.FindHandler(kZRScriptHandlerTypeCommand, Name("h200").Get(), &handler), kZRExecStatusNoHandler);
    EXPECT_EQ(handler, nullptr);
}

TEST_F(HandlerListTest, ScriptsOfTensOfThousandsOfHandlersParse)
{
    // Each handler is checked against those before it for a second one of its name; a scan of
    // them all made a script of 100,000 handlers take minutes.
    constexpr int kCount = 100000;
    std::string script;
    for (int index = 0; index < kCount; ++index)
        script += "function f" + std::to_string(index) + "\n  return " + std::to_string(index) + "\nend f" +
                  std::to_string(index) + "\n";
    script += "function F7\n  return 0\nend F7\non f7\nend f7\n";
    ASSERT_EQ(Parse(script), kZRParseNormal);
    EXPECT_EQ(m_list.GetHandlerCount(kZRScriptHandlerTypeFunction), uint32_t(kCount));
    ZRScriptHandler* first = Find(kZRScriptHandlerTypeFunction, "f7");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetFirstLine(), 7 * 3 + 1);
    EXPECT_NE(Find(kZRScriptHandlerTypeCommand, "F7"), nullptr);
}

TEST_F(HandlerListTest, UnclosedCommentsOnTextLinesDoNotSlowTheParse)
{
    // Each text line's "/*" is looked for a close in the rest of the script; once none was found
    // the later ones are text at once, or a script of such lines takes quadratic time.
    std::string script;
    for (int index = 0; index < 20000; ++index)
        script += "notes /* " + std::to_string(index) + "\n";
    script += "on a\nend a\n";
    ASSERT_EQ(Parse(script), kZRParseNormal);
    EXPECT_NE(Find(kZRScriptHandlerTypeCommand, "a"), nullptr);
}

TEST_F(HandlerListTest, ListingHidesPrivateHandlersUnlessAsked)
{
    ASSERT_EQ(Parse("on a\nend a\nprivate function b\nend b\ngetprop c\nend c\nafter d\nend d\n"
                    "private command e\nend e\nbefore f\nend f\nsetprop g\nend g\n"),
              kZRParseNormal);
    auto listing = [&](bool includePrivate) {
        ZRAutoRef<ZRProperListRef> list;
        EXPECT_TRUE(m_list.ListHandlers(nullptr, includePrivate, true, list.Out()));
        std::set<std::string> lines;
        for (uint32_t index = 0; index < ZRProperListGetLength(list.Get()); ++index)
            lines.insert(ZRStringGetCString(ZRStringRef(ZRProperListFetchElementAtIndex(list.Get(), index))));
        return lines;
    };
    EXPECT_EQ(listing(false), (std::set<std::string>{"M a 1 2", "G c 5 6", "A d 7 8", "B f 11 12", "S g 13 14"}));
    EXPECT_EQ(listing(true), (std::set<std::string>{"M a 1 2", "PF b 3 4", "G c 5 6", "A d 7 8", "PM e 9 10",
                                                    "B f 11 12", "S g 13 14"}));
}

TEST_F(HandlerListTest, ListingFollowsTheScriptWithinEachKind)
{
    // Names made in an order unlike the script's, so that their addresses are too.
    ZRAutoRef<ZRNameRef> made[] = {Name("zeta"), Name("mid"), Name("alpha")};
    ASSERT_EQ(Parse("on alpha\nend alpha\nfunction two\nend two\non zeta\nend zeta\nfunction one\nend one\n"
                    "on mid\nend mid\n"),
              kZRParseNormal);
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(m_list.ListHandlers(nullptr, false, false, list.Out()));
    std::vector<std::string> lines;
    for (uint32_t index = 0; index < ZRProperListGetLength(list.Get()); ++index)
        lines.push_back(ZRStringGetCString(ZRStringRef(ZRProperListFetchElementAtIndex(list.Get(), index))));
    EXPECT_EQ(lines, (std::vector<std::string>{"M alpha 1 2", "M zeta 5 6", "M mid 9 10", "F two 3 4", "F one 7 8"}));
}

TEST_F(HandlerListTest, ListingGivesLinesPastTheSignedRangeAsTheyAre)
{
    // Lines are counted to 65535: a handler of a long script lists where it is, not a negative line.
    ASSERT_EQ(Parse(std::string(40000, '\n') + "on far\nend far\n"), kZRParseNormal);
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(m_list.ListHandlers(nullptr, false, false, list.Out()));
    ASSERT_EQ(ZRProperListGetLength(list.Get()), 1u);
    EXPECT_STREQ(ZRStringGetCString(ZRStringRef(ZRProperListFetchElementAtIndex(list.Get(), 0))), "M far 40001 40002");
}

TEST_F(HandlerListTest, ConstantsAreFoundByNameFirstOneWins)
{
    ZRScriptHandlerList list;
    ZRAutoRef<ZRNameRef> name = Name("k");
    ASSERT_EQ(list.AddConstant(name.Get(), Text("one").Get()), kZRParseNormal);
    ASSERT_EQ(list.AddConstant(Name("K").Get(), Text("two").Get()), kZRParseNormal);
    ZRExpression* literal = nullptr;
    ASSERT_EQ(list.FindConstant(name.Get(), &literal), kZRParseNormal);
    ASSERT_NE(literal, nullptr);
    delete literal;
    EXPECT_EQ(list.FindConstant(Name("x").Get(), &literal), kZRParseNoMatch);
    int count = 0;
    list.ForEachConstant([](void* user, const ZRScriptConstantInfo&) { return ++*static_cast<int*>(user) < 1; },
                         &count);
    EXPECT_EQ(count, 1);
}
