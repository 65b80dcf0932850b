// The engine's name table: every row made once at start-up and released once at close.
#include <gtest/gtest.h>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "runtime/engine_names.h"

// Makes, checks and releases the global name table, pairing a successful create with a release in
// each test because the tests share its rows. The first test compares the rows with their texts
// and with the compile-time lookup, the second counts references across the release, and the third
// fails one allocation after another until a start succeeds.
TEST(EngineNames, EveryRowHoldsTheNameOfItsText)
{
    ASSERT_TRUE(ZREngineCreateNames());
    EXPECT_EQ(kZREngineNameCount, 315u);
    for (uint32_t index = 0; index < kZREngineNameCount; ++index) {
        SCOPED_TRACE(kZREngineNameTexts[index]);
        std::string_view text = kZREngineNameTexts[index];
        ASSERT_NE(ZRenginenames[index], nullptr);
        EXPECT_TRUE(ZRStringIsEqualToNativeChars(ZRNameGetString(ZRenginenames[index]), text.data(),
                                                 uint32_t(text.size()), kZRStringOptionExact));
    }
    EXPECT_EQ(ZREngineName<"idle">(), ZRenginenames[ZREngineNameIndex("idle")]);
    EXPECT_EQ(ZREngineName<"msg">(), ZRenginenames[0]);
    EXPECT_EQ(ZREngineName<"(System)">(), ZRenginenames[kZREngineNameCount - 1]);
    // A repeated text is one name in both rows.
    EXPECT_EQ(ZRenginenames[5], ZRenginenames[80]);
    EXPECT_EQ(ZREngineName<"Win32">(), ZRenginenames[5]);
    ZREngineReleaseNames();
}

TEST(EngineNames, ClosingReleasesEachRowOnce)
{
    ASSERT_TRUE(ZREngineCreateNames());
    // These extra references keep both names alive past the table's release, so their counts can
    // still be read afterwards.
    ZRNameRef idle = ZRRetain(ZREngineName<"idle">());
    ZRNameRef win32 = ZRRetain(ZREngineName<"Win32">());
    uint32_t idleCount = ZRValueGetRetainCount(idle);
    uint32_t win32Count = ZRValueGetRetainCount(win32);
    ZREngineReleaseNames();
    EXPECT_EQ(ZRValueGetRetainCount(idle), idleCount - 1);
    // "Win32" stands in rows 5 and 80 and each row holds its own reference, so two go here where
    // "idle" loses one.
    EXPECT_EQ(ZRValueGetRetainCount(win32), win32Count - 2);
    EXPECT_EQ(ZRenginenames[0], nullptr);
    ZRValueRelease(idle);
    ZRValueRelease(win32);
}

TEST(EngineNames, AFailedStartLeavesNoNameBehind)
{
    // There is no upper limit: the loop ends at the first n beyond the allocations a start makes.
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << n);
        ZRTestingFailAllocation(n);
        bool ok = ZREngineCreateNames();
        bool injected = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (ok) {
            ZREngineReleaseNames();
            break;
        }
        // A start that failed without meeting the injected failure would fail for any n, so the
        // test stops here instead of looping forever.
        ASSERT_TRUE(injected);
        ZRErrorReset();
        for (ZRNameRef name : ZRenginenames)
            ASSERT_EQ(name, nullptr);
    }
}
