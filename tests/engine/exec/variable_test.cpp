/*
 * Exercises script variables together with the references, containers and parameters that address
 * them, and the result variable and security checks beside them. The fixture sets the globals up
 * before a test and takes them down after it, so a name starts afresh in each test. Most tests
 * make a variable, store into it with a put mode or a key path, and read it back as text through a
 * context. Errors collect in the shared lists ZRexecerrors and ZRparseerrors until cleared, so a
 * test that provokes one empties the list, and resets the status of a context it goes on using.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "support/allocation_faults.h"
#include "syntax/expression.h"

namespace {

// The returned holder owns the string. In a call such as PutValue(ctxt, Text("x").Get(), ...) the
// holder dies at the end of the full expression, so whatever keeps the string past the call needs
// a reference of its own.
ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

// Goes through the context's own conversion, so numbers, kZRNull and arrays can be compared as
// text too: a real 2.5 gives "2.5", while kZRNull and an array give "".
std::string TextOf(ZRExecContext& ctxt, ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ctxt.ConvertToString(value, text.Out()));
    return ZRStringGetCString(text.Get());
}

// A key operand giving a value (a new reference each time).
class ValueNode : public ZRExpression {
public:
    // Takes over the caller's reference and releases it in the destructor. A value that is still
    // held elsewhere must therefore be passed through ZRRetain.
    explicit ValueNode(ZRValueRef value) : m_value(value) {}
    ~ValueNode() override { ZRValueRelease(m_value); }
    void Eval(ZRExecContext&, ZRExecValue& out) override { ZRExecValueSetWithValueRef(out, ZRRetain(m_value)); }

private:
    ZRValueRef m_value;
};

// Brings the globals up and down around each test. Pointers from Global die with
// ZRExecVariablesFinalize, and ZRsecuremode goes back to 0 because the denial test turns
// categories on for the whole process.
class VariableTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRExecVariablesInitialize()); }
    void TearDown() override
    {
        ZRExecVariablesFinalize();
        ZRsecuremode = 0;
    }

    // Finds the global or makes it. A name in another case gives the same variable, so two calls
    // within one test share its value; the caller does not delete it.
    ZRVariable* Global(const char* name)
    {
        ZRVariable* variable;
        EXPECT_TRUE(ZRVariableEnsureGlobal(ZRNAME(name), &variable));
        return variable;
    }

    // One context serves the whole test, so an error status stays in it until SetStatus puts it
    // back to normal.
    ZRExecContext m_ctxt;
};

// A global named "$" plus a name reads and writes the environment entry of that name, except for
// names such as "$1" and "$#", which stay out of the environment.
TEST_F(VariableTest, DollarGlobalsMirrorTheEnvironment)
{
    // The entry is set before the global is first made, so the text read back can have come from
    // nowhere else.
    setenv("WEX_HOME_T", "/home/x", 1);
    EXPECT_EQ(TextOf(m_ctxt, Global("$WEX_HOME_T")->GetValueRef()), "/home/x");

    // Drops an entry the process may have inherited, so that getenv below shows what the put
    // wrote.
    unsetenv("WEX_T");
    ZRVariable* t = Global("$WEX_T");
    EXPECT_TRUE(t->IsEnvironmentVariable());
    ASSERT_TRUE(t->PutValue(m_ctxt, Text("abc").Get(), kZRPutInto));
    ASSERT_NE(std::getenv("WEX_T"), nullptr);
    EXPECT_STREQ(std::getenv("WEX_T"), "abc");
    // An empty key path removes the variable as a whole, and the environment entry goes with it.
    ASSERT_TRUE(t->Remove(m_ctxt, ZRKeyPath()));
    EXPECT_EQ(std::getenv("WEX_T"), nullptr);

    // Gives the entry "1" a known text first, so that a put to "$1" leaking into the environment
    // would show as a changed value.
    setenv("1", "untouched", 1);
    ASSERT_TRUE(Global("$1")->PutValue(m_ctxt, Text("x").Get(), kZRPutInto));
    ASSERT_TRUE(Global("$#")->PutValue(m_ctxt, Text("3").Get(), kZRPutInto));
    EXPECT_STREQ(std::getenv("1"), "untouched");
    EXPECT_EQ(std::getenv("#"), nullptr);
    unsetenv("1");
    unsetenv("WEX_HOME_T");
}

// The engine names its own variables by literal, whose name ZRNAME gives as null when memory runs
// out as it is first made.
TEST_F(VariableTest, LiteralNamesThatCannotBeMadeFailCleanly)
{
    ZRVariable* variable = nullptr;
    // This literal is used nowhere else here, so its name is first made inside the call, where
    // that step can run out of memory too.
    ExpectCleanAllocationFailures([&] { return ZRVariableCreateWithName(ZRNAME("literalLocalOfTheTest"), &variable); },
                                  [] {});
    // A variable from ZRVariableCreateWithName belongs to the caller. The global made next does
    // not, so it is left to TearDown.
    delete variable;
    // The second function states what must hold after a failed attempt: no half-made global can be
    // found. Once the call has succeeded, the same lookup gives the new variable.
    ExpectCleanAllocationFailures([&] { return ZRVariableEnsureGlobal(ZRNAME("literalGlobalOfTheTest"), &variable); },
                                  [] { EXPECT_EQ(ZRVariableFindGlobalByCString("literalGlobalOfTheTest"), nullptr); });
    EXPECT_EQ(ZRVariableFindGlobalByCString("literalGlobalOfTheTest"), variable);
}

TEST_F(VariableTest, GlobalsAreFoundByNameWithoutRegardToCase)
{
    // Many globals, as a long command line makes, each found again under another case.
    std::vector<ZRVariable*> made;
    for (int i = 0; i < 5000; ++i)
        made.push_back(Global(std::string("g").append(std::to_string(i)).c_str()));
    // Looks up G0 to G4999 against the globals made as g0 to g4999. Comparing pointers, not
    // values, proves that each name leads to its own variable.
    for (int i = 0; i < 5000; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ZRVariableFindGlobal(ZRNAME(std::string("G").append(std::to_string(i)).c_str())), made[size_t(i)]);
    }
    // Ensuring a name that exists under another case must return the existing variable, not add a
    // second one.
    EXPECT_EQ(Global("G17"), made[17]);
    // The loop ended at g4999, so g5000 is the first name that was not made.
    EXPECT_EQ(ZRVariableFindGlobal(ZRNAME("g5000")), nullptr);
    EXPECT_EQ(ZRVariableFindGlobalByCString("G4999"), made[4999]);

    // Once the globals are gone, none of them is found, and a new one of the same name is new.
    ZRExecVariablesFinalize();
    EXPECT_EQ(ZRVariableFindGlobal(ZRNAME("g17")), nullptr);
    // Needed for the globals below, and it also gives the finalize in TearDown a set of globals to
    // take down. The pointers in made belong to the first set and must not be followed from here
    // on.
    ASSERT_TRUE(ZRExecVariablesInitialize());
    // Newness is judged by IsClear and not by address, since the allocator may hand out the old
    // address again.
    ZRVariable* again = Global("g17");
    EXPECT_TRUE(again->IsClear());
    EXPECT_EQ(ZRVariableFindGlobal(ZRNAME("G17")), again);
}

// A put at a key turns a plain value into an array, and the context's case setting decides whether
// two spellings of a key mean one element.
TEST_F(VariableTest, KeyPathsMakeArraysUnderTheCaseRule)
{
    ZRVariable* v = Global("v");
    ASSERT_TRUE(v->PutValue(m_ctxt, Text("plain").Get(), kZRPutInto));
    ZRNameRef a = ZRNAME("A");
    // The text "plain" has no elements, so this put replaces it with an array holding just the new
    // element, which is why the count is 1.
    ASSERT_TRUE(v->PutAtPath(m_ctxt, Text("1").Get(), ZRKeyPath(&a, 1), kZRPutInto));
    ASSERT_TRUE(v->IsArray());
    EXPECT_EQ(ZRArrayGetCount(static_cast<ZRArrayRef>(v->GetValueRef())), 1u);

    ZRNameRef lower = ZRNAME("a");
    // The context ignores case by default, so "a" lands on the element "A" and the count stays at
    // 1.
    ASSERT_TRUE(v->PutAtPath(m_ctxt, Text("2").Get(), ZRKeyPath(&lower, 1), kZRPutInto));
    EXPECT_EQ(ZRArrayGetCount(static_cast<ZRArrayRef>(v->GetValueRef())), 1u);
    // The element kept the key "A"; a case-sensitive "a" is another element.
    m_ctxt.SetCaseSensitive(true);
    ASSERT_TRUE(v->PutAtPath(m_ctxt, Text("3").Get(), ZRKeyPath(&lower, 1), kZRPutInto));
    EXPECT_EQ(ZRArrayGetCount(static_cast<ZRArrayRef>(v->GetValueRef())), 2u);

    // Reading a key that does not exist succeeds and gives a value that converts to "". The caller
    // owns the reference it gets and has to release it.
    ZRValueRef missing;
    ZRNameRef none = ZRNAME("none");
    ASSERT_TRUE(v->CopyValueAtPath(m_ctxt, ZRKeyPath(&none, 1), &missing));
    EXPECT_EQ(TextOf(m_ctxt, missing), "");
    ZRValueRelease(missing);
}

// Appending data to a string gives data or a string depending on what the string holds, and an
// append must not disturb a reference taken earlier.
TEST_F(VariableTest, AppendsKeepBytesOrTextAsTheTargetAllows)
{
    const uint8_t bytes[] = {0xC3, 0xA9};
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(bytes, 2, data.Out()));

    ZRVariable* native = Global("native");
    ASSERT_TRUE(native->PutValue(m_ctxt, Text("ab").Get(), kZRPutInto));
    // Text of plain native characters can be joined to data byte by byte, so the result turns into
    // data: 2 bytes of "ab" and 2 appended make 4.
    ASSERT_TRUE(native->PutValue(m_ctxt, data.Get(), kZRPutAfter));
    ZRValueRef value = native->GetValueRef();
    ASSERT_EQ(ZRValueGetTypeCode(value), kZRValueTypeCodeData);
    EXPECT_EQ(ZRDataGetLength(static_cast<ZRDataRef>(value)), 4u);

    ZRVariable* wide = Global("wide");
    ZRAutoRef<ZRStringRef> greek;
    // A character beyond one byte cannot be turned into a byte without loss, so this target stays
    // a string. Each appended byte becomes one character: 1 + 2 = 3.
    ASSERT_TRUE(ZRStringCreateWithChars(u"\u03b1", 1, greek.Out()));
    ASSERT_TRUE(wide->PutValue(m_ctxt, greek.Get(), kZRPutInto));
    ASSERT_TRUE(wide->PutValue(m_ctxt, data.Get(), kZRPutAfter));
    value = wide->GetValueRef();
    ASSERT_EQ(ZRValueGetTypeCode(value), kZRValueTypeCodeString);
    EXPECT_EQ(ZRStringGetLength(static_cast<ZRStringRef>(value)), 3u);

    ZRVariable* text = Global("text");
    ASSERT_TRUE(text->PutValue(m_ctxt, Text("b").Get(), kZRPutInto));
    ASSERT_TRUE(text->PutValue(m_ctxt, Text("c").Get(), kZRPutAfter));
    // The steps give "b", then "bc", then "abc", which is the text that seen must still hold after
    // "d" is appended.
    ASSERT_TRUE(text->PutValue(m_ctxt, Text("a").Get(), kZRPutBefore));
    // A reader's reference never changes under a later append.
    ZRAutoRef<ZRValueRef> seen;
    ASSERT_TRUE(text->CopyValueRef(seen.Out()));
    ASSERT_TRUE(text->PutValue(m_ctxt, Text("d").Get(), kZRPutAfter));
    EXPECT_EQ(TextOf(m_ctxt, seen.Get()), "abc");
    EXPECT_EQ(TextOf(m_ctxt, text->GetValueRef()), "abcd");
}

// Exec-value stores of the kinds a loop makes over and over: a number over a number, and text
// after a string the variable alone holds. Each must still announce the change and must leave
// every other holder of the old value alone.
TEST_F(VariableTest, RepeatedExecValueStores)
{
    // A step with text uses text and ignores number; with a null text it stores the real in
    // number.
    struct Step {
        const char* text;  // null: the number below
        double number;
        ZRPutMode mode;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* expected;
    };
    // In $WEX_MIX_T the value goes 7, "7x", "7xy", then 8 replaces it all, and 9 put after 8 joins
    // as text to "89" and does not add up to 17. The names with "$" also check that each store
    // reaches the environment.
    const Case cases[] = {
        {"$WEX_NUM_T", {{nullptr, 1, kZRPutInto}, {nullptr, 2, kZRPutInto}, {nullptr, 3.5, kZRPutInto}}, "3.5"},
        {"$WEX_TEXT_T", {{"a", 0, kZRPutInto}, {"b", 0, kZRPutAfter}, {"c", 0, kZRPutAfter}, {"d", 0, kZRPutAfter}},
         "abcd"},
        {"$WEX_MIX_T", {{nullptr, 7, kZRPutInto}, {"x", 0, kZRPutAfter}, {"y", 0, kZRPutAfter}, {nullptr, 8,
         kZRPutInto}, {nullptr, 9, kZRPutAfter}}, "89"},
        {"plain", {{"", 0, kZRPutInto}, {"p", 0, kZRPutAfter}, {"q", 0, kZRPutAfter}, {"o", 0, kZRPutBefore}},
         "opq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRVariable* v = Global(c.name);
        for (const Step& step : c.steps) {
            ZRExecValue value;
            if (step.text != nullptr)
                ZRExecValueSetWithValueRef(value, Text(step.text).Take());
            else
                ZRExecValueSetDouble(value, step.number);
            // SetExecValue takes over the value it is given and leaves it empty, so the caller has
            // nothing to release and can fill the same object again.
            ASSERT_TRUE(v->SetExecValue(m_ctxt, value, step.mode));
            EXPECT_EQ(value.m_type, kZRExecValueTypeNone);
        }
        EXPECT_EQ(TextOf(m_ctxt, v->GetValueRef()), c.expected);
        if (v->IsEnvironmentVariable()) {
            // The entry is named without the "$", hence the + 1. It must match the result of the
            // last step, and is removed again so that it does not outlast the test.
            ASSERT_NE(std::getenv(c.name + 1), nullptr);
            EXPECT_STREQ(std::getenv(c.name + 1), c.expected);
            unsetenv(c.name + 1);
        }
    }

    // A reader's copy and the variable's own text appended after itself.
    ZRVariable* s = Global("self");
    ZRExecValue value;
    ZRExecValueSetWithValueRef(value, Text("ab").Take());
    ASSERT_TRUE(s->SetExecValue(m_ctxt, value, kZRPutInto));
    ZRExecValueSetWithValueRef(value, Text("c").Take());
    ASSERT_TRUE(s->SetExecValue(m_ctxt, value, kZRPutAfter));
    ZRExecValue seen;
    // The copy now shares the string "abc" with the variable. The next append must build a new
    // string, because extending the shared one in place would change seen as well.
    s->CopyExecValue(seen);
    ZRExecValueSetWithValueRef(value, Text("d").Take());
    ASSERT_TRUE(s->SetExecValue(m_ctxt, value, kZRPutAfter));
    EXPECT_EQ(TextOf(m_ctxt, seen.m_valueRef), "abc");
    ZRExecValueRelease(seen);
    // Here the appended value is the variable's own string, so source and target are the same
    // object. "abcd" must be read in full before it changes, giving "abcdabcd".
    s->CopyExecValue(value);
    ASSERT_TRUE(s->SetExecValue(m_ctxt, value, kZRPutAfter));
    EXPECT_EQ(TextOf(m_ctxt, s->GetValueRef()), "abcdabcd");
}

// Separates a clear variable, which reads as empty, from one flagged to read as its own name, and
// checks what ends that flag.
TEST_F(VariableTest, ClearVariablesAndTheOwnNameReading)
{
    ZRVariable clear(ZRNAME("c"));
    // A clear variable gives the value kZRNull, which converts to "" without an error.
    EXPECT_EQ(clear.GetValueRef(), kZRNull);
    EXPECT_EQ(TextOf(m_ctxt, clear.GetValueRef()), "");

    ZRVariable undeclared(ZRNAME("undeclared"));
    undeclared.SetValueOwnName(true);
    EXPECT_EQ(TextOf(m_ctxt, undeclared.GetValueRef()), "undeclared");
    ZRVarRef reference(&undeclared);
    // Clears the flag without storing anything, so the variable reads as "" afterwards and no
    // longer as "undeclared".
    reference.ClearUnsetMarker(m_ctxt);
    EXPECT_FALSE(undeclared.IsValueOwnName());
    EXPECT_EQ(TextOf(m_ctxt, undeclared.GetValueRef()), "");

    ZRVariable raw(ZRNAME("raw"));
    raw.SetValueOwnName(true);
    ZRContainer container;
    container.SetVariable(&raw);
    // StoreRaw takes neither a context nor a put mode, yet it must end the own-name reading like
    // the other stores.
    ASSERT_TRUE(container.StoreRaw(Text("y").Get()));
    EXPECT_FALSE(raw.IsValueOwnName());

    // An unboxed real stays unboxed until read as a value.
    ZRVariable counter(ZRNAME("i"));
    counter.SetReal(2.5);
    ZRExecValue copy;
    // The copy is taken before GetValueRef, since reading the variable as a value may box the real
    // and the type check would then no longer see a double.
    counter.CopyExecValue(copy);
    EXPECT_EQ(copy.m_type, kZRExecValueTypeDouble);
    EXPECT_EQ(TextOf(m_ctxt, counter.GetValueRef()), "2.5");
}

// Whoever writes a fresh variable (a command's result, a module's out parameter, an external)
// gives it a value: it no longer reads as its own name, the way a put from script leaves it.
TEST_F(VariableTest, EveryPutEndsTheOwnNameReading)
{
    using Put = bool (*)(ZRExecContext&, ZRVariable&);
    // One way of writing to a fresh variable and what it must leave behind. A put at a key makes
    // an array, which reads as "" when taken whole, so those cases also name the element's text.
    struct Case {
        const char* what;
        Put put;
        const char* whole;    // the variable read whole afterwards
        const char* element;  // its element "k", or null when it holds no array
    };
    // The entries that put after or before expect "x" and not "freshx" or "xfresh": the name a
    // variable reads as is not a value to join to.
    static const Case kCases[] = {
        {"PutValue", [](ZRExecContext& ctxt, ZRVariable& v) { return v.PutValue(ctxt, Text("x").Get(), kZRPutInto); },
         "x", nullptr},
        {"PutValue after",
         [](ZRExecContext& ctxt, ZRVariable& v) { return v.PutValue(ctxt, Text("x").Get(), kZRPutAfter); }, "x",
         nullptr},
        {"container Set",
         [](ZRExecContext& ctxt, ZRVariable& v) {
             ZRContainer container;
             container.SetVariable(&v);
             return container.Set(ctxt, Text("x").Get(), kZRPutInto);
         },
         "x", nullptr},
        {"container Set at a key",
         [](ZRExecContext& ctxt, ZRVariable& v) {
             ZRContainer container;
             container.SetVariable(&v);
             return container.AddKey(ZRNAME("k")) && container.Set(ctxt, Text("x").Get(), kZRPutInto);
         },
         "", "x"},
        {"container SetExecValue",
         [](ZRExecContext& ctxt, ZRVariable& v) {
             ZRContainer container;
             container.SetVariable(&v);
             ZRExecValue real;
             ZRExecValueSetDouble(real, 2.5);
             return container.SetExecValue(ctxt, real, kZRPutInto);
         },
         "2.5", nullptr},
        {"PutExecValueAtPath before",
         [](ZRExecContext& ctxt, ZRVariable& v) {
             ZRExecValue text;
             ZRExecValueSetWithValueRef(text, Text("x").Take());
             return v.PutExecValueAtPath(ctxt, text, ZRKeyPath(), kZRPutBefore);
         },
         "x", nullptr},
        {"PutExecValueAtKeyText",
         [](ZRExecContext& ctxt, ZRVariable& v) {
             ZRExecValue text;
             ZRExecValueSetWithValueRef(text, Text("x").Take());
             return v.PutExecValueAtKeyText(ctxt, text, "k", 1);
         },
         "", "x"},
        {"SetExecValue",
         [](ZRExecContext& ctxt, ZRVariable& v) {
             ZRExecValue real;
             ZRExecValueSetDouble(real, 3);
             return v.SetExecValue(ctxt, real, kZRPutInto);
         },
         "3", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new variable for each case, so that the flag set here can have been cleared by that
        // case's put alone.
        ZRVariable fresh(ZRNAME("fresh"));
        fresh.SetValueOwnName(true);
        ASSERT_TRUE(c.put(m_ctxt, fresh));
        EXPECT_FALSE(fresh.IsValueOwnName());
        EXPECT_EQ(TextOf(m_ctxt, fresh.GetValueRef()), c.whole);
        if (c.element != nullptr) {
            ZRAutoRef<ZRValueRef> element;
            const ZRNameRef key = ZRNAME("k");
            const ZRKeyPath path(&key, 1);
            ASSERT_TRUE(fresh.CopyValueAtPath(m_ctxt, path, element.Out()));
            EXPECT_EQ(TextOf(m_ctxt, element.Get()), c.element);
        }
    }
}

// A key operand is evaluated when the reference is used, and one operand can stand for several
// keys: a sequence array spells out a path, while an array with other keys is an error.
TEST_F(VariableTest, KeysOfAReference)
{
    ZRVariable* y = Global("y");
    ZRAutoRef<ZRArrayRef> sequence, pairs;
    ASSERT_TRUE(ZRArrayCreateMutable(sequence.Out()));
    ASSERT_TRUE(ZRArrayCreateMutable(pairs.Out()));
    // The indexes run from 1, giving {1: "a", 2: "b", 3: "c"}, the numbering that marks the array
    // as a sequence.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(ZRArrayStoreValueAtIndex(sequence.Get(), i + 1, ZRNAME(i == 0 ? "a" : i == 1 ? "b" : "c")));
    ASSERT_TRUE(ZRArrayStoreValue(pairs.Get(), false, ZRNAME("x"), kZRTrue));
    ASSERT_TRUE(ZRArrayStoreValue(pairs.Get(), false, ZRNAME("y"), kZRTrue));

    ZRVarRef bySequence(y);
    ASSERT_TRUE(bySequence.AddKey(new (std::nothrow) ValueNode(ZRRetain(sequence.Get()))));
    // The single operand expands in order, so the text lands in y["a"]["b"]["c"], which the path
    // read below confirms.
    ASSERT_TRUE(bySequence.Set(m_ctxt, Text("deep").Get(), kZRPutInto));
    ZRNameRef path[] = {ZRNAME("a"), ZRNAME("b"), ZRNAME("c")};
    ZRValueRef deep;
    ASSERT_TRUE(y->CopyValueAtPath(m_ctxt, ZRKeyPath(path, 3), &deep));
    EXPECT_EQ(TextOf(m_ctxt, deep), "deep");
    ZRValueRelease(deep);

    ZRVarRef byPairs(y);
    ASSERT_TRUE(byPairs.AddKey(new (std::nothrow) ValueNode(ZRRetain(pairs.Get()))));
    ZRExecValue out;
    // The keys "x" and "y" are no sequence, so evaluation stops with 620. Its position is 0,0
    // because this test sets no line or column in the context.
    byPairs.Eval(m_ctxt, out);
    EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusError);
    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    EXPECT_STREQ(ZRStringGetCString(errors.Get()), "620,0,0");
    // The list and the status both outlive the failure and must be reset, or the later check for a
    // normal status would see this error.
    ZRErrorListClear(&ZRexecerrors);
    m_ctxt.SetStatus(kZRExecStatusNormal);

    ZRNumberRef three;
    ASSERT_TRUE(ZRNumberCreateWithInteger(3, &three));
    ZRVarRef byNumber(y);
    // The node takes the only reference to three, so there is no ZRRetain here. As a key, the
    // number 3 becomes the name "3".
    ASSERT_TRUE(byNumber.AddKey(new (std::nothrow) ValueNode(three)));
    ASSERT_TRUE(byNumber.Set(m_ctxt, Text("third").Get(), kZRPutInto));
    ZRNameRef key3 = ZRNAME("3");
    ZRValueRef third;
    ASSERT_TRUE(y->CopyValueAtPath(m_ctxt, ZRKeyPath(&key3, 1), &third));
    EXPECT_EQ(TextOf(m_ctxt, third), "third");
    ZRValueRelease(third);

    // A by-reference parameter bound to y[k], used with the key j, addresses y[k][j].
    ZRContainer parameter;
    parameter.SetVariable(y);
    ASSERT_TRUE(parameter.AddKey(ZRNAME("k")));
    ZRVarRef byParameter(&parameter);
    ASSERT_TRUE(byParameter.AddKey(new (std::nothrow) ValueNode(ZRRetain(ZRNAME("j")))));
    ASSERT_TRUE(byParameter.Set(m_ctxt, Text("kj").Get(), kZRPutInto));
    ZRNameRef kj[] = {ZRNAME("k"), ZRNAME("j")};
    ZRValueRef element;
    ASSERT_TRUE(y->CopyValueAtPath(m_ctxt, ZRKeyPath(kj, 2), &element));
    EXPECT_EQ(TextOf(m_ctxt, element), "kj");
    ZRValueRelease(element);

    // A key that is not there is no error for a reference: the status stays normal and the value
    // reads as "".
    ZRVarRef missing(y);
    ASSERT_TRUE(missing.AddKey(new (std::nothrow) ValueNode(ZRRetain(ZRNAME("nothing")))));
    missing.Eval(m_ctxt, out);
    EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
    EXPECT_EQ(TextOf(m_ctxt, out.m_valueRef), "");
    ZRExecValueRelease(out);
}

TEST_F(VariableTest, DeeplyNestedSequenceKeysExpandInOrder)
{
    // The key {1: {1: ... {1: "k"} ...}, 2: "z"}, nested far deeper than the machine stack could
    // follow by recursion, stands for the two keys k and z.
    ZRAutoRef<ZRArrayRef> nested;
    ASSERT_TRUE(ZRArrayCreateMutable(nested.Out()));
    ASSERT_TRUE(ZRArrayStoreValueAtIndex(nested.Get(), 1, ZRNAME("k")));
    // Each round puts the nest so far at index 1 of a new array. Moving outer into nested drops
    // the previous reference, so from then on the inner array lives through the outer one.
    for (int depth = 0; depth < 200000; ++depth) {
        ZRAutoRef<ZRArrayRef> outer;
        ASSERT_TRUE(ZRArrayCreateMutable(outer.Out()));
        ASSERT_TRUE(ZRArrayStoreValueAtIndex(outer.Get(), 1, nested.Get()));
        nested = std::move(outer);
    }
    // Index 2 goes into the outermost array, so an expansion has to go all the way down to "k" and
    // come back up before it reaches "z". That proves the order as well as the depth.
    ASSERT_TRUE(ZRArrayStoreValueAtIndex(nested.Get(), 2, ZRNAME("z")));

    ZRVariable* y = Global("y");
    ZRVarRef reference(y);
    ASSERT_TRUE(reference.AddKey(new (std::nothrow) ValueNode(ZRRetain(nested.Get()))));
    ASSERT_TRUE(reference.Set(m_ctxt, Text("deep").Get(), kZRPutInto));
    ZRNameRef path[] = {ZRNAME("k"), ZRNAME("z")};
    ZRValueRef element;
    ASSERT_TRUE(y->CopyValueAtPath(m_ctxt, ZRKeyPath(path, 2), &element));
    EXPECT_EQ(TextOf(m_ctxt, element), "deep");
    ZRValueRelease(element);
}

// Adds enough keys to make the container's storage grow, and checks that the last one is still in
// place.
TEST_F(VariableTest, ContainersHoldManyKeys)
{
    ZRContainer container;
    for (int i = 0; i < 20; ++i) {
        ZRNameRef key;
        ASSERT_TRUE(ZRNameCreateWithIndex(i, &key));
        ASSERT_TRUE(container.AddKey(key));
        // The test gives up its reference straight after AddKey, so the container must hold its
        // own for the path to stay valid.
        ZRValueRelease(key);
    }
    EXPECT_EQ(container.GetPath().m_count, 20u);
    EXPECT_TRUE(ZRNameIsEqualTo(container.GetPath().m_data[19], ZRNAME("19"), kZRStringOptionExact));
}

// Each way of setting the result leaves its own ZRresultmode: 1, 2 or 0. The number is set while
// the mode is 2, so the 0 shows that it is reset and not just left alone.
TEST_F(VariableTest, ResultModes)
{
    ZRExecContextSetResultForIt(&m_ctxt, kZRTrue);
    EXPECT_EQ(ZRresultmode, 1u);
    ZRExecContextSetResultAndClearIt(&m_ctxt, kZRTrue);
    EXPECT_EQ(ZRresultmode, 2u);
    ZRExecContextSetResultToNumber(&m_ctxt, 1.5);
    EXPECT_EQ(ZRresultmode, 0u);
    EXPECT_EQ(TextOf(m_ctxt, ZRresult->GetValueRef()), "1.5");
    EXPECT_TRUE(m_ctxt.SetResultToCString("done"));
    EXPECT_EQ(TextOf(m_ctxt, ZRresult->GetValueRef()), "done");
    ZRExecContextClearResult(&m_ctxt);
    EXPECT_TRUE(ZRresult->IsClear());
}

// A put into the message variable prints: "hello" gains a line end, "line\n" does not get a second
// one, and the second put adds to the output even though its mode is kZRPutInto.
TEST_F(VariableTest, MessageVariableWritesToStandardOutput)
{
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ZRmessagevariable->PutValue(m_ctxt, Text("hello").Get(), kZRPutInto));
    ASSERT_TRUE(ZRmessagevariable->PutValue(m_ctxt, Text("line\n").Get(), kZRPutInto));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\nline\n");
}

// Covers the startup rule read from ZRNOFILES, the error each denied category reports, and
// permissions that cannot be given back.
TEST_F(VariableTest, SecureModeDenials)
{
    using Check = bool (*)(ZRExecContext*);
    struct Case { Check check; const char* line; };
    static const Case kCases[] = {
        {ZRSecurityEnsureCanAccessDisk, "679,0,0"},  {ZRSecurityEnsureCanUseNetwork, "680,0,0"},
        {ZRSecurityEnsureCanStartProcess, "681,0,0"}, {ZRSecurityEnsureCanPrint, "684,0,0"},
        {ZRSecurityEnsureCanRecord, "685,0,0"},
    };
    // The value counts, not the mere presence of the entry: "0" leaves all categories open and "1"
    // denies them all.
    setenv("ZRNOFILES", "0", 1);
    ZRsecuremode = 0;
    ZRSecurityApplyStartupRule(false);
    EXPECT_EQ(ZRsecuremode, 0u);
    setenv("ZRNOFILES", "1", 1);
    ZRSecurityApplyStartupRule(false);
    EXPECT_EQ(ZRsecuremode, kZRSecurityAllCategories);
    unsetenv("ZRNOFILES");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ZRExecContext ctxt;
        // A position other than zero is set on purpose: a denial must still be recorded at 0,0,
        // not at 7,2.
        ctxt.SetLineAndColumn(7, 2);
        EXPECT_FALSE(c.check(&ctxt));
        EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
        ZRAutoRef<ZRStringRef> errors;
        ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
        EXPECT_STREQ(ZRStringGetCString(errors.Get()), c.line);
        uint16_t line, column;
        ZRexecerrors.GetFirstPosition(&line, &column);
        EXPECT_EQ(line, 0);
        // Without this the next case would read this line ahead of its own and fail the
        // comparison.
        ZRErrorListClear(&ZRexecerrors);
    }
    ZRsecuremode = 0;
    // The argument is the set of categories to allow, here all but the network. The second call
    // asks for all of them, yet the network stays denied, so a later call cannot widen what an
    // earlier one took away.
    ZRSecuritySetPermissions(kZRSecurityAllCategories & ~(1u << kZRSecurityCategoryNetwork));
    ZRSecuritySetPermissions(kZRSecurityAllCategories);
    EXPECT_EQ(ZRSecurityGetPermissions(), kZRSecurityAllCategories & ~(1u << kZRSecurityCategoryNetwork));
    ZRExecContext ctxt;
    EXPECT_TRUE(ZRSecurityEnsureCanAccessDisk(&ctxt));
    EXPECT_FALSE(ZRSecurityEnsureCanUseNetwork(&ctxt));
    ZRErrorListClear(&ZRexecerrors);
}

}  // namespace

#include "exec/parameter.h"
#include "syntax/script_point.h"

namespace {

// Reads the list without emptying it, so the caller has to clear it before the next case.
std::string ParseErrors()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRparseerrors.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

// Parses the subscripts that follow a variable's name. Parsing ends normally at the first thing
// that is not a subscript, so "[1][\"b\"] + 2" gives 2 keys and an empty text gives none.
TEST_F(VariableTest, ParsingKeys)
{
    struct Case { std::string text; ZRParseStatus status; uint32_t keys; const char* error; };
    std::string many;
    // Builds 256 subscripts, one more than a reference takes, so the last one is what fails with
    // 442.
    for (int i = 0; i < 256; ++i)
        many += "[1]";
    // In "[1, 2][3]" the list inside the first brackets counts as one key, which makes 2 and not
    // 3.
    const Case kCases[] = {
        {"[1][\"b\"] + 2", kZRParseNormal, 2, nullptr},
        {"[1, 2][3]", kZRParseNormal, 2, nullptr},
        {"", kZRParseNormal, 0, nullptr},
        {"[1", kZRParseError, 0, "443,"},
        {"[]", kZRParseError, 0, "442,"},
        {many, kZRParseError, 255, "442,"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRScriptPoint point;
        // The string's holder is gone once this statement ends, while ParseKeys reads from the
        // point later, so the point must keep the text alive itself.
        ASSERT_TRUE(ZRScriptPointInitWithText(point, Text(c.text.c_str()).Get()));
        ZRVariable variable(ZRNAME("v"));
        ZRVarRef reference(&variable);
        EXPECT_EQ(reference.ParseKeys(point), c.status);
        if (c.status == kZRParseNormal) {
            EXPECT_EQ(reference.GetKeyCount(), c.keys);
        }
        if (c.error != nullptr) {
            // A line end is put in front so that the first entry also starts after one. Searching
            // for "\n442," then matches the start of an entry and not digits inside another, such
            // as "1442,".
            const std::string errors = std::string("\n").append(ParseErrors());
            EXPECT_NE(errors.find(std::string("\n") + c.error), std::string::npos) << errors;
        }
        ZRErrorListClear(&ZRparseerrors);
    }
}

// A parameter takes its value from an expression, from a container bound by reference, or from
// what was stored in it directly.
TEST_F(VariableTest, ParametersEvaluateAndBind)
{
    class FailingNode : public ZRExpression {
    public:
        void Eval(ZRExecContext& ctxt, ZRExecValue&) override { ctxt.ThrowError(7); }
    };
    ZRParameter failing;
    failing.m_expression = new (std::nothrow) FailingNode();
    ZRExecValue value;
    // Both errors below carry this position, since they are thrown through the same context.
    m_ctxt.SetLineAndColumn(2, 3);
    EXPECT_FALSE(failing.EvalExpression(m_ctxt, value));
    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    // The expression's own error 7 comes first, then EvalExpression adds 380 to say that a
    // parameter failed. The order tells cause from consequence.
    EXPECT_STREQ(ZRStringGetCString(errors.Get()), "7,2,3\n380,2,3");
    ZRErrorListClear(&ZRexecerrors);
    m_ctxt.SetStatus(kZRExecStatusNormal);

    // With neither an expression nor a container, Eval still succeeds and gives a value that reads
    // as "". The caller releases it.
    ZRParameter empty;
    ZRValueRef bound;
    ASSERT_TRUE(empty.Eval(m_ctxt, &bound));
    EXPECT_EQ(TextOf(m_ctxt, bound), "");
    ZRValueRelease(bound);
    empty.SetReal(1.5);
    EXPECT_EQ(TextOf(m_ctxt, ZRParameterGetValueRef(&empty)), "1.5");

    ZRVariable* y = Global("y");
    ASSERT_TRUE(y->PutValue(m_ctxt, Text("caller").Get(), kZRPutInto));
    ZRContainer container;
    container.SetVariable(y);
    ZRParameter byReference;
    byReference.m_container = &container;
    // Eval reads through the container, so the parameter gives the current value of y without an
    // expression.
    ASSERT_TRUE(byReference.Eval(m_ctxt, &bound));
    EXPECT_EQ(TextOf(m_ctxt, bound), "caller");
    ZRValueRelease(bound);
    byReference.ClearValue();

    // The parameters at both ends have no expression, so the count must pass over a null one and
    // go on along m_next. Just the middle parameter is a variable reference, which gives 1.
    ZRParameter list[3];
    list[0].m_next = &list[1];
    list[1].m_next = &list[2];
    list[1].m_expression = new (std::nothrow) ZRVarRef(y);
    EXPECT_EQ(ZRParameterListCountVarRefs(&list[0]), 1u);
}

}  // namespace
