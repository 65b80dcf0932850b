// The library's natives called from module code through the interpreter's foreign calls, bound by
// name: in parameters by value, out and inout parameters through the addresses of their storages,
// results as new references, and failures as the module's errors.
#include <gtest/gtest.h>

#include <string>

#include "foundation/foreign.h"
#include "library_test_support.h"
#include "modules/runtime/module_fixture.h"
#include "modules/standard_library.h"

namespace {

// Module text shared by both tests. In an invoke line the first register after the handler's name
// takes the call's result, and the arguments follow in the order the foreign handler declares
// them: in Sum, t0 is the unused result and t1 receives the out value that is returned. Parameter
// order and modes must stay in step with the natives' C signatures, since a binds string names
// only the function. Join declares its local as optional because it starts as null.
constexpr const char* kModule = R"(module test.library.calls
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
import type string from __builtin__
import type data from __builtin__
import type list from __builtin__
type cbool = foreign "ZRForeignCBoolTypeInfo"
type sint = foreign "ZRForeignSIntTypeInfo"
foreign handler Plus(in left as number, in right as number, out value as number) returns nothing binds "c:ZRArithmeticEvalNumberPlusNumber"
foreign handler AddInteger(in value as sint, inout target as sint) returns nothing binds "c:ZRArithmeticExecAddIntegerToInteger"
foreign handler Push(in value as optional any, in isFront as cbool, inout target as list) returns nothing binds "c:ZRListExecPushSingleElementOnto"
foreign handler Pop(in isFront as cbool, inout source as list) returns optional any binds "c:ZRListExecPopElement"
foreign handler PutBytesAfter(in source as data, inout target as optional data) returns nothing binds "c:ZRBinaryExecPutBytesAfter"
foreign handler PutStringAfter(in source as string, inout target as optional string) returns nothing binds "c:ZRStringExecPutStringAfter"
variable kept as optional any
handler Holders(in element as any) returns any public
  local items as list
  local copy as list
  list items
  assignconst t0, false
  invoke Push, t1, element, t0, items
  assign copy, items
  store items, kept
  invoke Push, t1, element, t0, items
  invoke Push, t1, items, t0, items
  fetch t2, kept
  list t3, items, copy, t2
  return t3
end handler
handler DataHolders(in first as data, in second as data) returns any public
  local joined as optional data
  local copy as optional data
  assignconst joined, null
  invoke PutBytesAfter, t0, first, joined
  invoke PutBytesAfter, t0, first, joined
  assign copy, joined
  invoke PutBytesAfter, t0, second, joined
  list t1, joined, copy
  return t1
end handler
handler TextHolders(in first as string, in second as string) returns any public
  local text as optional string
  local copy as optional string
  assignconst text, null
  invoke PutStringAfter, t0, first, text
  invoke PutStringAfter, t0, first, text
  assign copy, text
  invoke PutStringAfter, t0, second, text
  invoke PutStringAfter, t0, text, text
  list t1, text, copy
  return t1
end handler
handler Sum(in left as number, in right as number) returns any public
  invoke Plus, t0, left, right, t1
  return t1
end handler
handler AddIntegers(in left as number, in right as number) returns any public
  local total as sint
  assign total, right
  invoke AddInteger, t0, left, total
  return total
end handler
handler PushTwiceAndPop(in first as any, in second as any) returns any public
  local items as list
  list items
  assignconst t0, false
  invoke Push, t1, first, t0, items
  invoke Push, t1, second, t0, items
  invoke Pop, t2, t0, items
  list t3, t2, items
  return t3
end handler
handler PopEmpty() returns any public
  local items as list
  list items
  assignconst t0, true
  invoke Pop, t1, t0, items
  return t1
end handler
handler Join(in first as data, in second as data) returns any public
  local joined as optional data
  assignconst joined, null
  invoke PutBytesAfter, t0, first, joined
  invoke PutBytesAfter, t0, second, joined
  return joined
end handler
)";

// Runs handlers over numbers, a foreign integer, lists and data. A failing call makes CallHandler
// return false and leaves an error, which is read before the next call is made.
TEST(LibraryThroughInterpreter, NativesTakeAndGiveValues)
{
    ScopedModule module(kModule);
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> result;

    ZRAutoRef<ZRNumberRef> one = Integer(1), two = Integer(2), most = Integer(2147483647);
    ASSERT_TRUE(CallHandler(instance, "Sum", {one.Get(), two.Get()}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(result.Get())), 3);

    ASSERT_TRUE(CallHandler(instance, "AddIntegers", {one.Get(), two.Get()}, result.Out())) << TakeErrorMessage();
    // AddIntegers keeps its total in a sint local, so the handler returns a foreign value and not
    // a number. The type is checked first because the contents are then read as an int32_t.
    ASSERT_EQ(ZRValueGetTypeCode(result.Get()), kZRValueTypeCodeForeignValue);
    EXPECT_EQ(*static_cast<int32_t*>(ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(result.Get()))),
              3);
    // 1 + 2147483647 is one more than an int32_t can hold, so the native fails, and that failure
    // has to pass through the invoke and end the handler.
    EXPECT_FALSE(CallHandler(instance, "AddIntegers", {one.Get(), most.Get()}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "integer overflow");

    ZRAutoRef<ZRStringRef> a = Text("a"), b = Text("b");
    ASSERT_TRUE(CallHandler(instance, "PushTwiceAndPop", {a.Get(), b.Get()}, result.Out())) << TakeErrorMessage();
    // Both pushes go to the back, giving [a, b]; the pop with the same false flag takes b from the
    // back, and the list returned beside it has only a left.
    EXPECT_EQ(Describe(result.Get()), "[\"b\", [\"a\"]]");
    EXPECT_FALSE(CallHandler(instance, "PopEmpty", {}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "pop from empty list");

    ZRAutoRef<ZRDataRef> first = Bytes({1, 2}), second = Bytes({3});
    // joined starts as null, so the first append has no data to extend and must yield {1, 2}; the
    // second adds 3 behind it.
    ASSERT_TRUE(CallHandler(instance, "Join", {first.Get(), second.Get()}, result.Out())) << TakeErrorMessage();
    ASSERT_EQ(ZRValueGetTypeCode(result.Get()), kZRValueTypeCodeData);
    EXPECT_EQ(BytesOf(reinterpret_cast<ZRDataRef>(result.Get())), (std::vector<uint8_t>{1, 2, 3}));
}

// An inout target that only its register holds is changed where it is; one that another register,
// a module variable or another argument of the same call holds too is copied, so that no other
// holder sees the change.
TEST(LibraryThroughInterpreter, ChangesReachNoOtherHolder)
{
    ScopedModule module(kModule);
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> result;

    ZRAutoRef<ZRStringRef> a = Text("a");
    ASSERT_TRUE(CallHandler(instance, "Holders", {a.Get()}, result.Out())) << TakeErrorMessage();
    // After the first push items, copy and kept hold the same one-element list. The second push
    // makes items [a, a] and leaves the other two at [a]. The third passes items as both value and
    // target, so the nested element is the list as it was before that push, [a, a].
    EXPECT_EQ(Describe(result.Get()), "[[\"a\", \"a\", [\"a\", \"a\"]], [\"a\"], [\"a\"]]");

    ZRAutoRef<ZRDataRef> first = Bytes({1}), second = Bytes({2});
    ASSERT_TRUE(CallHandler(instance, "DataHolders", {first.Get(), second.Get()}, result.Out())) << TakeErrorMessage();
    auto* both = reinterpret_cast<ZRProperListRef>(result.Get());
    ASSERT_EQ(ZRProperListGetLength(both), 2u);
    // joined grows from null to {1} and then {1, 1}, where copy takes hold of it, so the append of
    // 2 must leave copy at two bytes.
    EXPECT_EQ(BytesOf(static_cast<ZRDataRef>(ZRProperListFetchElementAtIndex(both, 0))),
              (std::vector<uint8_t>{1, 1, 2}));
    EXPECT_EQ(BytesOf(static_cast<ZRDataRef>(ZRProperListFetchElementAtIndex(both, 1))), (std::vector<uint8_t>{1, 1}));
    // The caller's values are as they were.
    EXPECT_EQ(BytesOf(first.Get()), std::vector<uint8_t>{1});

    ZRAutoRef<ZRStringRef> ab = Text("ab"), c = Text("c");
    ASSERT_TRUE(CallHandler(instance, "TextHolders", {ab.Get(), c.Get()}, result.Out())) << TakeErrorMessage();
    // text goes ab, abab, then ababc once copy has kept abab. The last append has text as source
    // and target, so it must add just the five characters that were there when it began.
    EXPECT_EQ(Describe(result.Get()), "[\"ababcababc\", \"abab\"]");
    EXPECT_EQ(Utf8Of(ab.Get()), "ab");
}

}  // namespace
