// If, repeat, switch and the flow words: parsed from script text and run. The bodies call "note",
// a command answered by a test handler provider that records its parameters' text, and "fail",
// whose handler fails, so that runs can be watched before put and the operators exist.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/parameter.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "parse_fixture.h"
#include "runtime/globals.h"
#include "runtime/handler_provider.h"
#include "syntax/control_structures.h"
#include "syntax/handler_call.h"
#include "syntax/literal.h"
#include "syntax/script_point.h"

namespace {

// Parses control statements with the real parser, runs them inside a handler call and compares the
// notes their bodies leave. A provider answers the commands note, depth and fail; the first two
// append to this shared list, which the tests read back as one line of text. A small statement
// placed in the handler runs the one under test and saves its status before the handler can act on
// it. Notes, error lists and the exit-to-top flag are global, so the fixture resets them for each
// test, and tests with several runs clear the notes in between.
std::vector<std::string> gNotes;

std::string NameText(ZRNameRef name)
{
    uint32_t length = 0;
    // A null pointer gives an empty string, since std::string must not be built from null.
    const char* chars = ZRStringGetNativeCharPtrAndLength(ZRNameGetString(name), &length);
    return chars == nullptr ? std::string() : std::string(chars, length);
}

bool HasHandler(ZRNameRef name)
{
    std::string text = NameText(name);
    // Lists the names that CallHandler answers; a word added to one function must be added to the
    // other.
    return text == "note" || text == "fail" || text == "depth";
}

// The return value tells whether the call was handled, and the outcome goes into status. A handler
// that fails, such as fail, therefore returns true with an error status, while false means that
// nobody answered.
bool CallHandler(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters, int32_t* status)
{
    std::string text = NameText(name);
    if (text == "fail") {
        *status = kZRExecStatusError;
        return true;
    }
    if (text == "depth") {
        // The depth is read during the call, so it includes a context pushed for that call.
        gNotes.push_back(std::to_string(ZRExecContextStackGetDepth()));
        *status = kZRExecStatusNormal;
        return true;
    }
    if (text != "note")
        return false;
    std::string line;
    // Parameters form a linked list and are evaluated in order; "note 1, 2" would record "1,2". If
    // one cannot be evaluated or converted, the function returns before anything is noted.
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next) {
        ZRExecValue copy;
        if (!parameter->EvalExecValue(*context, copy))
            return false;
        ZRStringRef string = nullptr;
        if (!context->ConvertExecValue(copy, kZRExecValueTypeStringRef, &string))
            return false;
        uint32_t length = 0;
        const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
        if (!line.empty())
            line += ",";
        line.append(chars, length);
        // The characters have been copied into the line, so the string reference can be given up.
        ZRValueRelease(string);
    }
    gNotes.push_back(line);
    *status = kZRExecStatusNormal;
    return true;
}

const ZRHandlerProviderOperations kProvider = {HasHandler, CallHandler};

// A statement that records the value of a variable as a number.
class RecordStatement : public ZRStatement {
public:
    explicit RecordStatement(ZRVarRef* variable) : m_variable(variable) {}
    void Exec(ZRExecContext& ctxt) override
    {
        ZRExecValue value;
        m_variable->Eval(ctxt, value);
        double number = 0;
        ASSERT_TRUE(ctxt.ConvertExecValue(value, kZRExecValueTypeDouble, &number));
        // std::to_string writes six decimals, so 1.4 becomes "1.400000" and is cut to "1.4". This
        // fits values with a single digit before the point.
        gNotes.push_back(std::to_string(number).substr(0, 3));
    }
    // Shared with the repeat statement that steps the variable; it is not deleted here.
    ZRVarRef* m_variable;
};

// Makes a literal expression for loops that are built by hand instead of parsed.
ZRExpression* Number(double value)
{
    ZRNumberRef number = nullptr;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, &number));
    return new (std::nothrow) ZRLiteral(number);
}

// The body of the fixture's handler: runs the statement it is pointed at and keeps its status, so
// that a statement runs inside a call of the handler (where the variables it names exist) and its
// status is seen before the handler's own rules apply.
class Trampoline : public ZRStatement {
public:
    void Exec(ZRExecContext& ctxt) override
    {
        // The target must be set before the handler runs, as it is used without a null check.
        m_target->Exec(ctxt);
        m_status = ctxt.GetStatus();
        // Without this, an exit, pass or error status would go on into the handler and be handled
        // there.
        ctxt.SetStatus(kZRExecStatusNormal);
    }
    // Not owned: whoever parsed the statement deletes it after the run.
    ZRStatement* m_target = nullptr;
    ZRExecStatus m_status = kZRExecStatusNormal;
};

class ControlTest : public ParseTest {
protected:
    void SetUp() override
    {
        ParseTest::SetUp();
        m_trampoline = new (std::nothrow) Trampoline();
        ASSERT_NE(m_trampoline, nullptr);
        // The handler's body is this one statement, so a single handler can run any number of
        // targets in turn.
        m_handler.AppendStatement(m_trampoline);
        // Providers are registered globally; removing them first leaves kProvider as the only one
        // to answer.
        ZRHandlerProviderUnregisterAll();
        ASSERT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kProvider));
        ZRErrorListClear(&ZRexecerrors);
        gNotes.clear();
        // A flag left set by an earlier test would stop statement lists from running.
        ZRexittotop = false;
        ZRAutoRef<ZRNameRef> name;
        // The scripts refer to this name: "exit handler" and "pass handler" parse because it
        // matches, while "exit nowhere" and "pass other" do not.
        ASSERT_TRUE(ZRNameCreateWithChars(u"handler", 7, name.Out()));
        m_handler.SetName(name.Get());
    }
    void TearDown() override
    {
        ZRHandlerProviderUnregisterAll();
        ZRErrorListClear(&ZRexecerrors);
        ZRexittotop = false;
        ParseTest::TearDown();
    }

    // Parses the script's first statement; null when the parse failed.
    ZRStatement* Parse(const std::string& script)
    {
        OpenLine(m_sp, script);
        // The parser needs the handler to check names in exit and pass and to store the locals and
        // constants that a script declares.
        m_sp.SetHandler(&m_handler);
        ZRScriptSymbol symbol;
        // The first token is read here because the statement parser starts from a symbol that has
        // already been fetched.
        EXPECT_EQ(ZRScriptPointNext(m_sp, &symbol), kZRParseNormal);
        const ZRKeywordRow* word = nullptr;
        ZRStatement* statement = nullptr;
        // The returned status is not used: on failure the pointer keeps its null, and that is what
        // callers test. On success the caller owns the statement.
        ZRStatementParseAtToken(m_sp, symbol, &word, &statement);
        return statement;
    }

    // Runs the statement in a call of the handler; the statement's status.
    ZRExecStatus ExecInCall(ZRExecContext& ctxt, ZRStatement* statement)
    {
        // The target has to be in place before Execute, which reaches it through the trampoline.
        m_trampoline->m_target = statement;
        ctxt.SetHandler(&m_handler);
        m_handler.Execute(ctxt, nullptr);
        // This is the status saved by the trampoline, not the one left in the context, which was
        // reset to normal.
        return m_trampoline->m_status;
    }

    // Parses and runs; the statement's status.
    ZRExecStatus Run(const std::string& script)
    {
        ZRStatement* statement = Parse(script);
        EXPECT_NE(statement, nullptr) << script;
        // EXPECT_NE does not stop the function, so the null case has to leave here.
        if (statement == nullptr)
            return kZRExecStatusError;
        ZRExecContext ctxt;
        ZRExecStatus status = ExecInCall(ctxt, statement);
        delete statement;
        return status;
    }

    std::string Notes()
    {
        std::string text;
        for (const std::string& note : gNotes)
            text += (text.empty() ? "" : " ") + note;
        return text;
    }

    std::vector<int> ExecErrorCodes()
    {
        std::vector<int> codes;
        ZRAutoRef<ZRStringRef> text;
        // When no text can be copied, the list of codes is empty.
        if (!ZRexecerrors.CopyText(text.Out()))
            return codes;
        uint32_t length = 0;
        const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
        std::string lines(chars, length);
        for (size_t start = 0; start < lines.size();) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            // std::stoi reads the leading number of the line and ignores the rest. It throws when
            // a line does not start with a number, so this cannot be used after a script has
            // thrown its own text.
            codes.push_back(std::stoi(lines.substr(start, end - start)));
            // Steps over the line break; a break at the very end finishes the loop without an
            // extra entry.
            start = end + 1;
        }
        return codes;
    }

    ZRScriptPoint m_sp;
    ZRScriptHandler m_handler{kZRScriptHandlerTypeCommand, false};
    Trampoline* m_trampoline = nullptr;  // owned by the handler
};

TEST_F(ControlTest, IfLayouts)
{
    struct Case {
        const char* script;
        const char* notes;
    };
    // A statement on the same line as else closes the if, so in the row ending in "note 3" that
    // line is no longer part of it and only 2 is noted. With else alone on its line, the list runs
    // on to end if. The text "TRUE" counts as true whatever its case.
    const Case cases[] = {
        {"if true then note 1", "1"},
        {"if false then note 1 else note 2", "2"},
        {"if false then note 1\nelse note 2", "2"},
        {"if true then\nnote 1\nnote 2\nend if", "1 2"},
        {"if false then\nnote 1\nelse\nnote 2\nnote 3\nend if", "2 3"},
        {"if true\nthen note 1", "1"},
        {"if false then\nnote 1\nelse note 2\nnote 3", "2"},
        {"if \"TRUE\" then note yes", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        gNotes.clear();
        EXPECT_EQ(Run(c.script), kZRExecStatusNormal);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(ControlTest, ParseErrors)
{
    struct Case {
        const char* script;
        int code;
    };
    const Case cases[] = {
        {"if true note 1", 189},
        {"if true then\nnote 1\nend repeat", 190},
        {"if true then\ncase 1\nend if", 190},
        {"if true then\n( 1\nend if", 188},
        {"repeat each line x in y", 320},
        {"repeat step 2", 320},
        {"repeat times", 320},
        {"repeat 3\nnote 1\nend if", 339},
        {"repeat 3\nnote 1\nelse\nend repeat", 325},
        {"repeat 3\nnote 1", 326},
        {"switch\ncase 1 note 2\nend switch", 409},
        {"switch\nnote 1\nend if", 414},
        {"exit nowhere", 97},
        {"exit to", 98},
        {"exit to nowhere", 97},
        {"next", 255},
        {"next switch", 256},
        {"pass other", 269},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Parse errors are kept in a global list, so codes of the previous row must go first.
        ZRErrorListClear(&ZRparseerrors);
        EXPECT_EQ(Parse(c.script), nullptr);
        std::vector<int> codes = ParseErrorCodes();
        ASSERT_FALSE(codes.empty());
        // The last code is compared, so errors from inside the structure may come before it.
        EXPECT_EQ(codes.back(), c.code);
    }
}

TEST_F(ControlTest, CountedRepeats)
{
    struct Case {
        const char* script;
        const char* notes;
    };
    // Conditions are tested before the first pass, so "until true" runs nothing. A count may be
    // text, as in "-2", and zero or less gives no pass. After next repeat the rest of the body is
    // skipped, giving "a a". The huge counts end at once through exit repeat; 2147483648 is one
    // more than a signed 32-bit integer can hold.
    const Case cases[] = {
        {"repeat 3\nnote x\nend repeat", "x x x"},
        {"repeat 3 times\nnote x\nend repeat", "x x x"},
        {"repeat for 3 times\nnote x\nend repeat", "x x x"},
        {"repeat for 3\nnote x\nend repeat", "x x x"},
        {"repeat 0\nnote x\nend repeat", ""},
        {"repeat \"-2\"\nnote x\nend repeat", ""},
        {"repeat until true\nnote x\nend repeat", ""},
        {"repeat while false\nnote x\nend repeat", ""},
        {"repeat\nnote x\nexit repeat\nend repeat", "x"},
        {"repeat forever\nnote x\nexit repeat\nend repeat", "x"},
        {"repeat 2\nnote a\nnext repeat\nnote b\nend repeat", "a a"},
        // A fraction rounds half away from zero; a count past 32 bits still runs.
        {"repeat 2.5\nnote x\nend repeat", "x x x"},
        {"repeat 0.4\nnote x\nend repeat", ""},
        {"repeat 3000000000\nnote x\nexit repeat\nend repeat", "x"},
        {"repeat for 2147483648 times\nnote x\nexit repeat\nend repeat", "x"},
        {"repeat 1e300\nnote x\nexit repeat\nend repeat", "x"},
        {"repeat -3000000000\nnote x\nend repeat", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        gNotes.clear();
        EXPECT_EQ(Run(c.script), kZRExecStatusNormal);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(ControlTest, CountThatIsNoNumberFails)
{
    // Unlike the text "-2", "abc" has no numeric value: the loop fails before its first pass and
    // adds a single error.
    EXPECT_EQ(Run("repeat \"abc\"\nnote x\nend repeat"), kZRExecStatusError);
    EXPECT_EQ(Notes(), "");
    EXPECT_EQ(ExecErrorCodes(), std::vector<int>{489});
}

TEST_F(ControlTest, SwitchMatchesFallsThroughAndBreaks)
{
    struct Case {
        const char* script;
        const char* notes;
    };
    // Case "B" matches "b" because comparison ignores case, then execution falls into case "c"
    // until break, so the default is not reached. A switch without a value runs from the first
    // case that is true.
    const Case cases[] = {
        {"switch \"b\"\ncase \"a\"\nnote a\ncase \"B\"\nnote b\ncase \"c\"\nnote c\nbreak\ndefault\nnote d\nend switch",
         "b c"},
        {"switch \"z\"\ncase \"a\"\nnote a\ndefault note d\nend switch", "d"},
        {"switch \"z\"\ncase \"a\"\nnote a\nend switch", ""},
        {"switch\ncase false\nnote a\ncase true\nnote b\nend switch", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        gNotes.clear();
        EXPECT_EQ(Run(c.script), kZRExecStatusNormal);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(ControlTest, ALongSwitchKeepsItsCasesAndDefault)
{
    // Statement indexes past 32767 still mark where a case or the default starts.
    std::string script = "switch \"z\"\ncase \"a\"\n";
    // The 40000 statements push the start of case "b" to index 40000. Kept in a signed 16-bit
    // field, that would turn into -25536.
    for (int i = 0; i < 40000; ++i)
        script += "break\n";
    std::string withDefault = script + "case \"b\"\nnote b\ndefault\nnote d\nend switch";
    EXPECT_EQ(Run(withDefault), kZRExecStatusNormal);
    EXPECT_EQ(Notes(), "d");
    gNotes.clear();
    // Only the first line is exchanged: everything from the first line break on is reused, now
    // with a value that matches the late case.
    std::string toCase = "switch \"b\"" + withDefault.substr(withDefault.find('\n'));
    EXPECT_EQ(Run(toCase), kZRExecStatusNormal);
    // Nothing breaks after case "b", so execution goes on into the default.
    EXPECT_EQ(Notes(), "b d");

    // More cases than the count holds is a parse error, not a count that wraps.
    std::string manyCases = "switch \"z\"\n";
    // 65536 is one more than an unsigned 16-bit count can hold.
    for (int i = 0; i < 65536; ++i)
        manyCases += "case \"a\"\n";
    ZRErrorListClear(&ZRparseerrors);
    EXPECT_EQ(Parse(manyCases + "end switch"), nullptr);
    EXPECT_EQ(ParseErrorCodes().back(), 409);
}

TEST_F(ControlTest, SwitchIsCaseSensitiveOnlyWhenAsked)
{
    // Parsed separately from the run, because case sensitivity has to be set on the context first.
    // Without it, case "B" would match and fall through, giving "big small".
    ZRStatement* statement = Parse("switch \"b\"\ncase \"B\"\nnote big\ncase \"b\"\nnote small\nend switch");
    ASSERT_NE(statement, nullptr) << testing::PrintToString(ParseErrorCodes());
    ZRExecContext ctxt;
    ctxt.SetCaseSensitive(true);
    ExecInCall(ctxt, statement);
    delete statement;
    EXPECT_EQ(Notes(), "small");
}

TEST_F(ControlTest, FlowWordsReachTheRightStructure)
{
    // exit repeat inside a switch leaves the repeat.
    EXPECT_EQ(Run("repeat 3\nswitch\ncase true\nnote a\nexit repeat\nend switch\nend repeat"), kZRExecStatusNormal);
    EXPECT_EQ(Notes(), "a");
    // break in a repeat outside any switch ends the repeat with exit switch, which the handler
    // takes as a normal end.
    gNotes.clear();
    // The status comes from the trampoline, so the exit switch is seen before the handler turns it
    // into a normal end.
    EXPECT_EQ(Run("repeat 3\nnote a\nbreak\nend repeat"), kZRExecStatusExitSwitch);
    EXPECT_EQ(Notes(), "a");
    EXPECT_EQ(Run("exit handler"), kZRExecStatusExitHandler);
    EXPECT_EQ(Run("exit switch"), kZRExecStatusExitSwitch);
    EXPECT_EQ(Run("pass handler"), kZRExecStatusPass);
    EXPECT_EQ(Run("pass handler to top"), kZRExecStatusPassToTop);
    EXPECT_EQ(Run("next repeat"), kZRExecStatusNextRepeat);
    // exit to top stops every list and leaves a normal status.
    gNotes.clear();
    // The normal status cannot show why the loop stopped, so the global flag and the single note
    // are checked too.
    EXPECT_EQ(Run("repeat 3\nnote a\nexit to top\nnote b\nend repeat"), kZRExecStatusNormal);
    EXPECT_TRUE(ZRexittotop);
    EXPECT_EQ(Notes(), "a");
}

TEST_F(ControlTest, FailuresAddTheStructuresCodes)
{
    EXPECT_EQ(Run("if true then\nrepeat 2\nswitch\ncase true\nfail\nend switch\nend repeat\nend if"),
              kZRExecStatusError);
    // The call's own error, then one line per enclosing structure, innermost first.
    EXPECT_EQ(ExecErrorCodes(), (std::vector<int>{587, 490, 253}));
}

TEST_F(ControlTest, UnhandledCallsNameThemselves)
{
    EXPECT_EQ(Run("nobodyhandlesthis 1"), kZRExecStatusError);
    // An unhandled command adds one code of its own. As a function in a condition, the call adds
    // 219 and the if follows with 252.
    EXPECT_EQ(ExecErrorCodes(), std::vector<int>{573});
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_EQ(Run("if nobodyhandlesthis() then note a"), kZRExecStatusError);
    EXPECT_EQ(ExecErrorCodes(), (std::vector<int>{219, 252}));
}

TEST_F(ControlTest, CallsPushTheirContextWhileThereIsRoom)
{
    EXPECT_EQ(Run("depth"), kZRExecStatusNormal);
    // Fills the context stack to its capacity, so the next call finds no room for its own context.
    ZRExecContext others[kZRExecContextStackCapacity];
    for (ZRExecContext& other : others)
        ASSERT_TRUE(ZRExecContextStackPush(&other));
    EXPECT_EQ(Run("depth"), kZRExecStatusNormal);
    // Every context pushed above is taken off again before the array holding them goes out of
    // scope.
    for (uint32_t index = 0; index < kZRExecContextStackCapacity; index++)
        ZRExecContextStackPop();
    // The first call sees only its own context. With the stack full the call still runs, and the
    // depth stays at 100 instead of rising to 101.
    EXPECT_EQ(Notes(), "1 100");
    EXPECT_EQ(ZRExecContextStackGetDepth(), 0u);
}

TEST_F(ControlTest, FunctionCallClearsExitToTopCommandCallDoesNot)
{
    // Set by hand, so no exit statement is needed and any change comes from the call under test.
    ZRexittotop = true;
    ZRStatement* command = Parse("note a");
    ASSERT_NE(command, nullptr);
    ZRExecContext ctxt;
    ExecInCall(ctxt, command);
    delete command;
    EXPECT_TRUE(ZRexittotop);
    // The function is called while the condition is evaluated, and the flag is cleared even though
    // nobody handles that call.
    Run("if nobodyhandlesthis() then note a");
    EXPECT_FALSE(ZRexittotop);
}

// The with form, run over a variable directly (variable lookup at parse time is not built yet).
TEST_F(ControlTest, WithLoopSteps)
{
    struct Case {
        double start;
        double end;
        double direction;
        bool hasStep;
        double step;
        const char* notes;
    };
    // The end is compared before stepping: 1.8 is below 2, so the loop steps to 2.2 and runs once
    // more. A step expression replaces the direction: from 10 to 1 with a step of 2 the loop
    // counts upwards and is over before its first pass.
    const Case cases[] = {
        {1, 3, 1, false, 0, "1.0 2.0 3.0"},
        {3, 1, -1, false, 0, "3.0 2.0 1.0"},
        {1, 2, 1, true, 0.4, "1.0 1.4 1.8 2.2"},  // the last pass runs beyond the end
        {10, 1, -1, true, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notes);
        gNotes.clear();
        // Declared before the repeat, so that it is destroyed after the statement that refers to
        // it.
        ZRVariable variable;
        ZRRepeatStatement repeat;
        repeat.m_form = kZRRepeatFormWith;
        repeat.m_start = Number(c.start);
        repeat.m_main = Number(c.end);
        repeat.m_step = c.direction;
        if (c.hasStep)
            repeat.m_stepExpression = Number(c.step);
        repeat.m_variable = new (std::nothrow) ZRVarRef(&variable);
        // The body reads the same variable reference that the loop steps, so each note shows the
        // value during that pass.
        repeat.m_body = new (std::nothrow) RecordStatement(repeat.m_variable);
        ZRExecContext ctxt;
        repeat.Exec(ctxt);
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(ControlTest, WithLoopLeavesTheLastValueAndRejectsAZeroStep)
{
    ZRVariable variable;
    ZRRepeatStatement repeat;
    repeat.m_form = kZRRepeatFormWith;
    repeat.m_start = Number(1);
    repeat.m_main = Number(3);
    repeat.m_variable = new (std::nothrow) ZRVarRef(&variable);
    ZRExecContext ctxt;
    // There is no body; the loop still steps the variable through its range.
    repeat.Exec(ctxt);
    ZRExecValue value;
    repeat.m_variable->Eval(ctxt, value);
    double number = 0;
    ASSERT_TRUE(ctxt.ConvertExecValue(value, kZRExecValueTypeDouble, &number));
    // The variable stops at the end value and is not stepped on to 4.
    EXPECT_EQ(number, 3.0);

    // The same statement is run again with only the step changed, so the error comes from the zero
    // step alone.
    repeat.m_stepExpression = Number(0);
    repeat.Exec(ctxt);
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
    EXPECT_EQ(ExecErrorCodes(), std::vector<int>{495});
}

}  // namespace

namespace {

TEST_F(ControlTest, TryCatchesAndRunsFinally)
{
    struct Case {
        const char* script;
        ZRExecStatus status;
        const char* notes;
    };
    // A failure skips the rest of the try list but not the finally list. An exit from the try list
    // is kept through a finally that ends normally, so exit handler comes out after "f". A finally
    // that fails decides the outcome itself, and its remaining statements are skipped, so "g" is
    // not noted.
    const Case cases[] = {
        {"try\nnote a\nfail\nnote b\nfinally\nnote f\nend try", kZRExecStatusNormal, "a f"},
        {"try\nnote a\nfinally\nnote f\nend try", kZRExecStatusNormal, "a f"},
        {"try\nexit handler\nfinally\nnote f\nend try", kZRExecStatusExitHandler, "f"},
        // A flow word in the finally list ends the try normally.
        {"try\nexit handler\nfinally\nnext repeat\nnote g\nend try", kZRExecStatusNormal, ""},
        {"try\nnote a\nfinally\nfail\nnote g\nend try", kZRExecStatusError, "a"},
        // So it does after a rethrow from the catch list: the error is dropped with its lines.
        {"try\nfail\ncatch e\nnote c\npass handler\nfinally\nnote f\nnext repeat\nend try", kZRExecStatusNormal,
         "c f"},
        {"try\nfail\ncatch e\npass handler\nfinally\nexit repeat\nend try", kZRExecStatusNormal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        gNotes.clear();
        ZRErrorListClear(&ZRexecerrors);
        EXPECT_EQ(Run(c.script), c.status);
        EXPECT_EQ(Notes(), c.notes);
        // Each way out of a try has to take back its nesting level, or later failures would be
        // treated as if inside a try.
        EXPECT_EQ(ZRtrydepth, 0);
        // A try that ends without failing leaves no error lines behind.
        EXPECT_TRUE(c.status == kZRExecStatusError || ExecErrorCodes().empty());
    }
    // A caught failure leaves no error lines behind.
    gNotes.clear();
    ZRErrorListClear(&ZRexecerrors);
    // A try with neither catch nor finally still swallows the failure.
    Run("try\nfail\nend try");
    EXPECT_TRUE(ExecErrorCodes().empty());
}

TEST_F(ControlTest, UncaughtThrowLeavesExactlyItsText)
{
    // The throw sits inside an if and a repeat to show that neither adds its own code to the
    // thrown text.
    EXPECT_EQ(Run("repeat 2\nif true then\nthrow \"my own error\"\nend if\nend repeat"), kZRExecStatusError);
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRexecerrors.CopyText(text.Out()));
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
    // The text is compared directly, because the thrown words are not numbered error lines.
    EXPECT_EQ(std::string(chars, length), "my own error");
}

TEST_F(ControlTest, Declarations)
{
    ZRStatement* local = Parse("local x = empty, y, it");
    ASSERT_NE(local, nullptr);
    delete local;
    // "it" names the handler's own it, never a second local.
    ASSERT_EQ(m_handler.GetLocalCount(), 2u);
    ZRStringRef value = ZRStringRef(m_handler.GetLocal(0).initialValue);
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(value, &length);
    // The initial value is the word as written, not an empty string; y, which has none, holds
    // kZRNull.
    EXPECT_EQ(std::string(chars, length), "empty");
    EXPECT_EQ(m_handler.GetLocal(1).initialValue, kZRNull);

    ZRStatement* constant = Parse("constant k = -3");
    ASSERT_NE(constant, nullptr);
    delete constant;
    ASSERT_EQ(m_handler.GetConstantCount(), 1u);
    chars = ZRStringGetNativeCharPtrAndLength(ZRStringRef(m_handler.GetConstant(0).value), &length);
    // The minus sign and the digits are joined into one text value.
    EXPECT_EQ(std::string(chars, length), "-3");

    struct Case {
        const char* script;
        int code;
    };
    // Several rows depend on the declarations above: "local x" fails because x is already a local,
    // and both rows naming k fail because k is already a constant.
    const Case cases[] = {
        {"constant c", 57},
        {"constant c =", 56},
        {"local z =", 218},
        {"local x", 220},
        {"constant k = 4", 219},  // a constant of the handler is no name to declare again
        {"local k", 219},
        {"local 3", 219},
        {"local w w", 399},
        {"throw", 419},
        {"try\nnote a\nend if", 428},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ZRErrorListClear(&ZRparseerrors);
        EXPECT_EQ(Parse(c.script), nullptr);
        std::vector<int> codes = ParseErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), c.code);
    }
}

}  // namespace

namespace {

TEST_F(ControlTest, SteadyStateLoopsAndCallsAllocateNothing)
{
    ZRStatement* loop = Parse("repeat 1000\ndepth\nend repeat");
    ASSERT_NE(loop, nullptr);
    // Outlives the hand-built repeat below, which keeps a reference to it.
    ZRVariable variable;
    ZRRepeatStatement with;
    with.m_form = kZRRepeatFormWith;
    with.m_start = Number(1);
    with.m_main = Number(1000);
    with.m_variable = new (std::nothrow) ZRVarRef(&variable);
    ZRExecContext ctxt;
    // The first round is allowed to allocate whatever the first run needs; the second repeats the
    // same work with a failure armed.
    for (int round = 0; round < 2; round++) {
        gNotes.clear();
        // Room is made before the failure is armed, so the 1000 notes of a round fit without the
        // vector growing.
        gNotes.reserve(2000);
        if (round == 1)
            ZRTestingFailAllocation(1);
        loop->Exec(ctxt);
        with.Exec(ctxt);
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
    }
    // The armed failure is still waiting, which means that no allocation in the second round used
    // it up.
    EXPECT_TRUE(ZRTestingAllocationFailurePending());
    // Disarmed here, or the next allocation after the test would fail.
    ZRTestingFailAllocation(0);
    // The notes were cleared at the start of each round, so these come from the second one: every
    // pass of the loop ran.
    EXPECT_EQ(gNotes.size(), 1000u);
    delete loop;
}

}  // namespace
