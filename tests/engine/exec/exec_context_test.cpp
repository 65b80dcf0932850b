/*
 * Checks the state a script's execution context carries: its status, delimiters, number format,
 * comparison options and statement position. The tests set values on a context, copy it and then
 * compare both, since a copy must start with the same settings and change independently
 * afterwards. Delimiters are counted references, so one test follows the retain count through
 * setting, copying, replacing and destruction. The last test throws an error and reads it back
 * from the global ZRexecerrors.
 */
#include <gtest/gtest.h>

#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

TEST(ExecContext, StartsWithDefaults)
{
    ZRExecContext context;
    EXPECT_EQ(context.GetStatus(), kZRExecStatusNormal);
    EXPECT_TRUE(ZRStringIsEqualToCString(context.GetItemDelimiter(), ",", kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualToCString(context.GetColumnDelimiter(), "\t", kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualToCString(context.GetLineDelimiter(), "\n", kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualToCString(context.GetRowDelimiter(), "\n", kZRStringOptionExact));
    EXPECT_EQ(context.GetNumberFormatWidth(), 8);
    EXPECT_EQ(context.GetNumberFormatTrailing(), 6);
    EXPECT_EQ(context.GetNumberFormatForced(), 0);
    EXPECT_EQ(context.GetCenturyCutoff(), 35);
    EXPECT_EQ(context.GetStringOptions(), kZRStringOptionFolded);
    EXPECT_EQ(context.GetFlags(), 0);
}

TEST(ExecContext, HasErrorCountsNotHandledAndNoHandler)
{
    std::vector<uint32_t> statuses = {31, 32, 42, UINT32_MAX};  // past every status: no error
    for (uint32_t status = 0; status <= 11; ++status)
        statuses.push_back(status);
    for (uint32_t status : statuses) {
        SCOPED_TRACE(status);
        ZRExecContext context;
        context.SetStatus(static_cast<ZRExecStatus>(status));
        // Of the statuses 0 to 11 just 0, 10 and 11 count as errors. The larger values in the list
        // guard against a test that treats whatever lies outside the known range as a failure.
        EXPECT_EQ(ZRExecContextHasError(&context), status == 0 || status == 10 || status == 11);
        ZRExecContext copy(context);
        EXPECT_EQ(copy.HasError(), context.HasError());
    }
}

TEST(ExecContext, CaseAndFormSensitivityAreOptionBits)
{
    struct Case { bool caseSensitive; bool formSensitive; ZRStringOptions options; };
    static constexpr Case kCases[] = {
        {true, true, kZRStringOptionExact},
        {false, false, kZRStringOptionFolded},
        {true, false, kZRStringOptionNormalized},
        {false, true, kZRStringOptionCaseless},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.caseSensitive << c.formSensitive);
        ZRExecContext context;
        // The two settings are separate bits of one options value, so setting the second must
        // leave the first as it was. The getters below read both back to prove it.
        context.SetCaseSensitive(c.caseSensitive);
        context.SetFormSensitive(c.formSensitive);
        EXPECT_EQ(context.GetStringOptions(), c.options);
        EXPECT_EQ(context.GetCaseSensitive(), c.caseSensitive);
        EXPECT_EQ(context.GetFormSensitive(), c.formSensitive);
    }
}

TEST(ExecContext, CopyKeepsSettingsAndItsOwnDelimiters)
{
    ZRExecContext context;
    ZRStringRef semicolon = ZRSTR(";");
    context.SetItemDelimiter(semicolon);
    context.SetConvertOctals(true);
    context.SetLineAndColumn(7, 3);
    {
        ZRExecContext copy(context);
        // This compares references, not characters: the copy shares the same string object instead
        // of duplicating its text.
        EXPECT_EQ(copy.GetItemDelimiter(), semicolon);
        EXPECT_TRUE(copy.GetConvertOctals());
        EXPECT_EQ(copy.GetLine(), 7);
        // Replacing the delimiter in the copy, and then destroying the copy, must not disturb the
        // original, which is checked after the block.
        copy.SetItemDelimiter(kZRCommaString);
    }
    EXPECT_EQ(context.GetItemDelimiter(), semicolon);
}

// Contexts borrow the shared defaults and hold one count on a delimiter a script set, in every
// copy, until it is replaced or the context ends.
TEST(ExecContext, DelimitersSetByAScriptAreCountedOnceInEachContext)
{
    ZRStringRef made;
    ASSERT_TRUE(ZRStringCreateWithCString("|", &made));
    // The checks compare against counts taken beforehand, because the shared strings may already
    // be held elsewhere and their absolute counts mean nothing here.
    const uint32_t madeBefore = ZRValueGetRetainCount(made);
    const uint32_t commaBefore = ZRValueGetRetainCount(kZRCommaString);
    const uint32_t lineBefore = ZRValueGetRetainCount(kZRLineEndString);
    {
        ZRExecContext context;
        context.SetItemDelimiter(made);
        context.SetColumnDelimiter(made);
        context.SetRowDelimiter(kZRLineEndString);
        // One count each for the item and the column delimiter. The row delimiter was set to a
        // shared string instead, whose count is compared at the end.
        EXPECT_EQ(ZRValueGetRetainCount(made), madeBefore + 2);
        {
            ZRExecContext copy(context);
            // The copy takes its own two counts, giving 2 + 2. Replacing its item delimiter drops
            // one to reach 3, and setting its line delimiter brings it back to 4.
            EXPECT_EQ(ZRValueGetRetainCount(made), madeBefore + 4);
            copy.SetItemDelimiter(kZRCommaString);
            EXPECT_EQ(copy.GetItemDelimiter(), kZRCommaString);
            EXPECT_EQ(ZRValueGetRetainCount(made), madeBefore + 3);
            copy.SetLineDelimiter(made);
            copy.SetLineDelimiter(made);  // the same text again keeps one count
            EXPECT_EQ(ZRValueGetRetainCount(made), madeBefore + 4);
        }
        // The copy's end gave back the two counts it still held, for its column and line
        // delimiters, and left those of the original alone.
        EXPECT_EQ(ZRValueGetRetainCount(made), madeBefore + 2);
        EXPECT_EQ(context.GetItemDelimiter(), made);
        EXPECT_EQ(context.GetRowDelimiter(), kZRLineEndString);
    }
    EXPECT_EQ(ZRValueGetRetainCount(made), madeBefore);
    EXPECT_EQ(ZRValueGetRetainCount(kZRCommaString), commaBefore);
    EXPECT_EQ(ZRValueGetRetainCount(kZRLineEndString), lineBefore);
    ZRValueRelease(made);
}

TEST(ExecContext, ThrowRecordsAtTheStatementPosition)
{
    ZRExecContext context;
    context.SetLineAndColumn(12, 9);
    EXPECT_FALSE(context.ThrowError(443, ZRSTR("tok")));
    EXPECT_EQ(context.GetStatus(), kZRExecStatusError);
    ZRStringRef text;
    ASSERT_TRUE(ZRexecerrors.CopyText(&text));
    EXPECT_STREQ(ZRStringGetCString(text), "443,12,9,tok");
    ZRValueRelease(text);
    // There is no fixture here to empty the global list, so the test does it itself to keep the
    // error out of later tests.
    ZRErrorListClear(&ZRexecerrors);
}

}  // namespace
