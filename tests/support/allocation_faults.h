// Fault runs for allocating paths: the operation is tried with its 1st, 2nd, ... allocation
// failing until it succeeds without meeting the failure. Each failed try must return false with
// the out-of-memory error pending; the test's check then confirms nothing changed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/testing.h"

// attempt() runs the operation and returns its result; afterFailure() checks the state a failed
// try left. The loop ends at the first try that succeeds (an allocation whose failure the
// operation may absorb, such as shrinking a table, can have failed on that try).
template <typename Attempt, typename AfterFailure>
void ExpectCleanAllocationFailures(Attempt attempt, AfterFailure afterFailure)
{
    ZRErrorThrowOutOfMemory();
    ZRErrorRef outOfMemory = ZRErrorPeek();
    ZRErrorReset();
    for (uint64_t nth = 1; nth < 10000; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        ZRTestingFailAllocation(nth);
        bool succeeded = attempt();
        ZRTestingFailAllocation(0);
        if (succeeded) {
            EXPECT_FALSE(ZRErrorIsPending());
            return;
        }
        EXPECT_EQ(ZRErrorPeek(), outOfMemory);
        ZRErrorReset();
        afterFailure();
    }
    ADD_FAILURE() << "the operation never succeeded";
}

// Empties the cell pool of a kind by holding values that make() creates (one reference each), so
// that the next record of the kind comes from the allocator and a fault run reaches it. The pool
// fills again when the returned values go.
template <typename Make>
std::vector<ZRAutoRef<ZRValueRef>> DrainPool(ZRValueTypeCode kind, Make make)
{
    std::vector<ZRAutoRef<ZRValueRef>> held;
    while (ZRValuePoolCount(kind) != 0)
        held.emplace_back(make());
    return held;
}
