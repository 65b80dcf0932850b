// The builtin modules that reach the process and the machine (streams, files, the system, dates),
// the Java module without a Java machine, the assert module, the unit test module's protocol lines
// and the Objective-C module that loads but cannot bind. Each test runs module code that calls them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/foreign.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "modules/runtime/module_fixture.h"

namespace {

// A module of the given handlers over the modules named, each used and imported whole.
std::string ModuleText(const std::string& uses, const std::string& body)
{
    // The caller's use and import lines go straight after the fixed use lines, and the body goes
    // last, after all the imports. Each piece must end with its own newline, because nothing is
    // inserted between them. The type names imported here, such as data, list and Pointer, are
    // therefore ready for every body, and a test adds only the types and handlers of the module it
    // exercises.
    return "module test.system.run\nuse __builtin__\nuse com.quorvane.foreign\n" + uses +
           "import type any from __builtin__\nimport type undefined from __builtin__\n"
           "import type string from __builtin__\nimport type number from __builtin__\n"
           "import type data from __builtin__\nimport type list from __builtin__\n"
           "import type boolean from __builtin__\nimport type Pointer from com.quorvane.foreign\n" +
           body;
}

// What the call writes to the standard output while it runs.
std::string CaptureOutput(const std::function<void()>& run)
{
    // Text already buffered must leave before descriptor 1 is switched, or it would end up in the
    // capture file and be counted as output of the call.
    std::fflush(stdout);
    // A writable array is needed, since mkstemp replaces the six X characters in place; the same
    // buffer then serves as the real path for reading and removing the file.
    char path[] = "/tmp/system_modules_outXXXXXX";
    int file = mkstemp(path);
    // The duplicate keeps the real standard output reachable while descriptor 1 points at the
    // file. Switching the descriptor instead of the stdio stream catches bytes written directly to
    // it as well as those going through stdout.
    int saved = dup(1);
    dup2(file, 1);
    run();
    // Whatever the call left in the stdio buffer has to be flushed while descriptor 1 is still the
    // file; after the next line it would go to the real output and be missing from the result.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(file);
    // Opening the path afresh reads from the first byte, whatever offset the writing descriptor
    // had reached.
    std::ifstream in(path);
    std::stringstream text;
    // Copying the whole stream buffer keeps zero bytes and newlines as they were written, which
    // the stream test relies on.
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

// Callers put the result straight into an argument list and never into a ZRAutoRef, so no test
// releases it.
ZRStringRef Str(const char* text)
{
    return ZRSTR(text);
}

// Reduces every outcome of a handler call to one string, so that a test can check success, failure
// or value with a single comparison. A failed call gives "error " and the error's type name, for
// instance "error quorvane.lang.FileIOError". Tests that need the result itself or the error
// message use CallHandler directly.
std::string Call(ZRScriptInstanceRef instance, const char* handler, std::vector<ZRValueRef> arguments = {})
{
    ZRAutoRef<ZRValueRef> result;
    if (!CallHandler(instance, handler, std::move(arguments), result.Out()))
        return "error " + TakeErrorTypeName();
    // A handler that sets no result and one that returns the null value look the same to the
    // tests.
    if (result.Get() == nullptr || result.Get() == kZRNull)
        return "nothing";
    // A returned string comes back as its bare text, such as x86_64. Going through the description
    // below would be a different form: a string inside a list shows up there in quotes.
    if (ZRValueGetTypeCode(result.Get()) == kZRValueTypeCodeString)
        return Utf8(reinterpret_cast<ZRStringRef>(result.Get()));
    ZRAutoRef<ZRStringRef> description;
    return ZRValueCopyDescription(result.Get(), description.Out()) ? Utf8(description.Get()) : "?";
}

}  // namespace

// Each module is only named in a use line and none of its handlers is called, so this checks
// loading alone. The expectation does not stop the loop, so one module that fails does not hide
// the state of those after it.
TEST(SystemModules, EachLinks)
{
    for (const char* name :
         {"com.quorvane.stream", "com.quorvane.file", "com.quorvane.system", "com.quorvane.date", "com.quorvane.java",
          "com.quorvane.assert", "com.quorvane.unittest.__impl", "com.quorvane.unittest", "com.quorvane.objc"}) {
        // The loop shares one expectation, so the trace is what tells which module a failure
        // belongs to.
        SCOPED_TRACE(name);
        // The module is destroyed at the end of each pass, before the next pass loads another one
        // under the same name, test.system.links.
        ScopedModule module(std::string("module test.system.links\nuse ") + name + "\n");
        EXPECT_NE(module.Instance(), nullptr) << TakeErrorMessage();
    }
}

// The handler fetches the standard output stream and writes to it in one go, so the stream never
// has to cross into C++.
TEST(SystemModules, StreamsWriteTheirBytes)
{
    ScopedModule module(ModuleText("use com.quorvane.stream\nimport type Stream from com.quorvane.stream\n"
                                   "import handler ZRStreamExecGetStandardOutput from com.quorvane.stream\n"
                                   "import handler ZRStreamExecWriteToStream from com.quorvane.stream\n",
                                   "handler Write(in pBytes as data) returns nothing public\n"
                                   "  local tStream as Stream\n"
                                   "  invoke ZRStreamExecGetStandardOutput, t0, tStream\n"
                                   "  invoke ZRStreamExecWriteToStream, t0, pBytes, tStream\n"
                                   "  return\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    // Stops the test here with the load error, since the calls below need an instance.
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    // The zero byte in the middle would cut the output to "hi" if any step treated the data as a C
    // string instead of using its length.
    ZRAutoRef<ZRDataRef> bytes(DataOf({'h', 'i', 0, '\n'}));
    // The expected string needs the explicit length 4; built from the literal alone it would end
    // at the zero byte. The inner expectation runs while output is redirected, so it checks the
    // call's result and the outer one checks the bytes.
    EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(Call(instance, "Write", {bytes.Get()}), "nothing"); }),
              std::string("hi\0\n", 4));
}

// The steps form one sequence on a real folder: make it, write a file, read it back, list it, then
// take it apart. Each step depends on the state left by the one before, so they cannot be
// reordered.
TEST(SystemModules, FilesAndDirectories)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "system_modules_files";
    // A folder left by an interrupted run would already exist when Make is called, so it is
    // cleared first; nothing happens if there is none.
    std::filesystem::remove_all(folder);
    // The file handlers hand their results back through a variable argument. Read and Entries wrap
    // that into an ordinary return value, which the C++ side can receive.
    ScopedModule module(
        ModuleText("use com.quorvane.file\nimport handler ZRFileExecGetContents from com.quorvane.file\n"
                   "import handler ZRFileExecSetContents from com.quorvane.file\n"
                   "import handler ZRFileExecDeleteFile from com.quorvane.file\n"
                   "import handler ZRFileExecCreateDirectory from com.quorvane.file\n"
                   "import handler ZRFileExecDeleteDirectory from com.quorvane.file\n"
                   "import handler ZRFileExecGetDirectoryEntries from com.quorvane.file\n",
                   "handler Make(in pFolder as string) returns nothing public\n"
                   "  invoke ZRFileExecCreateDirectory, t0, pFolder\n  return\nend handler\n"
                   "handler Write(in pFile as string, in pBytes as data) returns nothing public\n"
                   "  invoke ZRFileExecSetContents, t0, pBytes, pFile\n  return\nend handler\n"
                   "handler Read(in pFile as string) returns data public\n  local tBytes as data\n"
                   "  invoke ZRFileExecGetContents, t0, pFile, tBytes\n  return tBytes\nend handler\n"
                   "handler Entries(in pFolder as string) returns list public\n  local tEntries as list\n"
                   "  invoke ZRFileExecGetDirectoryEntries, t0, pFolder, tEntries\n  return tEntries\nend handler\n"
                   "handler Delete(in pFile as string) returns nothing public\n"
                   "  invoke ZRFileExecDeleteFile, t0, pFile\n  return\nend handler\n"
                   "handler Remove(in pFolder as string) returns nothing public\n"
                   "  invoke ZRFileExecDeleteDirectory, t0, pFolder\n  return\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRStringRef> dir, file;
    ASSERT_TRUE(ZRStringCreateWithCString(folder.c_str(), dir.Out()));
    ASSERT_TRUE(ZRStringCreateWithCString((folder / "a.txt").c_str(), file.Out()));
    ZRAutoRef<ZRDataRef> bytes(DataOf({'a', 'b'}));
    EXPECT_EQ(Call(instance, "Make", {dir.Get()}), "nothing");
    EXPECT_EQ(Call(instance, "Write", {file.Get(), bytes.Get()}), "nothing");
    ZRAutoRef<ZRValueRef> read;
    // The data value is needed for comparison, so this goes through CallHandler and not through
    // Call, which would turn it into text.
    ASSERT_TRUE(CallHandler(instance, "Read", {file.Get()}, read.Out())) << TakeErrorMessage();
    EXPECT_TRUE(ZRValueIsEqualTo(read.Get(), bytes.Get()));
    // Searching the list's description asks only that the name is present, so the test does not
    // depend on the form or order of the entries.
    EXPECT_NE(Call(instance, "Entries", {dir.Get()}).find("a.txt"), std::string::npos);
    // Deleting a folder that still holds a file fails; the folder and the file stay.
    EXPECT_EQ(Call(instance, "Remove", {dir.Get()}), "error quorvane.lang.FileIOError");
    EXPECT_TRUE(std::filesystem::exists(folder / "a.txt"));
    EXPECT_EQ(Call(instance, "Delete", {file.Get()}), "nothing");
    // Reading the deleted file gives the same error type as removing the full folder did, which
    // also shows that the delete took effect.
    EXPECT_EQ(Call(instance, "Read", {file.Get()}), "error quorvane.lang.FileIOError");
    // The same call that failed above now succeeds, because the folder has become empty.
    EXPECT_EQ(Call(instance, "Remove", {dir.Get()}), "nothing");
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A path with no native form is refused.
    EXPECT_EQ(Call(instance, "Make", {kZREmptyString}), "error quorvane.lang.InvalidFilenameError");
}

TEST(SystemModules, SystemAnswers)
{
    // ErrorAfterReset does the reset and both reads within one handler, so no C++ code runs
    // between them that could change the system error. It packs code and text into a list so that
    // one description shows both.
    ScopedModule module(ModuleText(
        "use com.quorvane.system\nimport type UInt32 from com.quorvane.foreign\n"
        "import handler ZRSystemExecGetOperatingSystem from com.quorvane.system\n"
        "import handler ZRSystemExecGetArchitecture from com.quorvane.system\n"
        "import handler ZRSErrorReset from com.quorvane.system\n"
        "import handler ZRSystemEvalErrorCode from com.quorvane.system\n"
        "import handler ZRSystemEvalErrorDescription from com.quorvane.system\n"
        "import handler ZRSystemExecQuitWithStatus from com.quorvane.system\n",
        "handler System() returns string public\n  local tName as string\n"
        "  invoke ZRSystemExecGetOperatingSystem, t0, tName\n  return tName\nend handler\n"
        "handler Architecture() returns string public\n  local tName as string\n"
        "  invoke ZRSystemExecGetArchitecture, t0, tName\n  return tName\nend handler\n"
        "handler ErrorAfterReset() returns list public\n  local tCode as UInt32\n  local tText as string\n"
        "  invoke ZRSErrorReset, t0\n  invoke ZRSystemEvalErrorCode, t0, tCode\n"
        "  invoke ZRSystemEvalErrorDescription, t0, tText\n  list t1, tCode, tText\n  return t1\nend handler\n"
        "handler Quit(in pStatus as number) returns nothing public\n"
        "  invoke ZRSystemExecQuitWithStatus, t0, pStatus\n  return\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    EXPECT_EQ(Call(instance, "System"), "windows");
    EXPECT_EQ(Call(instance, "Architecture"), "x86_64");
    // The list is compared through its description: first the code 0, then the text as an empty
    // quoted string.
    EXPECT_EQ(Call(instance, "ErrorAfterReset"), "[0, \"\"]");
    ZRAutoRef<ZRNumberRef> status;
    ASSERT_TRUE(ZRNumberCreateWithInteger(7, status.Out()));
    // The statement runs in a child process, so quitting does not end the test program. The status
    // 7 is passed in as a number and must come out as the exit code; the empty pattern accepts
    // whatever is written to the error output.
    EXPECT_EXIT(Call(instance, "Quit", {status.Get()}), ::testing::ExitedWithCode(7), "");
}

// Compares the module's universal date and time with the C library's, then sets a known time zone
// for the local date, so that its offset does not depend on the machine's own settings.
TEST(SystemModules, DatesAgreeWithTheClock)
{
    ScopedModule module(
        ModuleText("use com.quorvane.date\nimport type Float64 from com.quorvane.foreign\n"
                   "import handler ZRDateExecGetLocalDate from com.quorvane.date\n"
                   "import handler ZRDateExecGetUniversalDate from com.quorvane.date\n"
                   "import handler ZRDateExecGetUniversalTime from com.quorvane.date\n",
                   "handler Local() returns list public\n  local tDate as list\n"
                   "  invoke ZRDateExecGetLocalDate, t0, tDate\n  return tDate\nend handler\n"
                   "handler Universal() returns list public\n  local tDate as list\n"
                   "  invoke ZRDateExecGetUniversalDate, t0, tDate\n  return tDate\nend handler\n"
                   "handler Seconds() returns any public\n  local tSeconds as Float64\n"
                   "  invoke ZRDateExecGetUniversalTime, t0, tSeconds\n  return tSeconds\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> seconds, date;
    ASSERT_TRUE(CallHandler(instance, "Seconds", {}, seconds.Out())) << TakeErrorMessage();
    ASSERT_TRUE(CallHandler(instance, "Universal", {}, date.Out())) << TakeErrorMessage();
    const std::time_t before = std::time(nullptr);
    // Reads one element of a date list as an integer. The tests use index 0 for the year, 1 for
    // the month and 6 for the offset from universal time in seconds. The casts are unchecked, so
    // the value must be a list with a number at that index.
    auto field = [&](ZRValueRef list, uint32_t i) {
        return ZRNumberFetchAsInteger(
            reinterpret_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(reinterpret_cast<ZRProperListRef>(list), i)));
    };
    std::tm now;
    gmtime_r(&before, &now);
    // The C structure counts years from 1900 and months from 0, while the module gives calendar
    // values: tm_year 124 and tm_mon 0 must match 2024 and 1.
    EXPECT_EQ(field(date.Get(), 0), now.tm_year + 1900);
    EXPECT_EQ(field(date.Get(), 1), now.tm_mon + 1);
    // Universal time has no offset from itself.
    EXPECT_EQ(field(date.Get(), 6), 0);
    // The seconds come back as a boxed Float64, not as a number. The check must stop the test on
    // any other type, because the next statement reads the contents as a raw double.
    ASSERT_EQ(ZRValueGetTypeCode(seconds.Get()), kZRValueTypeCodeForeignValue);
    const double value =
        *static_cast<double*>(ZRForeignValueGetContentsPtr(reinterpret_cast<ZRForeignValueRef>(seconds.Get())));
    // The two clocks are read at different moments and std::time gives whole seconds, so the
    // values may differ by a fraction or more; two seconds leaves room for that.
    EXPECT_NEAR(value, double(before), 2.0);
    // An hour east of Greenwich, summer or not, the offset is -3600.
    const char* saved = std::getenv("TZ");
    // The text is copied because setenv may overwrite or move the storage that getenv pointed to.
    // After that, the old pointer serves only to tell whether the variable was set at all.
    const std::string savedZone = saved != nullptr ? saved : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ZRAutoRef<ZRValueRef> local;
    ASSERT_TRUE(CallHandler(instance, "Local", {}, local.Out())) << TakeErrorMessage();
    EXPECT_EQ(field(local.Get(), 6), -3600);
    // An unset variable and an empty one are different settings, so a variable that was not there
    // is removed again instead of being set to an empty string.
    if (saved != nullptr)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored variable again, so that tests running later in this
    // process do not keep the Central European zone.
    tzset();
}

// Three cases separate what works from what does not: wrapping and unwrapping a pointer gives it
// back, while making a Java string or asking for a class name fails with an error specific to that
// operation.
TEST(SystemModules, JavaWrapsButDoesNotConvert)
{
    ScopedModule module(ModuleText("use com.quorvane.java\nimport type JObject from com.quorvane.java\n"
                                   "import handler PointerToJObject from com.quorvane.java\n"
                                   "import handler PointerFromJObject from com.quorvane.java\n"
                                   "import handler StringToJString from com.quorvane.java\n"
                                   "import handler GetJavaClassName from com.quorvane.java\n",
                                   "handler RoundTrip(in pPointer as Pointer) returns Pointer public\n"
                                   "  invoke PointerToJObject, t1, pPointer\n"
                                   "  invoke PointerFromJObject, t2, t1\n  return t2\nend handler\n"
                                   "handler Convert(in pString as string) returns JObject public\n"
                                   "  invoke StringToJString, t1, pString\n  return t1\nend handler\n"
                                   "handler ClassOf(in pPointer as Pointer) returns string public\n"
                                   "  invoke PointerToJObject, t1, pPointer\n"
                                   "  invoke GetJavaClassName, t2, t1\n  return t2\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    // Only the address of this variable matters. The round trip compares pointers, so any distinct
    // address would serve.
    int anything = 0;
    void* address = &anything;
    ZRAutoRef<ZRForeignValueRef> pointer;
    ZRAutoRef<ZRValueRef> back;
    // The foreign value is created from a pointer to its contents. The contents are themselves a
    // pointer, hence the address of address and not address itself.
    ASSERT_TRUE(ZRForeignValueCreate(ZRForeignPointerTypeInfo(), &address, pointer.Out()));
    ASSERT_TRUE(CallHandler(instance, "RoundTrip", {reinterpret_cast<ZRValueRef>(pointer.Get())}, back.Out()))
        << TakeErrorMessage();
    EXPECT_TRUE(ZRValueIsEqualTo(reinterpret_cast<ZRValueRef>(pointer.Get()), back.Get()));
    ZRAutoRef<ZRValueRef> converted;
    EXPECT_FALSE(CallHandler(instance, "Convert", {Str("text")}, converted.Out()));
    std::string message;
    // Type name and message are taken in one call, so both are sure to describe the same error.
    EXPECT_EQ(TakeErrorTypeName(&message), "com.quorvane.java.ConvertFromStringError");
    EXPECT_EQ(message, "Could not convert String to Java string");
    // Wrapping the pointer is the first step of ClassOf and was shown to work by RoundTrip, so the
    // error comes from the class name lookup, as its type confirms.
    EXPECT_EQ(Call(instance, "ClassOf", {reinterpret_cast<ZRValueRef>(pointer.Get())}),
              "error com.quorvane.java.FetchJavaClassNameError");
}

// Both forms are run with a true and a false condition. True passes silently, with or without a
// reason; false raises an error whose message is checked in full, because the reason appears only
// there.
TEST(SystemModules, AssertionsRaiseTheGenericError)
{
    ScopedModule module(
        ModuleText("use com.quorvane.assert\n"
                   "import handler ZRAssertExpectPrecondition from com.quorvane.assert\n"
                   "import handler ZRAssertExpectPreconditionWithReason from com.quorvane.assert\n",
                   "handler Expect(in pCondition as boolean) returns nothing public\n"
                   "  invoke ZRAssertExpectPrecondition, t0, pCondition\n  return\nend handler\n"
                   "handler ExpectWhy(in pCondition as boolean, in pWhy as string) returns nothing public\n"
                   "  invoke ZRAssertExpectPreconditionWithReason, t0, pCondition, pWhy\n"
                   "  return\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    EXPECT_EQ(Call(instance, "Expect", {kZRTrue}), "nothing");
    EXPECT_EQ(Call(instance, "ExpectWhy", {kZRTrue, Str("fine")}), "nothing");
    ZRAutoRef<ZRValueRef> result;
    EXPECT_FALSE(CallHandler(instance, "Expect", {kZRFalse}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "assertion failed");
    // The reason is appended to the fixed text after a colon, so "x is 2" gives "assertion failed:
    // x is 2".
    EXPECT_FALSE(CallHandler(instance, "ExpectWhy", {kZRFalse, Str("x is 2")}, result.Out()));
    EXPECT_EQ(TakeErrorMessage(), "assertion failed: x is 2");
}

// One handler calls each reporting handler in turn and the whole output is compared at once, so
// the order of the invokes must match the order of the expected lines. The registers are reused:
// t1 holds the two plan counts first and then true, while t2 stays false.
TEST(SystemModules, UnitTestLines)
{
    ScopedModule module(
        ModuleText("use com.quorvane.unittest\nuse com.quorvane.unittest.__impl\n"
                   "import handler ZRUnitPlan from com.quorvane.unittest.__impl\n"
                   "import handler ZRUnitDiagnostic from com.quorvane.unittest.__impl\n"
                   "import handler ZRUnitOutput from com.quorvane.unittest.__impl\n"
                   "import handler ZRUnitTest from com.quorvane.unittest\n"
                   "import handler ZRUnitTestDescription from com.quorvane.unittest\n"
                   "import handler ZRUnitTestSkip from com.quorvane.unittest\n"
                   "import handler ZRUnitTestSkipReason from com.quorvane.unittest\n"
                   "import handler ZRUnitTestSkipDescriptionAndReason from com.quorvane.unittest\n"
                   "import handler ZRUnitTestFails from com.quorvane.unittest\n"
                   "import handler ZRUnitTestFailsReason from com.quorvane.unittest\n"
                   "import handler ZRUnitTestFailsDescriptionAndReason from com.quorvane.unittest\n",
                   "handler Run() returns nothing public\n"
                   "  assignconst t1, 3\n  invoke ZRUnitPlan, t0, t1\n"
                   "  assignconst t1, 2.5\n  invoke ZRUnitPlan, t0, t1\n"
                   "  assignconst t1, true\n  assignconst t2, false\n  assignconst t3, \"adds\"\n"
                   "  assignconst t4, \"not yet\"\n  assignconst t5, \"two\\nlines\"\n  assignconst t6, \"ends\\n\"\n"
                   "  invoke ZRUnitTest, t0, t2\n"
                   "  invoke ZRUnitTestDescription, t0, t3, t1\n"
                   "  invoke ZRUnitTestSkip, t0\n"
                   "  invoke ZRUnitTestSkipReason, t0, t4\n"
                   "  invoke ZRUnitTestSkipDescriptionAndReason, t0, t3, t4\n"
                   "  invoke ZRUnitTestFails, t0, t1\n"
                   "  invoke ZRUnitTestFailsReason, t0, t2, t4\n"
                   "  invoke ZRUnitTestFailsDescriptionAndReason, t0, t3, t2, t4\n"
                   "  invoke ZRUnitDiagnostic, t0, t5\n"
                   "  invoke ZRUnitOutput, t0, t6\n"
                   "  return\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    EXPECT_EQ(CaptureOutput([&] { EXPECT_EQ(Call(instance, "Run"), "nothing"); }), "1..3\n"
                                                                                   "1..2\n"
                                                                                   "not ok\n"
                                                                                   "ok - adds\n"
                                                                                   "ok # SKIP\n"
                                                                                   "ok # SKIP not yet\n"
                                                                                   "ok - adds # SKIP not yet\n"
                                                                                   "ok # TODO\n"
                                                                                   "not ok # TODO not yet\n"
                                                                                   "not ok - adds # TODO not yet\n"
                                                                                   "# \"two\n"
                                                                                   "# lines\"\n"
                                                                                   "ends\n");
}

// The module loads and yields an instance even though its handler has nothing to bind to. The
// failure appears only when Convert invokes StringToNSString, as a binding error that the caller
// can receive like any other.
TEST(SystemModules, ObjectiveCLoadsButCannotBind)
{
    ScopedModule module(ModuleText("use com.quorvane.objc\nimport type ObjcId from com.quorvane.objc\n"
                                   "import handler StringToNSString from com.quorvane.objc\n",
                                   "handler Convert(in pString as string) returns ObjcId public\n"
                                   "  invoke StringToNSString, t1, pString\n  return t1\nend handler\n"));
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    EXPECT_EQ(Call(instance, "Convert", {Str("text")}), "error quorvane.lang.ForeignHandlerBindingError");
}
