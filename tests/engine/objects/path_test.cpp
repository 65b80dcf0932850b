// Path normalisation: "." and ".." segments, segments running from the start, ".." that cannot be
// resolved, doubled slashes, the leading "//" of a network path, text beyond the native character
// set, and running out of memory.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "objects/path.h"

namespace {

// The check is EXPECT because ASSERT returns without a value and so compiles only in void
// functions. The returned reference is the one Out() filled.
ZRAutoRef<ZRStringRef> Chars(std::u16string_view text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

std::u16string Units(ZRStringRef string)
{
    // Sized before the copy, as the characters are written straight into this buffer.
    std::u16string units(ZRStringGetLength(string), u'\0');
    ZRStringGetChars(string, ZRRange{0, uint32_t(units.size())}, units.data());
    return units;
}

// Units beyond ASCII print as "?", one for each UTF-16 unit, so the last case is labelled
// "?t?/../?/./x".
std::string Printable(std::u16string_view text)
{
    std::string printable;
    for (char16_t unit : text)
        printable += unit < 0x80 ? char(unit) : '?';
    return printable;
}

TEST(PathNormalize, Cases)
{
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    static constexpr Case kCases[] = {
        {u"/a/b/../../c", u"/c"},
        {u"../x", u"../x"},
        {u"a//b", u"a/b"},
        {u"//srv/a/./b", u"//srv/a/b"},
        {u"a/b/../c", u"a/c"},
        {u"b/../c", u"c"},
        {u"/../x", u"/x"},
        {u"/../../x", u"/x"},
        {u"../../x", u"../../x"},
        {u"a/../../b", u"../b"},
        {u"x/a/../", u"x/"},
        {u"/a/./././b", u"/a/b"},
        {u"a///b", u"a/b"},
        {u"/a/..", u"/a/.."},
        {u"/a/.", u"/a/."},
        {u"a/.../b", u"a/.../b"},
        {u"a/..b/../c", u"a/c"},
        {u"", u""},
        {u"/", u"/"},
        {u"\u00e9t\u00e9/../\u263a/./x", u"\u263a/x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(Printable(c.path));
        ZRAutoRef<ZRStringRef> path = Chars(c.path);
        ZRAutoRef<ZRStringRef> normalized;
        ASSERT_TRUE(ZRPathNormalize(path.Get(), normalized.Out()));
        EXPECT_EQ(Units(normalized.Get()), std::u16string(c.expected));
    }
}

TEST(PathNormalize, AllocationFailure)
{
    // Made before a failure is armed, so that the injected failures fall on the normalising call.
    ZRAutoRef<ZRStringRef> path = Chars(u"/a/../b");
    // Each round moves the failure one allocation further, until the call succeeds without
    // reaching it: with two allocations, rounds 1 and 2 would fail and round 3 would end the loop.
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        ZRAutoRef<ZRStringRef> normalized;
        ZRTestingFailAllocation(n);
        bool ok = ZRPathNormalize(path.Get(), normalized.Out());
        // Read before the reset below, which would wipe the answer.
        bool injected = !ZRTestingAllocationFailurePending();
        // Disarmed at once, because in the successful round the failure is still pending and could
        // hit an allocation in the checks.
        ZRTestingFailAllocation(0);
        if (ok) {
            EXPECT_EQ(Units(normalized.Get()), u"/b");
            break;
        }
        EXPECT_TRUE(injected);
        EXPECT_TRUE(ZRErrorIsPending());
        // Cleared so that the next round's check sees only its own error.
        ZRErrorReset();
    }
}

}  // namespace
