// Foreign handlers: the binding-string grammar, binding by name in the program and in libraries, and
// calls that marshal values into C and back.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "modules/runtime/module_fixture.h"
#include "modules/script_foreign.h"
#include "modules/script_instance.h"

namespace {

// Foreign handlers are tested here in two stages: binding strings are first parsed on their own,
// then small script modules are assembled, instantiated and called so that values pass into C
// functions and back. The C functions are defined between the tests with C linkage, outside the
// unnamed namespace, so that a binding string can find them by name in the running program. Module
// builds the source text, ScopedModule turns it into an instance, and CallHandler runs a public
// handler that in turn invokes the foreign one. Errors raised on the way are taken as a message or
// a type name and compared.
TEST(ForeignBinding, ParsesTheGrammar)
{
    // A null error means the text must parse. The thread is 0 unless the text asks for one, and
    // "?ui" gives 1.
    struct Case {
        const char* text;
        ZRScriptForeignBindingKind kind;
        const char* library;
        const char* function;
        uint32_t thread;
        const char* error;
    };
    // The longest C form shows the order of the parts: in "c:libfoo>bar!pascal?ui" the language is
    // c, the library libfoo, the function bar, then come the calling convention and the thread.
    // Without a language prefix the binding is a C one, and without a library the library stays
    // empty. The convention is matched without regard to case. An unknown language such as python
    // still parses and is reported through its kind, unlike an unknown convention or thread, which
    // fails.
    const Case cases[] = {
        {"strlen", kZRScriptForeignBindingKindC, "", "strlen", 0, nullptr},
        {"c:libc.so.6>strlen", kZRScriptForeignBindingKindC, "libc.so.6", "strlen", 0, nullptr},
        {"c:libfoo>bar!pascal?ui", kZRScriptForeignBindingKindC, "libfoo", "bar", 1, nullptr},
        {"msvcrt>exit", kZRScriptForeignBindingKindC, "msvcrt", "exit", 0, nullptr},
        {"c:bar!CDECL", kZRScriptForeignBindingKindC, "", "bar", 0, nullptr},
        {"c:bar!fancy", kZRScriptForeignBindingKindC, "", "", 0, "unknown calling convention"},
        {"c:lib>", kZRScriptForeignBindingKindC, "", "", 0, "no function specified in binding string"},
        {"c:bar?gui", kZRScriptForeignBindingKindC, "", "", 0,
         "unknown thread affinity specified in binding string"},
        {"<builtin>", kZRScriptForeignBindingKindBuiltin, "", "", 0, nullptr},
        {"objc:Foundation>NSString.+string", kZRScriptForeignBindingKindObjC, "Foundation", "string", 0, nullptr},
        {"java:java.lang.Math>get.PI!static", kZRScriptForeignBindingKindJava, "", "PI", 0, nullptr},
        {"python:print", kZRScriptForeignBindingKindUnknown, "", "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZRScriptForeignBinding binding;
        bool parsed = ZRScriptForeignBindingParse(c.text, std::strlen(c.text), &binding);
        // When parsing fails the message is all that is checked; the fields of the binding are not
        // read.
        if (c.error != nullptr) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(TakeErrorMessage(), c.error);
            continue;
        }
        ASSERT_TRUE(parsed) << TakeErrorMessage();
        EXPECT_EQ(binding.kind, c.kind);
        EXPECT_EQ(binding.library, c.library);
        EXPECT_EQ(binding.function, c.function);
        EXPECT_EQ(binding.thread, c.thread);
    }
    ZRScriptForeignBinding java;
    // The length is passed by hand and must match the text: 5 for "java:", 14 for the class, 1 for
    // ">", 4 for "get.", 2 for "PI" and 7 for "!static" make 33. A smaller number would cut off
    // the end of "!static".
    ASSERT_TRUE(ZRScriptForeignBindingParse("java:java.lang.Math>get.PI!static", 33, &java));
    // The call type comes from the "get." prefix and the "!static" suffix together; the function
    // name keeps just "PI", as the table above checks.
    EXPECT_EQ(java.javaCallType, 7u);
}

// Imports and C types shared by the modules below. There is no cdouble among them, so a module
// that needs one declares it in its own body.
constexpr const char* kHeader = R"(
use __builtin__
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
import type string from __builtin__
import type pointer from __builtin__
type csize = foreign "ZRForeignUIntSizeTypeInfo"
type cint = foreign "ZRForeignCSIntTypeInfo"
type cbool = foreign "ZRForeignCBoolTypeInfo"
type zstring = foreign "ZRForeignPointerTypeInfo"
)";

// The module line has to come first, then the shared header, then the body. The header begins and
// ends with a line break, so the body starts on a line of its own.
std::string Module(const char* name, const char* body)
{
    return std::string("module ") + name + "\n" + kHeader + body;
}

}  // namespace

// A C function of the program with a C boolean out parameter.
extern "C" [[gnu::used]] void wexmoral_test_is_positive(double value, bool* out)
{
    *out = value > 0;
}

// No C++ code calls this function, so the attribute keeps the compiler from dropping it. The
// binding looks it up by its plain name, which C linkage preserves.
extern "C" [[gnu::used]] int32_t wexmoral_test_sum5(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    // Each parameter lands in its own decimal place, so arguments that are swapped or lost change
    // the sum: 1, 2, 3, 4, 5 give 1 + 20 + 300 + 4000 + 50000 = 54321.
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e;
}

namespace {

TEST(ForeignCall, CallsCFunctions)
{
    // Three of these foreign handlers cannot be bound here, yet the instance must still be
    // created. The failure shows when such a handler is fetched or invoked, not when the module is
    // loaded.
    ScopedModule module(Module("test.foreign.calls", R"(
type cdouble = foreign "ZRForeignDoubleTypeInfo"
foreign handler Positive(in value as cdouble, out result as cbool) returns nothing binds "c:wexmoral_test_is_positive"
foreign handler Sum5(in a as cint, in b as cint, in c as cint, in d as cint, in e as cint) returns cint binds "wexmoral_test_sum5"
foreign handler Abs(in value as cint) returns cint binds "c:libc.so.6>abs"
foreign handler Missing() returns nothing binds "c:wexmoral_test_no_such_function"
foreign handler NoLibrary() returns nothing binds "c:libwexmoral_none>f"
foreign handler ObjC() returns nothing binds "objc:Foundation>NSString.+string"
handler IsPositive(in value as number) returns any public
  local result as any
  invoke Positive, t0, value, result
  jumpiffalse result, no
  assignconst t1, "yes"
  return t1
no:
  assignconst t1, "no"
  return t1
end handler
handler CallSum5() returns any public
  assignconst t0, 1
  assignconst t1, 2
  assignconst t2, 3
  assignconst t3, 4
  assignconst t4, 5
  invoke Sum5, t5, t0, t1, t2, t3, t4
  return t5
end handler
handler CallAbs(in value as number) returns any public
  invoke Abs, t0, value
  return t0
end handler
handler CallMissing() returns any public
  invoke Missing, t0
  return t0
end handler
handler FetchMissing() returns optional any public
  fetch t0, Missing
  return t0
end handler
handler CallNoLibrary() returns any public
  invoke NoLibrary, t0
  return t0
end handler
handler FetchObjC() returns optional any public
  fetch t0, ObjC
  return t0
end handler
handler CallObjC() returns any public
  invoke ObjC, t0
  return t0
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    // Zero is the edge: the C function tests for greater than 0, so it has to answer "no" like -3.
    for (int32_t value : {3, -3, 0}) {
        SCOPED_TRACE(value);
        ZRAutoRef<ZRNumberRef> number;
        ASSERT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
        ASSERT_TRUE(CallHandler(instance, "IsPositive", {number.Get()}, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(Utf8(reinterpret_cast<ZRStringRef>(result.Get())), value > 0 ? "yes" : "no");
        ASSERT_TRUE(CallHandler(instance, "CallAbs", {number.Get()}, result.Out())) << TakeErrorMessage();
        // A cint result returned through a handler typed any arrives as a boxed foreign value and
        // not as a number, so the sum below is read through its contents pointer.
        ASSERT_EQ(ZRValueGetTypeCode(result.Get()), kZRValueTypeCodeForeignValue);
    }
    ASSERT_TRUE(CallHandler(instance, "CallSum5", {}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(*static_cast<int32_t*>(ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(result.Get()))),
              54321);

    // Invoking an unbound handler is an error that names the module and the handler, whereas
    // fetching the same handler as a value gives null and no error.
    EXPECT_FALSE(CallHandler(instance, "CallMissing", {}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "Unable to bind foreign handler test.foreign.calls.Missing");
    ASSERT_TRUE(CallHandler(instance, "FetchMissing", {}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(result.Get(), kZRNull);
    // A library that cannot be loaded has its own message, distinct from a function that is not
    // found.
    EXPECT_FALSE(CallHandler(instance, "CallNoLibrary", {}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "unable to load foreign library");
    // The Objective-C binding string is well formed and parses, so it gets as far as binding.
    // There it behaves like the missing function: null on fetch, an error on invoke.
    ASSERT_TRUE(CallHandler(instance, "FetchObjC", {}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(result.Get(), kZRNull);
    EXPECT_FALSE(CallHandler(instance, "CallObjC", {}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "objc binding not supported on this platform");
}

TEST(ForeignCall, MarshallingLimits)
{
    // 33 parameters need a 33rd slot.
    std::string parameters, arguments;
    for (int i = 0; i < 33; ++i) {
        // The separator goes before each parameter except the first. The arguments all begin with
        // a comma, because they follow the result register in "invoke Wide, t1".
        parameters += std::string(i ? ", " : "") + "in p" + std::to_string(i) + " as cint";
        arguments += ", t0";
    }
    // The handler binds to abs, a function that exists, so a failed lookup is not what the test
    // sees. One register is passed 33 times; the number of parameters matters, not their values.
    std::string body = "foreign handler Wide(" + parameters + ") returns nothing binds \"c:abs\"\n" +
                       "handler CallWide() returns any public\n  assignconst t0, 1\n  invoke Wide, t1" + arguments +
                       "\n  return t1\nend handler\n";
    ScopedModule module(Module("test.foreign.limits", body.c_str()));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    EXPECT_FALSE(CallHandler(instance, "CallWide", {}, result.Out()));
    // Too many parameters are reported as an out of memory error instead of being cut down to
    // those that fit.
    EXPECT_EQ(TakeErrorTypeName(), "quorvane.lang.OutOfMemoryError");
}

}  // namespace

// The caller must pass as many 32-bit integers after count as count says, since nothing else tells
// the function where they end. With a count of 0 none is read and the sum is 0.
extern "C" [[gnu::used]] int32_t wexmoral_test_sum_ints(int32_t count, ...)
{
    va_list arguments;
    va_start(arguments, count);
    int32_t sum = 0;
    for (int32_t i = 0; i < count; ++i)
        sum += va_arg(arguments, int32_t);
    va_end(arguments);
    return sum;
}

namespace {

TEST(ForeignCall, VariadicArguments)
{
    // The constants are first assigned to locals typed cint, so that what is passed in the
    // variadic places already has the C type that va_arg reads.
    ScopedModule module(Module("test.foreign.variadic", R"(
foreign handler SumInts(in count as cint, variadic rest as cint) returns cint binds "c:wexmoral_test_sum_ints"
handler Sum() returns any public
  local two as cint
  local zero as cint
  assignconst t0, 2
  assign two, t0
  assignconst t0, 0
  assign zero, t0
  invoke SumInts, t1, two, two, two
  invoke SumInts, t2, zero
  list t3, t1, t2
  return t3
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr);
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "Sum", {}, result.Out())) << TakeErrorMessage();
    // The list unboxes the C results into numbers.
    auto list = reinterpret_cast<ZRProperListRef>(result.Get());
    // In "two, two, two" the first is the count and the other two are summed, giving 4. The second
    // call passes a count of 0 and no variadic argument at all, which must also work.
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, 0))), 4);
    EXPECT_EQ(ZRNumberFetchAsInteger(reinterpret_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, 1))), 0);
}

}  // namespace

// Calls a C callback of one int.
extern "C" [[gnu::used]] int32_t wexmoral_test_apply(int32_t (*function)(int32_t), int32_t value)
{
    // Doubling the callback's result shows that its return value came back into C. A null callback
    // gives -1, a result that tells the two paths apart.
    return function != nullptr ? function(value) * 2 : -1;
}

namespace {

TEST(ForeignCall, HandlersPassedAsCallbacksTakeTheNativeValues)
{
    // Run picks the callback by its argument: false jumps over the second fetch and keeps
    // NativeIncrement, anything that passes the jump replaces it with ValueIncrement. The
    // parameter of Apply is an optional Callback, which is what lets RunWithoutCallback pass null.
    ScopedModule module(Module("test.foreign.callbacks", R"(
use com.quorvane.arithmetic
import handler EvalNumberPlusNumber from com.quorvane.arithmetic
type Callback = foreign handler (in value as cint) returns cint
foreign handler Apply(in callback as optional Callback, in value as cint) returns cint binds "c:wexmoral_test_apply"
handler NativeIncrement(in value as cint) returns cint
  assignconst t0, 1
  invoke EvalNumberPlusNumber, t1, value, t0, t2
  return t2
end handler
-- Conforms, but its closure would read the C int as a value reference.
handler ValueIncrement(in value as number) returns number
  return value
end handler
handler Run(in byValue as any) returns any public
  fetch t0, NativeIncrement
  jumpiffalse byValue, call
  fetch t0, ValueIncrement
call:
  assignconst t1, 20
  invoke Apply, t3, t0, t1
  list t4, t3
  return t4
end handler
handler RunWithoutCallback() returns any public
  assignconst t0, null
  assignconst t1, 20
  invoke Apply, t2, t0, t1
  list t3, t2
  return t3
end handler
)"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    // Reads the number at the head of the list. The handlers put their result in a list so that
    // the C integer is unboxed on the way.
    auto first = [](ZRValueRef list) {
        return ZRNumberFetchAsInteger(
            reinterpret_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(reinterpret_cast<ZRProperListRef>(list), 0)));
    };
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "Run", {kZRFalse}, result.Out())) << TakeErrorMessage();
    // The native handler turns 20 into 21, and the C function doubles that to 42.
    EXPECT_EQ(first(result.Get()), 42);
    ASSERT_TRUE(CallHandler(instance, "RunWithoutCallback", {}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(first(result.Get()), -1);
    // ValueIncrement must be refused as an argument, before C gets a function pointer it could
    // call with the wrong kind of value.
    EXPECT_FALSE(CallHandler(instance, "Run", {kZRTrue}, result.Out()));
    std::string message;
    EXPECT_EQ(TakeErrorTypeName(&message), "quorvane.lang.ArgumentValueTypeError");
    EXPECT_NE(message.find("parameter callback of test.foreign.callbacks.Apply"), std::string::npos) << message;
}

}  // namespace

namespace {

// The file of the C maths library this program has loaded, wherever the system keeps it.
std::string LoadedMathsLibrary()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The columns before the path hold no slash, so the first slash on the line is where the
        // path begins.
        size_t at = line.find('/');
        // The slash is part of the search, so the file name itself must start with "libm.so";
        // "libm.so.6" matches, a name that merely ends that way does not.
        if (at != std::string::npos && line.find("/libm.so", at) != std::string::npos)
            return line.substr(at);
    }
    // Also reached when the map file cannot be opened, as the loop then reads nothing. The caller
    // skips its test on an empty path.
    return std::string();
}

TEST(ForeignCall, LibraryPathsKeepTheirCharacters)
{
    // The C maths library under a folder whose name is not ASCII.
    std::string maths = LoadedMathsLibrary();
    if (maths.empty())
        GTEST_SKIP() << "no C maths library loaded";
    // The two escaped bytes are the UTF-8 form of é. The letter s is no hexadecimal digit, so it
    // ends the escape and does not become part of it.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "foreign_call_libr\xc3\xa9s";
    std::filesystem::create_directories(folder);
    // A link left by a run that stopped early would make create_symlink throw. Removing a file
    // that is not there is no error.
    std::filesystem::remove(folder / "libmaths.so");
    std::filesystem::create_symlink(maths, folder / "libmaths.so");
    std::string body = "type cdouble = foreign \"ZRForeignDoubleTypeInfo\"\n"
                       "foreign handler Floor(in value as cdouble) returns cdouble binds \"c:" +
                       (folder / "libmaths.so").string() +
                       ">floor\"\n"
                       "handler CallFloor() returns any public\n  assignconst t0, 2.5\n  invoke Floor, t1, t0\n"
                       "  list t2, t1\n  return t2\nend handler\n";
    ScopedModule module(Module("test.foreign.paths", body.c_str()));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "CallFloor", {}, result.Out())) << TakeErrorMessage();
    // The floor of 2.5 is 2, so the function was found through the link and the double passed both
    // ways.
    EXPECT_EQ(ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(
                  ZRProperListFetchElementAtIndex(reinterpret_cast<ZRProperListRef>(result.Get()), 0))),
              2.0);
    // This removes the link and the folder but not the library the link points to. An assertion
    // that fails above returns before this line.
    std::filesystem::remove_all(folder);
}

}  // namespace
