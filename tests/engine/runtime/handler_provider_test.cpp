// Handler providers: asked newest first, only the named kind, and none at all by default.
#include <gtest/gtest.h>

#include <string>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/testing.h"
#include "runtime/handler_provider.h"

namespace {

// Records which providers were asked, one letter for each question, so that the tests can check
// the order as well as the answer. The providers are built from a template and differ only in
// their letter and in whether they accept. Tests register some of them, ask through the public
// calls and compare the log, clearing it before each question.
std::string s_asked;

template <char Tag, bool Has>
const ZRHandlerProviderOperations kProvider = {
    [](ZRNameRef) {
        s_asked += Tag;
        return Has;
    },
    [](ZRExecContext*, ZRNameRef, ZRParameter*, int32_t* status) {
        s_asked += Tag;
        // Status is written only on acceptance, so a caller's value survives a refusal.
        if (Has)
            *status = Tag;
        return Has;
    },
};

}  // namespace

TEST(HandlerProvider, NoProviderTakesACallByDefault)
{
    int32_t status = 10;
    EXPECT_FALSE(ZRHandlerProviderHasHandler(kZREmptyName));
    EXPECT_FALSE(ZRHandlerProviderCallHandler(nullptr, kZREmptyName, nullptr, &status));
    EXPECT_EQ(status, 10);
}

TEST(HandlerProvider, NamedProvidersAreAskedNewestFirst)
{
    ASSERT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kProvider<'a', true>));
    ASSERT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindOther, &kProvider<'x', true>));
    ASSERT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kProvider<'b', false>));
    s_asked.clear();
    EXPECT_TRUE(ZRHandlerProviderHasHandler(kZREmptyName));
    // The newest, b, refuses, so a is asked next. The x provider would accept, but is of the other
    // kind and stays out of the log.
    EXPECT_EQ(s_asked, "ba");
    s_asked.clear();
    int32_t status = 10;
    EXPECT_TRUE(ZRHandlerProviderCallHandler(nullptr, kZREmptyName, nullptr, &status));
    EXPECT_EQ(s_asked, "ba");
    EXPECT_EQ(status, 'a');
    // Registrations outlive a test, and the others expect none.
    ZRHandlerProviderUnregisterAll();
    EXPECT_FALSE(ZRHandlerProviderHasHandler(kZREmptyName));
}

TEST(HandlerProvider, AllocationFailureRegistersNothing)
{
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kProvider<'a', true>));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_FALSE(ZRHandlerProviderHasHandler(kZREmptyName));
}
