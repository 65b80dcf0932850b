// Calls of script handlers: binding actual parameters to formals, fresh locals on every call,
// variables named in expressions (declared, implicit, script locals and globals), "it", and the
// script locals kept over a new parse. Scripts call a recording provider to show what they see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "runtime/engine_names.h"
#include "runtime/handler_provider.h"
#include "syntax/expression_parser.h"

namespace {

// Runs parsed script handlers against a recording command provider and compares what was recorded.
// A test parses a script into m_list, then the fixture's Call builds the actual parameters and
// executes a handler. Commands in the script that IsOurs claims reach the free function Call,
// which evaluates their parameters in the running context; note and probe add a line to gNotes.
// Notes joins and empties those lines for the comparison. gNotes, the provider registration, the
// script globals and the two variable flags are shared by the whole process, so SetUp and TearDown
// put them in a known state around each test.
std::vector<std::string> gNotes;

std::string Text(ZRExecContext& ctxt, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> string;
    // A failed conversion gives "?" so that it cannot pass for an empty value, which many expected
    // strings contain.
    if (!ctxt.ConvertToString(value, string.Out()))
        return "?";
    return ZRStringGetCString(string.Get());
}

// Evaluates in the context of the running handler, so a name in the parameter reads that handler's
// variable.
std::string ParameterText(ZRExecContext& ctxt, ZRParameter* parameter)
{
    ZRAutoRef<ZRValueRef> value;
    if (!parameter->Eval(ctxt, value.Out()))
        return "?";
    return Text(ctxt, value.Get());
}

// Must agree with the branches of Call below: a word claimed here without a branch of its own
// there falls to the last else and runs as recurse.
bool IsOurs(ZRNameRef name)
{
    for (const char* word : {"note", "probe", "setvar", "setit", "recurse", "doit"})
        if (ZRNameIsEqualToCaseless(name, ZRNAME(word)))
            return true;
    return false;
}

// note a, b ...: records the values joined by ",". probe: records "paramcount|param 0|1|2|3" of
// the running call. setvar "name", value: puts into the variable the running handler finds.
// setit value: puts into "it". doit text: runs the text as statements. recurse n: calls the running handler again with n - 1 while n > 0.
bool Call(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters, int32_t* status)
{
    if (!IsOurs(name))
        return false;
    *status = kZRExecStatusNormal;
    ZRExecContext& ctxt = *context;
    // The handler now running in the context: probe reads its parameters and recurse enters it
    // again.
    ZRScriptHandler* handler = ctxt.GetHandler();
    std::string word = ZRStringGetCString(ZRNameGetString(name));
    if (word == "note") {
        std::string line;
        // Parameters are a list linked by m_next and ended by null. The comma goes before each one
        // but the first, so empty values still show: 1 and an empty second give "1,". Without
        // parameters an empty line is recorded.
        for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next)
            line.append(parameter == parameters ? "" : ",").append(ParameterText(ctxt, parameter));
        gNotes.push_back(line);
    } else if (word == "probe") {
        // The count is of the actuals passed, not of the formals. For "on h a, b" called with 1
        // the line is "1|h|1||": index 0 gives the handler's name, and 2 and 3 are past the
        // actuals and read as empty.
        std::string line = std::to_string(handler->GetParameterCount());
        for (uint32_t index = 0; index <= 3; ++index)
            line.append("|").append(Text(ctxt, handler->GetParameter(index)));
        gNotes.push_back(line);
    } else if (word == "setvar") {
        ZRAutoRef<ZRValueRef> given;
        ZRAutoRef<ZRNameRef> variableName;
        // The variable's name is itself evaluated, so scripts quote it: setvar "a" names a, while
        // an unquoted a would give the value that a holds.
        EXPECT_TRUE(parameters->Eval(ctxt, given.Out()) && ctxt.ConvertToName(given.Get(), variableName.Out()));
        ZRVarRef* variable = ctxt.FindVariable(variableName.Get());
        // An ASSERT macro returns void and cannot be used in a function that returns bool, hence
        // the expectation followed by a test of its own before the pointer is used.
        EXPECT_NE(variable, nullptr);
        if (variable == nullptr)
            return false;
        ZRAutoRef<ZRValueRef> value;
        EXPECT_TRUE(parameters->m_next->Eval(ctxt, value.Out()));
        variable->ClearUnsetMarker(ctxt);  // as "put" does
        variable->Set(ctxt, value.Get(), kZRPutInto);
        // FindVariable hands over a reference object that the caller deletes; the variable it
        // refers to stays.
        delete variable;
    } else if (word == "doit") {
        ZRAutoRef<ZRValueRef> value;
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(parameters->Eval(ctxt, value.Out()) && ctxt.ConvertToString(value.Get(), text.Out()));
        // The text runs in the same context as the handler, so it sees the handler's variables and
        // can add to them. The context's status afterwards becomes the status of the command.
        ctxt.DoScriptText(text.Get(), 1, 1);
        *status = ctxt.GetStatus();
    } else if (word == "setit") {
        ZRAutoRef<ZRValueRef> value;
        EXPECT_TRUE(parameters->Eval(ctxt, value.Out()));
        ctxt.SetIt(value.Get());
    } else {
        ZRAutoRef<ZRValueRef> value;
        EXPECT_TRUE(parameters->Eval(ctxt, value.Out()));
        int32_t n = 0;
        EXPECT_TRUE(ctxt.ConvertToInteger(value.Get(), &n));
        // Ends the recursion: recurse 2 runs the handler with 1, that call runs it with 0, and
        // there recurse does nothing.
        if (n > 0) {
            // Can live on the stack because Execute returns before it goes out of scope.
            ZRParameter next;
            next.SetReal(n - 1);
            // The inner call gets a context of its own over the same list and the same handler
            // object, which is thus entered again while its outer call is still running.
            ZRExecContext inner(nullptr, handler->GetHandlerList(), handler);
            *status = handler->Execute(inner, &next);
        }
    }
    return true;
}

const ZRHandlerProviderOperations kProvider = {IsOurs, Call};

// Brings up names, variables and the provider for each test. The list is a member and so is
// destroyed after TearDown, which is why TearDown has to empty it explicitly.
class HandlerCallTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Names come first because the steps after it work with them; TearDown releases them last
        // for the same reason.
        ASSERT_TRUE(ZREngineCreateNames());
        ASSERT_TRUE(ZRExecVariablesInitialize());
        ZRHandlerProviderUnregisterAll();
        ASSERT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kProvider));
        gNotes.clear();
        // The flags are globals that a test may change. With both false an undeclared name is
        // accepted by the parser, and script locals start anew on each parse.
        ZRexplicitvariables = false;
        ZRpreservevariables = false;
    }
    void TearDown() override
    {
        // Goes before the variables and names are released, since the handlers in the list still
        // refer to both.
        m_list.Clear();
        ZRHandlerProviderUnregisterAll();
        ZRexplicitvariables = false;
        ZRpreservevariables = false;
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
    }

    // Parses into the one m_list, so a second call replaces the handlers of the first. The status
    // is returned and not asserted because some tests expect a parse error.
    ZRParseStatus Parse(const std::string& script)
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRStringCreateWithCString(script.c_str(), text.Out()));
        return m_list.ParseScriptText(nullptr, text.Get());
    }

    // Gives null when the list has no such handler. The list keeps ownership, so the result is not
    // deleted by the caller and must not be used after the list is cleared.
    ZRScriptHandler* Find(const char* name, ZRScriptHandlerType type = kZRScriptHandlerTypeCommand)
    {
        ZRScriptHandler* handler = nullptr;
        return m_list.FindHandler(type, ZRNAME(name), &handler) == kZRExecStatusNormal ? handler : nullptr;
    }

    // Runs the handler with actual parameters of the texts; a text starting with "@" is passed by
    // reference as the global of the rest of its name, "@name[key]" as that element of it.
    ZRExecStatus Call(const char* name, std::vector<std::string> actuals = {},
                      ZRScriptHandlerType type = kZRScriptHandlerTypeCommand)
    {
        ZRScriptHandler* handler = Find(name, type);
        EXPECT_NE(handler, nullptr) << name;
        if (handler == nullptr)
            return kZRExecStatusError;
        // Both vectors get their full size here and must not grow later: parameters point at one
        // another and at the containers, and a reallocation would leave those pointers dangling.
        std::vector<ZRParameter> parameters(actuals.size());
        std::vector<ZRContainer> containers(actuals.size());
        for (size_t index = 0; index < actuals.size(); ++index) {
            if (index + 1 < actuals.size())
                parameters[index].m_next = &parameters[index + 1];
            const std::string& actual = actuals[index];
            if (!actual.empty() && actual[0] == '@') {
                const size_t bracket = actual.find('[');
                // For "@table[k]" the bracket is at 6, so 5 characters from 1 give "table".
                // Without a bracket npos serves as the length and takes the whole rest, "whole"
                // from "@whole".
                const std::string globalName = actual.substr(1, bracket == std::string::npos ? bracket : bracket - 1);
                ZRVariable* global;
                EXPECT_TRUE(ZRVariableEnsureGlobal(ZRNAME(globalName.c_str()), &global));
                containers[index].SetVariable(global);
                if (bracket != std::string::npos) {
                    // Drops the closing bracket, which must be the last character: "@table[k]" has
                    // 9 characters with the bracket at 6, so 9 - 6 - 2 = 1 character from 7 gives
                    // "k".
                    const std::string key = actual.substr(bracket + 1, actual.size() - bracket - 2);
                    EXPECT_TRUE(containers[index].AddKey(ZRNAME(key.c_str())));
                }
                // The container is what a by-reference formal binds to; a parameter that has just
                // a value makes such a formal fail with error 242. A by-value formal reads the
                // value through it.
                parameters[index].m_container = &containers[index];
            } else {
                ZRAutoRef<ZRStringRef> text;
                EXPECT_TRUE(ZRStringCreateWithCString(actual.c_str(), text.Out()));
                parameters[index].SetValue(text.Get());
            }
        }
        ZRExecContext ctxt(nullptr, &m_list, handler);
        // Element 0 of an empty vector must not be touched, so a call without actuals passes null.
        return handler->Execute(ctxt, parameters.empty() ? nullptr : &parameters[0]);
    }

    // Empties gNotes as it reads, so each check sees what was recorded since the last one. An
    // empty note after another shows as a trailing space.
    std::string Notes()
    {
        std::string text;
        for (const std::string& note : gNotes)
            text += (text.empty() ? "" : " ") + note;
        gNotes.clear();
        return text;
    }

    // Each error reads code,line,column and, where there is one, a hint, as in "242,0,1,h".
    static std::string Errors(const ZRErrorList& list)
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(list.CopyText(text.Out()));
        return ZRStringGetCString(text.Get());
    }

    ZRScriptHandlerList m_list;
};

}  // namespace

TEST_F(HandlerCallTest, ActualParametersBindToFormals)
{
    ASSERT_EQ(Parse("on h a, b\nprobe\nnote a, b\nend h\n"
                    "getprop p\nprobe\nend p\n"
                    "getprop q[key]\nnote key\nend q\n"
                    "on withIt it\nsetit 9\nnote it\nend withIt"),
              kZRParseNormal)
        << Errors(ZRparseerrors);
    struct Case {
        const char* handler;
        ZRScriptHandlerType type;
        std::vector<std::string> actuals;
        const char* notes;
    };
    // The notes of h are the probe line, a space, then the note line. In "3|h|1|2|3 1,2" probe
    // sees three actuals while the formals a and b hold the first two.
    const Case cases[] = {
        // Too few: the second formal is empty, param 2 empty, param 0 the name.
        {"h", kZRScriptHandlerTypeCommand, {"1"}, "1|h|1|| 1,"},
        // Too many: the third is bound to a variable with no name.
        {"h", kZRScriptHandlerTypeCommand, {"1", "2", "3"}, "3|h|1|2|3 1,2"},
        {"h", kZRScriptHandlerTypeCommand, {}, "0|h||| ,"},
        // A property handler without a key is not given the property's name as a parameter.
        {"p", kZRScriptHandlerTypeGetProp, {"prop"}, "1|p|||"},
        {"q", kZRScriptHandlerTypeGetProp, {"prop"}, "prop"},
        // A formal named "it" is the handler's "it".
        {"withIt", kZRScriptHandlerTypeCommand, {"x"}, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler + testing::PrintToString(c.actuals));
        EXPECT_EQ(Call(c.handler, c.actuals, c.type), kZRExecStatusNormal) << Errors(ZRexecerrors);
        EXPECT_EQ(Notes(), c.notes);
    }
}

// The note shows the formals as bound, then setvar changes both and probe reads them back as
// params. The count stays that of the actuals, so a call with none gives "0|h|set|set|", and the
// extra z of the last case is untouched by the formals.
TEST_F(HandlerCallTest, FormalsSetByTheHandlerAreTheParamsOfThatCallOnly)
{
    ASSERT_EQ(Parse("on h a, b\nnote a, b\nsetvar \"a\", \"set\"\nsetvar \"b\", \"set\"\nprobe\nend h"),
              kZRParseNormal)
        << Errors(ZRparseerrors);
    struct Case {
        const char* handler;
        std::vector<std::string> actuals;
        const char* notes;
    };
    // Each call's formals start from its actuals, whatever the last call left in them.
    const Case cases[] = {
        {"h", {"1"}, "1, 1|h|set|set|"},
        {"h", {}, ", 0|h|set|set|"},
        {"h", {"x", "y", "z"}, "x,y 3|h|set|set|z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler + testing::PrintToString(c.actuals));
        EXPECT_EQ(Call(c.handler, c.actuals), kZRExecStatusNormal) << Errors(ZRexecerrors);
        EXPECT_EQ(Notes(), c.notes);
    }
}

TEST_F(HandlerCallTest, AFormalReadsWhatItIsBoundTo)
{
    ASSERT_EQ(Parse("on h @a, b\nnote a, b\nend h\non v a\nnote a\nend v"), kZRParseNormal)
        << Errors(ZRparseerrors);
    ZRVariable* whole;
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("whole"), &whole));
    ASSERT_TRUE(ZRVariableSetValue(whole, ZRNAME("all of it")));
    ZRVariable* table;
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("table"), &table));
    // Names the element k of the global table. Storing through it makes the element that the
    // actual "@table[k]" reads later.
    ZRContainer element;
    element.SetVariable(table);
    ASSERT_TRUE(element.AddKey(ZRNAME("k")));
    ASSERT_TRUE(element.StoreRaw(ZRNAME("one element")));
    struct Case {
        const char* handler;
        std::vector<std::string> actuals;
        const char* notes;
    };
    // The key in "@table[missing]" has no element, yet the formal still binds and reads as empty.
    const Case cases[] = {
        {"h", {"@whole", "x"}, "all of it,x"},
        {"h", {"@table[k]", "x"}, "one element,x"},
        {"h", {"@table[missing]", "x"}, ",x"},
        {"v", {"by value"}, "by value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler + testing::PrintToString(c.actuals));
        EXPECT_EQ(Call(c.handler, c.actuals), kZRExecStatusNormal) << Errors(ZRexecerrors);
        EXPECT_EQ(Notes(), c.notes);
    }
}

// Both actuals are passed with a container, and the formal's own kind decides: @a writes through
// to g, while b takes a copy and leaves k as it was.
TEST_F(HandlerCallTest, ByReferenceFormalsAliasTheCallersVariable)
{
    ASSERT_EQ(Parse("on h @a, b\nsetvar \"a\", \"changed\"\nsetvar \"b\", \"local\"\nend h"), kZRParseNormal)
        << Errors(ZRparseerrors);
    ZRVariable* g;
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("g"), &g));
    ZRVariable* k;
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("k"), &k));
    ASSERT_TRUE(ZRVariableSetValue(k, ZRNAME("kept")));
    EXPECT_EQ(Call("h", {"@g", "@k"}), kZRExecStatusNormal) << Errors(ZRexecerrors);
    ZRExecContext ctxt;
    EXPECT_EQ(Text(ctxt, g->GetValueRef()), "changed");
    EXPECT_EQ(Text(ctxt, k->GetValueRef()), "kept");  // b was by value

    // Without a variable to alias, binding fails at the line before the header.
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_EQ(Call("h", {"text"}), kZRExecStatusError);
    EXPECT_EQ(Errors(ZRexecerrors), "242,0,1,h");
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_EQ(Call("h", {}), kZRExecStatusError);
    EXPECT_EQ(Errors(ZRexecerrors), "242,0,1,h");
    // SetUp does not clear the execution errors, so they are cleared here and do not reach the
    // next test.
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_TRUE(gNotes.empty());
}

// Each call notes its locals, sets them to n, recurses, then notes them again. From 2 the first
// notes go down, "2,,y 1,,y 0,,y", and the second ones come back up from 0 to 2, each with its own
// n in all four places. Locals shared between levels would show 0 throughout on the way back.
TEST_F(HandlerCallTest, EveryCallHasFreshLocals)
{
    ASSERT_EQ(Parse("\n\non h n\nlocal x\nnote n, x, y\nsetvar \"x\", n\nsetvar \"y\", n\nsetit n\n"
                    "recurse n\nnote n, x, y, it\nend h"),
              kZRParseNormal)
        << Errors(ZRparseerrors);
    EXPECT_EQ(Call("h", {"2"}), kZRExecStatusNormal) << Errors(ZRexecerrors);
    // Each level starts with x empty and y reading as its own name; on return the caller's values
    // are intact.
    EXPECT_EQ(Notes(), "2,,y 1,,y 0,,y 0,0,0,0 1,1,1,1 2,2,2,2");
    // A second call starts afresh too.
    EXPECT_EQ(Call("h", {"0"}), kZRExecStatusNormal);
    EXPECT_EQ(Notes(), "0,,y 0,0,0,0");
    // Every level entered, three in the first run and one in the second, has been left again.
    EXPECT_EQ(Find("h")->GetActiveCalls(), 0);
}

TEST_F(HandlerCallTest, UndeclaredNamesInExpressions)
{
    ASSERT_EQ(Parse("on h\nnote foo, bar[1], it\nsetvar \"bar\", 5\nnote bar\nend h"), kZRParseNormal)
        << Errors(ZRparseerrors);
    // foo reads as itself; bar, followed by "[", is a variable that starts empty; it starts empty.
    EXPECT_EQ(Call("h"), kZRExecStatusNormal) << Errors(ZRexecerrors);
    // The first note is "foo,,": foo as its own name, then bar[1] and it, both empty. The 5 is the
    // second note, read after setvar gave bar a value.
    EXPECT_EQ(Notes(), "foo,, 5");

    // From here on the parser refuses undeclared names with error 118, even one followed by a
    // bracket; a local declaration makes the same name acceptable.
    ZRexplicitvariables = true;
    EXPECT_EQ(Parse("on h\nnote foo\nend h"), kZRParseError);
    EXPECT_EQ(Errors(ZRparseerrors).substr(0, 4), "118,");
    EXPECT_EQ(Parse("on h\nnote foo[1]\nend h"), kZRParseError);
    EXPECT_EQ(Errors(ZRparseerrors).substr(0, 4), "118,");
    EXPECT_EQ(Parse("on h\nlocal foo\nnote foo\nend h"), kZRParseNormal) << Errors(ZRparseerrors);
}

TEST_F(HandlerCallTest, NamesAreFoundInOrder)
{
    // A "$" global is made, from the environment, when the script names it.
    ASSERT_EQ(setenv("HANDLERCALLTEST", "env", 1), 0);
    ASSERT_EQ(Parse("constant c = 7\nlocal s = 1\n"
                    "on h p\nlocal own = 2\nnote c, s, p, own, msg, $HANDLERCALLTEST\nend h"),
              kZRParseNormal)
        << Errors(ZRparseerrors);
    EXPECT_EQ(Call("h", {"3"}), kZRExecStatusNormal) << Errors(ZRexecerrors);
    // In the order of the note: constant, script local, formal, handler local, then msg, which is
    // empty here, and the environment variable.
    EXPECT_EQ(Notes(), "7,1,3,2,,env");
    // The environment belongs to the process, so the variable is removed for the tests that
    // follow.
    unsetenv("HANDLERCALLTEST");

    ZRScriptHandler* h = Find("h");
    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(h->ListVariableNames(false, names.Out()));
    // One line each for formals, handler locals and script locals. The implicit "it" comes before
    // own, and neither the constant nor the "$" global is listed.
    EXPECT_STREQ(ZRStringGetCString(names.Get()), "p\nit,own\ns");
}

// Declaring a global again in another case succeeds without adding an entry. The handler and the
// list each keep their own declarations, and both lead to the same variable: entry 0 of h and
// entry 1 of the list are gA.
TEST_F(HandlerCallTest, GlobalsAreSharedAndDeclaredOnce)
{
    ASSERT_EQ(Parse("on h\nnote 1\nend h"), kZRParseNormal);
    ZRScriptHandler* h = Find("h");
    ASSERT_TRUE(h->AddGlobal(ZRNAME("gA")));
    ASSERT_TRUE(h->AddGlobal(ZRNAME("GA")));
    ASSERT_TRUE(m_list.AddGlobal(ZRNAME("gB")));
    ASSERT_TRUE(m_list.AddGlobal(ZRNAME("ga")));
    EXPECT_EQ(h->GetGlobalCount(), 1u);
    EXPECT_EQ(m_list.GetGlobalCount(), 2u);
    EXPECT_EQ(h->GetGlobal(0), m_list.GetGlobal(1));
    EXPECT_EQ(h->GetGlobal(0), ZRVariableFindGlobal(ZRNAME("ga")));

    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(h->ListVariableNames(true, names.Out()));
    // Passing true adds a fourth line for globals: the handler's own, then those of the list that
    // it does not already have. The lines for formals and script locals are empty.
    EXPECT_STREQ(ZRStringGetCString(names.Get()), "\nit\n\ngA,gB");

    ZRVarRef* reference = nullptr;
    ASSERT_EQ(h->FindVariable(ZRNAME("GB"), &reference), kZRParseNormal);
    EXPECT_EQ(reference->GetVariable(), m_list.GetGlobal(0));
    delete reference;
    EXPECT_EQ(h->FindVariable(ZRNAME("nothing"), &reference), kZRParseNoMatch);
}

TEST_F(HandlerCallTest, ScriptLocalsSurviveANewParseWhenPreserved)
{
    // kept has no initial value and reset has one. This decides what a new parse may keep: even
    // when preserving, reset goes back to 5.
    const char* script = "local kept\nlocal reset = 5\non h\nnote kept, reset\nend h";
    for (bool preserve : {true, false}) {
        SCOPED_TRACE(preserve);
        ZRpreservevariables = preserve;
        ASSERT_EQ(Parse(script), kZRParseNormal) << Errors(ZRparseerrors);
        EXPECT_EQ(Call("h"), kZRExecStatusNormal);
        // In the second round kept still held "set" from the first, and the parse without
        // preserving has emptied it.
        EXPECT_EQ(Notes(), ",5");
        ASSERT_EQ(Parse(script), kZRParseNormal);  // a new parse of the same list, values set below
        // A context with a list but no handler is enough to find the script locals.
        ZRExecContext ctxt(nullptr, &m_list, nullptr);
        for (const char* name : {"kept", "reset"}) {
            ZRVarRef* variable = ctxt.FindVariable(ZRNAME(name));
            ASSERT_NE(variable, nullptr);
            variable->Set(ctxt, ZRNAME("set"), kZRPutInto);
            delete variable;
        }
        ASSERT_EQ(Parse(script), kZRParseNormal);
        EXPECT_EQ(Call("h"), kZRExecStatusNormal);
        EXPECT_EQ(Notes(), preserve ? "set,5" : ",5");
    }
    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(m_list.ListScriptLocalNames(names.Out()));
    EXPECT_STREQ(ZRStringGetCString(names.Get()), "kept,reset");
}

TEST_F(HandlerCallTest, ItOperationsReachTheRunningCall)
{
    ASSERT_EQ(Parse("on h\nsetit 4\nnote it\nend h"), kZRParseNormal);
    EXPECT_EQ(Call("h"), kZRExecStatusNormal);
    EXPECT_EQ(Notes(), "4");
    // Outside a handler there is no "it", and setting it does nothing.
    ZRExecContext ctxt;
    EXPECT_EQ(ctxt.GetIt(), nullptr);
    // Having no "it" to set counts as success, not as an error.
    EXPECT_TRUE(ctxt.SetItToEmpty());
    ZRExecValue value;
    value.m_type = kZRExecValueTypeDouble;
    value.m_double = 1;
    EXPECT_TRUE(ctxt.SetItToExecValue(value));
}

TEST_F(HandlerCallTest, StoreRealWithRetryPutsIntoTheVariable)
{
    ZRVariable* g;
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("g"), &g));
    // Made directly over the global and living on the stack, so there is nothing to delete.
    ZRVarRef reference(g);
    ZRExecContext ctxt;
    EXPECT_TRUE(ctxt.StoreRealWithRetry(&reference, 1, 1, 5, 2.5));
    EXPECT_EQ(Text(ctxt, g->GetValueRef()), "2.5");
    // A reference to a local of a handler that does not run names nothing.
    ASSERT_EQ(Parse("on h\nnote 1\nend h"), kZRParseNormal);
    ZRVarRef* local = Find("h")->GetItReference();
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_FALSE(ctxt.StoreRealWithRetry(local, 1, 1, 5, 2.5));
    EXPECT_EQ(Errors(ZRexecerrors), "5,0,0");
    ZRErrorListClear(&ZRexecerrors);
}

// The first round lets the handler allocate what it keeps for later calls. The second runs with
// the next allocation set to fail, and that failure must still be pending at the end, which proves
// that nothing asked for memory.
TEST_F(HandlerCallTest, SteadyStateCallsAllocateNothing)
{
    ASSERT_EQ(Parse("on h a, @b\nlocal x = 1\nrepeat a\nif x then\nend if\nend repeat\nend h"), kZRParseNormal)
        << Errors(ZRparseerrors);
    ZRVariable* g;
    ASSERT_TRUE(ZRVariableEnsureGlobal(ZRNAME("g"), &g));
    ZRParameter parameters[2];
    parameters[0].m_next = &parameters[1];
    parameters[0].SetReal(3);
    ZRContainer container;
    container.SetVariable(g);
    parameters[1].m_container = &container;
    // Found before the loop, as the parameters are built before it, so that this work does not use
    // up the armed failure. The context is made inside and is covered by the check.
    ZRScriptHandler* h = Find("h");
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            ZRTestingFailAllocation(1);
        ZRExecContext ctxt(nullptr, &m_list, h);
        EXPECT_EQ(h->Execute(ctxt, parameters), kZRExecStatusNormal) << Errors(ZRexecerrors);
    }
    EXPECT_TRUE(ZRTestingAllocationFailurePending());
    ZRTestingFailAllocation(0);
}

TEST_F(HandlerCallTest, VariablesDeclaredByRunningTextLastForTheCall)
{
    ASSERT_EQ(Parse("on h\ndoit \"local z = 5; note z, undeclared\"\ndoit \"note it\"\nend h"), kZRParseNormal)
        << Errors(ZRparseerrors);
    ZRScriptHandler* h = Find("h");
    // Taken before the first call. Running text adds z and undeclared to the locals, and the count
    // must be back at this value after each call.
    const uint16_t locals = h->GetLocalCount();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Call("h"), kZRExecStatusNormal) << Errors(ZRexecerrors) << Errors(ZRparseerrors);
        // The second doit notes the empty "it", which leaves the trailing space.
        EXPECT_EQ(Notes(), "5,undeclared ");
        EXPECT_EQ(h->GetLocalCount(), locals);
    }
}
