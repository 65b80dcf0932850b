// Library values: the running program's own module, shared objects by name and path, symbol
// lookups and loading failures.
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "foundation/hash.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/system_library.h"
#include "system_test_support.h"

// A function of the test program itself, in its dynamic symbol table (test programs export theirs).
extern "C" [[gnu::noinline, gnu::used]] int ZRTestProgramFunction()
{
    return 1;
}

namespace {

using namespace system_test;

std::string OwnExecutable()
{
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

TEST(SystemLibrary, ProgramResolvesItsOwnExports)
{
    ZRAutoRef<ZRSLibraryRef> a, b;
    ASSERT_TRUE(ZRSLibraryCreateWithAddress(reinterpret_cast<const void*>(&ZRTestProgramFunction), a.Out()));
    ASSERT_TRUE(ZRSLibraryCreateForProgram(b.Out()));
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    EXPECT_EQ(ZRValueGetTypeInfo(a.Get()), kZRSLibraryTypeInfo);

    EXPECT_EQ(ZRSLibraryLookupSymbol(a.Get(), Text("ZRTestProgramFunction").Get()),
              reinterpret_cast<void*>(&ZRTestProgramFunction));
    // The program's lookups also reach the foundation, whether it was linked in or loaded with it.
    EXPECT_EQ(ZRSLibraryLookupSymbol(b.Get(), Text("ZRSRandomReal").Get()), reinterpret_cast<void*>(&ZRSRandomReal));
    EXPECT_EQ(ZRSLibraryLookupSymbol(a.Get(), Text("ZRSNoSuchFunction").Get()), nullptr);
    EXPECT_FALSE(ZRErrorIsPending());

    ZRAutoRef<ZRStringRef> path, nativePath;
    ASSERT_TRUE(ZRSLibraryCopyPath(a.Get(), path.Out()));
    ASSERT_TRUE(ZRSLibraryCopyNativePath(a.Get(), nativePath.Out()));
    EXPECT_EQ(Utf8(path.Get()), OwnExecutable());
    EXPECT_EQ(Utf8(nativePath.Get()), OwnExecutable());

    ZRAutoRef<ZRStringRef> description;
    EXPECT_FALSE(ZRValueCopyDescription(a.Get(), description.Out()));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(SystemLibrary, SharedObjectsByName)
{
    struct Case {
        const char* name;
        const char* symbol;
        const char* pathPart;
    };
    static constexpr Case kCases[] = {
        {"libm.so.6", "cos", "libm.so.6"},
        {"msvcrt", "strlen", "libc.so.6"},
        {"MSVCR120.DLL", "strlen", "libc.so.6"},
        {"ucrtbase", "memcpy", "libc.so.6"},
        {"kernel32.dll", "malloc", "libc.so.6"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRSLibraryRef> library;
        ASSERT_TRUE(ZRSLibraryCreateWithPath(Text(c.name).Get(), library.Out()));
        EXPECT_NE(ZRSLibraryLookupSymbol(library.Get(), Text(c.symbol).Get()), nullptr);
        ZRAutoRef<ZRStringRef> path;
        ASSERT_TRUE(ZRSLibraryCopyPath(library.Get(), path.Out()));
        EXPECT_NE(Utf8(path.Get()).find(c.pathPart), std::string::npos) << Utf8(path.Get());
    }
    // The C library from its name and from an address inside it is one module.
    ZRAutoRef<ZRSLibraryRef> byName, byAddress;
    ASSERT_TRUE(ZRSLibraryCreateWithPath(Text("msvcrt").Get(), byName.Out()));
    void* getpidAddress = ZRSLibraryLookupSymbol(byName.Get(), Text("getpid").Get());
    ASSERT_NE(getpidAddress, nullptr);
    ASSERT_TRUE(ZRSLibraryCreateWithAddress(getpidAddress, byAddress.Out()));
    EXPECT_TRUE(ZRValueIsEqualTo(byName.Get(), byAddress.Get()));
    EXPECT_EQ(ZRValueHash(byName.Get()), ZRValueHash(byAddress.Get()));
}

TEST(SystemLibrary, MissingLibraryFailsWithoutError)
{
    for (const char* path : {"/nonexistent/libnothing.so", "libwexmoral_absent", "user32.dll", "/etc/hostname"}) {
        SCOPED_TRACE(path);
        ZRSLibraryRef library = nullptr;
        EXPECT_FALSE(ZRSLibraryCreateWithPath(Text(path).Get(), &library));
        EXPECT_EQ(library, nullptr);
        EXPECT_FALSE(ZRErrorIsPending());
    }
    ZRSLibraryRef library = nullptr;
    EXPECT_FALSE(ZRSLibraryCreateWithPath(Text("").Get(), &library));
    CaughtError error;
    EXPECT_TRUE(error.IsOfType(kZRSFileInvalidPathErrorTypeInfo));

    int onStack = 0;
    EXPECT_FALSE(ZRSLibraryCreateWithAddress(&onStack, &library));
    EXPECT_FALSE(ZRErrorIsPending());
}

// ZRSTR gives null when memory runs out as it first makes a literal's string: a lookup of that null
// finds nothing and raises nothing, as one that runs out of memory itself does. The name is too long
// for a string's inline room, so making it allocates.
TEST(SystemLibrary, LiteralSymbolsThatCannotBeMadeFindNothing)
{
    ZRAutoRef<ZRSLibraryRef> program;
    ASSERT_TRUE(ZRSLibraryCreateWithAddress(reinterpret_cast<const void*>(&ZRSRandomReal), program.Out()));
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ZRTestingFailAllocation(nth);
        void* found = ZRSLibraryLookupSymbol(program.Get(), ZRSTR("ZRSLibraryLookupSymbol"));
        ZRTestingFailAllocation(0);
        EXPECT_FALSE(ZRErrorIsPending());
        if (found != nullptr) {
            EXPECT_EQ(found, reinterpret_cast<void*>(&ZRSLibraryLookupSymbol));
            break;
        }
        ASSERT_LT(nth, 100u) << "the lookup never found the symbol";
    }
}

TEST(SystemLibrary, AllocationFailures)
{
    ZRAutoRef<ZRStringRef> name = Text("libm.so.6"), symbol = Text("cos");
    ForEachAllocationFailure([&] {
        ZRAutoRef<ZRSLibraryRef> library;
        ZRAutoRef<ZRStringRef> path;
        return ZRSLibraryCreateWithPath(name.Get(), library.Out()) && ZRSLibraryCopyPath(library.Get(), path.Out());
    });
}

}  // namespace
