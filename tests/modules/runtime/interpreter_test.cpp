// Running module handlers: typed stores, conditions, calls between handlers, groups, builtin loops
// through their shims, and the positions an error collects on its way out.
#include <gtest/gtest.h>

#include <utility>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_instance.h"

namespace {

// Names a module body uses without declaring them must be imported here or in the body itself. The
// arithmetic test at the end, for example, adds its own import of QVSInt.
constexpr const char* kHeader = R"(
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
import type string from __builtin__
import type boolean from __builtin__
import type bool from __builtin__
import type uint from __builtin__
import handler RepeatCounted from __builtin__
import handler Throw from __builtin__
)";

std::string Module(const char* name, const char* body)
{
    // The first operand is a std::string because two plain character pointers cannot be added. The
    // module line has to stay first and in this exact form, since the widget test further down
    // searches for it and extends it.
    return std::string("module ") + name + "\n" + kHeader + body;
}

// The caller owns the number returned, so the tests put it straight into a ZRAutoRef. The check is
// EXPECT_TRUE because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
ZRNumberRef Number(int32_t value)
{
    ZRNumberRef number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, &number));
    return number;
}

// Adds the list's count to first: a native the tests bind by name in the program itself.
extern "C" [[gnu::used]] ZRValueRef wexmoral_test_count_plus(ZRValueRef items, ZRValueRef first)
{
    ZRNumberRef out;
    uint32_t count = 0;
    uint64_t iterator = 0;
    ZRValueRef element;
    // Only the elements are counted. The iterator starts at zero and carries the position from one
    // step to the next.
    while (ZRProperListIterate(reinterpret_cast<ZRProperListRef>(items), &iterator, &element))
        ++count;
    // Sum passes a list holding total twice, so with total at 3 this gives 3 + 2 - 1 = 4, one more
    // per call. The sum is done in double from the left, so an empty list subtracts one and does
    // not wrap the unsigned count.
    ZRNumberCreateWithReal(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(first)) + count - 1, &out);
    return out;
}

TEST(Interpreter, LoopsAndForeignCalls)
{
    // The loop runs on count, a uint copy of times, because RepeatCounted has to change its
    // counter for the loop to end. Each pass replaces total with total plus one, so the result
    // equals the number of passes. Count is declared after Sum, so a call may name a handler that
    // comes later in the module.
    ScopedModule module(Module("test.run.sum", R"(
handler Sum(in times as number) returns number public
  local count as uint
  local total as number
  assign count, times
  assignconst total, 0
again:
  invoke RepeatCounted, t0, count
  jumpiffalse t0, done
  list t1, total, total
  invoke Count, total, t1, total
  jump again
done:
  return total
end handler
foreign handler Count(in items as any, in first as number) returns any binds "c:wexmoral_test_count_plus"
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    // Zero must leave the loop before its first pass and return the initial 0, one makes a single
    // pass, and five shows that the jump back works repeatedly.
    for (int32_t times : {0, 1, 5}) {
        SCOPED_TRACE(times);
        ZRAutoRef<ZRNumberRef> argument(Number(times));
        ZRAutoRef<ZRValueRef> result;
        // The module declares Sum and the call asks for sum, so this also covers finding a handler
        // whatever the case of its name.
        ASSERT_TRUE(CallHandler(instance, "sum", {argument.Get()}, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(result.Get())), double(times));
    }
}

TEST(Interpreter, RuntimeErrors)
{
    // Every handler here has to load and fail only when it runs, which is why the instance is
    // asserted before any call. Reset assigns t0 first, to show that reset makes a register
    // unassigned again. CallsWrong passes no argument to a handler with one parameter; the t0 in
    // its invoke receives the result.
    ScopedModule module(Module("test.run.errors", R"(
handler Unassigned() returns any public
  return t0
end handler
handler Reset() returns any public
  assignconst t0, 1
  reset t0
  return t0
end handler
handler NotBoolean() returns any public
  assignconst t0, "text"
  jumpiffalse t0, out
out:
  return
end handler
handler ArrayKey() returns any public
  assignconst t0, 1
  array t1, t0, t0
  return t1
end handler
handler WrongType() returns string public
  assignconst t0, 1
  return t0
end handler
handler OutLeft(out result as number) returns any public
  return
end handler
handler CallsOutLeft() returns any public
  invoke OutLeft, t0, t1
  return t0
end handler
handler Wrong(in a as number) returns any public
  return a
end handler
handler CallsWrong() returns any public
  invoke Wrong, t0
  return t0
end handler
handler Thrown() returns any public
  assignconst t0, "boom"
  invoke Throw, t1, t0
  return
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    // A null message skips the message check, and the type quorvane.lang.generic skips the type
    // check, so Thrown is judged by its text alone.
    struct Case {
        const char* handler;
        const char* type;
        const char* message;
    };
    // The two spaces in "variable  in" are intended: t0 is a register without a declared name, so
    // the name between them is empty. OutLeft has a named parameter and reports "result".
    // CallsOutLeft expects that same text, naming the callee whose out parameter stayed unassigned
    // and not the caller.
    const Case cases[] = {
        {"Unassigned", "quorvane.lang.VariableUsedBeforeAssignedError",
         "Variables must be assigned before being used - variable  in test.run.errors.Unassigned"},
        {"Reset", "quorvane.lang.VariableUsedBeforeAssignedError",
         "Variables must be assigned before being used - variable  in test.run.errors.Reset"},
        {"NotBoolean", "quorvane.lang.NotABooleanValueError", "Value is not a boolean"},
        {"ArrayKey", "quorvane.lang.NotAStringValueError", "Value is not a string"},
        {"WrongType", "quorvane.lang.ReturnValueTypeError", nullptr},
        {"OutLeft", "quorvane.lang.VariableUsedBeforeAssignedError",
         "Variables must be assigned before being used - variable result in test.run.errors.OutLeft"},
        {"CallsOutLeft", "quorvane.lang.VariableUsedBeforeAssignedError",
         "Variables must be assigned before being used - variable result in test.run.errors.OutLeft"},
        {"CallsWrong", "quorvane.lang.WrongNumberOfArgumentsError",
         "Wrong number of arguments passed to handler test.run.errors.Wrong"},
        {"Thrown", "quorvane.lang.generic", "boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        ZRAutoRef<ZRValueRef> result;
        std::vector<ZRValueRef> arguments;
        ZRValueRef out = nullptr;
        // OutLeft declares one out parameter, so it needs one argument slot even though nothing is
        // passed in. With an empty list the call would have the wrong number of arguments and
        // never get as far as the unassigned result.
        if (std::string(c.handler) == "OutLeft")
            arguments.push_back(kZRNull);
        EXPECT_FALSE(CallHandler(instance, c.handler, arguments, result.Out()));
        std::string message;
        std::string type = TakeErrorTypeName(&message);
        if (std::string(c.type) != "quorvane.lang.generic") {
            EXPECT_EQ(type, c.type);
        }
        if (c.message != nullptr) {
            EXPECT_EQ(message, c.message);
        }
        (void)out;
    }
}

// Calls the handler value back from native code, as a sort calls its compare handler.
extern "C" [[gnu::used]] ZRValueRef wexmoral_test_call_back(ZRValueRef handler)
{
    ZRValueRef result = nullptr;
    // A null return tells the interpreter that the native failed. The error raised in the inner
    // run is left as it is, so the test can find the recursion message after it has passed through
    // many natives.
    if (!ZRHandlerInvoke(reinterpret_cast<ZRHandlerRef>(handler), nullptr, 0, &result))
        return nullptr;
    // A handler that succeeds without a result must not look like a failure, so null becomes the
    // null constant. It is retained because the caller takes over a reference to whatever is
    // returned.
    return result != nullptr ? result : ZRValueRetain(kZRNull);
}

// Recursion runs out of neither memory nor machine stack: calls between handlers stop at a depth
// that no sound module reaches, and so do runs begun again from natives.
TEST(Interpreter, RecursionStopsAtALimit)
{
    // Deep calls itself directly, with one less left at each level. Nest goes through native code:
    // Again fetches itself as a handler value and has CallBack invoke it, so every level starts a
    // new run on the machine stack. CallBack passes no arguments, so the remaining depth travels
    // in the module variable mLeft, which Again must store before it calls on.
    ScopedModule module(Module("test.run.deep", R"(
variable mLeft as uint
handler Deep(in pLeft as uint) returns any public
  local left as uint
  assign left, pLeft
  invoke RepeatCounted, t0, left
  jumpiffalse t0, done
  invoke Deep, t1, left
  return t1
done:
  return left
end handler
handler Nest(in pLeft as uint) returns any public
  store pLeft, mLeft
  invoke Again, t0
  return t0
end handler
handler Again() returns any public
  fetch t1, mLeft
  invoke RepeatCounted, t0, t1
  jumpiffalse t0, done
  store t1, mLeft
  fetch t2, Again
  invoke CallBack, t3, t2
  return t3
done:
  return t1
end handler
foreign handler CallBack(in pHandler as any) returns any binds "c:wexmoral_test_call_back"
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    struct Case {
        const char* handler;
        int32_t depth;
        bool reached;
    };
    // The two ways of recursing stop at very different depths: direct calls somewhere between
    // 50000 and 200000, runs begun from natives between 40 and 100. The cases only bracket the
    // limits, so either may be tuned within its range without touching the test.
    const Case cases[] = {
        {"Deep", 50000, true}, {"Deep", 200000, false}, {"Nest", 40, true}, {"Nest", 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handler << " " << c.depth);
        ZRAutoRef<ZRNumberRef> depth(Number(c.depth));
        ZRAutoRef<ZRValueRef> result;
        EXPECT_EQ(CallHandler(instance, c.handler, {depth.Get()}, result.Out()), c.reached);
        std::string message;
        TakeErrorTypeName(&message);
        // The message is read after successful runs too, where it must stay empty. A run that
        // reached its depth but left an error pending would show up here.
        EXPECT_EQ(message, c.reached ? "" : "recursion limit reached");
    }
}

TEST(Interpreter, ValuesListsArraysAndOutParameters)
{
    // Array's two keys differ only in case, "A" with 1 and "a" with 2. In Swap the order of the
    // stores matters: b takes the old value of a before a is overwritten, so CallsSwap, starting
    // from 7, returns the list "changed", 7.
    ScopedModule module(Module("test.run.values", R"(
handler Array() returns any public
  assignconst t0, "A"
  assignconst t1, "a"
  assignconst t2, 1
  assignconst t3, 2
  array t4, t0, t2, t1, t3
  return t4
end handler
handler Swap(inout a as any, out b as any) returns nothing public
  assign b, a
  assignconst a, "changed"
  return
end handler
handler CallsSwap() returns any public
  assignconst t0, 7
  invoke Swap, t2, t0, t1
  list t3, t0, t1
  return t3
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);

    ZRAutoRef<ZRValueRef> array;
    ASSERT_TRUE(CallHandler(instance, "Array", {}, array.Out())) << TakeErrorMessage();
    // This is an assertion and not an expectation because the cast below is valid only for an
    // array.
    ASSERT_EQ(ZRValueGetTypeCode(array.Get()), kZRValueTypeCodeArray);
    ZRValueRef value;
    // The fetched value is borrowed from the array and is not released here, so it may be used
    // only while array holds its reference. The later pair must win, which gives 2.
    ASSERT_TRUE(ZRArrayFetchValue(reinterpret_cast<ZRArrayRef>(array.Get()), false, ZRNAME("a"), &value));
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(value)), 2);

    ZRAutoRef<ZRValueRef> swapped;
    ASSERT_TRUE(CallHandler(instance, "CallsSwap", {}, swapped.Out())) << TakeErrorMessage();
    auto list = reinterpret_cast<ZRProperListRef>(swapped.Get());
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list, 0))), "changed");
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, 1))), 7);

    // From outside, out and inout arguments are written back into the array.
    ZRValueRef arguments[2] = {ZRValueRetain(kZRTrue), ZRValueRetain(kZRNull)};
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(ZRScriptCallHandlerOfInstance(instance, ZRNAME("swap"), arguments, 2, result.Out()))
        << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(arguments[0])), "changed");
    // Comparing pointers is enough, because b receives the very value that was passed in as a.
    EXPECT_EQ(arguments[1], kZRTrue);
    // These release what the slots hold after the call, not the constants that were put in.
    ZRValueRelease(arguments[0]);
    ZRValueRelease(arguments[1]);
}

TEST(Interpreter, GroupsChooseTheClosestMember)
{
    // A 1 fits each member of Loose, but neither any nor optional number counts as closer, so the
    // choice fails. Exact adds a plain number parameter, which beats both. In WithOthers the
    // event, the variable and the type would fit a number better than TakesAny, yet TakesAny must
    // be chosen as the one real handler.
    ScopedModule module(Module("test.run.group", R"(
handler TakesAny(in a as any) returns any
  assignconst t0, "any"
  return t0
end handler
handler TakesOptional(in a as optional number) returns any
  assignconst t0, "optional"
  return t0
end handler
handler TakesNumber(in a as number) returns any
  assignconst t0, "number"
  return t0
end handler
group Loose = TakesAny, TakesOptional
group Exact = TakesAny, TakesOptional, TakesNumber
-- Members that are not handlers are never chosen, however well their signatures fit.
event Changed(in a as number) returns any
type Signature = handler(in a as number) returns any
variable Callback as Signature
group WithOthers = Changed, Callback, Signature, TakesAny
handler CallLoose() returns any public
  assignconst t0, 1
  invoke Loose, t1, t0
  return t1
end handler
handler CallExact() returns any public
  assignconst t0, 1
  invoke Exact, t1, t0
  return t1
end handler
handler CallWithOthers() returns any public
  assignconst t0, 1
  invoke WithOthers, t1, t0
  return t1
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    // A tie is an error; the group's order does not settle it in favour of the first member.
    EXPECT_FALSE(CallHandler(instance, "CallLoose", {}, result.Out()));
    std::string message;
    EXPECT_EQ(TakeErrorTypeName(&message), "quorvane.lang.NoMatchingHandlerError");
    // Only the part listing the candidates is checked, with their names in the order the group
    // gives them.
    EXPECT_NE(message.find("possible handlers (TakesAny,TakesOptional)"), std::string::npos) << message;
    ASSERT_TRUE(CallHandler(instance, "CallExact", {}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(result.Get())), "number");
    ASSERT_TRUE(CallHandler(instance, "CallWithOthers", {}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(result.Get())), "any");
}

TEST(Interpreter, ErrorsCollectOnePositionPerFrame)
{
    // Each line directive sets the row for the instructions after it. Inner fails at row 30 by
    // returning an unassigned register, and the error then passes through the invokes at rows 20
    // and 10.
    ScopedModule module(Module("test.run.unwind", R"(
file unwind.src
handler Outer() returns any public
  line 10
  invoke Middle, t0
  return t0
end handler
handler Middle() returns any
  line 20
  invoke Inner, t0
  return t0
end handler
handler Inner() returns any
  line 30
  return t0
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    EXPECT_FALSE(CallHandler(instance, "Outer", {}, result.Out()));
    ZRErrorRef error;
    // Catching hands the error over to the test, which is why it is released at the end.
    ASSERT_TRUE(ZRErrorCatch(&error));
    // There is one level for each of the three handlers, and the native call that started Outer
    // adds none. Level 0 is the innermost frame, so the rows read 30, 20, 10.
    ASSERT_EQ(ZRErrorGetDepth(error), 3u);
    EXPECT_EQ(ZRErrorGetRowAtLevel(error, 0), 30u);
    EXPECT_EQ(ZRErrorGetRowAtLevel(error, 1), 20u);
    EXPECT_EQ(ZRErrorGetRowAtLevel(error, 2), 10u);
    EXPECT_EQ(ZRErrorGetColumnAtLevel(error, 0), 1u);
    ZRValueRelease(error);
}

}  // namespace

namespace {

int beforeCalls = 0;
int afterCalls = 0;

// The host pointer is returned as the answer so that After can check that it receives what Before
// gave for the same call.
void* Before(ZRScriptInstanceRef, void* host, ZRValueRef*, uint32_t)
{
    ++beforeCalls;
    return host;
}

void After(ZRScriptInstanceRef, void* host, void* answer)
{
    // A mismatch adds 100, so a wrong pair can never pass for the single matching call the test
    // expects.
    afterCalls += host == answer ? 1 : 100;
}

TEST(Interpreter, CallsAcrossModulesAndAroundWidgets)
{
    ScopedModule library(Module("test.run.library", R"(
variable stored as number public
handler Twice(in value as number) returns any public
  list t0, value, value
  return t0
end handler
handler Stored() returns any public
  fetch t0, stored
  return t0
end handler
)"));
    // The library is made usable first, because the user module below imports its handler and its
    // variable by name.
    ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(library.Get())) << TakeErrorMessage();
    std::string user = Module("test.run.user", R"(
use test.run.library
import handler Twice from test.run.library
import variable stored from test.run.library
handler Run(in value as number) returns any public
  store value, stored
  invoke Twice, t0, value
  return t0
end handler
)");
    // The text replaced is exactly 20 characters long and stands at the very start, where Module
    // put it. Changing either the name or the length alone would damage the header line.
    user.replace(user.find("module test.run.user"), 20, "module test.run.user kind 3");
    ScopedModule widget(user);
    ZRScriptInstanceRef instance = widget.Instance();
    ASSERT_NE(instance, nullptr);
    // Its value is never used; the variable only provides an address that the callbacks can
    // recognise.
    int host = 0;
    ZRScriptSetInstanceHostPtr(instance, &host);
    ZRScriptSetWidgetCallbacks(Before, After);
    ZRAutoRef<ZRNumberRef> five(Number(5));
    ZRAutoRef<ZRValueRef> result;
    // The outcome is kept in a variable so that the callbacks are removed before the assertion,
    // which may leave the test. They are set without naming an instance, so they would otherwise
    // stay in place for later tests.
    bool ran = CallHandler(instance, "Run", {five.Get()}, result.Out());
    ZRScriptSetWidgetCallbacks(nullptr, nullptr);
    ASSERT_TRUE(ran) << TakeErrorMessage();
    // One pair is expected although Run calls on into Twice: the call into the library module
    // brings no second pair.
    EXPECT_EQ(beforeCalls, 1);
    EXPECT_EQ(afterCalls, 1);
    ASSERT_EQ(ZRValueGetTypeCode(result.Get()), kZRValueTypeCodeProperList);

    // The store reached the library's shared instance.
    ZRScriptInstanceRef shared;
    // Asking again for an instance of the library must give the one that Run stored into, so
    // Stored returns 5 and not an unassigned variable.
    ASSERT_TRUE(ZRScriptCreateInstanceOfModule(library.Get(), &shared));
    ZRAutoRef<ZRValueRef> stored;
    ASSERT_TRUE(CallHandler(shared, "Stored", {}, stored.Out())) << TakeErrorMessage();
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(stored.Get())), 5);
    ZRScriptReleaseInstance(shared);
}

// A handler value the next call takes over, as a native would hand one back.
ZRValueRef lentHandler = nullptr;

// No C++ code calls this function; the borrower module binds it by its name as text, so the
// attribute keeps it from being dropped as unused.
extern "C" [[gnu::used]] ZRValueRef wexmoral_test_take_lent_handler()
{
    // The reference moves to the caller and the global is emptied in one step. Were a second
    // holder to remain here, the handler value would not be the last one and the test would prove
    // nothing.
    return std::exchange(lentHandler, nullptr);
}

// The handler value is the last holder of its instance, and so of its module, and the call writes
// over its register as it ends: the frame still reads the callee's signature for the second
// parameter after that write.
TEST(Interpreter, ACalleeOutlivesTheValueItWasCalledThrough)
{
    {
        // The inner block ends the lender's module and instance references before the borrower
        // runs, leaving the handler value alone to keep them alive.
        ScopedModule lender(Module("test.run.lender", R"(
handler Swap(inout pValue as any, in pOther as any) returns any public
  assignconst pValue, "swapped"
  return pOther
end handler
handler Lend() returns any public
  fetch t0, Swap
  return t0
end handler
)"));
        ZRScriptInstanceRef instance = lender.Instance();
        ASSERT_NE(instance, nullptr);
        // The result goes into the plain global and not into a ZRAutoRef, so its reference
        // survives the end of the block.
        ASSERT_TRUE(CallHandler(instance, "Lend", {}, &lentHandler)) << TakeErrorMessage();
    }
    // In the invokeindirect, t0 is both the handler called and its inout argument, t1 takes the
    // result and t2 is the second argument. When Swap ends, "swapped" is written over t0 and drops
    // the last reference to the handler, while the rest of the frame still has to be finished. The
    // list then holds "swapped" and "other".
    ScopedModule borrower(Module("test.run.borrower", R"(
handler Run() returns any public
  invoke Take, t0
  assignconst t2, "other"
  invokeindirect t0, t1, t0, t2
  list t3, t0, t1
  return t3
end handler
foreign handler Take() returns any binds "c:wexmoral_test_take_lent_handler"
)"));
    ZRScriptInstanceRef instance = borrower.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "Run", {}, result.Out())) << TakeErrorMessage();
    auto list = reinterpret_cast<ZRProperListRef>(result.Get());
    ASSERT_EQ(ZRProperListGetLength(list), 2u);
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list, 0))), "swapped");
    EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list, 1))), "other");
    // This confirms that Take really gave its reference away, so the register was the last holder.
    EXPECT_EQ(lentHandler, nullptr);
}

}  // namespace

namespace {

TEST(Interpreter, BuiltinArithmeticThroughItsShims)
{
    // In Add, the first call leaves left plus right in t1 and the second adds right to t1 in
    // place: 2 + 3 = 5, then 5 + 3 = 8. Overflow first stores 2147483647 into a local typed
    // QVSInt, so that the integer addition of 1 goes past the largest 32-bit signed value.
    ScopedModule module(Module("test.run.arithmetic", R"(
use com.quorvane.arithmetic
use com.quorvane.foreign
import type QVSInt from com.quorvane.foreign
import handler EvalNumberPlusNumber from com.quorvane.arithmetic
import handler ExecAddNumberToNumber from com.quorvane.arithmetic
import handler EvalIntegerPlusInteger from com.quorvane.arithmetic
handler Add(in left as number, in right as number) returns any public
  invoke EvalNumberPlusNumber, t0, left, right, t1
  invoke ExecAddNumberToNumber, t2, right, t1
  return t1
end handler
handler Overflow() returns any public
  local big as QVSInt
  assignconst t0, 2147483647
  assign big, t0
  assignconst t0, 1
  invoke EvalIntegerPlusInteger, t1, big, t0, t2
  return t2
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRNumberRef> two(Number(2)), three(Number(3));
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "Add", {two.Get(), three.Get()}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(result.Get())), 8.0);
    // The native's own error comes back through the shim.
    EXPECT_FALSE(CallHandler(instance, "Overflow", {}, result.Out()));
    // Only the presence of a message is checked, so the native's wording may change freely.
    EXPECT_NE(TakeErrorMessage(), "");
}

}  // namespace
