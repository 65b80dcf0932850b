// The command-line store, the last system error, the architecture and random data.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "foundation/system.h"
#include "system/system_private.h"
#include "system_test_support.h"

namespace {

using namespace system_test;

// The elements are copied into std::string while the list is still held, so the result outlives
// the list reference.
std::vector<std::string> Arguments()
{
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRSCommandLineGetArguments(list.Out()));
    std::vector<std::string> result;
    for (uint32_t i = 0; i < ZRProperListGetLength(list.Get()); ++i)
        result.push_back(Utf8(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list.Get(), i))));
    return result;
}

std::string Name()
{
    ZRAutoRef<ZRStringRef> name;
    EXPECT_TRUE(ZRSCommandLineGetName(name.Out()));
    return Utf8(name.Get());
}

// Puts the store back as the layer's start-up leaves it.
class CommandLineTest : public testing::Test {
protected:
    // Finalising first drops what an earlier test stored, and initialising then makes the store
    // usable again. TearDown runs the same pair, so nothing captured here is left for other tests.
    void SetUp() override
    {
        ZRSCommandLineFinalize();
        ZRSCommandLineInitialize();
    }
    void TearDown() override { SetUp(); }
};

// Before anything is captured the getters succeed with empty values instead of failing. The list
// is compared by identity: it is the shared empty list, not just a list of length 0.
TEST_F(CommandLineTest, EmptyBeforeCapture)
{
    EXPECT_EQ(Name(), "");
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRSCommandLineGetArguments(list.Out()));
    EXPECT_EQ(list.Get(), kZREmptyProperList);
    ZRAutoRef<ZRStringRef> filename;
    ASSERT_TRUE(ZRSCommandLineGetFilename(filename.Out()));
    EXPECT_EQ(Utf8(filename.Get()), "");
}

TEST_F(CommandLineTest, Capture)
{
    struct Case {
        std::vector<const char*> argv;
        const char* name;
        // What follows argv[0], which goes to the name instead.
        std::vector<std::string> arguments;
    };
    // The rows run against one store without a reset between them, so a capture has to replace
    // what the row before left. No argv at all gives an empty name, and an empty argument counts
    // as an argument.
    const Case cases[] = {
        {{}, "", {}},
        {{"/usr/bin/wexmoral"}, "/usr/bin/wexmoral", {}},
        {{"prog", "-f", "caf\xC3\xA9", ""}, "prog", {"-f", "caf\xC3\xA9", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ZRSCommandLineCapture(int(c.argv.size()), c.argv.data()));
        EXPECT_EQ(Name(), c.name);
        EXPECT_EQ(Arguments(), c.arguments);
        ZRAutoRef<ZRProperListRef> list;
        ASSERT_TRUE(ZRSCommandLineGetArguments(list.Out()));
        EXPECT_EQ(list.Get() == kZREmptyProperList, c.arguments.empty());
    }
}

// The kernel's record of the command line serves as the reference. It ends each argument with a
// zero byte, so reading up to zero bytes keeps empty arguments and yields no extra one at the end.
TEST_F(CommandLineTest, CaptureOwnCommandLine)
{
    ASSERT_TRUE(ZRSCommandLineCaptureWindows());
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(cmdline, first, '\0');
    EXPECT_EQ(Name(), first);
    std::vector<std::string> rest;
    for (std::string argument; std::getline(cmdline, argument, '\0');)
        rest.push_back(argument);
    EXPECT_EQ(Arguments(), rest);
}

TEST_F(CommandLineTest, SettersRetain)
{
    ZRAutoRef<ZRStringRef> name = Text("name"), filename = Text("/tmp/stack.zr");
    ASSERT_TRUE(ZRSCommandLineSetName(name.Get()));
    ASSERT_TRUE(ZRSCommandLineSetFilename(filename.Get()));
    ZRAutoRef<ZRProperListRef> list;
    // Take hands the reference over to this plain pointer, so it has to be released by hand once
    // the list has been made.
    ZRValueRef element = Text("x").Take();
    ASSERT_TRUE(ZRProperListCreate(&element, 1, list.Out()));
    ZRValueRelease(element);
    ASSERT_TRUE(ZRSCommandLineSetArguments(list.Get()));
    // The test gives up its own references before reading back; the values survive only if the
    // store holds references of its own.
    name.Reset();
    filename.Reset();
    list.Reset();
    EXPECT_EQ(Name(), "name");
    EXPECT_EQ(Arguments(), std::vector<std::string>{"x"});
    ZRAutoRef<ZRStringRef> stored;
    ASSERT_TRUE(ZRSCommandLineGetFilename(stored.Out()));
    EXPECT_EQ(Utf8(stored.Get()), "/tmp/stack.zr");
}

TEST_F(CommandLineTest, FailedArgumentKeepsStoredArguments)
{
    const char* first[] = {"one", "a", "b"};
    ASSERT_TRUE(ZRSCommandLineCapture(3, first));
    const char* second[] = {"two", "c", "d", "e"};
    // Fails the first allocation of the capture, then the second, and so on, until the capture
    // needs fewer than nth and succeeds.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ZRTestingFailAllocation(nth);
        bool captured = ZRSCommandLineCapture(4, second);
        // The injected failure is no longer pending once it has struck. This must be read before
        // the next line disarms it, and disarming must come before Arguments() allocates.
        bool reached = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (captured) {
            EXPECT_FALSE(reached);
            break;
        }
        ZRErrorReset();
        std::vector<std::string> arguments = Arguments();
        // A failed capture must leave the old list whole: neither emptied nor partly filled with
        // "c" and "d". The name is not checked at this stage.
        EXPECT_TRUE(arguments == (std::vector<std::string>{"a", "b"}));
    }
    EXPECT_EQ(Name(), "two");
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"c", "d", "e"}));
}

TEST(SystemError, DescriptionOfLastError)
{
    ZRSErrorReset();
    EXPECT_EQ(ZRSErrorGetCode(), 0u);
    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRSErrorGetDescription(ENOENT, description.Out()));
    // With the last error cleared the description is empty even though ENOENT is passed: the code
    // alone does not bring up a text.
    EXPECT_EQ(Utf8(description.Get()), "");

    // Stands in for a failed system call. The code is read straight after, before another call can
    // change errno.
    errno = ENOENT;
    uint32_t code = ZRSErrorGetCode();
    EXPECT_EQ(code, uint32_t(ENOENT));
    ASSERT_TRUE(ZRSErrorGetDescription(code, description.Out()));
    EXPECT_EQ(Utf8(description.Get()), std::strerror(ENOENT));
    ZRSErrorReset();
}

TEST(SystemInfo, Architecture)
{
    ZRAutoRef<ZRStringRef> architecture;
    ASSERT_TRUE(ZRSInfoGetArchitecture(architecture.Out()));
    EXPECT_EQ(Utf8(architecture.Get()), "x86_64");
}

TEST(SystemRandom, RealStaysInUnitInterval)
{
    // The extremes start at the opposite ends, so the first value drawn replaces both.
    double sum = 0, low = 1, high = 0;
    for (int i = 0; i < 100000; ++i) {
        double x = ZRSRandomReal();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        sum += x;
        low = std::min(low, x);
        high = std::max(high, x);
    }
    // Far looser than chance allows (the mean's deviation is about 0.001): catches a stuck or
    // squeezed generator, never a fair one.
    EXPECT_NEAR(sum / 100000, 0.5, 0.02);
    // With 100000 fair draws the chance that none falls below 0.01 is 0.99 to the power 100000,
    // which is practically zero; the same goes for the upper end.
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
}

TEST(SystemRandom, DataOfAnyLength)
{
    for (uint32_t count : {0u, 1u, 7u, 256u, 65537u}) {
        SCOPED_TRACE(count);
        ZRAutoRef<ZRDataRef> a, b;
        ASSERT_TRUE(ZRSRandomData(count, a.Out()));
        ASSERT_TRUE(ZRSRandomData(count, b.Out()));
        EXPECT_EQ(ZRDataGetLength(a.Get()), count);
        EXPECT_FALSE(ZRDataIsMutable(a.Get()));
        // Two fair draws of one byte agree once in 256 times and two empty ones always do; at
        // seven bytes the chance is 1 in 2^56.
        if (count >= 7) {
            EXPECT_FALSE(ZRDataIsEqualTo(a.Get(), b.Get()));
        }
    }
    ForEachAllocationFailure([] {
        ZRAutoRef<ZRDataRef> data;
        return ZRSRandomData(1000, data.Out());
    });
}

// A request beyond what the host has left fails with out-of-memory before anything is taken, so
// a script asking for gigabytes gets its function's failure instead of the process being ended
// when the pages are touched. The host's own figures refuse what no machine has.
TEST(SystemRandom, RequestsBeyondTheHostsMemoryFail)
{
    EXPECT_TRUE(ZRSMemoryCanProvide(4096));
    EXPECT_FALSE(ZRSMemoryCanProvide(uint64_t(1) << 62));

    ScopedHostMemoryRoom scoped(uint64_t(128) << 20);
    EXPECT_TRUE(ZRSMemoryCanProvide(uint64_t(128) << 20));
    // The limit is inclusive: exactly 128 MiB can be provided, one byte more cannot.
    EXPECT_FALSE(ZRSMemoryCanProvide((uint64_t(128) << 20) + 1));
    struct rusage before, after;
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    ZRAutoRef<ZRDataRef> large, small;
    // 200 MiB is above the 128 MiB of room yet fits in 32 bits, so it is the room that refuses it
    // and not the type.
    const bool made = ZRSRandomData(uint32_t(200) << 20, large.Out());
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    ZRAutoRef<ZRErrorRef> pending;
    const bool caught = ZRErrorCatch(pending.Out());
    // Made after the error was caught and with the same room in force: a refused request does not
    // spoil a smaller one that follows.
    EXPECT_TRUE(ZRSRandomData(1000, small.Out()));

    EXPECT_FALSE(made);
    ASSERT_TRUE(caught);
    EXPECT_EQ(ZRValueGetTypeInfo(pending.Get()), kZROutOfMemoryErrorTypeInfo);
    // ru_maxrss is a peak, so memory touched and given back would still show. Filling 200 MiB
    // would raise it far beyond the 64 MiB allowed here.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024);  // kilobytes
    EXPECT_EQ(ZRDataGetLength(small.Get()), 1000u);
}

}  // namespace
