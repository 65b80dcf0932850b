// The pending-error slot: throw, catch, reset, and the preallocated out-of-memory error.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

TEST(PendingError, ThrowCatchReset)
{
    EXPECT_FALSE(ZRErrorIsPending());
    ZRErrorRef untouched = reinterpret_cast<ZRErrorRef>(0x1);
    EXPECT_FALSE(ZRErrorCatch(&untouched));
    EXPECT_EQ(untouched, reinterpret_cast<ZRErrorRef>(0x1));

    EXPECT_FALSE(ZRErrorThrowOutOfMemory());
    ASSERT_TRUE(ZRErrorIsPending());
    ZRErrorRef first = ZRErrorPeek();
    // A second throw replaces the first; the out-of-memory error is one shared instance.
    EXPECT_FALSE(ZRErrorThrowOutOfMemory());
    EXPECT_EQ(ZRErrorPeek(), first);
    ZRErrorRef caught = nullptr;
    ASSERT_TRUE(ZRErrorCatch(&caught));
    EXPECT_EQ(caught, first);
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(ZRErrorPeek(), nullptr);
    // The caller owns the caught reference; the error lives on as the preallocated one.
    EXPECT_GE(ZRValueGetRetainCount(caught), 2u);
    ZRValueRelease(caught);

    ZRErrorThrowOutOfMemory();
    ZRErrorReset();
    EXPECT_FALSE(ZRErrorIsPending());
    ZRErrorReset();
}

TEST(PendingError, BacktraceLevels)
{
    ZRErrorThrowOutOfMemory();
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    uint32_t depth = ZRErrorGetDepth(error.Get());
    // The shared out-of-memory error is not a place to keep levels; use it only to read depth.
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(ZRErrorGetTargetAtLevel(error.Get(), 0), nullptr);
    EXPECT_EQ(ZRErrorGetRowAtLevel(error.Get(), 3), 0u);
    EXPECT_EQ(ZRErrorGetColumnAtLevel(error.Get(), 3), 0u);

    // Unwinding it (as a module run does with whatever is pending) keeps nothing for the next one.
    EXPECT_TRUE(ZRErrorUnwind(error.Get(), kZRTrue, 7, 1));
    error.Reset();
    ZRErrorThrowOutOfMemory();
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRErrorGetDepth(error.Get()), 0u);
}

}  // namespace

namespace {

ZRAutoRef<ZRStringRef> Native(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

std::string TextOf(ZRStringRef string)
{
    return ZRStringGetCString(string);
}

TEST(ErrorMessage, TemplatesFillFromInfo)
{
    struct Case {
        const char* messageTemplate;
        const char* key;  // null: no information array
        const char* value;
        const char* expected;
    };
    static constexpr Case kCases[] = {
        {"%{reason}", "reason", "disk full", "disk full"},
        {"%{reason}", nullptr, nullptr, ""},
        {"%{REASON}!", "reason", "x", "x!"},            // keys are looked up caselessly
        {"100%% sure", nullptr, nullptr, "100% sure"},  // a doubled percent is one
        {"a%b%", nullptr, nullptr, "a%b%"},             // other percents stay as they are
        {"see %{unterminated", "unterminated", "v", "see unterminated"},
        {"ends %{", nullptr, nullptr, "ends %{"},
        {"%{missing} here", "reason", "x", " here"},  // a key without a value adds nothing
        {"%{reason}%{reason}", "reason", "ab", "abab"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.messageTemplate);
        ZRAutoRef<ZRStringRef> messageTemplate = Native(c.messageTemplate);
        ZRAutoRef<ZRErrorRef> error;
        if (c.key != nullptr) {
            ZRAutoRef<ZRStringRef> value = Native(c.value);
            ASSERT_TRUE(ZRErrorCreateWithMessageS(error.Out(), kZRGenericErrorTypeInfo, messageTemplate.Get(),
                                                  c.key, value.Get(), nullptr));
            EXPECT_NE(ZRErrorGetInfo(error.Get()), nullptr);
        } else {
            ASSERT_TRUE(ZRErrorCreateWithMessage(kZRGenericErrorTypeInfo, messageTemplate.Get(), nullptr, error.Out()));
            EXPECT_EQ(ZRErrorGetInfo(error.Get()), nullptr);
        }
        EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), c.expected);
    }
}

TEST(ErrorMessage, ThrowHelpers)
{
    EXPECT_FALSE(ZRErrorThrowGeneric(nullptr));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "");
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRGenericErrorTypeInfo);
    EXPECT_EQ(TextOf(ZRNameGetString(ZRErrorGetDomain(error.Get()))), "runtime");

    ZRAutoRef<ZRStringRef> reason = Native("not here");
    EXPECT_FALSE(ZRErrorThrowUnimplemented(reason.Get()));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "not here");

    ZRAutoRef<ZRTypeInfoRef> named;
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("test.Unbound", 12, name.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), named.Out()));
    EXPECT_FALSE(ZRErrorThrowUnboundType(named.Get()));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "attempt to use unbound named type test.Unbound");

    // Errors are equal when their types are; their hash is 0 and their description the message.
    ZRAutoRef<ZRErrorRef> other;
    ASSERT_TRUE(ZRErrorCreateS(other.Out(), kZRUnboundTypeErrorTypeInfo, "type", kZRNull, nullptr));
    EXPECT_TRUE(ZRValueIsEqualTo(error.Get(), other.Get()));
    EXPECT_EQ(ZRValueHash(error.Get()), 0u);
    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRValueCopyDescription(error.Get(), description.Out()));
    EXPECT_EQ(TextOf(description.Get()), "attempt to use unbound named type test.Unbound");

    ZRErrorRef oom = nullptr;
    ZRErrorThrowOutOfMemory();
    ASSERT_TRUE(ZRErrorCatch(&oom));
    EXPECT_EQ(TextOf(ZRErrorGetMessage(oom)), "out of memory");
    EXPECT_EQ(ZRValueGetTypeInfo(oom), kZROutOfMemoryErrorTypeInfo);
    ZRValueRelease(oom);
}

TEST(ErrorMessage, CreateAndThrowReplacesPending)
{
    ZRErrorThrowOutOfMemory();
    ZRAutoRef<ZRStringRef> reason = Native("second");
    EXPECT_FALSE(ZRErrorCreateAndThrow(kZRGenericErrorTypeInfo, "reason", reason.Get(), nullptr));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "second");
    EXPECT_FALSE(ZRErrorIsPending());

    // A placeholder without a value adds nothing, also while another error is still pending.
    ZRErrorThrowOutOfMemory();
    EXPECT_FALSE(ZRErrorThrowGeneric(nullptr));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRGenericErrorTypeInfo);
    EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "");
    ZRErrorThrowOutOfMemory();
    ZRAutoRef<ZRStringRef> messageTemplate = Native("%{reason}, %{missing}");
    ASSERT_TRUE(ZRErrorCreateWithMessageS(error.Out(), kZRGenericErrorTypeInfo, messageTemplate.Get(), "reason",
                                          reason.Get(), nullptr));
    EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "second, ");
    ZRErrorReset();
}

TEST(ErrorMessage, CreationFailsCleanlyWhenMemoryRunsOut)
{
    ZRAutoRef<ZRStringRef> reason = Native("r");
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        ZRAutoRef<ZRErrorRef> error;
        ZRTestingFailAllocation(n);
        bool ok = ZRErrorCreateS(error.Out(), kZRGenericErrorTypeInfo, "reason", reason.Get(), nullptr);
        bool injected = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (ok) {
            EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "r");
            break;
        }
        ASSERT_TRUE(injected);
        ZRAutoRef<ZRErrorRef> pending;
        ASSERT_TRUE(ZRErrorCatch(pending.Out()));
        EXPECT_EQ(ZRValueGetTypeInfo(pending.Get()), kZROutOfMemoryErrorTypeInfo);
    }
}

// ZRSTR makes a literal's string on first use and gives null when memory runs out then: a template
// handed over as that null fails with out-of-memory instead of being read through. The templates
// are too long for a string's inline room, so making them allocates.
TEST(ErrorMessage, LiteralTemplatesThatCannotBeMadeFailCleanly)
{
    ZRAutoRef<ZRStringRef> reason = Native("r");
    // Each throws the new error and answers whether it is the one that was asked for.
    auto thrown = [](const char* expected) {
        ZRAutoRef<ZRErrorRef> error;
        if (ZRErrorPeek() == nullptr || ZRValueGetTypeInfo(ZRErrorPeek()) != kZRGenericErrorTypeInfo)
            return false;
        EXPECT_TRUE(ZRErrorCatch(error.Out()));
        EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), expected);
        return true;
    };
    ExpectCleanAllocationFailures(
        [&] {
            ZRErrorThrowGenericWithMessage(ZRSTR("generic template of the literal test: %{reason}"), "reason",
                                           reason.Get(), nullptr);
            return thrown("generic template of the literal test: r");
        },
        [] {});
    ExpectCleanAllocationFailures(
        [&] {
            ZRErrorCreateAndThrowWithMessage(kZRGenericErrorTypeInfo, ZRSTR("thrown template of the literal test"),
                                             nullptr);
            return thrown("thrown template of the literal test");
        },
        [] {});
    ExpectCleanAllocationFailures(
        [&] {
            ZRAutoRef<ZRErrorRef> error;
            if (!ZRErrorCreateWithMessageS(error.Out(), kZRGenericErrorTypeInfo,
                                           ZRSTR("created template of the literal test"), nullptr))
                return false;
            EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), "created template of the literal test");
            return true;
        },
        [] {});
}

TEST(ErrorBacktrace, LevelsInOrder)
{
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCreate(kZRGenericErrorTypeInfo, nullptr, error.Out()));
    ZRAutoRef<ZRStringRef> first = Native("first"), second = Native("second");
    ASSERT_TRUE(ZRErrorUnwind(error.Get(), first.Get(), 1, 2));
    ASSERT_TRUE(ZRErrorUnwind(error.Get(), second.Get(), 3, 4));
    EXPECT_EQ(ZRErrorGetDepth(error.Get()), 2u);
    EXPECT_EQ(ZRErrorGetTargetAtLevel(error.Get(), 1), second.Get());
    EXPECT_EQ(ZRErrorGetRowAtLevel(error.Get(), 1), 3u);
    EXPECT_EQ(ZRErrorGetColumnAtLevel(error.Get(), 0), 2u);
    EXPECT_EQ(ZRErrorGetTargetAtLevel(error.Get(), 2), nullptr);
    EXPECT_EQ(ZRErrorGetRowAtLevel(error.Get(), 2), 0u);
    // A level that cannot be allocated leaves the earlier ones.
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRErrorUnwind(error.Get(), first.Get(), 5, 6));
    ZRErrorReset();
    EXPECT_EQ(ZRErrorGetDepth(error.Get()), 2u);
}

}  // namespace
