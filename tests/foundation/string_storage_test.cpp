// String storage and creation: narrowing on creation, the claim flags and the lazy scan, copies
// and copy-on-write between mutable strings and their immutable copies, the capacity policy,
// constants, interned literals, accessors, and allocation failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/string_mutation.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "string_test_support.h"

namespace {

// The expected bytes are those of Windows-1252, where U+20AC is 0x80, U+0178 is 0x9F and U+2122 is
// 0x99. A single unit without a native form keeps the whole string in UTF-16, so the first two
// cases differ only by the omega yet end in different storage.
TEST(StringStorage, CreationNarrowsWhenEveryUnitIsNative)
{
    struct Case {
        std::u16string units;
        bool native;
        std::string bytes;  // when native
    };
    const Case kCases[] = {
        {u"\u00E9\u20AC", true, "\xE9\x80"},
        {u"\u00E9\u20AC\u03A9", false, ""},
        {u"abc", true, "abc"},
        {u"\u0081\u008D\u008F\u0090\u009D", true, "\x81\x8D\x8F\x90\x9D"},  // the C1 controls of the undefined bytes
        {u"\u0080", false, ""},                                           // U+0080 has no native form
        {u"\u0178\u2122", true, "\x9F\x99"},
        {u"\xD83D\xDE00", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "case with " << c.units.size() << " units, native " << c.native);
        // The text is read back as units in both storages, so a wrong narrowing shows up even when
        // the chosen storage is the expected one.
        ZRAutoRef<ZRStringRef> string = CharsString(c.units);
        EXPECT_EQ(ZRStringIsNative(string.Get()), c.native);
        EXPECT_EQ(UnitsOf(string.Get()), c.units);
        // The flags are compared as a whole rather than bit by bit: creation that keeps UTF-16
        // must not have set any scan result yet.
        if (c.native)
            EXPECT_EQ(BytesOf(string.Get()), c.bytes);
        else
            EXPECT_EQ(TextFlags(string.Get()), uint32_t(kZRStringFlagUnicode));  // no claims yet
    }
}

// Each creation route that yields no text must hand out the shared constant itself, so the check
// compares pointers and not texts.
TEST(StringStorage, EmptyResultsAreTheEmptyConstant)
{
    ZRAutoRef<ZRStringRef> a, b, c, d, e, f, g;
    // The length decides, not the source: u"x" with a length of 0 is empty.
    ASSERT_TRUE(ZRStringCreateWithChars(u"x", 0, a.Out()));
    // A null source counts as empty whatever length comes with it, here 5, and is not an error.
    ASSERT_TRUE(ZRStringCreateWithNativeChars(nullptr, 5, b.Out()));
    ASSERT_TRUE(ZRStringCreateWithCString(nullptr, c.Out()));
    ASSERT_TRUE(ZRStringCreateWithCString("", d.Out()));
    ASSERT_TRUE(ZRStringCreateUnicodeWithChars(u"", 0, e.Out()));
    // The first byte of a Pascal string is its length, so this one is empty without any bytes
    // after it.
    uint8_t pascal[] = {0};
    ASSERT_TRUE(ZRStringCreateWithPascalString(pascal, f.Out()));
    ZRAutoRef<ZRStringRef> abc = NativeString("abc");
    // Offset 3 is the end of "abc", so the range {3, 5} clamps to {3, 0} and nothing is left to
    // copy.
    ASSERT_TRUE(ZRStringCopySubstring(abc.Get(), {3, 5}, g.Out()));
    for (ZRStringRef string : {a.Get(), b.Get(), c.Get(), d.Get(), e.Get(), f.Get(), g.Get()})
        EXPECT_EQ(string, kZREmptyString);

    // Concatenation always makes a new record, also when empty.
    ZRAutoRef<ZRStringRef> joined;
    ASSERT_TRUE(ZRStringCreateWithStrings(joined.Out(), kZREmptyString, kZREmptyString));
    EXPECT_NE(joined.Get(), kZREmptyString);
    EXPECT_EQ(ZRStringGetLength(joined.Get()), 0u);

    // The leading 2 announces two bytes. The call refuses with false and leaves no error pending,
    // so a false result here does not imply an error to reset.
    uint8_t nonEmpty[] = {2, 'h', 'i'};
    ZRStringRef out = nullptr;
    EXPECT_FALSE(ZRStringCreateWithPascalString(nonEmpty, &out));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(StringStorage, ConstantsHoldTheirTexts)
{
    struct Case {
        ZRStringRef string;
        std::string text;
    };
    // The text of kZRNulString is built with an explicit count, because a "\0" literal converted
    // to std::string would stop at its first byte and come out empty.
    const Case kCases[] = {
        {kZREmptyString, ""},     {kZRTrueString, "true"},   {kZRFalseString, "false"},
        {kZRMixedString, "mixed"}, {kZRCommaString, ","},    {kZRLineEndString, "\n"},
        {kZRTabString, "\t"},     {kZRNulString, std::string(1, '\0')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(ZRStringIsNative(c.string));
        EXPECT_FALSE(ZRStringIsMutable(c.string));
        EXPECT_EQ(BytesOf(c.string), c.text);
    }
}

// A UTF-16 string starts without claims, and the scan adds them later. A claim may be missing
// although it would be true, but a claim that is set has to be true, since other code relies on it
// without looking at the text.
TEST(StringStorage, ScanSetsOnlyTrueClaims)
{
    struct Case {
        std::u16string units;
        // These are the claims expected after the scan, not facts worked out independently about
        // the units.
        bool basic, trivial, canBeNative;
    };
    const Case kCases[] = {
        {u"abc", true, true, true},
        {u"", true, true, true},
        {u"e\u0301", false, false, false},  // stops at the combining mark, basic stays clear
        {u"\xD83D\xDE00", false, false, false},
        {u"\u03A9b", false, false, false},  // stops at the unit without a native form
        {u"\r\n", true, true, true},        // CR and LF are two clusters
        {u"\xD800", false, false, false},   // a lone surrogate has no native form
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "units " << c.units.size() << " first " << int(c.units.empty() ? 0 : c.units[0]));
        ZRAutoRef<ZRStringRef> string;
        // This creation keeps UTF-16 even for u"abc". The narrowing route would make that case
        // native and leave no lazy scan to watch.
        ASSERT_TRUE(ZRStringCreateUnicodeWithChars(c.units.data(), uint32_t(c.units.size()), string.Out()));
        if (c.units.empty())
            continue;  // the empty constant is native
        // The query reports only what is already claimed and does not scan, so it answers false
        // here even for u"abc".
        EXPECT_FALSE(ZRStringCanBeNative(string.Get()));  // no scan yet
        ZRStringCheck(string.Get());
        uint32_t flags = TextFlags(string.Get());
        // The scanned flag is set for texts that earn no claim as well, which tells "looked and
        // found nothing" apart from "not looked yet".
        EXPECT_TRUE(flags & kZRStringFlagScanned);
        EXPECT_EQ((flags & kZRStringFlagBasic) != 0, c.basic);
        EXPECT_EQ((flags & kZRStringFlagTrivial) != 0, c.trivial);
        EXPECT_EQ((flags & kZRStringFlagCanBeNative) != 0, c.canBeNative);
        // The accessor has to agree with the raw flag read above.
        EXPECT_EQ(ZRStringIsTrivial(string.Get()), c.trivial);
        ExpectClaimsHold(string.Get());
    }
}

// The copy and the mutable string share one text until the append. The change has to give the
// mutable string a buffer of its own and leave the shared one to the copy.
TEST(StringStorage, CopyOfMutableKeepsItsTextWhenTheMutableChanges)
{
    ZRAutoRef<ZRStringRef> text = MutableString("abc");
    ZRAutoRef<ZRStringRef> copy;
    ASSERT_TRUE(ZRStringCopy(text.Get(), copy.Out()));
    EXPECT_FALSE(ZRStringIsMutable(copy.Get()));
    // The pointer is taken while the text is still shared, since that is the moment at which a
    // change made in the wrong buffer would show through it.
    const char* lent = ZRStringGetNativeCharPtr(copy.Get());
    ASSERT_TRUE(ZRStringAppendNativeChars(text.Get(), "def", 3));
    EXPECT_EQ(BytesOf(copy.Get()), "abc");
    EXPECT_EQ(BytesOf(text.Get()), "abcdef");
    // The copy's buffer never moved, so what it lent is still its text.
    EXPECT_EQ(lent, ZRStringGetNativeCharPtr(copy.Get()));
    EXPECT_STREQ(lent, "abc");
}

TEST(StringStorage, CopiesByAnotherHolderNeverMoveTheText)
{
    // A second holder of a mutable string copies it (as freezing an array that holds it does):
    // what the string lent to its first holder stays its text.
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        bool (*copy)(ZRStringRef string, ZRStringRef* out);
    };
    // The copy-and-release call uses up one reference, so its lambda retains the string first.
    // Without that it would consume the reference that secondHolder releases later.
    static const Case kCases[] = {
        {"copy", [](ZRStringRef string, ZRStringRef* out) { return ZRStringCopy(string, out); }},
        {"copy and release",
         [](ZRStringRef string, ZRStringRef* out) { return ZRStringCopyAndRelease(ZRRetain(string), out); }},
        {"mutable copy", [](ZRStringRef string, ZRStringRef* out) { return ZRStringMutableCopy(string, out); }},
    };
    // At 35 characters the text lives in a buffer outside the record, the case in which a copy
    // could pass the buffer on to another record.
    const char* const kText = "a text longer than the record holds";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> text = MutableString(kText);
        // This is a second reference to the same record, not a second string, so no copying call
        // may treat the record as solely owned.
        ZRAutoRef<ZRStringRef> secondHolder(ZRRetain(text.Get()));
        const char* lent = ZRStringGetNativeCharPtr(text.Get());
        ZRAutoRef<ZRStringRef> copy;
        ASSERT_TRUE(c.copy(secondHolder.Get(), copy.Out()));
        // The address is compared before the text: an equal text at another address would still
        // leave the first holder with a stale pointer.
        EXPECT_EQ(ZRStringGetNativeCharPtr(text.Get()), lent);
        EXPECT_STREQ(lent, kText);
        // Both the second reference and the copy must go before the append, so that text is the
        // only holder left.
        secondHolder.Reset();
        copy.Reset();
        // The sole holder again takes the text back and changes it.
        ASSERT_TRUE(ZRStringAppendNativeChars(text.Get(), "!", 1));
        EXPECT_EQ(BytesOf(text.Get()), std::string(kText) + "!");
    }
}

// The immutable string, a and b start on one text. Changing a and then b must separate each from
// the others, although b was copied from a and not from the immutable string.
TEST(StringStorage, CopyOnWriteNeverShowsAnotherHoldersChange)
{
    // Every way of sharing, then a change on one side: the other side keeps its text.
    ZRAutoRef<ZRStringRef> immutable = NativeString("base");
    ZRAutoRef<ZRStringRef> a, b;
    ASSERT_TRUE(ZRStringMutableCopy(immutable.Get(), a.Out()));
    ASSERT_TRUE(ZRStringMutableCopy(a.Get(), b.Out()));
    ASSERT_TRUE(ZRStringAppendNativeChars(a.Get(), "-a", 2));
    // The omega forces b into UTF-16 while the others stay native, so widening too must happen in
    // b's own buffer.
    ASSERT_TRUE(ZRStringAppendChars(b.Get(), u"-\u03A9", 2));
    EXPECT_EQ(BytesOf(immutable.Get()), "base");
    EXPECT_EQ(BytesOf(a.Get()), "base-a");
    EXPECT_EQ(UnitsOf(b.Get()), u"base-\u03A9");
    EXPECT_TRUE(ZRStringIsNative(immutable.Get()));

    ZRAutoRef<ZRStringRef> frozen;
    ASSERT_TRUE(ZRStringCopy(b.Get(), frozen.Out()));
    // Source and target are the same record, which also still shares its text with frozen. The
    // append must separate from frozen first and then read its six units correctly while growing
    // to twelve.
    ASSERT_TRUE(ZRStringAppend(b.Get(), b.Get()));  // appending a string to itself
    EXPECT_EQ(UnitsOf(frozen.Get()), u"base-\u03A9");
    EXPECT_EQ(UnitsOf(b.Get()), u"base-\u03A9base-\u03A9");
    ExpectClaimsHold(b.Get());
}

// When the caller gives up the only reference, nobody else can notice a change of mutability, so
// the same record may be returned in both directions. With a second holder the call has to make a
// new record.
TEST(StringStorage, SoleOwnerCopiesWorkInPlace)
{
    // Take hands the single reference to a raw pointer. From here each AndRelease call consumes
    // the reference it is given and returns one in its place, so only the last pointer is
    // released.
    ZRStringRef text = MutableString("abc").Take();
    ZRStringRef frozen = nullptr;
    ASSERT_TRUE(ZRStringCopyAndRelease(text, &frozen));
    EXPECT_EQ(frozen, text);
    EXPECT_FALSE(ZRStringIsMutable(frozen));

    ZRStringRef thawed = nullptr;
    ASSERT_TRUE(ZRStringMutableCopyAndRelease(frozen, &thawed));
    EXPECT_EQ(thawed, frozen);
    EXPECT_TRUE(ZRStringIsMutable(thawed));
    ASSERT_TRUE(ZRStringAppendNativeChar(thawed, 'd'));
    EXPECT_EQ(BytesOf(thawed), "abcd");
    ZRValueRelease(thawed);

    // A shared string is not turned mutable in place.
    ZRAutoRef<ZRStringRef> shared = NativeString("xyz");
    // The count is now 2: one reference for shared and one that the next call consumes.
    ZRStringRef mine = ZRRetain(shared.Get());
    ZRStringRef changed = nullptr;
    ASSERT_TRUE(ZRStringMutableCopyAndRelease(mine, &changed));
    // Turning the record mutable in place would make shared mutable behind its holder's back.
    EXPECT_NE(changed, shared.Get());
    ASSERT_TRUE(ZRStringAppendNativeChar(changed, '!'));
    EXPECT_EQ(BytesOf(shared.Get()), "xyz");
    // A count of 1 shows that the reference in mine was consumed and that changed, which has its
    // own text since the append, no longer holds on to shared.
    EXPECT_EQ(ZRValueGetRetainCount(shared.Get()), 1u);
    ZRValueRelease(changed);
}

// A sole holder normally takes the shared text back and edits it. Text in the uniquing table is
// the exception: editing it there would leave an entry whose content no longer matches what it was
// interned as.
TEST(StringStorage, InternedTextIsNeverTakenOver)
{
    ZRStringRef interned = nullptr;
    // The call consumes the reference that Take hands over and gives one back through interned, so
    // there is exactly one to release below.
    ASSERT_TRUE(ZRValueInterAndRelease(NativeString("interned-only").Take(), reinterpret_cast<ZRValueRef*>(&interned)));
    ZRAutoRef<ZRStringRef> editor;
    ASSERT_TRUE(ZRStringMutableCopy(interned, editor.Out()));
    ZRValueRelease(interned);  // the mutable copy is now the only holder
    // The count is read after the release but before the change, while the mutable copy still
    // keeps the interned string in the table.
    uint32_t before = ZRValueUniquingTableCount();
    // The change copies the text and releases the interned string, which leaves the table.
    ASSERT_TRUE(ZRStringAppendNativeChars(editor.Get(), "+", 1));
    EXPECT_EQ(BytesOf(editor.Get()), "interned-only+");
    // The entry disappears because the append dropped the last reference. If the text had been
    // taken over instead, the count would not fall.
    EXPECT_EQ(ZRValueUniquingTableCount(), before - 1);
}

// A short text is stored inside the record and moves to a separate buffer once it has to grow. The
// steps cover each way the text changes place: thawing, sharing, taking back and growing.
TEST(StringStorage, ShortTextsMoveOutOfTheRecordAsTheyGrow)
{
    auto isInline = [](ZRStringRef string) {
        // A mutable string that shares its text points to another record, so the pointer test must
        // be made on the resolved record, the one that holds the text.
        ZRStringRecord* record = ZRStringResolved(string);
        return record->m_native == record->m_inline;
    };
    ZRStringRef text = nullptr;
    ASSERT_TRUE(ZRStringCreateWithNativeChars("short", 5, &text));
    EXPECT_TRUE(isInline(text));
    // The same variable is input and output, which works because the input reference is consumed
    // and its replacement stored in its place.
    ASSERT_TRUE(ZRStringMutableCopyAndRelease(text, &text));  // mutable in place, text in the record
    ZRStringRef frozen = nullptr;
    ASSERT_TRUE(ZRStringCopy(text, &frozen));  // the text moves to the shared record
    EXPECT_TRUE(isInline(frozen));
    ZRValueRelease(frozen);                              // the mutable string is the sole holder again
    ASSERT_TRUE(ZRStringAppendNativeChars(text, "!", 1));  // takes the text back, then outgrows the record
    EXPECT_FALSE(isInline(text));
    // The result is 30 characters: 6 from "short!" and 24 appended.
    ASSERT_TRUE(ZRStringAppendNativeChars(text, " and longer than sixteen", 24));
    EXPECT_EQ(BytesOf(text), "short! and longer than sixteen");
    ZRValueRelease(text);

    ZRAutoRef<ZRStringRef> wide = UnicodeString(u"abc");
    EXPECT_TRUE(isInline(wide.Get()));
    // The text narrows, is read as bytes, then widens again when the units are asked for, all on
    // one string that began inside its record.
    EXPECT_TRUE(ZRStringNativize(wide.Get()));
    EXPECT_EQ(BytesOf(wide.Get()), "abc");
    EXPECT_NE(ZRStringGetCharPtr(wide.Get()), nullptr);
    EXPECT_EQ(UnitsOf(wide.Get()), u"abc");
}

// The first part checks the capacity function alone, the second checks that appending asks it for
// more room at the right moment.
TEST(StringStorage, CapacityGrowsByThePolicy)
{
    struct Case {
        uint64_t units;
        bool unicode;
        uint32_t capacity;
    };
    // Native capacity steps from 128 to 256 between 63 and 64 units. The two large cases lie 64
    // units below a power of two and get nine eighths of that power: 0x800000 gives 0x900000, and
    // 0x400000 gives 0x480000. Both of those come to 0x900000 bytes, since a UTF-16 unit takes
    // two.
    static constexpr Case kCases[] = {
        {0, false, 128},         {63, false, 128},           {64, false, 256},
        {127, false, 256},       {128, false, 256},          {0, true, 128},
        {128, true, 256},        {0x7FFFC0, false, 0x900000}, {0x3FFFC0, true, 0x480000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.units << (c.unicode ? " UTF-16" : " native"));
        EXPECT_EQ(ZRStringComputeCapacity(c.units, c.unicode), c.capacity);
    }

    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "UTF-16" : "native");
        ZRAutoRef<ZRStringRef> string;
        // An empty creation would be native. Copying an empty range of a UTF-16 source keeps the
        // source's storage, which gives an empty mutable string that is already wide.
        if (unicode)
            ASSERT_TRUE(ZRStringMutableCopySubstring(UnicodeString(u"\u03A9").Get(), {0, 0}, string.Out()));
        else
            ASSERT_TRUE(ZRStringCreateMutable(0, string.Out()));
        // The record pointer stays usable through the appends, as growth replaces the text buffer
        // and not the record.
        ZRStringRecord* record = ZRStringRecordOf(string.Get());
        EXPECT_EQ(record->m_capacity, 128u);
        // 127 units leave the capacity at 128, although the policy would give 256 for 64 units:
        // the policy is consulted only when room runs out. The next unit triggers growth, so one
        // of the 128 places is never given to text.
        for (uint32_t i = 0; i < 127; ++i)
            ASSERT_TRUE(ZRStringAppendChar(string.Get(), u'x'));
        EXPECT_EQ(record->m_capacity, 128u);
        ASSERT_TRUE(ZRStringAppendChar(string.Get(), u'y'));
        EXPECT_EQ(record->m_capacity, 256u);
        EXPECT_EQ(ZRStringGetLength(string.Get()), 128u);
        // The appended letters all have native forms, yet a UTF-16 string does not narrow by
        // itself while it is being appended to.
        EXPECT_EQ(ZRStringIsNative(string.Get()), !unicode);
    }
}

// The limit must be checked before anything is allocated or moved: a refused request reports an
// error and leaves the text as it was.
TEST(StringStorage, GrowthPastTheLimitFailsWithOutOfMemory)
{
    ZRAutoRef<ZRStringRef> string = MutableString("ab");
    ZRStringRecord* record = ZRStringRecordOf(string.Get());
    // This succeeds first, so the refusals that follow come from making room and not from
    // preparing the change.
    ASSERT_TRUE(ZRStringWillChange(record));
    EXPECT_FALSE(ZRStringMakeRoom(record, 0, 0x7FFFFFFF));
    EXPECT_TRUE(ZRErrorIsPending());
    // Without the reset the next pending check would pass on this error, whether or not the second
    // call raised one.
    ZRErrorReset();
    // The two units already there plus the longest length less one come to one more than the
    // limit, the smallest excess possible.
    EXPECT_FALSE(ZRStringMakeRoom(record, 2, kZRStringMaxLength - 1));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(BytesOf(string.Get()), "ab");

    // Room asked for at creation beyond the longest text is refused the same way.
    for (uint32_t units : {kZRStringMaxLength + 1, 0xE38E0000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(units);
        ZRStringRef made = nullptr;
        EXPECT_FALSE(ZRStringCreateMutable(units, &made));
        EXPECT_EQ(made, nullptr);
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        // On the expected path made is null and this does nothing; it matters only if a creation
        // succeeds when it should not, so that the string does not leak.
        ZRValueRelease(made);
    }
}

// Storage widens at the first unit that cannot be held natively and then stays wide; native input
// that arrives later is converted to UTF-16.
TEST(StringStorage, AppendWidensOnlyForUnitsWithoutNativeForm)
{
    ZRAutoRef<ZRStringRef> string = MutableString("caf");
    ASSERT_TRUE(ZRStringAppendChars(string.Get(), u"\u00E9 \u20AC", 3));
    EXPECT_TRUE(ZRStringIsNative(string.Get()));
    EXPECT_EQ(BytesOf(string.Get()), "caf\xE9 \x80");
    // The code point needs a surrogate pair. Widening also has to decode the bytes already stored,
    // so 0x80 becomes U+20AC and not U+0080.
    ASSERT_TRUE(ZRStringAppendCodepoint(string.Get(), 0x1F600));
    EXPECT_FALSE(ZRStringIsNative(string.Get()));
    EXPECT_EQ(UnitsOf(string.Get()), u"caf\u00E9 \u20AC\xD83D\xDE00");
    ExpectClaimsHold(string.Get());
    // The same decoding applies to native bytes appended to a string that is already wide: 0x80
    // arrives as U+20AC.
    ASSERT_TRUE(ZRStringAppendNativeChars(string.Get(), "\x80!", 2));
    EXPECT_EQ(UnitsOf(string.Get()), u"caf\u00E9 \u20AC\xD83D\xDE00\u20AC!");
    // 0x110000 is one past the last Unicode code point. The append succeeds and stores U+FFFD
    // instead of failing.
    ASSERT_TRUE(ZRStringAppendCodepoint(string.Get(), 0x110000));
    EXPECT_EQ(UnitsOf(string.Get()).back(), u'\uFFFD');
    ExpectClaimsHold(string.Get());

    // A UTF-16 string that could be native keeps its claims while native units arrive.
    ZRAutoRef<ZRStringRef> wide;
    // The source is a temporary that goes at the end of the statement, so the mutable copy must
    // keep the shared text alive itself.
    ASSERT_TRUE(ZRStringMutableCopy(UnicodeString(u"ab").Get(), wide.Out()));
    ZRStringCheck(wide.Get());
    ASSERT_TRUE(ZRStringAppendChars(wide.Get(), u"c", 1));
    EXPECT_TRUE(ZRStringCanBeNative(wide.Get()));
    // The combining acute accent has no native form of its own, so the claim has to be dropped in
    // the same append.
    ASSERT_TRUE(ZRStringAppendChars(wide.Get(), u"\u0301", 1));
    EXPECT_FALSE(ZRStringCanBeNative(wide.Get()));
    ExpectClaimsHold(wide.Get());
}

// The result's storage and claims follow from the parts and the separator, with no scan of the
// joined text.
TEST(StringStorage, ConcatenationStorageAndClaims)
{
    ZRAutoRef<ZRStringRef> a = NativeString("ab"), omega = CharsString(u"\u03A9"), wide = UnicodeString(u"cd");
    ZRAutoRef<ZRStringRef> joined;
    ASSERT_TRUE(ZRStringCreateWithStringsAndSeparator(joined.Out(), u',', a.Get(), a.Get()));
    EXPECT_TRUE(ZRStringIsNative(joined.Get()));
    EXPECT_EQ(BytesOf(joined.Get()), "ab,ab");
    ASSERT_TRUE(ZRStringCreateWithStrings(joined.Out(), a.Get(), omega.Get()));
    EXPECT_EQ(UnitsOf(joined.Get()), u"ab\u03A9");
    // The "ab" part could be native alone, but one part that cannot be is enough to deny the claim
    // for the whole.
    EXPECT_FALSE(ZRStringCanBeNative(joined.Get()));
    // The separator is judged by whether it has a native form, not by whether it is ASCII: U+2013
    // is 0x96 in Windows-1252.
    ASSERT_TRUE(ZRStringCreateWithStringsAndSeparator(joined.Out(), u'\u2013', a.Get(), a.Get()));
    EXPECT_TRUE(ZRStringIsNative(joined.Get()));  // the en dash has a native form
    // The scan gives wide its claims. The joined string below then carries the native claim
    // without having been checked itself.
    ZRStringCheck(wide.Get());
    ASSERT_TRUE(ZRStringCreateWithStrings(joined.Out(), a.Get(), wide.Get()));
    // One operand stored in UTF-16 makes the result UTF-16, even though each of its units could be
    // narrowed.
    EXPECT_FALSE(ZRStringIsNative(joined.Get()));
    EXPECT_TRUE(ZRStringCanBeNative(joined.Get()));
    ExpectClaimsHold(joined.Get());
}

// The units are x at 0, omega at 1, then a, b and c at 2 to 4. An immutable substring picks its
// storage afresh, while a mutable one keeps that of the source.
TEST(StringStorage, SubstringCopies)
{
    ZRAutoRef<ZRStringRef> wide = UnicodeString(u"x\u03A9abc");
    ZRAutoRef<ZRStringRef> part, whole, tail;
    ASSERT_TRUE(ZRStringCopySubstring(wide.Get(), {2, 2}, part.Out()));
    EXPECT_TRUE(ZRStringIsNative(part.Get()));  // narrows when it can
    EXPECT_EQ(BytesOf(part.Get()), "ab");
    // The range clamps to the whole text, and as neither side can change, the same string is
    // returned rather than a copy.
    ASSERT_TRUE(ZRStringCopySubstring(wide.Get(), {0, 100}, whole.Out()));
    EXPECT_EQ(whole.Get(), wide.Get());
    // Offset 4 plus 0xFFFFFFFF would wrap to 3 in 32 bits. Clamping gives {4, 1}, the final "c".
    ASSERT_TRUE(ZRStringCopySubstring(wide.Get(), {4, 0xFFFFFFFFu}, tail.Out()));
    EXPECT_EQ(BytesOf(tail.Get()), "c");

    ZRAutoRef<ZRStringRef> editable;
    ASSERT_TRUE(ZRStringMutableCopySubstring(wide.Get(), {1, 3}, editable.Out()));
    EXPECT_TRUE(ZRStringIsMutable(editable.Get()));
    EXPECT_FALSE(ZRStringIsNative(editable.Get()));  // keeps the source's storage
    EXPECT_EQ(UnitsOf(editable.Get()), u"\u03A9ab");
    // Three units fall under the smallest capacity of the growth policy, as for any short mutable
    // string.
    EXPECT_EQ(ZRStringRecordOf(editable.Get())->m_capacity, 128u);
}

// Both calls return a string in the requested storage and leave the source in its own. The native
// copy may lose text, with "?" for each character that has no native form.
TEST(StringStorage, NativeAndUnicodeCopiesNeverChangeTheSource)
{
    ZRAutoRef<ZRStringRef> mixed = UnicodeString(u"a\u03A9b");
    ZRAutoRef<ZRStringRef> native, unicode;
    ASSERT_TRUE(ZRStringNativeCopy(mixed.Get(), native.Out()));
    EXPECT_EQ(BytesOf(native.Get()), "a?b");
    EXPECT_EQ(UnitsOf(mixed.Get()), u"a\u03A9b");

    ZRAutoRef<ZRStringRef> plain = NativeString("\x80x");
    ASSERT_TRUE(ZRStringUnicodeCopy(plain.Get(), unicode.Out()));
    EXPECT_FALSE(ZRStringIsNative(unicode.Get()));
    EXPECT_EQ(UnitsOf(unicode.Get()), u"\u20ACx");
    EXPECT_TRUE(ZRStringIsNative(plain.Get()));
    ExpectClaimsHold(unicode.Get());
}

// Asking for native text converts the string itself only if nothing is lost. Otherwise the lossy
// bytes are kept beside the text, which stays in UTF-16 and unchanged.
TEST(StringStorage, LentNativeTextNeverRewritesTheString)
{
    struct Case {
        std::u16string units;
        std::string lent;
        bool narrows;  // every unit has a native form
    };
    // The lossy form may be shorter than the text: e with a combining accent composes to the one
    // byte 0xE9, and a surrogate pair yields one "?". The text with a zero inside needs explicit
    // lengths, or it would end after "x".
    const Case kCases[] = {
        {u"a\u03A9b", "a?b", false},
        {u"e\u0301", "\xE9", false},  // the NFC form
        {u"\u00E9t\u00E9", "\xE9t\xE9", true},
        {u"\xD83D\xDE00!", "?!", false},
        {std::u16string(u"x\0y", 3), std::string("x\0y", 3), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lent);
        ZRAutoRef<ZRStringRef> string = UnicodeString(c.units);
        // The hash is taken before any conversion, so that the later comparison shows it depends
        // on the text and not on the storage.
        uint32_t hash = ZRStringHash(string.Get(), kZRStringOptionExact);
        uint32_t length = 0;
        const char* chars = ZRStringGetNativeCharPtrAndLength(string.Get(), &length);
        ASSERT_NE(chars, nullptr);
        EXPECT_EQ(std::string(chars, length), c.lent);
        // The terminator follows the full length, also when the text holds a zero earlier on.
        EXPECT_EQ(chars[length], '\0');
        // The request itself narrowed the string in the cases where each unit maps; no separate
        // call did it.
        EXPECT_EQ(ZRStringIsNative(string.Get()), c.narrows);
        EXPECT_EQ(UnitsOf(string.Get()), c.units);
        EXPECT_EQ(ZRStringHash(string.Get(), kZRStringOptionExact), hash);
        // This comparison stops at the first zero, so for the text with an embedded zero it covers
        // only the "x"; the full length was compared above.
        EXPECT_STREQ(ZRStringGetCString(string.Get()), c.lent.c_str());
        EXPECT_EQ(ZRStringNativize(string.Get()), c.narrows);
        EXPECT_FALSE(ZRErrorIsPending());
    }
    EXPECT_EQ(ZRStringGetCString(nullptr), nullptr);
}

// 72 combinations of text, holder and prior knowledge run through the same checks, except the
// empty text for holders that would get the native constant.
TEST(StringStorage, NarrowingInPlaceTakesOnlyTextThatMapsWhole)
{
    // Where the first unit without a native form sits, how the string holds its text, and what
    // it has already worked out about it must not change what narrowing does.
    std::u16string longNative(40000, u'\u00E9');
    std::string longBytes(40000, '\xE9');
    // Each third unit is a euro sign, whose byte 0x80 is not the low byte of U+20AC. A conversion
    // that merely cut units down to bytes would pass for U+00E9 but fail here.
    for (size_t i = 0; i < longNative.size(); i += 3) {
        longNative[i] = u'\u20AC';
        longBytes[i] = '\x80';
    }
    std::u16string longLast = longNative;
    // Index 39999 is the only unit that cannot be narrowed, so narrowing finds out after 39999
    // good units and must still leave the text whole.
    longLast.back() = u'\u03A9';
    std::string longLastBytes = longBytes;
    longLastBytes.back() = '?';
    struct Case {
        const char* name;
        std::u16string units;
        std::string native;  // narrowed, or else lent in the lossy form
        bool narrows;
    };
    const Case kCases[] = {
        {"all native", u"caf\u00E9 \u20AC!", "caf\xE9 \x80!", true},
        {"omega first", u"\u03A9 and more", "? and more", false},
        {"omega in the middle", u"left \u03A9 right", "left ? right", false},
        {"omega last", u"text, then \u03A9", "text, then ?", false},
        {"pair last", u"text\xD83D\xDE00", "text?", false},
        {"empty", u"", "", true},
        {"long native", longNative, longBytes, true},
        {"long, omega last", longLast, longLastBytes, false},
    };
    // The holder decides where the UTF-16 text lies: in an immutable string, in a mutable string
    // of its own, or in an immutable string that a mutable copy shares.
    enum class Holder { kImmutable, kMutable, kMutableCopy };
    // The knowledge is what an earlier call may have left on the string: nothing, the result of a
    // scan, or a lossy native form already lent.
    enum class Known { kNothing, kScanned, kLentLossy };
    for (const Case& c : kCases) {
        for (Holder holder : {Holder::kImmutable, Holder::kMutable, Holder::kMutableCopy}) {
            for (Known known : {Known::kNothing, Known::kScanned, Known::kLentLossy}) {
                SCOPED_TRACE(testing::Message() << c.name << ", holder " << int(holder) << ", known " << int(known));
                ZRAutoRef<ZRStringRef> shared, string;
                if (holder == Holder::kImmutable) {
                    string = UnicodeString(c.units);
                } else if (holder == Holder::kMutable) {
                    // Made wide by a unit that then goes, so that even the empty text is UTF-16.
                    std::u16string wide = c.units + u'\u03A9';
                    ASSERT_TRUE(ZRStringCreateMutable(0, string.Out()));
                    ASSERT_TRUE(ZRStringAppendChars(string.Get(), wide.data(), uint32_t(wide.size())));
                    // The removal takes the last unit without a native form but does not narrow,
                    // so the string is still wide and free to be tested.
                    ASSERT_TRUE(ZRStringRemove(string.Get(), {uint32_t(c.units.size()), 1}));
                } else {
                    shared = UnicodeString(c.units);
                    ASSERT_TRUE(ZRStringMutableCopy(shared.Get(), string.Out()));
                }
                if (c.units.empty() && holder != Holder::kMutable)
                    continue;  // the empty constant, native already
                ASSERT_FALSE(ZRStringIsNative(string.Get()));
                if (known == Known::kScanned)
                    ZRStringIsTrivial(string.Get());
                // Where each unit maps, asking for native text would itself narrow the string and
                // leave nothing to test, so those cases run as if nothing were known.
                if (known == Known::kLentLossy && !c.narrows) {
                    uint32_t length = 0;
                    ASSERT_NE(ZRStringGetNativeCharPtrAndLength(string.Get(), &length), nullptr);
                }
                EXPECT_EQ(ZRStringNativize(string.Get()), c.narrows);
                // The second call checks that the answer is stable: true again for a string that
                // is native by now, and false again for one that was refused.
                EXPECT_EQ(ZRStringNativize(string.Get()), c.narrows);
                EXPECT_EQ(ZRStringIsNative(string.Get()), c.narrows);
                EXPECT_EQ(UnitsOf(string.Get()), c.units);
                EXPECT_EQ(ZRStringGetCString(string.Get()), c.native);
                if (c.narrows) {
                    EXPECT_EQ(BytesOf(string.Get()), c.native);
                }
                ExpectClaimsHold(string.Get());
                // Only the mutable-copy holder fills shared. Narrowing the copy must not convert
                // the immutable text that it was sharing.
                if (shared) {
                    EXPECT_FALSE(ZRStringIsNative(shared.Get()));
                }
                EXPECT_FALSE(ZRErrorIsPending());
            }
        }
    }
}

TEST(StringStorage, ChangedTextNarrowsAgainAfterALossyLoan)
{
    // A lossy form lent before a change says nothing of the text after it.
    ZRAutoRef<ZRStringRef> string;
    ASSERT_TRUE(ZRStringCreateMutable(0, string.Out()));
    ASSERT_TRUE(ZRStringAppendChars(string.Get(), u"a\u03A9b", 3));
    EXPECT_STREQ(ZRStringGetCString(string.Get()), "a?b");
    // The refusal leaves the string knowing that it cannot be narrowed, which the replacement
    // below has to undo.
    EXPECT_FALSE(ZRStringNativize(string.Get()));
    // The range {1, 1} is the omega alone, the sole obstacle to narrowing.
    ASSERT_TRUE(ZRStringReplace(string.Get(), {1, 1}, NativeString("x").Get()));
    EXPECT_TRUE(ZRStringNativize(string.Get()));
    EXPECT_EQ(BytesOf(string.Get()), "axb");

    // The same for a mutable copy whose shared text lent the lossy form.
    ZRAutoRef<ZRStringRef> shared = UnicodeString(u"c\u03A9d"), copy;
    EXPECT_STREQ(ZRStringGetCString(shared.Get()), "c?d");
    ASSERT_TRUE(ZRStringMutableCopy(shared.Get(), copy.Out()));
    // The copy has no text of its own yet, so this answer comes from the text it shares with the
    // immutable string.
    EXPECT_FALSE(ZRStringNativize(copy.Get()));
    ASSERT_TRUE(ZRStringReplace(copy.Get(), {1, 1}, NativeString("y").Get()));
    EXPECT_TRUE(ZRStringNativize(copy.Get()));
    EXPECT_EQ(BytesOf(copy.Get()), "cyd");
    EXPECT_EQ(UnitsOf(shared.Get()), u"c\u03A9d");
    // The shared string still lends its own lossy form, untouched by the copy's change and
    // narrowing.
    EXPECT_STREQ(ZRStringGetCString(shared.Get()), "c?d");
}

// Asking for units turns a native string into UTF-16 in place. As the text came from native bytes,
// it can be narrowed again without loss.
TEST(StringStorage, WideningKeepsTheText)
{
    ZRAutoRef<ZRStringRef> string = NativeString("\x80\xFF");
    const char16_t* units = ZRStringGetCharPtr(string.Get());
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::u16string(units), u"\u20AC\u00FF");
    EXPECT_FALSE(ZRStringIsNative(string.Get()));
    // The claim is there without a call to ZRStringCheck, unlike for a string created in UTF-16.
    EXPECT_TRUE(ZRStringCanBeNative(string.Get()));
    EXPECT_TRUE(ZRStringIsTrivial(string.Get()));
    EXPECT_TRUE(ZRStringNativize(string.Get()));
    EXPECT_EQ(BytesOf(string.Get()), "\x80\xFF");
    // The constant lends UTF-16 units but remains native, so one caller's request does not change
    // what others see in it.
    EXPECT_NE(ZRStringGetCharPtr(kZREmptyString), nullptr);
    EXPECT_TRUE(ZRStringIsNative(kZREmptyString));
}

TEST(StringStorage, PointersLentBeforeAConversionStayReadable)
{
    // One holder's request for the other storage must not take away what another holder reads.
    for (std::string_view text : {std::string_view("short"), std::string_view("a text longer than the record holds")}) {
        SCOPED_TRACE(text);
        ZRAutoRef<ZRStringRef> string = NativeString(text);
        const char* native = ZRStringGetNativeCharPtr(string.Get());
        const char16_t* units = ZRStringGetCharPtr(string.Get());
        ASSERT_NE(units, nullptr);
        EXPECT_EQ(std::string_view(native), text);
        // Only the text is compared with the first native pointer, not the address. After this
        // round trip the string has one buffer of each kind, and further switches must return
        // units and again themselves.
        const char* again = ZRStringGetCString(string.Get());
        EXPECT_EQ(std::string(units, units + text.size()), text);
        EXPECT_EQ(std::string_view(again), text);
        // Back and forth, the string swaps the two buffers it already has.
        EXPECT_EQ(ZRStringGetCharPtr(string.Get()), units);
        EXPECT_EQ(ZRStringGetCString(string.Get()), again);
        EXPECT_EQ(BytesOf(string.Get()), text);
        // Made mutable by its sole holder, it lets the kept buffer go and changes as usual.
        ZRStringRef changed;
        // Take passes the only reference on, and Reset below gives the result back to string, so
        // it is released once.
        ASSERT_TRUE(ZRStringMutableCopyAndRelease(string.Take(), &changed));
        string.Reset(changed);
        EXPECT_TRUE(ZRStringAppendChar(changed, u'\u03A9'));
        EXPECT_EQ(UnitsOf(changed), std::u16string(text.begin(), text.end()) + u"\u03A9");
    }
}

TEST(StringStorage, ConversionThroughAMutableCopyLeavesTheSharedTextAlone)
{
    // The mutable copy takes converted text of its own; the immutable string it shared, and the
    // pointer that string lent, stay as they were.
    struct Case {
        const char* name;
        bool unicode;  // storage of the shared string
        // Each entry asks for the storage that the shared string does not have, so a conversion
        // really takes place.
        bool (*convert)(ZRStringRef string);
    };
    static const Case kCases[] = {
        {"units", false, [](ZRStringRef string) { return ZRStringGetCharPtr(string) != nullptr; }},
        {"C string", true, [](ZRStringRef string) { return ZRStringGetCString(string) != nullptr; }},
        {"nativize", true, [](ZRStringRef string) { return ZRStringNativize(string); }},
        {"native and length", true,
         [](ZRStringRef string) {
             uint32_t length = 0;
             return ZRStringGetNativeCharPtrAndLength(string, &length) != nullptr;
         }},
    };
    const std::u16string text = u"a text longer than the record holds";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> shared = c.unicode ? UnicodeString(text) : CharsString(text);
        // The two getters return different pointer types, so the address is held as a plain
        // pointer to allow one comparison for both.
        const void* lent = c.unicode ? static_cast<const void*>(ZRStringGetCharPtr(shared.Get()))
                                     : static_cast<const void*>(ZRStringGetNativeCharPtr(shared.Get()));
        ZRAutoRef<ZRStringRef> copy;
        ASSERT_TRUE(ZRStringMutableCopy(shared.Get(), copy.Out()));
        ASSERT_TRUE(c.convert(copy.Get()));
        // The conversion flips the storage: a shared UTF-16 string leaves the copy native, and a
        // native one leaves it in UTF-16.
        EXPECT_EQ(ZRStringIsNative(copy.Get()), c.unicode);
        EXPECT_EQ(UnitsOf(copy.Get()), text);
        EXPECT_EQ(ZRStringIsNative(shared.Get()), !c.unicode);
        // The field is compared directly because a getter could convert the string and so disturb
        // what is being checked.
        EXPECT_EQ(ZRStringResolved(shared.Get())->m_native, lent);
        EXPECT_EQ(UnitsOf(shared.Get()), text);
        ExpectClaimsHold(copy.Get());
    }
}

// An integer is an optional minus sign followed by digits without a leading zero, so "0" and "-0"
// pass but "007" and "-07" do not. A plus sign and a sign without digits are refused.
TEST(StringStorage, IsInteger)
{
    struct Case {
        const char* text;
        bool integer;
    };
    static constexpr Case kCases[] = {
        {"0", true},   {"-0", true},  {"42", true},  {"-42", true}, {"", false},
        {"-", false}, {"007", false}, {"4a", false}, {"+4", false}, {"-07", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZRStringIsInteger(NativeString(c.text).Get()), c.integer);
        // The cases are ASCII, so widening each char gives the same text in UTF-16, and both
        // storages have to agree.
        std::u16string wide(c.text, c.text + std::strlen(c.text));
        EXPECT_EQ(ZRStringIsInteger(UnicodeString(wide).Get()), c.integer);
    }
}

TEST(StringStorage, CharacterAccessors)
{
    // The units are a, the high and low half of a pair, omega, and a high surrogate with nothing
    // after it.
    ZRAutoRef<ZRStringRef> wide = UnicodeString(u"a\xD83D\xDE00\u03A9\xD800");
    EXPECT_EQ(ZRStringGetCodepointAtIndex(wide.Get(), 1), 0x1F600u);
    // Starting in the middle of a pair gives the low half itself; the accessor does not step back
    // to the start.
    EXPECT_EQ(ZRStringGetCodepointAtIndex(wide.Get(), 2), 0xDE00u);
    EXPECT_EQ(ZRStringGetCodepointAtIndex(wide.Get(), 4), 0xD800u);  // a final high surrogate is itself
    EXPECT_TRUE(ZRStringIsValidSurrogatePair(wide.Get(), 1));
    EXPECT_FALSE(ZRStringIsValidSurrogatePair(wide.Get(), 4));
    EXPECT_EQ(ZRStringGetNativeCharAtIndex(wide.Get(), 3), '?');
    // An index past the end yields 0 rather than a failure, so a zero result alone does not prove
    // that the text holds one.
    EXPECT_EQ(ZRStringGetCharAtIndex(wide.Get(), 99), 0);

    ZRAutoRef<ZRStringRef> native = NativeString("\x80z");
    EXPECT_EQ(ZRStringGetCharAtIndex(native.Get(), 0), u'\u20AC');
    EXPECT_EQ(ZRStringGetCodepointAtIndex(native.Get(), 0), 0x20ACu);
    EXPECT_FALSE(ZRStringIsValidSurrogatePair(native.Get(), 0));
    char16_t units[4] = {};
    // The range {1, 9} clamps to the one unit left, and the return value tells how many were
    // written.
    EXPECT_EQ(ZRStringGetChars(native.Get(), {1, 9}, units), 1u);
    EXPECT_EQ(units[0], u'z');
    char bytes[4] = {};
    // The range holds the low half of the pair and the omega. This call gives one "?" per unit,
    // whereas the lossy form lent for a whole string gives one for a complete pair.
    EXPECT_EQ(ZRStringGetNativeChars(wide.Get(), {2, 2}, bytes), 2u);
    EXPECT_EQ(std::string(bytes, 2), "??");

    char16_t pair[2];
    // 0x10FFFF less 0x10000 is 0xFFFFF: its upper and lower ten bits are both 0x3FF, which gives
    // 0xD800 + 0x3FF = 0xDBFF and 0xDC00 + 0x3FF = 0xDFFF.
    EXPECT_EQ(ZRStringCodepointToSurrogates(0x10FFFF, pair), 2u);
    EXPECT_EQ(pair[0], 0xDBFF);
    EXPECT_EQ(pair[1], 0xDFFF);
    EXPECT_EQ(ZRStringSurrogatesToCodepoint(pair[0], pair[1]), 0x10FFFFu);
    // A code point below 0x10000 needs no pair, and the count of 1 says so.
    EXPECT_EQ(ZRStringCodepointToSurrogates(0x41, pair), 1u);
}

TEST(StringStorage, RangesClampWithoutWrapping)
{
    struct Case {
        ZRRange range;
        uint32_t length;
        ZRRange clamped;
    };
    // An offset past the end moves back to the end with length 0, as {7, 1} becomes {5, 0}. For
    // {3, 0xFFFFFFFE} the 32-bit sum wraps to 1, which looks as if it fitted in 5; the length must
    // be cut to the 2 units that remain.
    static constexpr Case kCases[] = {
        {{2, 0xFFFFFFFFu}, 5, {2, 3}}, {{7, 1}, 5, {5, 0}},         {{1, 2}, 5, {1, 2}},
        {{0xFFFFFFFFu, 0xFFFFFFFFu}, 5, {5, 0}}, {{3, 0xFFFFFFFEu}, 5, {3, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.range.offset << "+" << c.range.length);
        ZRRange clamped = ZRRangeClamp(c.range, c.length);
        EXPECT_EQ(clamped.offset, c.clamped.offset);
        EXPECT_EQ(clamped.length, c.clamped.length);
    }
}

// The cache holds a number that a caller has stored and does not parse the text, so "12" has no
// value until one is set. It stays correct only while the text cannot change.
TEST(StringStorage, NumericValueCache)
{
    ZRAutoRef<ZRStringRef> string = NativeString("12");
    double number = 0;
    EXPECT_FALSE(ZRStringGetNumericValue(string.Get(), &number));
    ASSERT_TRUE(ZRStringSetNumericValue(string.Get(), 12.0));
    ASSERT_TRUE(ZRStringGetNumericValue(string.Get(), &number));
    EXPECT_EQ(number, 12.0);

    ZRAutoRef<ZRStringRef> editable = MutableString("3");
    // A mutable string with its own text refuses the number. This is a plain no and not an error,
    // so nothing is pending.
    EXPECT_FALSE(ZRStringSetNumericValue(editable.Get(), 3.0));
    EXPECT_FALSE(ZRErrorIsPending());
    ZRAutoRef<ZRStringRef> copy;
    ASSERT_TRUE(ZRStringCopy(editable.Get(), copy.Out()));  // makes editable indirect
    // The text now lies in the immutable record shared with copy, which can take the number, so
    // the copy sees it as well.
    ASSERT_TRUE(ZRStringSetNumericValue(editable.Get(), 3.0));
    ASSERT_TRUE(ZRStringGetNumericValue(copy.Get(), &number));
    EXPECT_EQ(number, 3.0);
    ASSERT_TRUE(ZRStringAppendNativeChar(editable.Get(), '4'));
    EXPECT_FALSE(ZRStringGetNumericValue(editable.Get(), &number));  // a change drops it
}

TEST(StringStorage, LiteralsAreInternedOnce)
{
    ZRStringRef first = ZRSTR("some literal");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZRSTR("some literal"), first);
    // The same text at another address must give the same string: the text decides, not the
    // pointer.
    std::string sameText = "some literal";
    EXPECT_EQ(ZRSTR(sameText.c_str()), first);
    EXPECT_TRUE(ZRValueIsUnique(first));
    ZRAutoRef<ZRStringRef> equal = NativeString("some literal");
    ZRStringRef interned = nullptr;
    ASSERT_TRUE(ZRValueInter(equal.Get(), reinterpret_cast<ZRValueRef*>(&interned)));
    EXPECT_EQ(interned, first);
    // This balances the reference that ZRValueInter returned. The strings from ZRSTR are not
    // released by the test.
    ZRValueRelease(interned);

    // An address reused for other text gives that text's string.
    char buffer[8] = "one";
    ZRStringRef one = ZRSTR(buffer);
    // The address is the same as before but the text is not, so a lookup by address alone would
    // wrongly return the string for "one".
    std::strcpy(buffer, "two");
    ZRStringRef two = ZRSTR(buffer);
    EXPECT_NE(one, two);
    EXPECT_EQ(BytesOf(two), "two");
    EXPECT_EQ(BytesOf(one), "one");  // still alive for whoever holds it
}

TEST(StringStorage, DescriptionsOfStringsNullAndBooleans)
{
    struct Case {
        ZRValueRef value;
        std::string description;
    };
    ZRAutoRef<ZRStringRef> text = NativeString("hi");
    // Strings are described with quotes around them, while null and the booleans appear bare, so
    // the string "true" and the boolean can be told apart.
    const Case kCases[] = {
        {text.Get(), "\"hi\""},
        {kZRNull, "<null>"},
        {kZRTrue, "true"},
        {kZRFalse, "false"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.description);
        ZRAutoRef<ZRStringRef> description;
        ASSERT_TRUE(ZRValueCopyDescription(c.value, description.Out()));
        EXPECT_EQ(BytesOf(description.Get()), c.description);
    }
}

// Equal texts compare equal whatever their storage, and must then hash alike to work as keys. Case
// is significant, so "ABC" differs.
TEST(StringStorage, ValueCoreUsesExactEqualityAndHash)
{
    ZRAutoRef<ZRStringRef> native = NativeString("abc"), wide = UnicodeString(u"abc"), upper = NativeString("ABC");
    EXPECT_TRUE(ZRValueIsEqualTo(native.Get(), wide.Get()));
    EXPECT_EQ(ZRValueHash(native.Get()), ZRValueHash(wide.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(native.Get(), upper.Get()));
    ZRAutoRef<ZRValueRef> copy;
    ASSERT_TRUE(ZRValueCopy(native.Get(), copy.Out()));
    // Copying an immutable value just returns the same object.
    EXPECT_EQ(copy.Get(), native.Get());
}

// Each allocation of a creating or copying path fails in turn: each failure returns false with
// out-of-memory pending and leaks nothing (checked by the leak sanitizer at exit).
TEST(StringStorage, AllocationFailuresFailCleanly)
{
    struct Case {
        const char* name;
        bool (*run)(ZRStringRef* out);
    };
    static const Case kCases[] = {
        {"native chars", [](ZRStringRef* out) { return ZRStringCreateWithNativeChars("abc", 3, out); }},
        {"chars", [](ZRStringRef* out) { return ZRStringCreateWithChars(u"a\u03A9", 2, out); }},
        {"chars and release",
         [](ZRStringRef* out) {
             void* buffer = nullptr;
             // The count is in bytes: two UTF-16 units take 4.
             if (!ZRMemoryAllocateCopy(u"x\u03A9", 4, &buffer))
                 return false;
             if (ZRStringCreateWithCharsAndRelease(static_cast<char16_t*>(buffer), 2, out))
                 return true;
             // The string owns the buffer only if creation succeeds. After a failure it still
             // belongs to the caller, who must free it or it leaks.
             ZRMemoryDeallocate(buffer);
             return false;
         }},
        {"mutable", [](ZRStringRef* out) { return ZRStringCreateMutable(10, out); }},
        {"concatenation",
         [](ZRStringRef* out) { return ZRStringCreateWithStrings(out, kZRTrueString, kZRFalseString); }},
        {"copy of mutable",
         [](ZRStringRef* out) {
             ZRAutoRef<ZRStringRef> text;
             return ZRStringCreateMutable(0, text.Out()) && ZRStringAppendChars(text.Get(), u"ab\u03A9", 3) &&
                    ZRStringCopy(text.Get(), out);
         }},
        {"mutable copy then change",
         [](ZRStringRef* out) {
             // The mutable copy shares the constant's text, and the append is what forces a text
             // of its own, so failures are tried in both stages.
             ZRAutoRef<ZRStringRef> text;
             if (!ZRStringMutableCopy(kZRTrueString, text.Out()) || !ZRStringAppendNativeChar(text.Get(), '!'))
                 return false;
             *out = text.Take();
             return true;
         }},
        {"native copy",
         [](ZRStringRef* out) {
             ZRAutoRef<ZRStringRef> wide;
             // The text needs composing as well as a "?" for the omega, which takes the native
             // copy through its lossy path.
             return ZRStringCreateUnicodeWithChars(u"e\u0301\u03A9", 3, wide.Out()) &&
                    ZRStringNativeCopy(wide.Get(), out);
         }},
        {"format",
         [](ZRStringRef* out) { return ZRStringFormat(out, "%d and %@", 7, static_cast<ZRValueRef>(kZRTrueString)); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Run n makes the nth allocation fail. For a path that makes three, runs 1 to 3 hit one
        // each; in run 4 the failure is never reached, the path succeeds and the loop ends.
        for (uint64_t n = 1;; ++n) {
            ZRStringRef out = nullptr;
            ZRTestingFailAllocation(n);
            bool done = c.run(&out);
            // A failure that is still pending was not used, which means the path made fewer than n
            // allocations.
            bool injected = !ZRTestingAllocationFailurePending();
            // The injection is switched off before the checks and releases, so that their own
            // allocations cannot be the ones to fail.
            ZRTestingFailAllocation(0);
            if (done) {
                EXPECT_FALSE(ZRErrorIsPending());
                ZRValueRelease(out);
                if (!injected)
                    break;
                continue;  // the failed allocation was one the path could do without
            }
            EXPECT_TRUE(ZRErrorIsPending()) << "allocation " << n;
            // A failed path must not leave a string in out, since the caller would not know to
            // release it.
            EXPECT_EQ(out, nullptr);
            ZRErrorReset();
            // This bounds the loop if a path goes on failing however late the injected failure
            // comes.
            ASSERT_LT(n, 50u);
        }
    }
}

}  // namespace
