// Strict type tests, command arguments and name-based UUIDs (checked against values from
// Python's uuid3 and uuid5).
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/runtime_types.h"
#include "runtime/engine.h"
#include "support/script_harness.h"

namespace {

// The length is passed separately, so a NUL inside the text stays part of the string; the last bad
// UUID namespace depends on that. A failed creation is reported without stopping the test. Callers
// that write Text(x).Get() borrow the string from a temporary, which lives until the end of the
// full expression and so outlasts the call it is passed to.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

}  // namespace

// Runs each of the eight values through the seven tests and their negations, so a value must be
// accepted by its own type's test and refused by the other six.
TEST(RuntimeTypes, StrictTestsLookAtTheValuesOwnType)
{
    ZRAutoRef<ZRNumberRef> integer, real;
    ASSERT_TRUE(ZRNumberCreateWithInteger(3, integer.Out()));
    ASSERT_TRUE(ZRNumberCreateWithReal(2.5, real.Out()));
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("x", 1, name.Out()));
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("ab"), 2, data.Out()));
    // Text that would convert to the integer 3. It is expected to pass only the string test, so a
    // test that converted its argument first would show up here.
    ZRAutoRef<ZRStringRef> text = Text("3");

    using Test = void (*)(ZRExecContext&, ZRValueRef, bool&);
    struct Row { const char* what; Test test; Test negated; };
    const Row kRows[] = {
        {"nothing", ZRRuntimeEvalIsStrictlyNothing, ZRRuntimeEvalIsNotStrictlyNothing},
        {"boolean", ZRRuntimeEvalIsStrictlyABoolean, ZRRuntimeEvalIsNotStrictlyABoolean},
        {"integer", ZRRuntimeEvalIsStrictlyAnInteger, ZRRuntimeEvalIsNotStrictlyAnInteger},
        {"real", ZRRuntimeEvalIsStrictlyAReal, ZRRuntimeEvalIsNotStrictlyAReal},
        {"string", ZRRuntimeEvalIsStrictlyAString, ZRRuntimeEvalIsNotStrictlyAString},
        {"binary", ZRRuntimeEvalIsStrictlyABinaryString, ZRRuntimeEvalIsNotStrictlyABinaryString},
        {"array", ZRRuntimeEvalIsStrictlyAnArray, ZRRuntimeEvalIsNotStrictlyAnArray},
    };
    // The "is" text must be spelled exactly like the "what" of one row in kRows. A name is listed
    // as a string, while data is listed as binary and therefore must fail the string test.
    struct Value { const char* what; ZRValueRef value; const char* is; };
    const Value kValues[] = {
        {"null", kZRNull, "nothing"},
        {"true", kZRTrue, "boolean"},
        {"3", integer.Get(), "integer"},
        {"2.5", real.Get(), "real"},
        {"name", name.Get(), "string"},
        {"text 3", text.Get(), "string"},
        {"data", data.Get(), "binary"},
        {"array", kZREmptyArray, "array"},
    };
    ZRExecContext ctxt;
    for (const Value& v : kValues) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(v.what) + " is strictly " + row.what);
            // Both answers start out equal, so a pair of functions that left them unwritten would
            // fail the EXPECT_NE below.
            bool is = false, isNot = false;
            row.test(ctxt, v.value, is);
            row.negated(ctxt, v.value, isNot);
            EXPECT_EQ(is, std::string(v.is) == row.what);
            EXPECT_NE(is, isNot);
        }
    }
}

TEST(RuntimeTypes, CommandArguments)
{
    ScriptHarness harness;
    ZRAutoRef<ZRArrayRef> arguments;
    ASSERT_TRUE(ZRArrayCreateMutable(arguments.Out()));
    // The temporary string gives up its reference at the end of this statement, so the array has
    // to keep its own for the lookups below. Only index 1 is filled, which leaves index 2 without
    // an element.
    ASSERT_TRUE(ZRArrayStoreValueAtIndex(arguments.Get(), 1, Text("-x").Get()));
    // The global holds a bare pointer to an array that this test owns, so the old value must be
    // back before "arguments" goes out of scope. Between here and the restoring line use only
    // EXPECT checks: a failing ASSERT would return at once and leave the global pointing at a
    // released array.
    ZRArrayRef savedArguments = ZRcommandarguments;
    ZRcommandarguments = arguments.Get();
    ZRExecContext ctxt;
    struct Case { uint32_t index; const char* text; };
    // An index without an argument gives an empty string, while index 0, tried after the loop, is
    // an error that leaves the result null.
    for (Case c : {Case{1, "-x"}, Case{2, ""}}) {
        ZRStringRef value = nullptr;
        ZRRuntimeEvalCommandArgumentsIndex(ctxt, c.index, value);
        EXPECT_EQ(ScriptHarness::Text(value), c.text);
        ZRValueRelease(value);
    }
    ZRStringRef none = nullptr;
    ZRRuntimeEvalCommandArgumentsIndex(ctxt, 0, none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
    EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{862});
    ZRcommandarguments = savedArguments;
}

TEST(RuntimeTypes, NameBasedUuidsFollowTheStandard)
{
    ScriptHarness harness;
    struct Case { const char* space; std::string name; bool md5; const char* uuid; };
    // The first two rows differ only in the hash, and the version digit that opens the third group
    // shows it: 3ca4 for MD5, 5372 for SHA-1. The third row repeats the first with an upper-case
    // namespace and expects the same UUID, so the case of the hex digits must not reach the hash.
    const Case kCases[] = {
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org", true, "6fa459ea-ee8a-3ca4-894e-db77e160355e"},
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org", false, "886313e1-3b8a-5372-9b90-0c9aee199e5d"},
        {"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", "python.org", true, "6fa459ea-ee8a-3ca4-894e-db77e160355e"},
        // The name is hashed in the native character set.
        {"6ba7b810-9dad-11d1-80b4-00c04fd430c8", "caf\xE9", true, "86a70564-d794-309d-b95c-03b1827ce83e"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRExecContext ctxt;
        ZRStringRef uuid = nullptr;
        ZRRuntimeMakeNameBasedUuid(ctxt, Text(c.space).Get(), Text(c.name).Get(), c.md5, uuid);
        EXPECT_EQ(ScriptHarness::Text(uuid), c.uuid);
        ZRValueRelease(uuid);
    }
    using namespace std::string_literals;
    // In order: no hyphens, a last digit that is not hexadecimal, one digit too few, and a plus
    // sign where the first hyphen belongs. The s suffix matters for the last entry, since a plain
    // literal converted to std::string would end at the NUL and turn into a valid identifier.
    for (const std::string& space :
         {"6ba7b8109dad11d180b400c04fd430c8"s, "6ba7b810-9dad-11d1-80b4-00c04fd430cg"s,
          "6ba7b810-9dad-11d1-80b4-00c04fd430c"s, "6ba7b810+9dad-11d1-80b4-00c04fd430c8"s,
          // A valid identifier with more text after a NUL is not one.
          "6ba7b810-9dad-11d1-80b4-00c04fd430c8\0tail"s}) {
        SCOPED_TRACE(space);
        // Each pass compares the whole list of codes with a single 787, so codes from the pass
        // before must be gone.
        harness.ClearErrors();
        ZRExecContext ctxt;
        ZRStringRef uuid = nullptr;
        ZRRuntimeEvalSHA1Uuid(ctxt, Text(space).Get(), Text("n").Get(), uuid);
        EXPECT_EQ(uuid, nullptr);
        EXPECT_EQ(harness.ExecErrorCodes(), std::vector<int>{787});
    }
}
