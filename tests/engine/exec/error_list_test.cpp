/*
 * Checks how script errors are gathered as lines of text made of code, line, column and an
 * optional hint, and how the lists behave when full, frozen or suppressed. The earlier tests fill
 * local lists directly and clear them by hand before they go out of scope. The later ones throw
 * through a ZRExecContext, whose errors land in the global ZRexecerrors at the context's current
 * position. That list, ZRparseerrors and ZRsuppresserrors outlive a test, so the fixture resets
 * all three afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

std::string Text(const ZRErrorList& list)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(list.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

ZRAutoRef<ZRStringRef> Native(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

class ErrorListTest : public testing::Test {
protected:
    // This runs even when an ASSERT ends a test early, so a frozen list or a raised suppression
    // count can't swallow errors the next test expects.
    void TearDown() override
    {
        ZRErrorListClear(&ZRexecerrors);
        ZRErrorListClear(&ZRparseerrors);
        ZRsuppresserrors = 0;
    }
};

TEST_F(ErrorListTest, LinesCarryCodePositionAndFirstLineOfHint)
{
    struct Case { const char* hint; const char* line; };
    // A newline separates entries in the list's text, so "a\nb" may add only "a". When nothing
    // stands before the newline, as in "\nb", the comma goes too, just as for an empty or null
    // hint.
    static constexpr Case kCases[] = {
        {"tok", "443,12,9,tok"},
        {"a\nb", "443,12,9,a"},
        {"", "443,12,9"},
        {"\nb", "443,12,9"},
        {nullptr, "443,12,9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ZRErrorList list;
        list.AddWithCString(443, 12, 9, c.hint);
        EXPECT_EQ(Text(list), c.line);
        ZRErrorListClear(&list);
    }
}

TEST_F(ErrorListTest, HintValuesBecomeText)
{
    ZRAutoRef<ZRNumberRef> integer, real;
    ASSERT_TRUE(ZRNumberCreateWithInteger(-7, integer.Out()));
    ASSERT_TRUE(ZRNumberCreateWithReal(2.5, real.Out()));
    ZRErrorList list;
    list.Add(1, 1, 1, integer.Get());
    list.Add(2, 1, 1, real.Get());
    list.Add(3, 1, 1, kZRTrue);
    list.Add(4, 1, 1, kZRNull);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so this line would come out
    // negative if the number were written as signed.
    list.AddWithNumber(5, 1, 1, 4000000000u);
    EXPECT_EQ(Text(list), "1,1,1,-7\n2,1,1,2.5\n3,1,1,true\n4,1,1\n5,1,1,4000000000");
    ZRErrorListClear(&list);
}

TEST_F(ErrorListTest, FirstPositionSkipsLineZero)
{
    ZRErrorList list;
    uint16_t line, column;
    list.AddAtPosition(679, 0, 0);
    list.GetFirstPosition(&line, &column);
    EXPECT_EQ(line, 0);
    list.AddAtPosition(10, 3, 4);
    list.AddAtPosition(11, 5, 6);
    list.GetFirstPosition(&line, &column);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(Text(list), "679,0,0\n10,3,4\n11,5,6");
    ZRErrorListClear(&list);
}

TEST_F(ErrorListTest, HoldsAtMost1025Lines)
{
    ZRErrorList list;
    // Codes run from 1 to 1026 against room for 1025, so the code found in the text tells which
    // entry was dropped: the newest one, not the oldest.
    for (int i = 1; i <= 1026; ++i)
        list.AddAtPosition(static_cast<ZRScriptErrorCode>(i), 1, 1);
    EXPECT_EQ(list.GetCount(), 1025);
    const std::string text = Text(list);
    EXPECT_NE(text.find("\n1025,1,1"), std::string::npos);
    EXPECT_EQ(text.find("1026,"), std::string::npos);
    ZRErrorListClear(&list);
    // The first position is still taken when the list is full.
    for (int i = 0; i < 1025; ++i)
        list.AddAtPosition(1, 0, 0);
    list.AddAtPosition(2, 8, 9);
    uint16_t line, column;
    list.GetFirstPosition(&line, &column);
    EXPECT_EQ(line, 8);
    ZRErrorListClear(&list);
}

TEST_F(ErrorListTest, FrozenListTakesNothingUntilCleared)
{
    ZRExecContext context;
    context.SetLineAndColumn(4, 2);
    context.ThrowError(100);
    // The user error replaces the line for code 100 instead of following it, and it freezes the
    // list, so the throw of 200 below leaves no trace until the list is cleared.
    EXPECT_FALSE(context.ThrowUserError(Native("my error").Get()));
    EXPECT_EQ(context.GetStatus(), kZRExecStatusError);
    context.ThrowError(200);
    EXPECT_EQ(Text(ZRexecerrors), "my error");
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_FALSE(ZRexecerrors.IsFrozen());
    context.ThrowError(200);
    EXPECT_EQ(Text(ZRexecerrors), "200,4,2");
}

TEST_F(ErrorListTest, SuppressedErrorsStillFail)
{
    ZRExecContext context;
    ZRsuppresserrors = 1;
    EXPECT_FALSE(context.ThrowErrorWithNumber(5, 6));
    EXPECT_EQ(context.GetStatus(), kZRExecStatusError);
    // This adds to the parse list directly, without a throw, so it shows that the count is
    // honoured by the lists themselves and for both of them.
    ZRparseerrors.AddAtPosition(1, 1, 1);
    EXPECT_TRUE(ZRexecerrors.IsEmpty());
    EXPECT_TRUE(ZRparseerrors.IsEmpty());
}

// An ignored attempt leaves the execution list as it found it, whatever its own throw or a
// clearing handler did inside; inside the attempt a catch still sees the thrown text.
TEST_F(ErrorListTest, SuppressionPutsTheListBackAfterTheAttempt)
{
    struct Case { const char* name; bool before; bool clear; };
    static constexpr Case kCases[] = {
        {"empty, throw", false, false},
        {"a line, throw", true, false},
        {"a line, cleared inside", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRExecContext context;
        context.SetLineAndColumn(3, 4);
        if (c.before)
            context.ThrowError(100);
        const std::string before = Text(ZRexecerrors);
        {
            // The attempt lasts as long as this object: the inner block exists so that its
            // destructor has run before the checks that follow.
            ZRErrorSuppression suppressed;
            if (c.clear) {
                ZRErrorListClear(&ZRexecerrors);
            } else {
                context.ThrowUserError(Native("boom").Get());
                // Any earlier "100,3,4" is hidden here, because the user error took over the whole
                // list. It has to reappear once the block ends.
                EXPECT_EQ(Text(ZRexecerrors), "boom");
            }
        }
        EXPECT_EQ(ZRsuppresserrors, 0);
        EXPECT_FALSE(ZRexecerrors.IsFrozen());
        EXPECT_EQ(Text(ZRexecerrors), before);
        EXPECT_EQ(ZRexecerrors.GetCount(), c.before ? 1 : 0);
        // A further throw proves the restored list is usable and not just equal in text: with an
        // earlier line it must grow to "100,3,4\n200,3,4".
        context.ThrowError(200);
        EXPECT_EQ(Text(ZRexecerrors), c.before ? "100,3,4\n200,3,4" : "200,3,4");
        ZRErrorListClear(&ZRexecerrors);
    }
}

}  // namespace
