// Names: one record per exact text, caseless classes with their first member as search key,
// integer names, the table's growth and shrinking, and clean failure when memory runs out.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

ZRAutoRef<ZRStringRef> Native(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

ZRAutoRef<ZRStringRef> Wide(std::u16string_view text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

ZRAutoRef<ZRNameRef> NameOf(ZRStringRef string)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreate(string, name.Out()));
    return name;
}

ZRAutoRef<ZRNameRef> NameOf(const char* text)
{
    return NameOf(Native(text).Get());
}

TEST(Name, CaselessClasses)
{
    struct Case {
        const char* label;
        std::u16string_view first, second;
        bool sameClass;
    };
    static const Case kCases[] = {
        {"ASCII", u"Quorvane", u"QUORVANE", true},
        {"native Latin-1 letters", u"\u00C4rgerlich", u"\u00E4RGERLICH", true},
        {"Greek (UTF-16 storage)", u"\u03A9mega\u03A3", u"\u03C9MEGA\u03C3", true},
        {"Kelvin sign folds to k", u"\u212Aelvinic", u"kELVINIC", true},
        {"composed and decomposed", u"caf\u00E9s", u"cafe\u0301s", true},
        {"different words", u"quorvane", u"quorvana", false},
        {"sharp s is not ss under simple folding", u"stra\u00DFe", u"strasse", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRAutoRef<ZRNameRef> first = NameOf(Wide(c.first).Get());
        ZRAutoRef<ZRNameRef> second = NameOf(Wide(c.second).Get());
        EXPECT_NE(first.Get(), second.Get());
        EXPECT_FALSE(ZRNameIsEqualTo(first.Get(), second.Get(), kZRStringOptionExact));
        EXPECT_EQ(ZRNameIsEqualToCaseless(first.Get(), second.Get()), c.sameClass);
        EXPECT_EQ(ZRNameIsEqualTo(first.Get(), second.Get(), kZRStringOptionFolded), c.sameClass);
        // The first name made is the search key of its whole class.
        EXPECT_EQ(ZRNameGetCaselessSearchKey(first.Get()), reinterpret_cast<uintptr_t>(first.Get()));
        EXPECT_EQ(ZRNameGetCaselessSearchKey(second.Get()) == ZRNameGetCaselessSearchKey(first.Get()), c.sameClass);
        EXPECT_EQ(ZRNameLookupCaseless(Wide(c.second).Get()), c.sameClass ? first.Get() : second.Get());
        // Each text finds its own record again, a later member of a class as well as its head.
        EXPECT_EQ(NameOf(Wide(c.second).Get()).Get(), second.Get());
        EXPECT_EQ(NameOf(Wide(c.first).Get()).Get(), first.Get());
        // Names are unique values: the value core never calls two of them equal.
        EXPECT_FALSE(ZRValueIsEqualTo(first.Get(), second.Get()));
        EXPECT_TRUE(ZRValueIsUnique(first.Get()));
    }
}

TEST(Name, PartialOptionsCompareStrings)
{
    struct Case {
        std::u16string_view a, b;
        ZRStringOptions options;
        bool equal;
    };
    static const Case kCases[] = {
        {u"Abc", u"aBC", kZRStringOptionNormalized, false},
        {u"Abc", u"aBC", kZRStringOptionCaseless, true},
        {u"\u00E9t\u00E9", u"e\u0301te\u0301", kZRStringOptionNormalized, true},
        {u"\u00E9t\u00E9", u"E\u0301TE\u0301", kZRStringOptionCaseless, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options);
        ZRAutoRef<ZRNameRef> a = NameOf(Wide(c.a).Get()), b = NameOf(Wide(c.b).Get());
        EXPECT_EQ(ZRNameIsEqualTo(a.Get(), b.Get(), c.options), c.equal);
    }
}

TEST(Name, OneRecordPerExactText)
{
    ZRAutoRef<ZRNameRef> a = NameOf("Identifier");
    ZRAutoRef<ZRNameRef> b = NameOf("Identifier");
    EXPECT_EQ(a.Get(), b.Get());
    // The same text in UTF-16 storage is the same name.
    ZRAutoRef<ZRStringRef> wide;
    ASSERT_TRUE(ZRStringCreateUnicodeWithChars(u"Identifier", 10, wide.Out()));
    EXPECT_EQ(NameOf(wide.Get()).Get(), a.Get());
    EXPECT_EQ(ZRValueGetRetainCount(a.Get()), 2u);

    // A mutable string is copied, so later changes do not reach the name.
    ZRAutoRef<ZRStringRef> mutableText;
    ASSERT_TRUE(ZRStringCreateMutable(0, mutableText.Out()));
    ASSERT_TRUE(ZRStringAppendNativeChars(mutableText.Get(), "Changing", 8));
    ZRAutoRef<ZRNameRef> c = NameOf(mutableText.Get());
    ASSERT_TRUE(ZRStringAppendNativeChars(mutableText.Get(), "!", 1));
    EXPECT_FALSE(ZRStringIsMutable(ZRNameGetString(c.Get())));
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(c.Get()), "Changing", kZRStringOptionExact));

    ZRAutoRef<ZRNameRef> empty;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("", 0, empty.Out()));
    EXPECT_EQ(empty.Get(), kZREmptyName);
    EXPECT_TRUE(ZRNameIsEmpty(empty.Get()));
    EXPECT_FALSE(ZRNameIsEmpty(a.Get()));

    ZRAutoRef<ZRNameRef> fromChars;
    ASSERT_TRUE(ZRNameCreateWithChars(u"TRUE", 4, fromChars.Out()));
    EXPECT_TRUE(ZRNameIsEqualToCaseless(fromChars.Get(), kZRTrueName));
}

TEST(Name, EveryMemberOfAClassFindsItself)
{
    // Spellings of one class, made in turn, each looked up again from a native string, a UTF-16
    // string and bare native characters: every way must give the record made first for it.
    const std::vector<std::vector<std::string>> classes = {
        {"Quorvanex", "QUORVANEX", "quorvanex", "qUoRvAnEx"},
        {"caf\xE9s", "CAF\xC9S", "Caf\xE9s"},
        {"\xB5nits", "\xB5NITS"},
    };
    for (const std::vector<std::string>& spellings : classes) {
        std::vector<ZRAutoRef<ZRNameRef>> made;
        for (const std::string& text : spellings)
            made.push_back(NameOf(text.c_str()));
        for (size_t i = 0; i < spellings.size(); ++i) {
            SCOPED_TRACE(spellings[i]);
            const std::string& text = spellings[i];
            EXPECT_EQ(NameOf(text.c_str()).Get(), made[i].Get());
            std::u16string units;
            for (char c : text)
                units.push_back(char16_t(uint8_t(c)));
            EXPECT_EQ(NameOf(Wide(units).Get()).Get(), made[i].Get());
            ZRAutoRef<ZRNameRef> fromChars;
            ASSERT_TRUE(ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), fromChars.Out()));
            EXPECT_EQ(fromChars.Get(), made[i].Get());
            EXPECT_TRUE(ZRNameIsEqualToCaseless(made[i].Get(), made[0].Get()));
            for (size_t j = 0; j < i; ++j)
                EXPECT_NE(made[i].Get(), made[j].Get());
        }
    }
    // A name first made from bare characters is the one a string of that text finds.
    ZRAutoRef<ZRNameRef> fresh;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("Zelquan\xE9", 8, fresh.Out()));
    EXPECT_NE(NameOf("ZELQUAN\xC9").Get(), fresh.Get());
    EXPECT_TRUE(ZRNameIsEqualToCaseless(NameOf("ZELQUAN\xC9").Get(), fresh.Get()));
    EXPECT_EQ(NameOf("Zelquan\xE9").Get(), fresh.Get());
}

TEST(Name, NamesFromUnitsMeetNamesFromStrings)
{
    // A name made from UTF-16 units must be the very record, and join the very caseless class, that
    // a string of the same text gives, whichever is made first: short ASCII units take their own
    // lookup, everything else goes through a string.
    struct Case {
        const char* name;
        std::u16string units;
        std::u16string other;  // another case of the same text, same class
    };
    const Case cases[] = {
        {"ascii word", u"tVar", u"TVAR"},
        {"digits and signs", u"3.5e-2", u"3.5E-2"},
        {"long ascii", std::u16string(70, u'q'), std::u16string(70, u'Q')},
        {"latin", u"Caf\u00E9", u"CAF\u00C9"},
        {"greek", u"\u03A9mega", u"\u03C9MEGA"},
        {"kelvin sign", u"\u212Aelvin", u"kelvin"},
    };
    for (bool unitsFirst : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (unitsFirst ? ", units first" : ", string first"));
            ZRAutoRef<ZRNameRef> fromUnits, fromString, other;
            auto makeFromUnits = [&] {
                ASSERT_TRUE(ZRNameCreateWithChars(c.units.data(), uint32_t(c.units.size()), fromUnits.Out()));
            };
            if (unitsFirst)
                makeFromUnits();
            fromString = NameOf(Wide(c.units).Get());
            if (!unitsFirst)
                makeFromUnits();
            EXPECT_EQ(fromUnits.Get(), fromString.Get());
            ASSERT_TRUE(ZRNameCreateWithChars(c.other.data(), uint32_t(c.other.size()), other.Out()));
            EXPECT_EQ(ZRNameIsEqualToCaseless(other.Get(), fromUnits.Get()),
                      ZRStringIsEqualTo(Wide(c.units).Get(), Wide(c.other).Get(), kZRStringOptionFolded));
            EXPECT_EQ(NameOf(Wide(c.other).Get()).Get(), other.Get());
        }
    }
}

TEST(Name, CreateAndReleaseTakesTheString)
{
    ZRStringRef string;
    ASSERT_TRUE(ZRStringCreateWithCString("Handed over", &string));
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreateAndRelease(string, name.Out()));
    // The immutable string itself became the name's text; only the name holds it now.
    EXPECT_EQ(ZRNameGetString(name.Get()), string);
    EXPECT_EQ(ZRValueGetRetainCount(string), 1u);
}

TEST(Name, HeadOutlivesItsMembers)
{
    ZRAutoRef<ZRNameRef> head = NameOf("Marmalade");
    ZRAutoRef<ZRNameRef> member = NameOf("MARMALADE");
    ZRNameRef headPointer = head.Get();
    head.Reset();
    EXPECT_EQ(ZRNameGetCaselessSearchKey(member.Get()), reinterpret_cast<uintptr_t>(headPointer));
    EXPECT_EQ(ZRNameLookupCaseless(Native("marmalade").Get()), headPointer);
    // Still in the table, so making it again finds the same record.
    EXPECT_EQ(NameOf("Marmalade").Get(), headPointer);
    member.Reset();
    EXPECT_EQ(ZRNameLookupCaseless(Native("marmalade").Get()), nullptr);
}

TEST(Name, IntegerNames)
{
    struct Case {
        int32_t index;
        const char* text;
    };
    static constexpr Case kCases[] = {
        {0, "0"}, {7, "7"}, {-12, "-12"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(ZRNameLookupIndex(c.index), nullptr);
        ZRAutoRef<ZRNameRef> name;
        ASSERT_TRUE(ZRNameCreateWithIndex(c.index, name.Out()));
        EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(name.Get()), c.text, kZRStringOptionExact));
        EXPECT_EQ(ZRNameLookupIndex(c.index), name.Get());
        EXPECT_EQ(NameOf(c.text).Get(), name.Get());
        // The integer path's hash is the one every other path gives the same text.
        EXPECT_EQ(ZRValueHash(name.Get()), ZRStringHash(Native(c.text).Get(), kZRStringOptionFolded));
        ZRAutoRef<ZRNameRef> again;
        ASSERT_TRUE(ZRNameCreateWithIndex(c.index, again.Out()));
        EXPECT_EQ(again.Get(), name.Get());
    }
    // A name made from text first is found by the integer path.
    ZRAutoRef<ZRNameRef> text = NameOf("31337");
    EXPECT_EQ(ZRNameLookupIndex(31337), text.Get());
}

TEST(Name, ValueOperations)
{
    ZRAutoRef<ZRNameRef> name = NameOf("Described");
    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRValueCopyDescription(name.Get(), description.Out()));
    EXPECT_TRUE(ZRStringIsEqualTo(description.Get(), ZRNameGetString(name.Get()), kZRStringOptionExact));
    EXPECT_EQ(ZRValueHash(name.Get()), ZRStringHash(ZRNameGetString(name.Get()), kZRStringOptionFolded));
    EXPECT_EQ(ZRValueHash(name.Get()), ZRValueHash(NameOf("DESCRIBED").Get()));
}

TEST(Name, LiteralNamesLiveForTheRun)
{
    ZRNameRef a = ZRNAME("literalName");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ZRNAME("literalName"), a);
    uint32_t count = ZRValueGetRetainCount(a);
    EXPECT_EQ(NameOf("literalName").Get(), a);
    EXPECT_EQ(ZRValueGetRetainCount(a), count);

    // An address reused for other text gives that text's name; each stays alive.
    char buffer[16] = "reusedOne";
    ZRNameRef one = ZRNAME(buffer);
    std::strcpy(buffer, "reusedTwo");
    ZRNameRef two = ZRNAME(buffer);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(two), "reusedTwo", kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualToCString(ZRNameGetString(one), "reusedOne", kZRStringOptionExact));
    std::strcpy(buffer, "reusedOne");
    EXPECT_EQ(ZRNAME(buffer), one);
}

TEST(Name, TableDoublesAndHalves)
{
    uint32_t buckets = ZRNameTableBucketCount();
    ASSERT_EQ(buckets, 1024u);
    std::vector<ZRAutoRef<ZRNameRef>> names;
    std::vector<std::string> texts;
    auto makeOne = [&] {
        texts.push_back("growth-" + std::to_string(texts.size()));
        names.push_back(NameOf(texts.back().c_str()));
    };
    while (ZRNameTableClassCount() < buckets)
        makeOne();
    EXPECT_EQ(ZRNameTableBucketCount(), 1024u);
    makeOne();
    EXPECT_EQ(ZRNameTableBucketCount(), 2048u);
    // Members of a class move with their head.
    ZRAutoRef<ZRNameRef> member = NameOf("GROWTH-0");
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        ASSERT_EQ(NameOf(texts[i].c_str()).Get(), names[i].Get());
        ASSERT_EQ(ZRNameLookupCaseless(Native(texts[i].c_str()).Get()), names[i].Get());
    }
    EXPECT_EQ(ZRNameGetCaselessSearchKey(member.Get()), reinterpret_cast<uintptr_t>(names[0].Get()));
    member.Reset();
    // Releasing them all brings the table back down, a halving at a time.
    while (names.size() > 1) {
        names.pop_back();
        texts.pop_back();
    }
    EXPECT_EQ(ZRNameTableBucketCount(), 1024u);
    EXPECT_EQ(ZRNameLookupCaseless(Native(texts[0].c_str()).Get()), names[0].Get());
}

TEST(Name, OutOfMemoryLeavesNoName)
{
    int drained = 0;
    auto names = DrainPool(kZRValueTypeCodeName, [&] {
        ZRNameRef name = nullptr;
        EXPECT_TRUE(ZRNameCreateWithIndex(-1000000 - drained++, &name));
        return name;
    });
    auto strings = DrainPool(kZRValueTypeCodeString, [] {
        ZRStringRef string = nullptr;
        EXPECT_TRUE(ZRStringCreateWithCString("drain", &string));
        return string;
    });
    ZRAutoRef<ZRStringRef> text = Native("Scarcity");
    ZRAutoRef<ZRNameRef> name;
    ExpectCleanAllocationFailures([&] { return ZRNameCreate(text.Get(), name.Out()); },
                                  [&] { EXPECT_EQ(ZRNameLookupCaseless(text.Get()), nullptr); });
    EXPECT_EQ(ZRNameLookupCaseless(text.Get()), name.Get());

    ZRAutoRef<ZRNameRef> number;
    ExpectCleanAllocationFailures([&] { return ZRNameCreateWithIndex(-424242, number.Out()); },
                                  [&] { EXPECT_EQ(ZRNameLookupIndex(-424242), nullptr); });
    EXPECT_EQ(ZRNameLookupIndex(-424242), number.Get());
}

}  // namespace
