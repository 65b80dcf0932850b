// Starting and finishing the whole foundation. Modules start in a fixed order and finish in an
// order of their own (not the start order reversed); after finishing no value may be used.
#pragma once

extern "C" {

// Runs the start-up step of every module in order; stops at the first failure and returns false
// (steps already done are not undone).
bool ZRFoundationInitialize();
// Runs the finish steps in their order.
void ZRFoundationFinalize();

}  // extern "C"
