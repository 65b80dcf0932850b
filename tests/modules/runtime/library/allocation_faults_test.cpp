// Every change of an inout target, tried with each of its allocations failing in turn: a failed
// try leaves out-of-memory pending and the slot holding the very value it held, unchanged, whether
// the target was shared (changed on a copy) or held by the slot alone (changed in place).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/array.h"
#include "foundation/name.h"
#include "library_test_support.h"
#include "modules/standard_library.h"
#include "support/allocation_faults.h"

namespace {

// T is the reference type itself, so change gets the address of the slot and may replace what is
// in it. make must build an equal, fresh target on each call, because every failed try is followed
// by a new one.
template <typename T>
void ExpectAtomicChange(const char* what, std::function<ZRAutoRef<T>()> make, std::function<void(T*)> change)
{
    for (bool shared : {true, false}) {
        SCOPED_TRACE(testing::Message() << what << (shared ? ", shared" : ", held by the slot alone"));
        T target = nullptr;
        // While this holds a second reference, the operation has to work on a copy; when it is
        // empty, the slot is the sole owner.
        ZRAutoRef<T> other;
        std::string before;
        // Before the first try, and again after every failure, this builds a new target, renews or
        // clears the second reference and records the contents to compare with.
        auto reset = [&] {
            ZRValueRelease(target);
            target = make().Take();
            other = shared ? ZRAutoRetain(target) : ZRAutoRef<T>();
            before = Describe(target);
        };
        reset();
        T original = target;
        ExpectCleanAllocationFailures(
            [&] {
                // It is read again on each try because reset has put a different value in the slot
                // since the last one.
                original = target;
                change(&target);
                // The changes return nothing, so a pending error is the sign that a try failed.
                return !ZRErrorIsPending();
            },
            [&] {
                // The pointer check catches a slot that was given an equal copy, and the
                // description catches a value that was changed halfway in place. Both are needed.
                EXPECT_EQ(target, original);
                EXPECT_EQ(Describe(target), before);
                reset();
            });
        // The slot now holds the changed value of the last try, possibly a new object, so target
        // is released and not original.
        ZRValueRelease(target);
    }
}

TEST(LibraryAllocationFaults, FailedChangesLeaveTheTarget)
{
    ZRAutoRef<ZRStringRef> x = Text("x"), y = Text("yy"), key = Text("k");
    ZRAutoRef<ZRDataRef> nines = Bytes({9, 9, 9});
    auto list = [&] {
        ZRAutoRef<ZRProperListRef> made = ListOf({x.Get(), y.Get(), x.Get()});
        return made;
    };
    ExpectAtomicChange<ZRProperListRef>(
        "push", list, [&](ZRProperListRef* t) { ZRListExecPushSingleElementOnto(y.Get(), false, t); });
    // Four elements are longer than the whole three-element target, so the splice has to make the
    // list grow.
    ZRAutoRef<ZRProperListRef> source = ListOf({y.Get(), y.Get(), y.Get(), y.Get()});
    ExpectAtomicChange<ZRProperListRef>("splice into a range", list, [&](ZRProperListRef* t) {
        ZRListSpliceIntoElementRangeOf(source.Get(), 1, 2, t);
    });
    // The list x, yy, x is not in descending order, so the sort has real work to do.
    ExpectAtomicChange<ZRProperListRef>("sort", list, [&](ZRProperListRef* t) { ZRSortExecSortListDescending(t); });
    ExpectAtomicChange<ZRDataRef>(
        "byte store",
        [] {
            return Bytes({1, 2, 3});
        },
        [&](ZRDataRef* t) { ZRByteStoreByteRangeOf(nines.Get(), 1, 2, t); });
    ExpectAtomicChange<ZRDataRef>(
        "put bytes after",
        [] {
            return Bytes({1, 2, 3});
        },
        [&](ZRDataRef* t) { ZRBinaryExecPutBytesAfter(nines.Get(), t); });
    ExpectAtomicChange<ZRArrayRef>(
        "array store",
        [&] {
            // The array starts from the shared empty constant, retained because the store may
            // replace what the slot holds. It has the key "x", so storing under "k" adds a second
            // entry.
            ZRArrayRef array = ZRRetain(kZREmptyArray);
            ZRArrayStoreElementOfCaseless(x.Get(), &array, y.Get());
            return ZRAutoRef<ZRArrayRef>(array);
        },
        [&](ZRArrayRef* t) { ZRArrayStoreElementOfCaseless(y.Get(), t, key.Get()); });
    // Each x becomes two characters, so the text grows from five to seven as "ayybyyc".
    ExpectAtomicChange<ZRStringRef>(
        "replace", [] { return Text("axbxc"); }, [&](ZRStringRef* t) { ZRStringExecReplace(x.Get(), y.Get(), t); });
    ExpectAtomicChange<ZRStringRef>(
        "char store", [] { return Text("abc"); }, [&](ZRStringRef* t) { ZRCharStoreCharOf(y.Get(), 2, t); });
    ExpectAtomicChange<ZRStringRef>(
        "put string after", [] { return Text("abc"); },
        [&](ZRStringRef* t) { ZRStringExecPutStringAfter(y.Get(), t); });
    // The two escaped bytes are the UTF-8 form of one letter outside the native set, so this
    // covers appending to text that cannot be kept as native characters.
    ExpectAtomicChange<ZRStringRef>(
        "put string after text beyond the native set", [] { return Text("a\xc5\x82"); },
        [&](ZRStringRef* t) { ZRStringExecPutStringAfter(y.Get(), t); });
    // Here the text gets shorter, from three code units to two, so a change that needs no more
    // room is covered as well.
    ExpectAtomicChange<ZRStringRef>(
        "code unit delete", [] { return Text("abc"); }, [&](ZRStringRef* t) { ZRCodeunitExecDeleteCodeunitOf(2, t); });
}

}  // namespace
