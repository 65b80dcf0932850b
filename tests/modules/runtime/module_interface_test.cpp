// What a module shows of itself: the lists and queries of its exports and its interface text.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_instance.h"

namespace {

// Describes one module holding nearly every sort of definition and compares what the runtime
// reports about it with this text. The module is linked against a small base module, then asked
// for lists of names, for the types of single exports and at last for its whole interface as text.
// Names turns the returned lists into strings so they can be compared directly. A second, odd
// module covers property accessors that have no type to report.
constexpr const char* kModule = R"(
module test.interface.shown
use __builtin__
use test.interface.base
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
import type string from __builtin__
import type Point from test.interface.base
type Size = record (width as number, height as optional number) public
type Callback = handler (in value as number, out text as string) returns nothing public
type Number2 = number public
type CDouble = foreign "ZRForeignDoubleTypeInfo" public
type CCall = foreign handler (in x as CDouble) returns CDouble public
constant Pi = 3.14 public
variable current as optional Point public
variable hidden as number
property Current get current set current public
event Changed(in value as number) returns nothing public
handler Measure(in what as string, inout size as Size) returns number public
  assignconst t0, 1
  return t0
end handler
handler Poke() returns nothing unsafe public
  return
end handler
foreign handler Abs(in x as CDouble) returns CDouble binds "c:fabs" public
)";

// Walks the list with an iterator that has to start at 0 and copies each name's text, treating
// every element as a name. The elements are not released here.
std::vector<std::string> Names(ZRProperListRef list)
{
    std::vector<std::string> names;
    uint64_t iterator = 0;
    ZRValueRef element;
    while (ZRProperListIterate(list, &iterator, &element))
        names.push_back(Utf8(ZRNameGetString(reinterpret_cast<ZRNameRef>(element))));
    return names;
}

TEST(ModuleInterface, ListsQueriesAndText)
{
    // The base has to be loaded before the module is linked, since Point is imported from it.
    // Being declared first, it is also released last.
    ScopedModule base("module test.interface.base\nuse __builtin__\nimport type number from __builtin__\n"
                      "type Point = record (x as number) public\n");
    ScopedModule module(kModule);
    ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(module.Get())) << TakeErrorMessage();

    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRScriptListHandlersOfModule(module.Get(), list.Out()));
    // Abs is public too but is a foreign handler, and those are not listed. Names come in the
    // order of the text.
    EXPECT_EQ(Names(list.Get()), (std::vector<std::string>{"Measure", "Poke"}));
    // The query finds Measure by a lower-case name, and parameter names are listed whatever their
    // mode, in or inout.
    ASSERT_TRUE(ZRScriptListHandlerParameterNamesOfModule(module.Get(), ZRNAME("measure"), list.Out()));
    EXPECT_EQ(Names(list.Get()), (std::vector<std::string>{"what", "size"}));
    ASSERT_TRUE(ZRScriptListPropertyNamesOfModule(module.Get(), list.Out()));
    EXPECT_EQ(Names(list.Get()), (std::vector<std::string>{"Current"}));
    ASSERT_TRUE(ZRScriptListEventNamesOfModule(module.Get(), list.Out()));
    EXPECT_EQ(Names(list.Get()), (std::vector<std::string>{"Changed"}));
    ASSERT_TRUE(ZRScriptListConstantNamesOfModule(module.Get(), list.Out()));
    EXPECT_EQ(Names(list.Get()), (std::vector<std::string>{"Pi"}));
    ASSERT_TRUE(ZRScriptListDependencyNamesOfModule(module.Get(), list.Out()));
    // All dependencies are listed here, including __builtin__, which the interface text below
    // leaves out.
    EXPECT_EQ(Names(list.Get()), (std::vector<std::string>{"__builtin__", "test.interface.base"}));

    ZRTypeInfoRef getter = nullptr, setter = nullptr;
    ASSERT_TRUE(ZRScriptQueryPropertyOfModule(module.Get(), ZRNAME("current"), &getter, &setter));
    // Both accessors name the variable current, so the property has one type for reading and
    // writing.
    EXPECT_TRUE(getter != nullptr && getter == setter);
    ZRValueRef pi;
    ASSERT_TRUE(ZRScriptQueryConstantOfModule(module.Get(), ZRNAME("PI"), &pi));
    // The name exists in the module, but as a variable that is not public, so it is no constant to
    // be found.
    EXPECT_FALSE(ZRScriptQueryConstantOfModule(module.Get(), ZRNAME("hidden"), &pi));
    ZRTypeInfoRef signature;
    ASSERT_TRUE(ZRScriptQueryHandlerSignatureOfModule(module.Get(), ZRNAME("Measure"), &signature));
    EXPECT_EQ(ZRHandlerTypeInfoGetParameterCount(signature), 2u);
    // This matches the handler list: a foreign handler has no signature to be had through this
    // query, even when exported.
    EXPECT_FALSE(ZRScriptQueryHandlerSignatureOfModule(module.Get(), ZRNAME("Abs"), &signature));

    ZRAutoRef<ZRStreamRef> stream;
    ASSERT_TRUE(ZRMemoryOutputStreamCreate(stream.Out()));
    ASSERT_TRUE(ZRScriptWriteInterfaceOfModule(module.Get(), stream.Get()));
    void* bytes;
    uint64_t size;
    ZRMemoryOutputStreamFinish(stream.Get(), &bytes, &size);
    // The length comes from the stream, so the text is built from pointer and size without
    // counting on a terminating zero. The finished buffer belongs to the caller, who frees it.
    std::string text(static_cast<char*>(bytes), size_t(size));
    ZRMemoryDeallocate(bytes);
    // The comparison is exact, down to indentation and the final line break. Left out are the use
    // of __builtin__, the variable that is not public, the property and the event. Constants
    // appear without their values, and foreign types and handlers without their binding strings.
    // Each remaining export keeps its place in the order of the text.
    EXPECT_EQ(text, R"(import module test.interface.shown
  use test.interface.base
  record type Size
    width as number
    height as optional number
  end type
  handler type Callback(in value as number, out text as string) returns nothing
  type Number2 is number
  foreign type CDouble
  foreign handler type CCall(in x as CDouble) returns CDouble
  constant Pi
  variable current as optional Point
  handler Measure(in what as string, inout size as Size) returns number
  unsafe handler Poke() returns nothing
  foreign handler Abs(in x as CDouble) returns CDouble
end module
)");
}

TEST(ModuleInterface, AccessorsThatAreNeitherHandlersNorVariablesHaveNoType)
{
    // Here the getter names a type alias and the setter a record type, neither of which can read
    // or write a property.
    ScopedModule module(R"(
module test.interface.odd
use __builtin__
import type number from __builtin__
type Count = number
type Pair = record (first as number, second as number)
property Odd get Count set Pair public
)");
    ASSERT_TRUE(ZRScriptEnsureModuleIsUsable(module.Get())) << TakeErrorMessage();
    // Both start out as a real type, so finding null afterwards proves that the query wrote them.
    ZRTypeInfoRef getter = kZRNumberTypeInfo, setter = kZRNumberTypeInfo;
    // The property itself exists, so the query succeeds; a missing accessor type shows only as
    // null, which callers must check for.
    ASSERT_TRUE(ZRScriptQueryPropertyOfModule(module.Get(), ZRNAME("odd"), &getter, &setter));
    EXPECT_EQ(getter, nullptr);
    EXPECT_EQ(setter, nullptr);
}

}  // namespace
