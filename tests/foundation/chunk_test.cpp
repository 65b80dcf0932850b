// Chunk resolution: strict and non-strict ranges and indices with negative numbers and the
// before/after flags, when the count is asked for, the per-kind forms over code units and
// characters, and the effective chunk kind of a string.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/chunk.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "string_test_support.h"

namespace {

// A value of a fixed number of chunks that records how often it was counted.
struct Counted {
    uint32_t m_count;
    // Mutable because CountOf reaches the object through a pointer to const. The tests read it
    // afterwards to learn how often a resolver called back.
    mutable int m_asked = 0;
};

// Counting callback for the generic resolvers, which hand it a Counted as its context. It ignores
// the range argument and raises m_asked on each call, so one Counted can also total the calls of
// several resolutions.
uint32_t CountOf(const void* context, const ZRRange*)
{
    const Counted* counted = static_cast<const Counted*>(context);
    ++counted->m_asked;
    return counted->m_count;
}

// Marks a row that must fail to resolve. It cannot be mistaken for a real start, because the
// largest start expected in these tables is INT32_MAX - 1.
constexpr uint32_t kRejected = 0xFFFFFFFF;

// Expected result in the resolvers' output form, a zero-based start and a length. The chunk
// numbers going in are one-based, or count back from the end when negative, so chunks 2 to 4 of 5
// become {1, 3}.
struct Extent {
    uint32_t m_start;
    uint32_t m_count;
};

TEST(Chunk, ResolveIndex)
{
    struct Case {
        bool m_strict, m_before, m_after;
        int32_t m_index;
        uint32_t m_count;
        Extent m_expected;  // m_start kRejected: rejected
    };
    // A positive index n starts at n - 1 and a negative one at count + n, so -1 of 3 starts at 2.
    // In strict rows, before admits the position ahead of the first chunk, written 0 or -(count +
    // 1), and gives it length 0. The after flag admits count + 1 and keeps length 1, so 4 of 3 is
    // {3, 1}. Non-strict rows resolve everything: positions ahead of the start collapse to {0, 0},
    // while those past the end are not clipped, so 9 of 3 is {8, 1}. INT32_MIN is covered because
    // it cannot be negated in 32 bits.
    static constexpr Case kCases[] = {
        {true, false, false, 1, 3, {0, 1}},
        {true, false, false, -1, 3, {2, 1}},
        {true, false, false, 3, 3, {2, 1}},
        {true, false, false, -3, 3, {0, 1}},
        {true, false, false, 0, 3, {kRejected, 0}},
        {true, false, false, 4, 3, {kRejected, 0}},
        {true, false, false, -4, 3, {kRejected, 0}},
        {true, true, false, 0, 3, {0, 0}},
        {true, true, false, -4, 3, {0, 0}},
        {true, true, false, -5, 3, {kRejected, 0}},
        {true, false, true, 4, 3, {3, 1}},
        {true, false, true, 5, 3, {kRejected, 0}},
        {true, true, true, 1, 0, {0, 1}},  // the one place to insert into an empty value
        {true, false, false, 1, 0, {kRejected, 0}},
        {false, false, false, 0, 3, {0, 0}},
        {false, false, false, 9, 3, {8, 1}},
        {false, false, false, -9, 3, {0, 0}},
        {false, false, false, INT32_MAX, 3, {INT32_MAX - 1, 1}},
        {false, false, false, INT32_MIN, 3, {0, 0}},
        {true, true, true, INT32_MIN, 3, {kRejected, 0}},
        // counts beyond the signed range are taken as its largest value
        {true, false, false, -1, 0xFFFFFFFF, {INT32_MAX - 1, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "strict " << c.m_strict << " before " << c.m_before << " after "
                                        << c.m_after << " index " << c.m_index << " of " << c.m_count);
        Counted counted{c.m_count};
        // No row expects 77, so a rejected resolution that wrote to its outputs would show up
        // below. Callers may rely on both outputs keeping their old values after a failure.
        uint32_t start = 77, count = 77;
        bool resolved = ZRChunkResolveIndex(c.m_strict, c.m_before, c.m_after, c.m_index, CountOf, &counted, nullptr,
                                            &start, &count);
        if (c.m_expected.m_start == kRejected) {
            EXPECT_FALSE(resolved);
            EXPECT_EQ(start, 77u);
            EXPECT_EQ(count, 77u);
        } else {
            EXPECT_TRUE(resolved);
            EXPECT_EQ(start, c.m_expected.m_start);
            EXPECT_EQ(count, c.m_expected.m_count);
        }
        // One resolution may ask for the count once at most. The exact number is left open here,
        // since some rows can be settled without it.
        EXPECT_LE(counted.m_asked, 1);
    }
}

TEST(Chunk, ResolveRange)
{
    struct Case {
        bool m_strict, m_before, m_after;
        int32_t m_first, m_last;
        uint32_t m_count;
        Extent m_expected;
    };
    // The length is last - first + 1 once both ends are positions, so -2 to -1 of 5 is {3, 2}. A
    // strict last exactly one below first is rejected, yet one further back gives length 0 at the
    // position of first, as 4 to 1 does with {3, 0}. With before, 0 and -6 of 5 both mean the
    // position ahead of chunk 1, so running to 2 gives {0, 2}; -7 lies outside even with both
    // flags. Non-strict ends past the value are kept. INT32_MIN to INT32_MAX needs its first end
    // raised to 0 before the subtraction, which would otherwise overflow.
    static constexpr Case kCases[] = {
        {true, false, false, 2, 4, 5, {1, 3}},
        {true, false, false, -2, -1, 5, {3, 2}},
        {true, false, false, 1, -1, 5, {0, 5}},
        {true, false, false, 3, 2, 5, {kRejected, 0}},  // empty
        {true, false, false, 4, 1, 5, {3, 0}},          // backward: an empty extent
        {true, false, false, 2, 6, 5, {kRejected, 0}},
        {true, false, true, 2, 6, 5, {1, 5}},
        {true, false, true, 2, 7, 5, {kRejected, 0}},
        {true, false, false, 0, 2, 5, {kRejected, 0}},
        {true, true, false, 0, 2, 5, {0, 2}},
        {true, true, false, -6, 2, 5, {0, 2}},
        {true, true, true, -7, 2, 5, {kRejected, 0}},
        {true, false, false, 5, 5, 5, {4, 1}},
        {true, false, false, 1, 1, 0, {kRejected, 0}},
        {false, false, false, 2, 9, 5, {1, 8}},
        {false, false, false, -7, 2, 5, {0, 2}},
        {false, false, false, 0, 0, 5, {0, 0}},
        {false, false, false, 4, 1, 5, {3, 0}},
        {false, false, false, -1, -9, 5, {4, 0}},
        {false, false, false, INT32_MIN, INT32_MAX, 5, {0, INT32_MAX}},
        {false, false, false, INT32_MAX, INT32_MAX, 5, {INT32_MAX - 1, 1}},
        {false, false, false, INT32_MIN, INT32_MIN, 5, {0, 0}},
        {true, true, true, INT32_MIN, INT32_MAX, 5, {kRejected, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "strict " << c.m_strict << " before " << c.m_before << " after "
                                        << c.m_after << " chunks " << c.m_first << " to " << c.m_last << " of "
                                        << c.m_count);
        // A fresh counter for each row, so that the limit on m_asked applies to a single
        // resolution.
        Counted counted{c.m_count};
        uint32_t start = 77, count = 77;
        bool resolved = ZRChunkResolveRange(c.m_strict, c.m_before, c.m_after, c.m_first, c.m_last, CountOf, &counted,
                                            nullptr, &start, &count);
        if (c.m_expected.m_start == kRejected) {
            EXPECT_FALSE(resolved);
            EXPECT_EQ(start, 77u);
        } else {
            EXPECT_TRUE(resolved);
            EXPECT_EQ(start, c.m_expected.m_start);
            EXPECT_EQ(count, c.m_expected.m_count);
        }
        // Holds even when both ends are negative, as in -2 to -1: the two ends have to share one
        // count.
        EXPECT_LE(counted.m_asked, 1);
    }
}

TEST(Chunk, NonStrictPositiveNumbersNeedNoCount)
{
    // One counter serves both calls, so the zero at the end covers the range form and the index
    // form together. A positive n maps to n - 1 without the count, and non-strict mode has no
    // upper limit to check it against.
    Counted counted{5};
    uint32_t start, count;
    EXPECT_TRUE(ZRChunkResolveRange(false, false, false, 2, 9, CountOf, &counted, nullptr, &start, &count));
    EXPECT_TRUE(ZRChunkResolveIndex(false, false, false, 9, CountOf, &counted, nullptr, &start, &count));
    EXPECT_EQ(counted.m_asked, 0);
}

TEST(Chunk, CodeunitsAndCharsOfStrings)
{
    // e with a combining acute, f, g: four units, three characters.
    ZRAutoRef<ZRStringRef> marked = UnicodeString(u"e\u0301fg");
    ZRAutoRef<ZRStringRef> native = NativeString("abcdef");
    struct Case {
        ZRStringRef m_string;
        bool m_chars;
        bool m_ranged;
        ZRRange m_range;
        int32_t m_first, m_last;
        Extent m_expected;
    };
    // Starts are relative to the range, not to the string: {2, 3} of "abcdef" holds c, d and e, so
    // -1 resolves to 2. A range running past the end is cut to what exists, so {4, 100} leaves e
    // and f, and -2 to -1 is {0, 2}. One that begins past the end holds nothing, so even chunk 1
    // is rejected. Characters 2 to -2 of six start at 1 and stop after the fifth, which gives {1,
    // 4}.
    const Case cases[] = {
        {marked.Get(), false, false, {}, -1, -1, {3, 1}},
        {marked.Get(), true, false, {}, -1, -1, {2, 1}},
        {marked.Get(), true, false, {}, 1, -1, {0, 3}},
        {marked.Get(), true, false, {}, 4, 4, {kRejected, 0}},
        {marked.Get(), true, true, {1, 3}, -1, -1, {2, 1}},  // the range touches e-acute, f, g
        {native.Get(), false, true, {2, 3}, -1, -1, {2, 1}},
        {native.Get(), false, true, {4, 100}, -2, -1, {0, 2}},
        {native.Get(), false, true, {9, 1}, 1, 1, {kRejected, 0}},
        {native.Get(), true, false, {}, 2, -2, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.m_chars ? "chars " : "units ") << c.m_first << " to " << c.m_last
                                        << (c.m_ranged ? " in a range" : ""));
        // A null range selects the whole string. The {} in rows without a range is only a
        // placeholder and is never passed on.
        const ZRRange* range = c.m_ranged ? &c.m_range : nullptr;
        uint32_t start = 77, count = 77;
        // Here the strict, before and after flags follow the chunk numbers, whereas the generic
        // resolvers take them first. Bools and integers convert to each other silently, so a
        // mixed-up order would still compile.
        bool resolved =
            c.m_chars ? ZRChunkResolveCharRange(c.m_string, range, c.m_first, c.m_last, true, false, false, &start,
                                                &count)
                      : ZRChunkResolveCodeunitRange(c.m_string, range, c.m_first, c.m_last, true, false, false,
                                                    &start, &count);
        EXPECT_EQ(resolved, c.m_expected.m_start != kRejected);
        if (resolved) {
            EXPECT_EQ(start, c.m_expected.m_start);
            EXPECT_EQ(count, c.m_expected.m_count);
        }
        // A range with equal ends names the same chunk as an index, so the index form has to agree
        // on success or rejection as well as on the extent.
        if (c.m_first == c.m_last) {
            uint32_t indexStart = 77, indexCount = 77;
            bool indexResolved =
                c.m_chars ? ZRChunkResolveCharIndex(c.m_string, range, c.m_first, true, false, false, &indexStart,
                                                    &indexCount)
                          : ZRChunkResolveCodeunitIndex(c.m_string, range, c.m_first, true, false, false,
                                                        &indexStart, &indexCount);
            EXPECT_EQ(indexResolved, resolved);
            if (resolved) {
                EXPECT_EQ(indexStart, start);
                EXPECT_EQ(indexCount, count);
            }
        }
    }
}

TEST(Chunk, ElementsOfProperLists)
{
    // Only the number of elements matters to the expectations; the values themselves are not
    // looked at.
    ZRValueRef values[] = {kZRZero, kZROne, kZRMinusOne};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreate(values, 3, list.Out()));
    struct Case {
        bool m_ranged;
        ZRRange m_range;
        int32_t m_index;
        bool m_before, m_after;
        Extent m_expected;
    };
    // The range {1, 9} over three elements leaves two, so -1 is {1, 1} and 3 is one too many.
    // Without a range, 4 resolves only with after, to the position behind the last element.
    static constexpr Case kCases[] = {
        {false, {}, -1, false, false, {2, 1}}, {false, {}, 4, false, false, {kRejected, 0}},
        {false, {}, 4, false, true, {3, 1}},   {false, {}, 0, true, false, {0, 0}},
        {true, {1, 9}, -1, false, false, {1, 1}}, {true, {1, 9}, 3, false, false, {kRejected, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "element " << c.m_index << (c.m_ranged ? " in a range" : ""));
        const ZRRange* range = c.m_ranged ? &c.m_range : nullptr;
        uint32_t start = 77, count = 77;
        bool resolved =
            ZRChunkResolveElementIndex(list.Get(), range, c.m_index, true, c.m_before, c.m_after, &start, &count);
        EXPECT_EQ(resolved, c.m_expected.m_start != kRejected);
        if (resolved) {
            EXPECT_EQ(start, c.m_expected.m_start);
            EXPECT_EQ(count, c.m_expected.m_count);
        }
        uint32_t rangeStart = 77, rangeCount = 77;
        bool rangeResolved = ZRChunkResolveElementRange(list.Get(), range, c.m_index, c.m_index, true, c.m_before,
                                                        c.m_after, &rangeStart, &rangeCount);
        // For index 0, which has a row only with before set, the outcome of the range form is not
        // compared. Elsewhere success and start must match the index form, while the length is
        // left out.
        if (c.m_index != 0) {
            EXPECT_EQ(rangeResolved, resolved);
            if (resolved) {
                EXPECT_EQ(rangeStart, start);
            }
        }
    }
}

TEST(Chunk, BytesOfData)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRDataCreateWithBytes(bytes, 5, data.Out()));
    struct Case {
        bool m_ranged;
        ZRRange m_range;
        int32_t m_first, m_last;
        Extent m_expected;
    };
    // The range {3, 9} over five bytes leaves two, so -1 is {1, 1} and 3 is rejected. The range
    // {7, 1} begins past the end and leaves no byte to address.
    static constexpr Case kCases[] = {
        {false, {}, 2, 4, {1, 3}}, {false, {}, -2, -1, {3, 2}},   {false, {}, 2, 6, {kRejected, 0}},
        {true, {3, 9}, -1, -1, {1, 1}}, {true, {3, 9}, 3, 3, {kRejected, 0}}, {true, {7, 1}, 1, 1, {kRejected, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "bytes " << c.m_first << " to " << c.m_last
                                        << (c.m_ranged ? " in a range" : ""));
        const ZRRange* range = c.m_ranged ? &c.m_range : nullptr;
        uint32_t start = 77, count = 77;
        bool resolved =
            ZRChunkResolveByteRange(data.Get(), range, c.m_first, c.m_last, true, false, false, &start, &count);
        EXPECT_EQ(resolved, c.m_expected.m_start != kRejected);
        if (resolved) {
            EXPECT_EQ(start, c.m_expected.m_start);
            EXPECT_EQ(count, c.m_expected.m_count);
        }
        if (c.m_first == c.m_last) {
            uint32_t indexStart = 77, indexCount = 77;
            EXPECT_EQ(ZRChunkResolveByteIndex(data.Get(), range, c.m_first, true, false, false, &indexStart,
                                              &indexCount),
                      resolved);
            if (resolved) {
                EXPECT_EQ(indexStart, start);
            }
        }
    }
}

TEST(Chunk, EffectiveType)
{
    ZRAutoRef<ZRStringRef> native = NativeString("abc");
    ZRAutoRef<ZRStringRef> wideTrivial = UnicodeString(u"abc");
    ZRAutoRef<ZRStringRef> marked = UnicodeString(u"e\u0301");
    ZRAutoRef<ZRStringRef> pair = UnicodeString(u"a\U0001F600");
    struct Case {
        ZRStringRef m_string;
        ZRChunkType m_type, m_expected;
    };
    // Code units can stand in for a larger kind only when each such chunk is a single unit. The
    // string marked has two units forming one character, and pair has three units but two code
    // points, because U+1F600 takes a surrogate pair. Wide storage alone does not prevent the
    // reduction, as wideTrivial shows. Lines, words and bytes keep their kind.
    const Case cases[] = {
        {native.Get(), kZRChunkTypeChar, kZRChunkTypeCodeunit},
        {native.Get(), kZRChunkTypeCodepoint, kZRChunkTypeCodeunit},
        {native.Get(), kZRChunkTypeLine, kZRChunkTypeLine},
        {native.Get(), kZRChunkTypeByte, kZRChunkTypeByte},
        {wideTrivial.Get(), kZRChunkTypeChar, kZRChunkTypeCodeunit},
        {marked.Get(), kZRChunkTypeChar, kZRChunkTypeChar},
        {marked.Get(), kZRChunkTypeCodepoint, kZRChunkTypeCodepoint},  // the scan stopped before deciding
        {pair.Get(), kZRChunkTypeChar, kZRChunkTypeChar},
        {pair.Get(), kZRChunkTypeCodepoint, kZRChunkTypeCodepoint},
        {pair.Get(), kZRChunkTypeWord, kZRChunkTypeWord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.m_type << " of " << ZRStringGetLength(c.m_string)
                                        << " units");
        EXPECT_EQ(ZRChunkEffectiveType(c.m_string, c.m_type), c.m_expected);
    }
    EXPECT_EQ(ZRChunkTypeFromCharUnit(0), kZRChunkTypeCodeunit);
    EXPECT_EQ(ZRChunkTypeFromCharUnit(1), kZRChunkTypeCodepoint);
    EXPECT_EQ(ZRChunkTypeFromCharUnit(2), kZRChunkTypeChar);
    // An out-of-range number maps to characters instead of failing.
    EXPECT_EQ(ZRChunkTypeFromCharUnit(0xFFFFFFFF), kZRChunkTypeChar);
}

}  // namespace
