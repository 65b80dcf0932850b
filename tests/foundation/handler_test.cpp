// Handler values: invocation with arrays and with lists that take back out arguments, descriptions,
// the context's release, and native function pointers that C code (our own and the C library's)
// calls, with their argument and result conversions and their refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

// The context of the test handlers: what to do, and a count of releases.
struct Context {
    // This is a plain function pointer, so the lambdas handed to Make must capture nothing;
    // whatever they need has to come in through the numbers.
    int32_t (*compute)(const std::vector<double>& arguments);
    // Points at the counter inside the fixture, so a handler must be gone before its fixture is,
    // because Release writes through this pointer.
    int* releases;
};

std::string MessageOf(ZRErrorRef error)
{
    // The characters belong to the error's message. Returning std::string copies them, so the text
    // stays usable after the error is released.
    return ZRStringGetCString(ZRErrorGetMessage(error));
}

// Invokes compute on the numeric values of the arguments (a foreign value counts as its contents
// read as a 32-bit integer; anything else as 0) and returns the result as a number. A result of
// -1000 fails with a generic error; an argument 99 is replaced by the string "changed".
bool Invoke(void* context, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult)
{
    std::vector<double> numbers;
    for (uint32_t i = 0; i < count; ++i) {
        // A null argument, as ValuesPassAsReferences passes, is expected to match neither type
        // code below and so to count as 0.
        ZRValueRef argument = arguments[i];
        if (ZRValueGetTypeCode(argument) == kZRValueTypeCodeNumber)
            numbers.push_back(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(argument)));
        else if (ZRValueGetTypeCode(argument) == kZRValueTypeCodeForeignValue)
            numbers.push_back(**static_cast<int32_t**>(ZRForeignValueGetContentsPtr(static_cast<ZRForeignValueRef>(argument))));
        else
            numbers.push_back(0);
        // The test looks at the number already stored, so the replacement changes only the
        // caller's array. The marker still reaches compute as 99: the arguments 1 and 99 sum to
        // 100 although the second one leaves as a string.
        if (numbers.back() == 99) {
            // Each slot of the array owns its reference. The old value is released before the slot
            // is overwritten, and the string is retained so that the slot owns the new one too;
            // leaving out either call would unbalance the counts.
            ZRValueRelease(arguments[i]);
            arguments[i] = ZRRetain(ZRSTR("changed"));
        }
    }
    int32_t result = static_cast<Context*>(context)->compute(numbers);
    // Because of this marker no compute function can deliver -1000 as a real result. Neither
    // failure path writes outResult.
    if (result == -1000)
        return ZRErrorThrowGeneric(ZRSTR("refused"));
    // The new number's reference passes to the caller through outResult, which is why it is not
    // released here.
    ZRNumberRef number;
    if (!ZRNumberCreateWithInteger(result, &number))
        return false;
    *outResult = number;
    return true;
}

// The context owns nothing, so there is nothing to free. Counting is enough to tell a missing
// release from a doubled one.
void Release(void* context)
{
    ++*static_cast<Context*>(context)->releases;
}

// The size tells the handler how large a context to take over. It must stay the size of the struct
// that Make and CreationFailsCleanly pass and that Invoke and Release cast back to.
constexpr ZRHandlerCallbacks kCallbacks = {sizeof(Context), Release, Invoke, nullptr};

class HandlerTest : public testing::Test {
protected:
    // Runs after the locals of the test body are destroyed. A test that provokes an error
    // therefore has to catch it itself, or it fails here instead of disturbing the next test.
    void TearDown() override { EXPECT_FALSE(ZRErrorIsPending()); }

    ZRAutoRef<ZRHandlerRef> Make(ZRTypeInfoRef type, int32_t (*compute)(const std::vector<double>&))
    {
        // This context dies when Make returns, yet the handler uses it on later calls, so the
        // handler has to work on its own copy. The checks use EXPECT because gtest's ASSERT macros
        // cannot be used in a function that returns a value.
        Context context = {compute, &m_releases};
        ZRAutoRef<ZRHandlerRef> handler;
        EXPECT_TRUE(ZRHandlerCreate(type, &kCallbacks, &context, handler.Out()));
        return handler;
    }

    // A foreign handler type of count in parameters of parameterType returning resultType.
    static ZRAutoRef<ZRTypeInfoRef> Signature(ZRTypeInfoRef parameterType, uint32_t count, ZRTypeInfoRef resultType,
                                              ZRHandlerTypeFieldMode mode = kZRHandlerTypeFieldModeIn)
    {
        // Repeats one field count times, so the parameters share a type and a mode. A signature
        // with mixed parameter types has to be built by hand, as ValuesPassAsReferences does.
        std::vector<ZRHandlerTypeFieldInfo> fields(count, {parameterType, mode});
        ZRAutoRef<ZRTypeInfoRef> type;
        EXPECT_TRUE(ZRForeignHandlerTypeInfoCreate(fields.data(), int32_t(count), resultType, type.Out()));
        return type;
    }

    // Gives null when the pointer cannot be had, besides failing the test. The callers keep the
    // handler alive for as long as they call the pointer.
    static void* FunctionOf(ZRHandlerRef handler)
    {
        void* function = nullptr;
        EXPECT_TRUE(ZRHandlerGetFunctionPtr(handler, &function));
        return function;
    }

    int m_releases = 0;
};

int32_t Sum(const std::vector<double>& arguments)
{
    double sum = 0;
    for (double argument : arguments)
        sum += argument;
    // The conversion drops a fraction, and the sum must fit in 32 bits; the values used here are
    // small whole numbers.
    return int32_t(sum);
}

TEST_F(HandlerTest, InvokeDescribeAndRelease)
{
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRNumberTypeInfo, 2, kZRNumberTypeInfo);
    {
        ZRAutoRef<ZRHandlerRef> handler = Make(type.Get(), Sum);
        EXPECT_EQ(ZRHandlerGetCallbacks(handler.Get()), &kCallbacks);
        EXPECT_EQ(static_cast<Context*>(ZRHandlerGetContext(handler.Get()))->releases, &m_releases);
        ZRAutoRef<ZRNumberRef> two, three;
        ASSERT_TRUE(ZRNumberCreateWithInteger(2, two.Out()));
        ASSERT_TRUE(ZRNumberCreateWithInteger(3, three.Out()));
        // The array only borrows the two references. That works because Invoke releases a slot
        // only for the value 99, which is not among them.
        ZRValueRef arguments[] = {two.Get(), three.Get()};
        ZRAutoRef<ZRValueRef> result;
        ASSERT_TRUE(ZRHandlerInvoke(handler.Get(), arguments, 2, result.Out()));
        EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(result.Get())), 5);
        // The count and not the signature decides how much is read: with 1 of the 2 declared
        // arguments the sum is 2, not 5.
        ASSERT_TRUE(ZRHandlerExternalInvoke(handler.Get(), arguments, 1, result.Out()));
        EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(result.Get())), 2);

        ZRAutoRef<ZRStringRef> description;
        ASSERT_TRUE(ZRValueCopyDescription(handler.Get(), description.Out()));
        EXPECT_STREQ(ZRStringGetCString(description.Get()), "<handler>");
        EXPECT_EQ(ZRValueGetTypeInfo(handler.Get()), type.Get());
        ZRAutoRef<ZRHandlerRef> other = Make(type.Get(), Sum);
        // The two handlers share type, callbacks and compute function and still differ, so
        // equality does not look at what they are made of.
        EXPECT_FALSE(ZRValueIsEqualTo(handler.Get(), other.Get()));
        EXPECT_EQ(m_releases, 0);
    }
    // The block's end destroyed both handlers, so the count is 2: one release for each, and none
    // earlier, as the check for 0 inside the block shows.
    EXPECT_EQ(m_releases, 2);
}

TEST_F(HandlerTest, CreationFailsCleanly)
{
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRNumberTypeInfo, 1, kZRNumberTypeInfo);
    Context context = {Sum, &m_releases};
    ZRAutoRef<ZRHandlerRef> handler;
    // A creation that fails must not call Release, since the context then still belongs to the
    // caller. The second function checks this by expecting a count of 0.
    ExpectCleanAllocationFailures([&] { return ZRHandlerCreate(type.Get(), &kCallbacks, &context, handler.Out()); },
                                  [&] { EXPECT_EQ(m_releases, 0); });
    // The helper leaves the successfully created handler behind. Dropping it must bring the count
    // from 0 to exactly 1.
    handler.Reset();
    EXPECT_EQ(m_releases, 1);
}

TEST_F(HandlerTest, InvokingWithAListTakesBackTheArguments)
{
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRAnyTypeInfo, 2, kZRNumberTypeInfo, kZRHandlerTypeFieldModeInOut);
    ZRAutoRef<ZRHandlerRef> handler = Make(type.Get(), Sum);
    ZRAutoRef<ZRNumberRef> one, marker;
    ASSERT_TRUE(ZRNumberCreateWithInteger(1, one.Out()));
    ASSERT_TRUE(ZRNumberCreateWithInteger(99, marker.Out()));
    ZRValueRef values[] = {one.Get(), marker.Get()};
    // A raw reference, because the invocation may put another list in its place. The test owns
    // whichever list the variable holds and releases it at the end.
    ZRProperListRef list;
    ASSERT_TRUE(ZRProperListCreate(values, 2, &list));
    // Kept only to compare addresses. The old list may be gone after the call, so this pointer
    // must not be followed.
    ZRProperListRef before = list;
    ZRAutoRef<ZRValueRef> result;
    // This form returns the error itself instead of a bool, so null means success.
    EXPECT_EQ(ZRHandlerTryToInvokeWithList(handler.Get(), &list, result.Out()), nullptr);
    EXPECT_NE(list, before);
    EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(result.Get())), 100);
    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRValueCopyDescription(list, description.Out()));
    EXPECT_STREQ(ZRStringGetCString(description.Get()), "[1, \"changed\"]");

    // A failing call hands its error back and leaves the list and nothing pending.
    ZRAutoRef<ZRHandlerRef> refusing = Make(type.Get(), [](const std::vector<double>&) { return -1000; });
    ZRProperListRef kept = list;
    // The returned error belongs to the caller, and the ZRAutoRef takes it over. The result still
    // held 100 from the first call and must be null after this failure.
    ZRAutoRef<ZRErrorRef> error(ZRHandlerTryToExternalInvokeWithList(refusing.Get(), &list, result.Out()));
    ASSERT_NE(error.Get(), nullptr);
    EXPECT_EQ(MessageOf(error.Get()), "refused");
    EXPECT_EQ(result.Get(), nullptr);
    EXPECT_EQ(list, kept);
    EXPECT_FALSE(ZRErrorIsPending());
    ZRValueRelease(list);
}

// C code of our own that takes a function pointer.
int32_t CallTwice(int32_t (*function)(int32_t), int32_t value)
{
    // Feeding the first result back in sends a value through the argument and the result
    // conversion twice.
    return function(function(value));
}

TEST_F(HandlerTest, CCodeCallsTheFunctionPointer)
{
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRSInt32TypeInfo, 1, kZRSInt32TypeInfo);
    // Multiplying by -3 changes the sign on each pass: 5 becomes -15 and then 45, while -7 becomes
    // 21 and then -63.
    ZRAutoRef<ZRHandlerRef> handler = Make(type.Get(), [](const std::vector<double>& a) { return int32_t(a[0] * -3); });
    void* function = FunctionOf(handler.Get());
    ASSERT_NE(function, nullptr);
    // Asking again must give the same pointer, so C code may compare it or store it more than
    // once.
    EXPECT_EQ(FunctionOf(handler.Get()), function);
    EXPECT_EQ(CallTwice(reinterpret_cast<int32_t (*)(int32_t)>(function), 5), 45);
    EXPECT_EQ(CallTwice(reinterpret_cast<int32_t (*)(int32_t)>(function), -7), -63);

    // Narrow results are widened by their sign.
    ZRAutoRef<ZRTypeInfoRef> narrow = Signature(kZRSInt8TypeInfo, 2, kZRSInt8TypeInfo);
    ZRAutoRef<ZRHandlerRef> subtract = Make(narrow.Get(), [](const std::vector<double>& a) { return int32_t(a[0] - a[1]); });
    // The pointer is declared to return int although the handler's type says 8 bits. The caller
    // thus reads the widened value, and 3 - 8 must arrive as -5 and not as 251.
    auto difference = reinterpret_cast<int (*)(signed char, signed char)>(FunctionOf(subtract.Get()));
    EXPECT_EQ(difference(3, 8), -5);
    ZRAutoRef<ZRTypeInfoRef> unsignedNarrow = Signature(kZRUInt16TypeInfo, 1, kZRUInt16TypeInfo);
    ZRAutoRef<ZRHandlerRef> same = Make(unsignedNarrow.Get(), [](const std::vector<double>& a) { return int32_t(a[0]); });
    // The unsigned counterpart: 65535 has its top bit set and must be widened with zeros, not
    // turned into -1.
    EXPECT_EQ(reinterpret_cast<unsigned (*)(unsigned short)>(FunctionOf(same.Get()))(65535), 65535u);
}

TEST_F(HandlerTest, TheCLibrarySortsWithAHandler)
{
    // qsort hands the comparison two pointers; the handler gets them as foreign pointer values.
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRPointerTypeInfo, 2, kZRCSIntTypeInfo);
    // Invoke follows each pointer to the integer behind it, so a[0] and a[1] are the elements
    // being compared. Subtracting is fine for values from -8 to 9; far larger ones could leave the
    // range of int32_t.
    ZRAutoRef<ZRHandlerRef> handler = Make(type.Get(), [](const std::vector<double>& a) { return int32_t(a[0] - a[1]); });
    int32_t numbers[] = {5, -2, 9, 0, 3, 3, -8};
    std::qsort(numbers, 7, sizeof(int32_t), reinterpret_cast<int (*)(const void*, const void*)>(FunctionOf(handler.Get())));
    EXPECT_EQ(std::vector<int32_t>(numbers, numbers + 7), (std::vector<int32_t>{-8, -2, 0, 3, 3, 5, 9}));
}

TEST_F(HandlerTest, ValuesPassAsReferences)
{
    ZRHandlerTypeFieldInfo fields[] = {{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn},
                                       {kZRAnyTypeInfo, kZRHandlerTypeFieldModeIn}};
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRForeignHandlerTypeInfoCreate(fields, 2, kZRNumberTypeInfo, type.Out()));
    ZRAutoRef<ZRHandlerRef> handler = Make(type.Get(), Sum);
    auto function = reinterpret_cast<ZRValueRef (*)(ZRValueRef, ZRValueRef)>(FunctionOf(handler.Get()));
    ZRAutoRef<ZRNumberRef> four;
    ASSERT_TRUE(ZRNumberCreateWithInteger(4, four.Out()));
    // Sum gets 4 for the number and 0 for the null reference.
    ZRAutoRef<ZRValueRef> result(function(four.Get(), nullptr));  // the C caller owns the result
    EXPECT_EQ(ZRNumberFetchAsInteger(static_cast<ZRNumberRef>(result.Get())), 4);
    // Only the test's own reference is left, so the call has given back whatever it retained on
    // its argument.
    EXPECT_EQ(ZRValueGetRetainCount(four.Get()), 1u);
}

TEST_F(HandlerTest, ClosuresRefuseWhatTheyCannotConvert)
{
    struct Case {
        const char* what;
        ZRAutoRef<ZRTypeInfoRef> type;
        const char* message;
    };
    Case cases[] = {
        {"17 parameters", Signature(kZRSInt32TypeInfo, 17, kZRSInt32TypeInfo),
         "closures only supported for handlers with at most 16 parameters"},
        {"an out parameter", Signature(kZRSInt32TypeInfo, 1, kZRSInt32TypeInfo, kZRHandlerTypeFieldModeOut),
         "closures only support in arguments"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRAutoRef<ZRHandlerRef> handler = Make(c.type.Get(), Sum);
        // Getting the pointer succeeds even for these types. The refusal comes only when the
        // function is called, so the error is caught after the call.
        void* function = FunctionOf(handler.Get());
        // The pointer must be called with the C signature that belongs to the handler's type, so
        // the case with 17 parameters needs a call of its own.
        if (ZRHandlerTypeInfoGetParameterCount(c.type.Get()) == 17) {
            using Seventeen = int32_t (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t);
            reinterpret_cast<Seventeen>(function)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17);
        } else {
            // An out parameter is passed in C as a pointer to its storage, hence the address of a
            // real variable.
            int32_t slot = 1;
            reinterpret_cast<int32_t (*)(int32_t*)>(function)(&slot);
        }
        ZRAutoRef<ZRErrorRef> error;
        ASSERT_TRUE(ZRErrorCatch(error.Out()));
        EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRUnimplementedErrorTypeInfo);
        EXPECT_EQ(MessageOf(error.Get()), c.message);
    }

    // A failing handler leaves its error pending for the C caller's caller.
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRSInt32TypeInfo, 1, kZRSInt32TypeInfo);
    ZRAutoRef<ZRHandlerRef> refusing = Make(type.Get(), [](const std::vector<double>&) { return -1000; });
    // The return value is ignored, because a C function returning int32_t has no way to report the
    // failure; the pending error is what counts.
    reinterpret_cast<int32_t (*)(int32_t)>(FunctionOf(refusing.Get()))(1);
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(MessageOf(error.Get()), "refused");

    // A result out of the C type's range fails the export.
    ZRAutoRef<ZRTypeInfoRef> narrow = Signature(kZRSInt32TypeInfo, 1, kZRUInt8TypeInfo);
    // The handler itself succeeds. 300 is above 255, the largest value of an 8-bit unsigned
    // integer, so the failure comes from converting the result.
    ZRAutoRef<ZRHandlerRef> large = Make(narrow.Get(), [](const std::vector<double>&) { return 300; });
    reinterpret_cast<unsigned (*)(int32_t)>(FunctionOf(large.Get()))(1);
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRForeignExportErrorTypeInfo);
}

TEST_F(HandlerTest, UnboundTypesHaveNoFunctionPointer)
{
    ZRAutoRef<ZRTypeInfoRef> later;
    // Creates a type that has a name but is not bound to a definition, so there is no telling how
    // C would return it.
    ASSERT_TRUE(ZRNamedTypeInfoCreate(ZRNAME("test.LaterResult"), later.Out()));
    ZRAutoRef<ZRTypeInfoRef> type = Signature(kZRSInt32TypeInfo, 1, later.Get());
    ZRAutoRef<ZRHandlerRef> handler = Make(type.Get(), Sum);
    void* function = nullptr;
    // Called directly instead of through FunctionOf, which expects success. The failure must also
    // leave the output pointer null.
    EXPECT_FALSE(ZRHandlerGetFunctionPtrWithAbi(handler.Get(), 1, &function));
    EXPECT_EQ(function, nullptr);
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRUnboundTypeErrorTypeInfo);
}

}  // namespace
