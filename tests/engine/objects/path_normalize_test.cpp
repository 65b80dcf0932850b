// Path normalisation: "." and ".." segments, segments running from the start, ".." that cannot be
// resolved, doubled slashes, and the leading "//" of a network path.
#include <gtest/gtest.h>

#include <string>

#include "path_normalize_private.h"

namespace {

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

TEST(PathNormalize, Cases)
{
    struct Case {
        const char16_t* path;
        const char16_t* expected;
    };
    // In "a/../../b" the first ".." removes "a" and the second has nothing left to remove, so it
    // stays: "../b". After a leading "/" it is dropped instead, as in "/../x".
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
        {u"\u00e9t\u00e9/../\u263a", u"\u263a"},
    };
    for (const Case& c : kCases) {
        std::u16string path = c.path;
        // Taken before the call, which rewrites path in place, so a failure shows the input.
        SCOPED_TRACE(Narrow(path));
        ZRPathNormalizeUnits(path);
        EXPECT_EQ(path, std::u16string(c.expected));
    }
}

}  // namespace
