/*
 * Sorts small lists and checks the resulting order, the stability of equal elements, the refusal
 * of unsuitable elements and the use of a comparison handler. Numbers builds a list from text and
 * Written turns the result back, so expected orders can be given as strings. Comparison wraps
 * Invoke as a handler whose Answer chooses how it replies. The sorts take a pointer to the
 * caller's list reference and may put another list there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/handler.h"
#include "foundation/type_info.h"
#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

// How the comparison handler answers for (left, right), both numbers.
enum class Answer { kDifference, kScaledDifference, kNothing, kText, kFailure };

// Answers one comparison, with context pointing at the handler's Answer. True means that
// *outResult was set, false that the call failed. The arguments are cast to numbers unchecked,
// although the handler type admits other values, so only lists of numbers suit it.
bool Invoke(void* context, ZRValueRef* arguments, uint32_t count, ZRValueRef* outResult)
{
    EXPECT_EQ(count, 2u);
    double difference = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(arguments[0])) -
                        ZRNumberFetchAsReal(static_cast<ZRNumberRef>(arguments[1]));
    switch (*static_cast<Answer*>(context)) {
    case Answer::kDifference:
        return ZRNumberCreateWithReal(difference, reinterpret_cast<ZRNumberRef*>(outResult));
    case Answer::kScaledDifference:
        // A difference of 1 becomes 1e10, beyond 32-bit integers, so the order has to come from
        // the sign of the answer and not from a narrowed copy.
        return ZRNumberCreateWithReal(difference * 1e10, reinterpret_cast<ZRNumberRef*>(outResult));
    // The caller receives a reference of its own, hence the retain on a shared constant.
    case Answer::kNothing:
        *outResult = ZRValueRetain(kZRNull);
        return true;
    // A string, although the handler type declares a number as its result.
    case Answer::kText:
        *outResult = ZRValueRetain(kZRTrueString);
        return true;
    case Answer::kFailure:
        return ZRErrorThrowGeneric(nullptr);
    }
    return false;
}

// The context is a plain enum value and has nothing to free.
void Release(void*) {}

constexpr ZRHandlerCallbacks kCallbacks = {sizeof(Answer), Release, Invoke, nullptr};

ZRAutoRef<ZRHandlerRef> Comparison(Answer answer)
{
    ZRHandlerTypeFieldInfo parameters[] = {{kZRAnyTypeInfo, kZRHandlerTypeFieldModeIn},
                                           {kZRAnyTypeInfo, kZRHandlerTypeFieldModeIn}};
    ZRAutoRef<ZRTypeInfoRef> type;
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(ZRHandlerTypeInfoCreate(parameters, 2, kZRNumberTypeInfo, type.Out()));
    ZRAutoRef<ZRHandlerRef> handler;
    EXPECT_TRUE(ZRHandlerCreate(type.Get(), &kCallbacks, &answer, handler.Out()));
    return handler;
}

// Numbers written as text: "1" an integer, "1.0" a real of the same value.
ZRAutoRef<ZRProperListRef> Numbers(const std::vector<std::string>& texts)
{
    // One vector owns the numbers, the other holds the bare pointers the list is created from. The
    // owners must outlive the create call.
    std::vector<ZRAutoRef<ZRNumberRef>> numbers;
    std::vector<ZRValueRef> values;
    for (const std::string& text : texts) {
        numbers.push_back(text.find('.') != std::string::npos ? Real(std::stod(text)) : Integer(std::stoi(text)));
        values.push_back(numbers.back().Get());
    }
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreate(values.data(), uint32_t(values.size()), list.Out()));
    return list;
}

// The elements as they were written: reals with a ".0" when whole, strings as they are.
std::string Written(ZRProperListRef list)
{
    std::string written;
    for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(list, i);
        if (!written.empty())
            written += " ";
        if (ZRValueGetTypeCode(element) == kZRValueTypeCodeString) {
            written += Utf8Of(static_cast<ZRStringRef>(element));
        } else {
            ZRNumberRef number = static_cast<ZRNumberRef>(element);
            double value = ZRNumberFetchAsReal(number);
            // std::to_string writes six decimals: 0.5 is 0.500000 and is stripped to 0.5, while 2
            // is 2.000000 and is stripped to a 2 with a bare point. The point stops the stripping,
            // so the zero of 10 survives. A real then gets a 0 after its point, and an integer
            // loses the point.
            std::string text = std::to_string(value);
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
                text += ZRNumberIsReal(number) ? "0" : "";
            if (text.back() == '.')
                text.pop_back();
            written += text;
        }
    }
    return written;
}

TEST(Sort, NumbersAreStableInBothDirections)
{
    using Sorter = void (*)(ZRProperListRef*);
    struct Case {
        const char* what;
        Sorter sort;
        std::vector<std::string> list;
        const char* sorted;
    };
    // 1 and 1.0 are equal in value but print differently, which makes stability visible.
    // Descending gives 2 1.0 1 0.5 with the equal pair still in its first order, so it is not the
    // ascending result reversed. The date and time sorts get plain numbers here and must leave
    // their order alone without an error.
    const Case cases[] = {
        {"by kind ascending", ZRSortExecSortListAscending, {"3", "1", "2"}, "1 2 3"},
        {"by kind descending", ZRSortExecSortListDescending, {"3", "1", "2"}, "3 2 1"},
        {"numeric ascending", ZRSortExecSortListAscendingNumeric, {"2", "1.0", "1", "0.5"}, "0.5 1.0 1 2"},
        {"numeric descending", ZRSortExecSortListDescendingNumeric, {"2", "1.0", "1", "0.5"}, "2 1.0 1 0.5"},
        {"by kind, equal first", ZRSortExecSortListAscending, {"1", "1.0", "0.5"}, "0.5 1 1.0"},
        {"date and time", ZRSortExecSortListAscendingDateTime, {"3", "1", "2"}, "3 1 2"},
        {"date and time", ZRSortExecSortListDescendingDateTime, {"3", "1", "2"}, "3 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRProperListRef target = Numbers(c.list).Take();
        c.sort(&target);
        EXPECT_EQ(TakeError(), "");
        EXPECT_EQ(Written(target), c.sorted);
        EXPECT_FALSE(ZRProperListIsMutable(target));
        ZRValueRelease(target);
    }
}

TEST(Sort, KindsAreCheckedBeforeSorting)
{
    ZRAutoRef<ZRNumberRef> one = Integer(1);
    ZRAutoRef<ZRStringRef> oneText = Text("1"), b = Text("b"), upperB = Text("B"), a = Text("a"), upperA = Text("A");
    ZRAutoRef<ZRDataRef> two = Bytes({2}), oneTwo = Bytes({1, 2}), oneByte = Bytes({1});
    using Sorter = void (*)(ZRProperListRef*);
    struct Case {
        const char* what;
        Sorter sort;
        ZRAutoRef<ZRProperListRef> list;
        const char* sorted;
        const char* error;
    };
    // Sorting by kind takes its comparison from the elements, so an empty list is refused there,
    // while an explicit text sort accepts it. Text compares by code: A is 65, B 66, a 97 and b 98,
    // giving A B a b.
    Case cases[] = {
        {"mixed by kind", ZRSortExecSortListAscending, ListOf({one.Get(), oneText.Get()}), "",
         "list elements are not all of the same type"},
        {"empty by kind", ZRSortExecSortListAscending, ListOf({}), "",
         "list type does not have default comparison operator"},
        {"booleans by kind", ZRSortExecSortListDescending, ListOf({kZRTrue, kZRFalse}), "",
         "list type does not have default comparison operator"},
        {"empty as text", ZRSortExecSortListAscendingText, ListOf({}), "", ""},
        {"text exactly", ZRSortExecSortListAscendingText, ListOf({b.Get(), upperB.Get(), a.Get(), upperA.Get()}),
         "A B a b", ""},
        {"text by kind", ZRSortExecSortListDescending, ListOf({b.Get(), upperB.Get(), a.Get()}), "b a B", ""},
        {"number as text", ZRSortExecSortListAscendingText, ListOf({a.Get(), one.Get()}), "",
         "list contains non-string element"},
        {"text as numbers", ZRSortExecSortListDescendingNumeric, ListOf({one.Get(), a.Get()}), "",
         "list contains non-numeric element"},
        {"text as data", ZRSortExecSortListAscendingBinary, ListOf({a.Get()}), "", "list contains non-data element"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRProperListRef target = c.list.Get();
        c.sort(&target);
        EXPECT_EQ(TakeError(), c.error);
        if (*c.error != '\0') {
            // The same pointer shows that a refused sort left the caller's list in place.
            EXPECT_EQ(target, c.list.Get());
            continue;
        }
        EXPECT_EQ(Written(target), c.sorted);
        if (target != c.list.Get())
            ZRValueRelease(target);
    }

    // Data compares byte by byte with a prefix first: 1, then 1 2, then 2. The pointer checks show
    // that the elements themselves were moved, not equal copies.
    ZRProperListRef target = ListOf({two.Get(), oneTwo.Get(), oneByte.Get()}).Take();
    ZRSortExecSortListAscendingBinary(&target);
    ASSERT_EQ(ZRProperListGetLength(target), 3u);
    EXPECT_EQ(ZRProperListFetchElementAtIndex(target, 0), oneByte.Get());
    EXPECT_EQ(ZRProperListFetchElementAtIndex(target, 1), oneTwo.Get());
    EXPECT_EQ(ZRProperListFetchElementAtIndex(target, 2), two.Get());
    ZRSortExecSortListDescending(&target);
    EXPECT_EQ(ZRProperListFetchElementAtIndex(target, 0), two.Get());
    ZRValueRelease(target);
}

TEST(Sort, HandlerAnswersOrderThePairs)
{
    struct Case {
        Answer answer;
        const char* sorted;
    };
    // An answer that is not a number, and a failed call, must leave the list as it was. A number
    // orders the pair by its sign, and 2 stays ahead of its equal 2.0.
    static constexpr Case kCases[] = {
        {Answer::kDifference, "1 2 2.0 3"}, {Answer::kScaledDifference, "1 2 2.0 3"}, {Answer::kNothing, "3 2 1 2.0"},
        {Answer::kText, "3 2 1 2.0"},       {Answer::kFailure, "3 2 1 2.0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.answer));
        ZRAutoRef<ZRHandlerRef> handler = Comparison(c.answer);
        ZRProperListRef target = Numbers({"3", "2", "1", "2.0"}).Take();
        ZRSortExecSortListUsingHandler(&target, handler.Get());
        // kFailure throws inside the handler, yet the sort must finish with no error left pending.
        EXPECT_FALSE(ZRErrorIsPending());
        EXPECT_EQ(Written(target), c.sorted);
        ZRValueRelease(target);
    }
}

}  // namespace
