// Arrays and lists nested far deeper than the stack could follow one call per level: a script or a
// module can build them, and every operation that reaches through the levels must still end.
#include <gtest/gtest.h>

#include <string>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "value_private.h"

namespace {

constexpr uint32_t kDeep = 100000;

enum class Shape {
    kArrays,          // immutable arrays holding the next under the key "k"
    kLists,           // immutable lists of one element
    kMutableArrays,   // mutable arrays, each stored in the next as it is
    kMutableLists,    // mutable lists, each pushed onto the next as it is
    kMutableRecords,  // mutable records, each stored in the next as it is
    kMutableMixed,    // a mutable array, list and record in turn, each holding the next as it is
};

const char* NameOf(Shape shape)
{
    switch (shape) {
    case Shape::kArrays:
        return "arrays";
    case Shape::kLists:
        return "lists";
    case Shape::kMutableArrays:
        return "mutable arrays";
    case Shape::kMutableLists:
        return "mutable lists";
    case Shape::kMutableRecords:
        return "mutable records";
    case Shape::kMutableMixed:
        return "mutable arrays, lists and records";
    }
    return "";
}

// Records of one field that takes anything, for nests of mutable records.
ZRTypeInfoRef WrapperType()
{
    static ZRTypeInfoRef type = [] {
        ZRTypeInfoRef anything = nullptr, made = nullptr;
        EXPECT_TRUE(ZROptionalTypeInfoCreate(kZRAnyTypeInfo, &anything));
        ZRRecordTypeFieldInfo fields[] = {{ZRNAME("inner"), anything}};
        EXPECT_TRUE(ZRRecordTypeInfoCreate(fields, 1, &made));
        ZRValueRelease(anything);
        return made;
    }();
    return type;
}

// The number leaf wrapped in levels containers of the shape.
ZRAutoRef<ZRValueRef> Nest(Shape shape, uint32_t levels, int32_t leaf)
{
    ZRAutoRef<ZRNameRef> key;
    EXPECT_TRUE(ZRNameCreateWithNativeChars("k", 1, key.Out()));
    ZRAutoRef<ZRValueRef> value;
    EXPECT_TRUE(ZRNumberCreateWithInteger(leaf, reinterpret_cast<ZRNumberRef*>(value.Out())));
    for (uint32_t level = 0; level < levels; ++level) {
        ZRAutoRef<ZRValueRef> outer;
        Shape kind = shape;
        if (shape == Shape::kMutableMixed) {
            const Shape kTurns[] = {Shape::kMutableArrays, Shape::kMutableLists, Shape::kMutableRecords};
            kind = kTurns[level % 3];
        }
        switch (kind) {
        case Shape::kArrays:
        case Shape::kMutableArrays: {
            ZRAutoRef<ZRArrayRef> array;
            EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
            EXPECT_TRUE(ZRArrayStoreValue(array.Get(), true, key.Get(), value.Get()));
            if (shape == Shape::kArrays)
                EXPECT_TRUE(ZRArrayCopyAndRelease(array.Take(), reinterpret_cast<ZRArrayRef*>(outer.Out())));
            else
                outer.Reset(array.Take());
            break;
        }
        case Shape::kLists: {
            ZRValueRef element = value.Get();
            EXPECT_TRUE(ZRProperListCreate(&element, 1, reinterpret_cast<ZRProperListRef*>(outer.Out())));
            break;
        }
        case Shape::kMutableLists: {
            ZRAutoRef<ZRProperListRef> list;
            EXPECT_TRUE(ZRProperListCreateMutable(list.Out()));
            EXPECT_TRUE(ZRProperListPushElementOntoBack(list.Get(), value.Get()));
            outer.Reset(list.Take());
            break;
        }
        case Shape::kMutableRecords:
        case Shape::kMutableMixed: {
            ZRAutoRef<ZRRecordRef> record;
            EXPECT_TRUE(ZRRecordCreateMutable(WrapperType(), record.Out()));
            EXPECT_TRUE(ZRRecordStoreValue(record.Get(), ZRNAME("inner"), value.Get()));
            outer.Reset(record.Take());
            break;
        }
        }
        value.Reset(outer.Take());
    }
    return value;
}

const Shape kShapes[] = {Shape::kArrays, Shape::kLists, Shape::kMutableArrays, Shape::kMutableLists};
const uint32_t kDepths[] = {kZRValueNestingLimit, kZRValueNestingLimit + 1, 257, kDeep};

TEST(DeepNesting, EqualityReachesTheDeepestLevel)
{
    for (Shape shape : {Shape::kArrays, Shape::kLists, Shape::kMutableArrays, Shape::kMutableLists,
                        Shape::kMutableRecords, Shape::kMutableMixed}) {
        for (uint32_t levels : kDepths) {
            SCOPED_TRACE(testing::Message() << NameOf(shape) << ", " << levels << " levels");
            ZRAutoRef<ZRValueRef> a = Nest(shape, levels, 1), same = Nest(shape, levels, 1),
                                  other = Nest(shape, levels, 2);
            EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), same.Get()));
            EXPECT_TRUE(ZRValueIsEqualTo(same.Get(), a.Get()));
            // Only the leaf at the very bottom differs.
            EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), other.Get()));
            EXPECT_FALSE(ZRValueIsEqualTo(other.Get(), a.Get()));
            EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(same.Get()));
        }
    }
}

// Arrays nested levels deep, each holding its level's number under "v" beside the next under "k";
// the one at level odd (counted from the top) holds -1 instead.
ZRAutoRef<ZRValueRef> Ladder(uint32_t levels, uint32_t odd)
{
    ZRAutoRef<ZRNameRef> k, v;
    EXPECT_TRUE(ZRNameCreateWithNativeChars("k", 1, k.Out()));
    EXPECT_TRUE(ZRNameCreateWithNativeChars("v", 1, v.Out()));
    ZRAutoRef<ZRValueRef> value(ZRRetain(kZREmptyArray));
    for (uint32_t level = levels; level-- > 0;) {
        ZRAutoRef<ZRNumberRef> number;
        EXPECT_TRUE(ZRNumberCreateWithInteger(level == odd ? -1 : int32_t(level), number.Out()));
        ZRAutoRef<ZRArrayRef> array;
        EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
        EXPECT_TRUE(ZRArrayStoreValue(array.Get(), true, k.Get(), value.Get()));
        EXPECT_TRUE(ZRArrayStoreValue(array.Get(), true, v.Get(), number.Get()));
        ZRAutoRef<ZRArrayRef> frozen;
        EXPECT_TRUE(ZRArrayCopyAndRelease(array.Take(), frozen.Out()));
        value.Reset(frozen.Take());
    }
    return value;
}

TEST(DeepNesting, EqualityFindsADifferenceBesideTheNest)
{
    constexpr uint32_t kLevels = 1000;
    ZRAutoRef<ZRValueRef> plain = Ladder(kLevels, kLevels);
    for (uint32_t odd : {0u, kZRValueNestingLimit - 1, kZRValueNestingLimit, 500u, kLevels - 1}) {
        SCOPED_TRACE(testing::Message() << "differs at level " << odd);
        ZRAutoRef<ZRValueRef> changed = Ladder(kLevels, odd);
        EXPECT_FALSE(ZRValueIsEqualTo(plain.Get(), changed.Get()));
        EXPECT_FALSE(ZRValueIsEqualTo(changed.Get(), plain.Get()));
        EXPECT_TRUE(ZRValueIsEqualTo(changed.Get(), Ladder(kLevels, odd).Get()));
    }
}

// Records of one field of any type, each holding the next down to one holding leaf.
ZRAutoRef<ZRValueRef> RecordNest(ZRTypeInfoRef type, uint32_t levels, int32_t leaf)
{
    ZRAutoRef<ZRValueRef> value;
    EXPECT_TRUE(ZRNumberCreateWithInteger(leaf, reinterpret_cast<ZRNumberRef*>(value.Out())));
    for (uint32_t level = 0; level < levels; ++level) {
        ZRAutoRef<ZRValueRef> outer;
        ZRValueRef field = value.Get();
        EXPECT_TRUE(ZRRecordCreate(type, &field, 1, reinterpret_cast<ZRRecordRef*>(outer.Out())));
        value.Reset(outer.Take());
    }
    return value;
}

TEST(DeepNesting, RecordsCompareAndHashToTheBottom)
{
    ZRRecordTypeFieldInfo fields[] = {{ZRNAME("inner"), kZRAnyTypeInfo}};
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 1, type.Out()));
    for (uint32_t levels : kDepths) {
        SCOPED_TRACE(testing::Message() << levels << " levels");
        ZRAutoRef<ZRValueRef> a = RecordNest(type.Get(), levels, 1), same = RecordNest(type.Get(), levels, 1),
                              other = RecordNest(type.Get(), levels, 2);
        EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), same.Get()));
        EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), other.Get()));
        EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(same.Get()));
        // Within the limit the leaf still counts towards the hash.
        if (levels <= kZRValueNestingLimit) {
            EXPECT_NE(ZRValueHash(a.Get()), ZRValueHash(other.Get()));
        }
        ZRAutoRef<ZRValueRef> interned, internedSame;
        ASSERT_TRUE(ZRValueInter(a.Get(), interned.Out()));
        ASSERT_TRUE(ZRValueInter(same.Get(), internedSame.Out()));
        EXPECT_EQ(interned.Get(), internedSame.Get());
    }
}

// The immutable shape a copy of the shape has.
Shape Frozen(Shape shape)
{
    return shape == Shape::kMutableArrays ? Shape::kArrays : shape == Shape::kMutableLists ? Shape::kLists : shape;
}

std::string MessageOfCaughtError()
{
    ZRAutoRef<ZRErrorRef> error;
    if (!ZRErrorCatch(error.Out()))
        return "";
    ZRAutoRef<ZRStringRef> message(ZRRetain(ZRErrorGetMessage(error.Get())));
    uint32_t length = 0;
    const char* chars = ZRStringGetNativeCharPtrAndLength(message.Get(), &length);
    return std::string(chars, length);
}

TEST(DeepNesting, CopiesFreezeToTheLimitAndRelease)
{
    const uint32_t depths[] = {kZRValueNestingLimit, kZRValueFreezeDepthLimit, kZRValueFreezeDepthLimit + 1, kDeep};
    for (Shape shape : kShapes) {
        for (uint32_t levels : depths) {
            SCOPED_TRACE(testing::Message() << NameOf(shape) << ", " << levels << " levels");
            ZRAutoRef<ZRValueRef> nest = Nest(shape, levels, 1), frozen = Nest(Frozen(shape), levels, 1);
            ZRAutoRef<ZRValueRef> copy;
            // Each mutable level is frozen by a call from the one above, so a nest too deep for
            // that fails whole, and is left as it was.
            if (Frozen(shape) != shape && levels > kZRValueFreezeDepthLimit) {
                EXPECT_FALSE(ZRValueCopy(nest.Get(), copy.Out()));
                EXPECT_EQ(MessageOfCaughtError(), "value nested too deeply");
                EXPECT_FALSE(ZRValueCopyAndRelease(ZRValueRetain(nest.Get()), copy.Out()));
                ZRValueRelease(nest.Get());
                EXPECT_EQ(MessageOfCaughtError(), "value nested too deeply");
                EXPECT_EQ(ZRValueGetRetainCount(nest.Get()), 1u);
                continue;
            }
            ASSERT_TRUE(ZRValueCopy(nest.Get(), copy.Out()));
            EXPECT_TRUE(ZRValueIsEqualTo(copy.Get(), frozen.Get()));
            ZRAutoRef<ZRValueRef> mutableCopy;
            if (Frozen(shape) == Shape::kArrays)
                ASSERT_TRUE(ZRArrayMutableCopy(static_cast<ZRArrayRef>(copy.Get()),
                                               reinterpret_cast<ZRArrayRef*>(mutableCopy.Out())));
            else
                ASSERT_TRUE(ZRProperListMutableCopy(static_cast<ZRProperListRef>(copy.Get()),
                                                    reinterpret_cast<ZRProperListRef*>(mutableCopy.Out())));
            EXPECT_TRUE(ZRValueIsEqualTo(mutableCopy.Get(), frozen.Get()));
            ZRAutoRef<ZRValueRef> interned;
            ASSERT_TRUE(ZRValueInter(frozen.Get(), interned.Out()));
            EXPECT_TRUE(ZRValueIsEqualTo(interned.Get(), copy.Get()));
            // Releasing the last holders ends every level.
        }
    }
}

}  // namespace
