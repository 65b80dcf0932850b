// The array module's natives: associative arrays keyed by strings that compare without regard to
// case. Keys arrive and leave as strings; inside the array they are names.
#include <cstdint>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// Passed to each lookup, store and removal below. They have to agree, or a key stored in one case
// could not be found or deleted in another.
constexpr bool kCaseSensitive = false;

// A new list of each entry's key string (keys set) or value, in the array's order.
bool Collect(ZRArrayRef array, bool keys, ZRProperListRef* out)
{
    ZRProperListRef collected;
    if (!ZRProperListCreateMutable(&collected))
        return false;
    // The callback captures nothing, so the list and the choice of keys or values reach it through
    // the context pointer.
    struct Walk {
        ZRProperListRef list;
        bool keys;
    } walk = {collected, keys};
    // A failed push answers false, which ends the walk and shows up in walked.
    bool walked = ZRArrayApply(
        array,
        [](void* context, ZRArrayRef, ZRNameRef key, ZRValueRef value) {
            Walk* walk = static_cast<Walk*>(context);
            return ZRProperListPushElementOntoBack(walk->list, walk->keys ? ZRNameGetString(key) : value);
        },
        &walk);
    // Whether the walk or the final copy failed, the mutable list still belongs to this function;
    // after a successful copy it has been used up and must not be released.
    if (!walked || !ZRProperListCopyAndRelease(collected, out)) {
        ZRValueRelease(collected);
        return false;
    }
    return true;
}

bool HasValue(ZRArrayRef array, ZRValueRef needle)
{
    // Apply stops at the first callback that answers false: a match ends the walk.
    return !ZRArrayApply(
        array,
        [](void* context, ZRArrayRef, ZRNameRef, ZRValueRef value) {
            // Inverted on purpose: equal answers false to stop the walk, and the outer negation
            // turns the stopped walk into "found".
            return !ZRValueIsEqualTo(value, static_cast<ZRValueRef>(context));
        },
        needle);
}

}  // namespace

void ZRArrayEvalKeysOf(ZRArrayRef target, ZRProperListRef* outValue)
{
    Collect(target, true, outValue);
}

void ZRArrayEvalElementsOf(ZRArrayRef target, ZRProperListRef* outValue)
{
    Collect(target, false, outValue);
}

void ZRArrayEvalNumberOfElementsIn(ZRArrayRef target, uint32_t* outCount)
{
    *outCount = ZRArrayGetCount(target);
}

// Only the key's presence counts; the fetched value is ignored. Comparing with isNot flips the
// answer for the negated form: found with isNot set gives false. If the name cannot be made,
// *outResult is not written.
void ZRArrayEvalIsAmongTheKeysOfCaseless(ZRStringRef needle, bool isNot, ZRArrayRef target, bool* outResult)
{
    ZRAutoRef<ZRNameRef> key;
    if (!ZRNameCreate(needle, key.Out()))
        return;
    ZRValueRef value;
    *outResult = ZRArrayFetchValue(target, kCaseSensitive, key.Get(), &value) != isNot;
}

void ZRArrayEvalIsAmongTheElementsOf(ZRValueRef needle, bool isNot, ZRArrayRef target, bool* outResult)
{
    *outResult = HasValue(target, ZRLibraryValueOrNull(needle)) != isNot;
}

// A missing key raises an error, while deleting one is silently accepted. The array keeps its own
// reference to the value, so the caller is given a further one.
void ZRArrayFetchElementOfCaseless(ZRArrayRef target, ZRStringRef key, ZRValueRef* outValue)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(key, name.Out()))
        return;
    ZRValueRef value;
    if (!ZRArrayFetchValue(target, kCaseSensitive, name.Get(), &value)) {
        ZRLibraryThrow(ZRLibraryError::kArrayKeyMissing);
        return;
    }
    *outValue = ZRValueRetain(value);
}

void ZRArrayStoreElementOfCaseless(ZRValueRef value, ZRArrayRef* target, ZRStringRef key)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(key, name.Out()))
        return;
    // A missing value is stored as the null value, so the key exists afterwards.
    ZRValueRef element = ZRLibraryValueOrNull(value);
    ZRLibraryChangeTarget(
        target, [&](ZRArrayRef changing) { return ZRArrayStoreValue(changing, kCaseSensitive, name.Get(), element); },
        element);
}

// Looks the key up first, so deleting one that is not there ends without going through
// ZRLibraryChangeTarget at all.
void ZRArrayDeleteElementOfCaseless(ZRArrayRef* target, ZRStringRef key)
{
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreate(key, name.Out()))
        return;
    ZRValueRef value;
    if (!ZRArrayFetchValue(*target, kCaseSensitive, name.Get(), &value))
        return;
    ZRLibraryChangeTarget(
        target, [&](ZRArrayRef changing) { return ZRArrayRemoveValue(changing, kCaseSensitive, name.Get()); });
}

// Retains the one shared empty array instead of making a new one.
void ZRArrayEvalEmpty(ZRArrayRef* outValue)
{
    *outValue = ZRRetain(kZREmptyArray);
}

// One step of a loop over the values. ZRArrayIterate keeps its place in *iterator; at the end the
// answer is false and *outIterand keeps its last value.
bool ZRArrayRepeatForEachElement(uintptr_t* iterator, ZRValueRef* outIterand, ZRArrayRef container)
{
    ZRNameRef key;
    ZRValueRef value;
    if (!ZRArrayIterate(container, iterator, &key, &value))
        return false;
    *outIterand = ZRValueRetain(value);
    return true;
}

// The same step for keys. The string belongs to the name, so it is retained before the loop
// receives it.
bool ZRArrayRepeatForEachKey(uintptr_t* iterator, ZRStringRef* outIterand, ZRArrayRef container)
{
    ZRNameRef key;
    ZRValueRef value;
    if (!ZRArrayIterate(container, iterator, &key, &value))
        return false;
    *outIterand = ZRRetain(ZRNameGetString(key));
    return true;
}
