// Lists: element texts of each value kind, delimiters between elements only, copies that do not
// see later appends, freezing, equality by text, and appends that fail without changing the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

// The caller owns the string. In a call such as ZRListAppend(list, Text("a").Get()) the temporary
// lives until the whole statement ends, so the pointer is valid during the append.
ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

ZRAutoRef<ZRListRef> NewList(char delimiter)
{
    ZRAutoRef<ZRListRef> list;
    EXPECT_TRUE(ZRListCreateMutable(delimiter, list.Out()));
    return list;
}

std::string TextOf(ZRListRef list)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRListCopyAsString(list, text.Out()));
    // Reads up to the first zero byte, so text with embedded zeros has to be compared by length
    // instead. An empty string also stands for a failed copy, which the check above has reported
    // by then.
    return text ? ZRStringGetCString(text.Get()) : "";
}

TEST(List, ElementsAreJoinedByTheDelimiter)
{
    struct Case {
        std::vector<const char*> elements;
        const char* text;
    };
    // The cases with empty strings matter most. An empty first element still counts, so {"", "a"}
    // gives ",a". A list that decided on the delimiter by whether its text is empty would give
    // "a".
    const Case cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b", "c"}, "a,b,c"},
        {{"", "a"}, ",a"},
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elements.size() << " elements, expecting " << c.text);
        ZRAutoRef<ZRListRef> list = NewList(',');
        for (const char* element : c.elements)
            EXPECT_TRUE(ZRListAppend(list.Get(), Text(element).Get()));
        EXPECT_EQ(TextOf(list.Get()), c.text);
        EXPECT_EQ(ZRListIsEmpty(list.Get()), c.elements.empty());
    }
}

TEST(List, EachKindContributesItsText)
{
    ZRAutoRef<ZRNumberRef> five;
    ASSERT_TRUE(ZRNumberCreateWithInteger(5, five.Out()));
    // Uses another delimiter than the outer lists, which shows that an appended list brings its
    // own finished text: "x;y" and not "x,y".
    ZRAutoRef<ZRListRef> inner = NewList(';');
    ASSERT_TRUE(ZRListAppend(inner.Get(), Text("x").Get()));
    ASSERT_TRUE(ZRListAppend(inner.Get(), Text("y").Get()));
    uint32_t members[] = {1, 3};
    ZRAutoRef<ZRSetRef> set;
    ASSERT_TRUE(ZRSetCreateWithIndices(members, 2, set.Out()));

    struct Case {
        const char* what;
        ZRValueRef value;
        const char* text;
    };
    const Case cases[] = {
        {"true", kZRTrue, "true"},
        {"false", kZRFalse, "false"},
        {"integer", five.Get(), "5"},
        {"name", ZRNAME("Alpha"), "Alpha"},
        {"list", inner.Get(), "x;y"},
        {"empty list", kZREmptyList, ""},
        {"set", set.Get(), "{1,3}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, so the text is that of the one value, with no delimiter in it.
        ZRAutoRef<ZRListRef> list = NewList(',');
        EXPECT_TRUE(ZRListAppend(list.Get(), c.value));
        EXPECT_EQ(TextOf(list.Get()), c.text);
    }

    ZRAutoRef<ZRListRef> list = NewList(',');
    EXPECT_TRUE(ZRListAppend(list.Get(), kZRTrue));
    EXPECT_TRUE(ZRListAppend(list.Get(), five.Get()));
    EXPECT_EQ(TextOf(list.Get()), "true,5");
}

TEST(List, OtherAppendsAndStringDelimiters)
{
    ZRAutoRef<ZRListRef> list;
    ASSERT_TRUE(ZRListCreateMutableWithStringDelimiter(Text(" | ").Get(), list.Out()));
    // The length is given, so the zero byte counts as text and the c after it is kept.
    EXPECT_TRUE(ZRListAppendNativeChars(list.Get(), "ab\0c", 4));
    // The range is a start and a length: 3 characters from position 1 of "hello" are "ell".
    EXPECT_TRUE(ZRListAppendSubstring(list.Get(), Text("hello").Get(), {1, 3}));
    EXPECT_TRUE(ZRListAppendFormat(list.Get(), "%d-%@", 7, Text("x").Get()));
    // The list is source and target at once. Its text must be taken as it was before the append,
    // so the result is the old text, the delimiter and the old text again.
    EXPECT_TRUE(ZRListAppend(list.Get(), list.Get()));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRListCopyAsString(list.Get(), text.Out()));
    // The length is spelled out because the constructor would otherwise stop at the zero byte: 4 +
    // 3 + 3 + 3 + 3 = 16 characters.
    std::string expected("ab\0c | ell | 7-x", 16);
    expected += " | " + expected;
    EXPECT_EQ(std::string(ZRStringGetNativeCharPtr(text.Get()), ZRStringGetLength(text.Get())), expected);
}

TEST(List, CopiesKeepTheirText)
{
    ZRAutoRef<ZRListRef> list = NewList(',');
    ASSERT_TRUE(ZRListAppend(list.Get(), Text("a").Get()));
    ZRAutoRef<ZRListRef> copy;
    ASSERT_TRUE(ZRListCopy(list.Get(), copy.Out()));
    EXPECT_FALSE(ZRListIsMutable(copy.Get()));
    // Appending to the original after the copy was made shows that the two do not share changeable
    // text.
    ASSERT_TRUE(ZRListAppend(list.Get(), Text("b").Get()));
    EXPECT_EQ(TextOf(copy.Get()), "a");
    EXPECT_EQ(TextOf(list.Get()), "a,b");

    ZRAutoRef<ZRListRef> again;
    ASSERT_TRUE(ZRListCopy(copy.Get(), again.Out()));
    // An immutable list cannot change, so copying it gives back the same list instead of a new
    // one.
    EXPECT_EQ(again.Get(), copy.Get());

    // Held only by the caller: frozen in place; an immutable list refuses appends.
    ZRListRef sole = NewList(',').Take();
    ZRListRef frozen;
    // The call uses up the reference in sole, and frozen takes its place. Both name the same list,
    // so only frozen is released below; releasing sole as well would be one release too many.
    ASSERT_TRUE(ZRListCopyAndRelease(sole, &frozen));
    EXPECT_EQ(frozen, sole);
    EXPECT_FALSE(ZRListAppend(frozen, Text("z").Get()));
    EXPECT_TRUE(ZRErrorIsPending());
    // The refusal leaves an error pending, and no fixture clears it here, so the test has to.
    ZRErrorReset();
    EXPECT_TRUE(ZRListIsEmpty(frozen));
    ZRValueRelease(frozen);

    EXPECT_FALSE(ZRListAppend(kZREmptyList, Text("z").Get()));
    ZRErrorReset();
    EXPECT_TRUE(ZRListIsEmpty(kZREmptyList));

    ZRStringRef text;
    // Take gives up the list's reference, which the call consumes; the text it returns is then
    // owned by the test.
    ASSERT_TRUE(ZRListCopyAsStringAndRelease(list.Take(), &text));
    EXPECT_STREQ(ZRStringGetCString(text), "a,b");
    ZRValueRelease(text);
}

TEST(List, EqualityIgnoresTheDelimiter)
{
    ZRAutoRef<ZRListRef> comma = NewList(','), semicolon = NewList(';'), empty = NewList(',');
    // One element "a;b" against two elements joined by a semicolon: the texts are the same, so the
    // lists are equal and hash alike although their element counts differ.
    ASSERT_TRUE(ZRListAppend(comma.Get(), Text("a;b").Get()));
    ASSERT_TRUE(ZRListAppend(semicolon.Get(), Text("a").Get()));
    ASSERT_TRUE(ZRListAppend(semicolon.Get(), Text("b").Get()));
    EXPECT_TRUE(ZRValueIsEqualTo(comma.Get(), semicolon.Get()));
    EXPECT_EQ(ZRValueHash(comma.Get()), ZRValueHash(semicolon.Get()));
    EXPECT_TRUE(ZRValueIsEqualTo(empty.Get(), kZREmptyList));

    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRValueCopyDescription(comma.Get(), description.Out()));
    EXPECT_STREQ(ZRStringGetCString(description.Get()), "\"a;b\"");
}

TEST(List, FailedAppendsLeaveTheTextAsItWas)
{
    ZRAutoRef<ZRListRef> list = NewList(',');
    // Both strings are made beforehand, so the failures provoked below can only hit the append
    // itself.
    ZRAutoRef<ZRStringRef> first = Text("first"), second = Text("second");
    ExpectCleanAllocationFailures([&] { return ZRListAppend(list.Get(), first.Get()); },
                                  [&] { EXPECT_TRUE(ZRListIsEmpty(list.Get())); });
    // The second append also has to add the delimiter. A failure in between must not leave
    // "first," behind, and the attempts that failed must not show up in the final text.
    ExpectCleanAllocationFailures([&] { return ZRListAppend(list.Get(), second.Get()); },
                                  [&] { EXPECT_EQ(TextOf(list.Get()), "first"); });
    EXPECT_EQ(TextOf(list.Get()), "first,second");
}

}  // namespace
