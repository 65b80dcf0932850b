// Sorting: key types, failure keys, stability in both directions (against std::stable_sort), the
// entry sort, and the delimited-text sort behind "sort" of containers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "library/sorting.h"

namespace {

// Makes one character of each byte, so "\xE9" is a single native character here, whereas Utf8
// below decodes byte sequences into code points.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

ZRAutoRef<ZRStringRef> Utf8(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, string.Out()));
    return string;
}

// Sorts the input and joins the result as UTF-8 with a bar after each item, so that an empty
// string still shows: "abc||9|10|" holds four items, the second one empty.
std::string Sorted(ZRExecContext& ctxt, const std::vector<std::string>& input, uint32_t type, uint32_t direction,
                   bool utf8 = false)
{
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    std::vector<ZRValueRef> values;
    for (const std::string& text : input) {
        // The vector may move its holders as it grows, but the strings they point to stay put, so
        // the bare pointers in "values" remain good for as long as "strings" lives.
        strings.push_back(utf8 ? Utf8(text) : Text(text));
        values.push_back(strings.back().Get());
    }
    std::vector<ZRValueRef> out(values.size());
    EXPECT_TRUE(ZRStringsSortValues(ctxt, values.data(), uint32_t(values.size()), nullptr, type, direction,
                                    out.data()));
    std::string joined;
    for (ZRValueRef value : out) {
        char* bytes;
        // The conversion allocates the buffer, and the sorted array carries references of its own;
        // both are given back in this loop.
        EXPECT_TRUE(ZRStringConvertToUTF8String(reinterpret_cast<ZRStringRef>(value), &bytes));
        joined += std::string(bytes) + "|";
        ZRMemoryDeallocate(bytes);
        ZRValueRelease(value);
    }
    return joined;
}

}  // namespace

TEST(Sorting, KeyTypesAndFailureKeys)
{
    struct Case { std::vector<std::string> input; uint32_t type; uint32_t direction; const char* sorted; };
    // Strings without a number come first in ascending order and last in descending order, and
    // keep their input order both ways: "abc" stays ahead of the empty string. A number is read
    // from the start of the text, past a leading space, so " 3 pears" counts as 3. Binary order
    // puts "C" (0x43) before "a" (0x61). Text order places U+00E9 after "f", and international
    // order places it between "e" and "f".
    const Case kCases[] = {
        {{"10", "9", "abc", ""}, kZRSortNumeric, kZRSortAscending, "abc||9|10|"},
        {{"10", "9", "abc", ""}, kZRSortNumeric, kZRSortDescending, "10|9|abc||"},
        {{"12 apples", " 3 pears", "-1"}, kZRSortNumeric, kZRSortAscending, "-1| 3 pears|12 apples|"},
        // Not-a-number is no number to order by; it sorts with the failures.
        {{"3", "nan", "1", "2", "x"}, kZRSortNumeric, kZRSortAscending, "nan|x|1|2|3|"},
        {{"3", "NAN", "1", "2", "x"}, kZRSortNumeric, kZRSortDescending, "3|2|1|NAN|x|"},
        {{"b", "B", "a", "A"}, kZRSortText, kZRSortAscending, "a|A|b|B|"},
        {{"b", "a", "C"}, kZRSortBinary, kZRSortAscending, "C|a|b|"},
        {{"\xC3\xA9", "e", "f"}, kZRSortInternational, kZRSortAscending, "e|\xC3\xA9|f|"},
        {{"\xC3\xA9", "e", "f"}, kZRSortText, kZRSortAscending, "e|f|\xC3\xA9|"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " direction " << c.direction << " -> " << c.sorted);
        ZRExecContext ctxt;
        EXPECT_EQ(Sorted(ctxt, c.input, c.type, c.direction, true), c.sorted);
    }
    // Under exact options capitals sort ahead of small letters; the same input in the table, with
    // the context's default options, keeps "a" and "A" together.
    ZRExecContext exact;
    exact.SetStringOptions(kZRStringOptionExact);
    EXPECT_EQ(Sorted(exact, {"b", "B", "a", "A"}, kZRSortText, kZRSortAscending), "A|B|a|b|");
    // One unused slot, because standard C++ has no arrays of length zero.
    ZRValueRef none[1];
    EXPECT_FALSE(ZRStringsSortValues(exact, nullptr, 0, nullptr, 99, kZRSortAscending, none));
}

// A text sort orders its lines as "<" compares them, under every comparison option: code points
// beyond U+FFFF after U+E000..U+FFFF, final sigma with sigma caselessly, a precomposed letter
// with its decomposition when folded and normalised.
TEST(Sorting, TextOrderAgreesWithComparison)
{
    // The first entry, U+1F600, begins in UTF-16 with the unit 0xD83D, which is below 0xE000; a
    // sort by code units would wrongly put it before the third entry, U+E000. Literals such as
    // "\xCF\x82" "b" are split because a hex escape would otherwise take the "b" as another digit.
    const std::vector<std::string> pool = {
        "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", "\xEE\x80\x80", "a", "B", "\xCF\x82" "b", "\xCF\x83" "a",
        "\xE1\xBE\xB3", "\xCE\xB1\xCD\x85" "x", "e\xCC\x81", "\xC3\xA9", "\xC3\x89", "\xC2\xB5", "\xCE\xBC",
        "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "", "\xE1\xBE\xBC",
    };
    // The fixed seed repeats the same draws on each run, so a failure can be reproduced. The
    // generator is not reseeded between options, so each option sorts a different batch.
    std::mt19937 random(5);
    for (ZRStringOptions options : {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                    kZRStringOptionFolded}) {
        SCOPED_TRACE(testing::Message() << "options " << options);
        std::vector<ZRAutoRef<ZRStringRef>> strings;
        std::vector<ZRValueRef> values;
        for (int i = 0; i < 200; ++i) {
            // Joining two of the 18 entries gives strings that share a beginning and differ only
            // later, and, with the empty entry, single entries too.
            strings.push_back(Utf8(pool[random() % pool.size()] + pool[random() % pool.size()]));
            values.push_back(strings.back().Get());
        }
        ZRExecContext ctxt;
        ctxt.SetStringOptions(options);
        std::vector<ZRValueRef> out(values.size());
        ASSERT_TRUE(ZRStringsSortValues(ctxt, values.data(), uint32_t(values.size()), nullptr, kZRSortText,
                                        kZRSortAscending, out.data()));
        // Checking neighbours is enough for an ordering that is transitive. Equal neighbours are
        // allowed, as the draws contain duplicates.
        for (size_t i = 1; i < out.size(); ++i)
            EXPECT_LE(ZRStringCompareTo(reinterpret_cast<ZRStringRef>(out[i - 1]),
                                        reinterpret_cast<ZRStringRef>(out[i]), options),
                      0)
                << i;
        for (ZRValueRef value : out)
            ZRValueRelease(value);
    }
}

TEST(Sorting, StableInBothDirectionsAgainstStdStableSort)
{
    std::mt19937 random(11);
    for (uint32_t direction : {uint32_t(kZRSortAscending), uint32_t(kZRSortDescending)}) {
        std::vector<std::pair<int, int>> items;  // key, input position
        // With 3000 items on 20 keys, about 150 share each key, which gives an unstable sort
        // plenty of ties to disturb.
        for (int i = 0; i < 3000; ++i)
            items.push_back({int(random() % 20), i});
        std::vector<ZRAutoRef<ZRStringRef>> strings;
        std::vector<ZRValueRef> values;
        for (const auto& item : items) {
            // An item reads like "7 #42": the numeric sort takes the leading 7 as the key, and the
            // input position after it must have no influence.
            strings.push_back(Text(std::to_string(item.first) + " #" + std::to_string(item.second)));
            values.push_back(strings.back().Get());
        }
        std::vector<ZRValueRef> out(values.size());
        ZRExecContext ctxt;
        ASSERT_TRUE(ZRStringsSortValues(ctxt, values.data(), uint32_t(values.size()), nullptr, kZRSortNumeric,
                                        direction, out.data()));
        // The comparison looks at the key alone. For descending order it is turned round instead
        // of reversing an ascending result, because a reversal would also reverse the items with
        // equal keys.
        std::vector<std::pair<int, int>> expected = items;
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            return direction == kZRSortAscending ? a.first < b.first : a.first > b.first;
        });
        for (size_t i = 0; i < out.size(); ++i) {
            // Compares pointers, not text: the sort must hand back the very strings it was given,
            // each in the place its input position calls for.
            EXPECT_EQ(out[i], values[size_t(expected[i].second)]) << i;
            ZRValueRelease(out[i]);
        }
    }
}

TEST(Sorting, EntriesMoveWithTheirPayloads)
{
    ZRExecContext ctxt;
    const char* texts[] = {"b", "B", "a", "10", "9"};
    struct Case { uint32_t type; ZRStringOptions options; uint32_t direction; const char* order; };
    // In numeric order "b", "B" and "a" have no number, so they stay in input order, in front when
    // ascending and at the end when descending. The caseless text rows keep "b" before "B" for the
    // same reason: their keys are equal.
    const Case kCases[] = {
        {kZRSortText, kZRStringOptionCaseless, kZRSortAscending, "10 9 a b B"},
        {kZRSortText, kZRStringOptionExact, kZRSortAscending, "10 9 B a b"},
        {kZRSortNumeric, kZRStringOptionCaseless, kZRSortAscending, "b B a 9 10"},
        {kZRSortNumeric, kZRStringOptionCaseless, kZRSortDescending, "10 9 b B a"},
        {kZRSortInternational, kZRStringOptionCaseless, kZRSortAscending, "10 9 a b B"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.order);
        // One slot for each text. The key function is given no capacity, so the array must be
        // large enough beforehand.
        ZRSortEntry entries[5];
        uint32_t count = 0;
        std::vector<ZRAutoRef<ZRStringRef>> strings;
        for (const char* text : texts) {
            strings.push_back(Text(text));
            // Fills the next entry and advances "count", which is why the payload goes into
            // entries[count - 1].
            ZRStringsComputeSortKey(ctxt, entries, count, c.type, strings.back().Get(), nullptr);
            // The payload is a string literal and needs no release. The cast only satisfies the
            // field's type; nothing here writes through it.
            entries[count - 1].payload = const_cast<char*>(text);
        }
        ZRStringsSortEntries(entries, count, c.direction, c.type, c.options);
        std::string order;
        for (uint32_t i = 0; i < count; ++i) {
            order.append(i ? " " : "").append(static_cast<const char*>(entries[i].payload));
            // Each entry owns a reference to its key, and the caller gives it back after the sort.
            ZRValueRelease(entries[i].key);
        }
        EXPECT_EQ(order, c.order);
    }
}

// An international sort collates its keys without widening them: a key may be a variable's value
// or an array's element, which stays native for its other holders.
TEST(Sorting, InternationalKeysKeepTheirNativeStorage)
{
    const char* texts[] = {"f", "\xE9t\xE9", "ete"};
    const char* sorted = "ete \xE9t\xE9 f";
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    std::vector<ZRValueRef> values;
    for (const char* text : texts) {
        strings.push_back(Text(text));
        values.push_back(strings.back().Get());
    }
    // Converts into a buffer of its own and frees it, so that reading the result leaves the
    // strings' storage alone for the final check.
    const auto order = [](const ZRValueRef* sortedValues, size_t count) {
        std::string joined;
        for (size_t i = 0; i < count; ++i) {
            char* chars;
            uint32_t length;
            EXPECT_TRUE(ZRStringConvertToNative(reinterpret_cast<ZRStringRef>(sortedValues[i]), &chars, &length));
            joined.append(i ? " " : "").append(chars, length);
            ZRMemoryDeallocate(chars);
        }
        return joined;
    };
    ZRExecContext ctxt;
    std::vector<ZRValueRef> out(values.size());
    ASSERT_TRUE(ZRStringsSortValues(ctxt, values.data(), uint32_t(values.size()), nullptr, kZRSortInternational,
                                    kZRSortAscending, out.data()));
    EXPECT_EQ(order(out.data(), out.size()), sorted);
    for (ZRValueRef value : out)
        ZRValueRelease(value);

    // The same keys go through the entry sort as well, since both ways of sorting have to leave
    // the strings native.
    ZRSortEntry entries[3];
    uint32_t count = 0;
    for (ZRValueRef value : values)
        ZRStringsComputeSortKey(ctxt, entries, count, kZRSortInternational, value, nullptr);
    ZRStringsSortEntries(entries, count, kZRSortAscending, kZRSortInternational, kZRStringOptionCaseless);
    // These are the entries' own references, collected in sorted order and released once, below.
    // The strings stay alive through the holders in "strings".
    std::vector<ZRValueRef> keys;
    for (uint32_t i = 0; i < count; ++i)
        keys.push_back(entries[i].key);
    EXPECT_EQ(order(keys.data(), keys.size()), sorted);
    for (ZRValueRef key : keys)
        ZRValueRelease(key);

    // Comes after both sorts, so widening by either one would be seen here.
    for (const auto& string : strings)
        EXPECT_TRUE(ZRStringIsNative(string.Get()));
}

TEST(Sorting, DelimitedTextKeepsATrailingLineDelimiterOutOfTheSort)
{
    struct Case { const char* text; uint32_t chunk; const char* sorted; };
    // A final newline is set aside and put back: "b\na\n" sorts "b" and "a" and gives "a\nb\n". A
    // final comma has no such treatment, so "b,a," has three items, the last one empty, and the
    // empty one sorts to the front: ",a,b".
    static constexpr Case kCases[] = {
        {"b\na\n", 61, "a\nb\n"},
        {"b\na", 61, "a\nb"},
        {"", 61, ""},
        {"c,a,,b", 64, ",a,b,c"},
        {"b,a,", 64, ",a,b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        ASSERT_TRUE(ZRInterfaceSortDelimitedText(ctxt, Text(c.text).Get(), c.chunk, kZRSortAscending, kZRSortText,
                                                 nullptr, out.Out()));
        EXPECT_STREQ(ZRStringGetCString(out.Get()), c.sorted);
    }
}
