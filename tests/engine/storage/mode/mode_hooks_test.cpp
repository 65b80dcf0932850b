// The mode hooks that answer from the engine's state: the environment word, saving stacks, the
// start-up report's reason and the do form this build lacks.
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "mode/mode_hooks.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/object.h"
#include "runtime/globals.h"

namespace {

std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(chars, length);
}

// Just enough of an object to be compared by identity: Visit reports success without calling the
// visitor.
class PlainObject : public ZRObject {
public:
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
};

class ModeHooks : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(ZRDeletionPoolsInitialize());
        ASSERT_TRUE(ZRExecVariablesInitialize());
    }
    void TearDown() override
    {
        ZRExecVariablesFinalize();
        ZRDeletionPoolsFinalize();
        // The project assigned in a test is a local of its body and is gone by now, so the handle
        // must not keep naming it.
        ZRhomestack.Clear();
        ZRnoui = false;
    }
};

}  // namespace

TEST_F(ModeHooks, TheEnvironmentWordFollowsTheUserInterface)
{
    // Both values are set explicitly, and TearDown puts the flag back to false for the tests that
    // follow.
    for (bool noui : {false, true}) {
        ZRnoui = noui;
        ZRAutoRef<ZRStringRef> word;
        ASSERT_TRUE(ZRModeGetEnvironment(word.Out()));
        EXPECT_EQ(Text(word.Get()), noui ? "installer command line" : "installer");
    }
}

TEST_F(ModeHooks, OnlyTheProjectsMainStackCannotBeSaved)
{
    PlainObject project, auxiliary;
    ZRhomestack.Assign(&project);
    // The allowed stack is asked about first, while the result is still clear, because the refusal
    // below leaves its reason there.
    EXPECT_EQ(ZRModeCanSaveStack(&auxiliary), kZRIOStatusNormal);
    EXPECT_TRUE(ZRresult->IsClear());
    EXPECT_EQ(ZRModeCanSaveStack(&project), kZRIOStatusError);
    EXPECT_EQ(Text(static_cast<ZRStringRef>(ZRresult->GetValueRef())), "can't save into installer");
}

TEST_F(ModeHooks, TheStartupReportGivesTheResultWhenItIsText)
{
    struct Case {
        const char* what;
        // The text is owned by the reference declared below, which outlives the table.
        ZRValueRef value;  // null: the result is clear
        const char* reason;
    };
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("installer corrupted", text.Out()));
    // Empty text is still text, so it is given back as it is; a clear result and the value true
    // both fall back to "unknown reason".
    const Case kCases[] = {
        {"clear", nullptr, "unknown reason"},
        {"text", text.Get(), "installer corrupted"},
        {"empty text", kZREmptyString, ""},
        {"true", kZRTrue, "unknown reason"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous row left, which the first row, with no value to set, depends
        // on.
        ZRExecContextClearResult(nullptr);
        if (c.value != nullptr)
            ZRExecContextSetResult(nullptr, c.value);
        const char* title = nullptr;
        ZRAutoRef<ZRStringRef> reason;
        ASSERT_TRUE(ZRModeGetStartupErrorMessage(&title, reason.Out()));
        EXPECT_STREQ(title, "Initialization Error");
        EXPECT_EQ(Text(reason.Get()), c.reason);
    }
}

TEST_F(ModeHooks, TheDoFormThisBuildLacksFailsWith702)
{
    EXPECT_FALSE(ZRModeExecDoForm(kZREmptyString));
    ZRAutoRef<ZRStringRef> errors;
    // The call itself only returns false; the number 702 has to be read from the list of execution
    // errors.
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    EXPECT_EQ(Text(errors.Get()), "702,0,0");
}
