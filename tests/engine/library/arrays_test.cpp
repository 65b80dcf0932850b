// The array bodies: combining into text and splitting back, the set operations with their rules
// for operands that are not arrays, and the array codec in both formats (with allocation faults).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "library/operators.h"
#include "foundation/error.h"
#include "foundation/testing.h"

namespace {

// Copies by length, so a zero byte inside the string does not cut the result short.
std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(chars, length);
}

ZRAutoRef<ZRStringRef> String(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithCString(text, string.Out());
    return string;
}

// "key=value" pairs; a value "{k=v|k=v}" is a nested array.
ZRAutoRef<ZRArrayRef> Array(const std::vector<std::string>& pairs)
{
    ZRAutoRef<ZRArrayRef> array;
    ZRArrayCreateMutable(array.Out());
    for (const std::string& pair : pairs) {
        // The key ends at the first '=', so a value may contain further ones. Every pair must have
        // one.
        const size_t equals = pair.find('=');
        ZRAutoRef<ZRNameRef> key;
        ZRNameCreate(String(pair.substr(0, equals).c_str()).Get(), key.Out());
        const std::string value = pair.substr(equals + 1);
        if (!value.empty() && value.front() == '{') {
            std::vector<std::string> nested;
            size_t start = 1;
            // Cuts the text between the braces at each '|', the last piece ending before '}':
            // "{a=x|b=y}" gives "a=x" and "b=y". An empty "{}" skips the loop and stores an empty
            // array. The cut ignores inner braces, so a nested array holding several pairs can't
            // itself sit inside another.
            while (start < value.size() - 1) {
                size_t end = value.find('|', start);
                if (end == std::string::npos)
                    end = value.size() - 1;
                nested.push_back(value.substr(start, end - start));
                start = end + 1;
            }
            ZRArrayStoreValue(array.Get(), false, key.Get(), Array(nested).Get());
        } else {
            ZRArrayStoreValue(array.Get(), false, key.Get(), String(value.c_str()).Get());
        }
    }
    ZRArrayRef frozen;
    // Take gives up the mutable array to the copy, and the returned reference adopts the frozen
    // result, so neither is released twice.
    ZRArrayCopyAndRelease(array.Take(), &frozen);
    return ZRAutoRef<ZRArrayRef>(frozen);
}

// Pairs sorted by key; nested arrays in braces.
std::string Show(ZRValueRef value)
{
    // A context of its own keeps the text conversions made for display out of the status that a
    // test is checking.
    ZRExecContext ctxt;
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeArray) {
        ZRAutoRef<ZRStringRef> text;
        ctxt.ConvertToString(value, text.Out());
        return Text(text.Get());
    }
    std::vector<std::string> pairs;
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    while (ZRArrayIterate(static_cast<ZRArrayRef>(value), &iterator, &key, &element)) {
        const bool nested = ZRValueGetTypeCode(element) == kZRValueTypeCodeArray;
        const std::string shown = nested ? std::string("{").append(Show(element)) + "}" : Show(element);
        pairs.push_back(Text(ZRNameGetString(key)) + "=" + shown);
    }
    // Iteration order must not decide a comparison. The sort is by plain character codes, so
    // "10=c" comes before "2=b" and "B=20" before "a=1"; expected strings have to be written in
    // that order.
    std::sort(pairs.begin(), pairs.end());
    std::string joined;
    for (const std::string& pair : pairs)
        joined += (joined.empty() ? "" : ";") + pair;
    return joined;
}

// ZRexecerrors is global, so it is emptied after each test; otherwise errors recorded by one would
// be counted by the next.
class Arrays : public testing::Test {
protected:
    void TearDown() override { ZRErrorListClear(&ZRexecerrors); }
    ZRExecContext m_ctxt;
};

}  // namespace

TEST_F(Arrays, CombineSortsKeysAsText)
{
    // The key x is not an integer, which puts all the keys in text order: 1, 10, 2, x. The nested
    // array contributes empty text but still takes its place, hence the trailing "," and "x:".
    ZRAutoRef<ZRArrayRef> array = Array({"1=a", "2=b", "10=c", "x={n=1}"});
    struct Case {
        const char* delimiter;
        const char* keyDelimiter;  // null: none
        const char* text;
    };
    static constexpr Case kCases[] = {
        {",", nullptr, "a,c,b,"},
        {"|", ":", "1:a|10:c|2:b|x:"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> out;
        ZRArraysExecCombine(m_ctxt, array.Get(), String(c.delimiter).Get(),
                            c.keyDelimiter != nullptr ? String(c.keyDelimiter).Get() : nullptr, out.Out());
        EXPECT_EQ(Text(out.Get()), c.text);
    }
    ZRAutoRef<ZRStringRef> keys;
    // The set form joins the keys and ignores the values; an empty array gives empty text.
    ZRArraysExecCombineAsSet(m_ctxt, Array({"k=1"}).Get(), String(",").Get(), keys.Out());
    EXPECT_EQ(Text(keys.Get()), "k");
    ZRArraysExecCombineAsSet(m_ctxt, kZREmptyArray, String(",").Get(), keys.Out());
    EXPECT_EQ(Text(keys.Get()), "");
    ZRAutoRef<ZRStringRef> rows;
    // Rows also come in key order, not the order of insertion, with a line feed between them and
    // none at the end.
    ZRArraysExecCombineByRow(m_ctxt, Array({"2=b", "1=a"}).Get(), rows.Out());
    EXPECT_EQ(Text(rows.Get()), "a\nb");
}

TEST_F(Arrays, CombineOrdersIntegerKeysByValue)
{
    struct Case {
        std::vector<std::string> elements;
        const char* text;
    };
    // When every key is an integer, order is by value: -10, -1, -0, 0, 3, with -0 a separate key
    // just before 0. The 21-digit key is too large for 64 bits yet must still sort after 99, where
    // text order would put it first. A single non-integer key switches the whole array to text
    // order, so 01, 10, 2 gives a, c, b.
    const Case cases[] = {
        {{"1=a", "2=b", "10=c", "9=d"}, "a,b,d,c"},
        {{"-1=m", "0=z", "-10=n", "3=p", "-0=o"}, "n,m,o,z,p"},
        {{"123456789012345678901=big", "99=s"}, "s,big"},
        // A key with a leading zero or a sign other than '-' is not an integer: code-unit order.
        {{"2=b", "10=c", "01=a"}, "a,c,b"},
        {{"2=b", "+1=a", "10=c"}, "a,c,b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> out;
        ZRArraysExecCombine(m_ctxt, Array(c.elements).Get(), String(",").Get(), nullptr, out.Out());
        EXPECT_EQ(Text(out.Get()), c.text);
    }
}

TEST_F(Arrays, SplitIsCombinesInverse)
{
    ZRAutoRef<ZRArrayRef> split;
    ZRArraysExecSplit(m_ctxt, String("a:1,b:2").Get(), String(",").Get(), String(":").Get(), split.Out());
    EXPECT_EQ(Show(split.Get()), "a=1;b=2");
    // Without a key delimiter the pieces are numbered from 1.
    ZRArraysExecSplit(m_ctxt, String("x,y").Get(), String(",").Get(), nullptr, split.Out());
    EXPECT_EQ(Show(split.Get()), "1=x;2=y");
    // The pieces become keys, each with the value true, so the repeated p is stored once.
    ZRArraysExecSplitAsSet(m_ctxt, String("p,q,p").Get(), String(",").Get(), split.Out());
    EXPECT_EQ(Show(split.Get()), "p=true;q=true");
    ZRAutoRef<ZRStringRef> back;
    ZRArraysExecCombine(m_ctxt, Array({"a=1", "b=2"}).Get(), String(",").Get(), String(":").Get(), back.Out());
    EXPECT_EQ(Text(back.Get()), "a:1,b:2");
}

TEST_F(Arrays, SetOperations)
{
    using Body = void (*)(ZRExecContext&, ZRValueRef, ZRValueRef, ZRValueRef*);
    // The operands are chosen to meet in two ways: b and B match although their case differs, and
    // n holds a nested array on both sides with no inner key in common.
    ZRAutoRef<ZRArrayRef> left = Array({"a=1", "b=2", "n={x=1}"});
    ZRAutoRef<ZRArrayRef> right = Array({"B=20", "c=30", "n={y=2}"});
    ZRAutoRef<ZRStringRef> text = String("t");
    struct Case {
        const char* name;
        Body body;
        // Borrowed references: left, right and text above must outlive the table.
        ZRValueRef left;
        ZRValueRef right;
        const char* result;
    };
    // Matching is by key and the left value wins, so union keeps b=2 over B=20. Difference drops n
    // although the nested arrays differ. The recursive forms go into n: union merges both inner
    // keys, and intersection finds none but keeps n as an empty array. Text acts as an empty array
    // in these cases, except that intersect returns a left text unchanged.
    const Case cases[] = {
        {"union", ZRArraysExecUnion, left.Get(), right.Get(), "a=1;b=2;c=30;n={x=1}"},
        {"union deep", ZRArraysExecUnionRecursively, left.Get(), right.Get(), "a=1;b=2;c=30;n={x=1;y=2}"},
        {"intersect", ZRArraysExecIntersect, left.Get(), right.Get(), "b=2;n={x=1}"},
        {"intersect deep", ZRArraysExecIntersectRecursively, left.Get(), right.Get(), "b=2;n={}"},
        {"difference", ZRArraysExecDifference, left.Get(), right.Get(), "a=1"},
        {"symmetric", ZRArraysExecSymmetricDifference, left.Get(), right.Get(), "a=1;c=30"},
        {"union, right text", ZRArraysExecUnion, left.Get(), text.Get(), "a=1;b=2;n={x=1}"},
        {"union, left text", ZRArraysExecUnion, text.Get(), right.Get(), "B=20;c=30;n={y=2}"},
        {"intersect, left text", ZRArraysExecIntersect, text.Get(), right.Get(), "t"},
        {"intersect, right text", ZRArraysExecIntersect, left.Get(), text.Get(), ""},
        {"difference, right text", ZRArraysExecDifference, left.Get(), text.Get(), "a=1;b=2;n={x=1}"},
        {"symmetric, left text", ZRArraysExecSymmetricDifference, text.Get(), right.Get(), "B=20;c=30;n={y=2}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRValueRef> out;
        c.body(m_ctxt, c.left, c.right, out.Out());
        // Refusing an operand through the status would be a failure too: text where an array
        // belongs is not an error here.
        ASSERT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_EQ(Show(out.Get()), c.result);
    }
}

TEST_F(Arrays, CodecRoundTripsInBothFormats)
{
    ZRAutoRef<ZRArrayRef> array = Array({"1=one", "two=2", "nest={a=x|b=y}"});
    // The cast gives all three list entries the same type, which a bare nullptr would prevent.
    // Null stands for a call without a version.
    for (const char* version : {static_cast<const char*>(nullptr), "7.0", "2.7.1"}) {
        SCOPED_TRACE(version != nullptr ? version : "none");
        ZRAutoRef<ZRDataRef> data;
        ZRArraysEvalArrayEncode(m_ctxt, array.Get(), version != nullptr ? String(version).Get() : nullptr,
                                data.Out());
        ASSERT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
        // The first byte shows which format was written: 5 for a version starting with 2, 6 for a
        // later one or none. Decoding takes no version, so it has only the data to go by.
        EXPECT_EQ(ZRDataGetByteAtIndex(data.Get(), 0), version != nullptr && version[0] == '2' ? 5 : 6);
        ZRAutoRef<ZRArrayRef> decoded;
        ZRArraysEvalArrayDecode(m_ctxt, data.Get(), decoded.Out());
        ASSERT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
        bool equal = false;
        // Equality is asked of the engine's own operator; the text from Show only explains a
        // failure.
        ZROperatorsEvalIsEqualTo(m_ctxt, array.Get(), decoded.Get(), equal);
        EXPECT_TRUE(equal) << Show(decoded.Get());
    }
}

TEST_F(Arrays, DecodeRefusesWhatDoesNotRead)
{
    struct Case {
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // Empty data and a lone 6 are refused, while a lone 2 is a complete value. In the last two,
    // four 0xFF bytes follow the leading byte of each format with no elements behind them, so the
    // decoder must not take them at their word.
    const Case cases[] = {
        {{}, false},
        {{2}, true},
        {{6}, false},
        {{6, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {{5, 0xFF, 0xFF, 0xFF, 0xFF}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        // A new context for each case, so that a failed status can't carry over into the next.
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRDataCreateWithBytes(c.bytes.data(), uint32_t(c.bytes.size()), data.Out());
        ZRAutoRef<ZRArrayRef> decoded;
        ZRArraysEvalArrayDecode(ctxt, data.Get(), decoded.Out());
        EXPECT_EQ(ctxt.GetStatus() == kZRExecStatusNormal, c.ok);
        // A refusal shows only in the context's status; nothing may be added to the global error
        // list.
        EXPECT_EQ(ZRexecerrors.GetCount(), 0);
    }
}

TEST_F(Arrays, CodecFailsCleanlyWhenMemoryRunsOut)
{
    ZRAutoRef<ZRArrayRef> array = Array({"1=one", "nest={a=x}"});
    // Fails the first allocation, then the second, and so on, until encoding and decoding both get
    // through. Every allocation the codec makes on the way is thereby the failing one once. The
    // limit only stops the loop if success never comes.
    for (uint64_t nth = 1; nth < 2000; ++nth) {
        SCOPED_TRACE(nth);
        ZRExecContext ctxt;
        ZRAutoRef<ZRDataRef> data;
        ZRAutoRef<ZRArrayRef> decoded;
        // Armed after the source array exists, so faults hit the codec and not the setup. The
        // count runs on from encoding into decoding, which is how later rounds reach the decoder.
        ZRTestingFailAllocation(nth);
        ZRArraysEvalArrayEncode(ctxt, array.Get(), nullptr, data.Out());
        if (ctxt.GetStatus() == kZRExecStatusNormal)
            ZRArraysEvalArrayDecode(ctxt, data.Get(), decoded.Out());
        // Switched off before the checks, which may allocate themselves.
        ZRTestingFailAllocation(0);
        EXPECT_FALSE(ZRErrorIsPending());
        // Clears the error even if the check above failed, so one bad round does not make all
        // later ones fail.
        ZRErrorReset();
        if (ctxt.GetStatus() == kZRExecStatusNormal) {
            // A normal status must come with a result: a lost allocation may not pass as success
            // with a null array.
            ASSERT_NE(decoded.Get(), nullptr);
            return;
        }
    }
    ADD_FAILURE() << "never succeeded";
}
