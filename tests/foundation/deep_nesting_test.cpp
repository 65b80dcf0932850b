// Arrays and lists nested far deeper than the stack could follow one call per level: a script or a
// module can build them, and every operation that reaches through the levels must still end.
#include <gtest/gtest.h>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"

namespace {

constexpr uint32_t kDeep = 100000;

enum class Shape {
    kArrays,         // immutable arrays holding the next under the key "k"
    kLists,          // immutable lists of one element
    kMutableArrays,  // mutable arrays, each stored in the next as it is
    kMutableLists,   // mutable lists, each pushed onto the next as it is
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
    }
    return "";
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
        switch (shape) {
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
        }
        value.Reset(outer.Take());
    }
    return value;
}

const Shape kShapes[] = {Shape::kArrays, Shape::kLists, Shape::kMutableArrays, Shape::kMutableLists};
const uint32_t kDepths[] = {kZRValueNestingLimit, kDeep};

TEST(DeepNesting, EqualityReachesTheDeepestLevel)
{
    // Mutable lists nested in each other compare only so deep (they may hold each other in a cycle).
    for (Shape shape : {Shape::kArrays, Shape::kLists, Shape::kMutableArrays}) {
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

}  // namespace
