// Runs a test body on a fiber of its own, with the recursion guard measuring from that fiber's
// stack and limited to its size, then puts the guard's base and limit back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "exec/message_path.h"
#include "platform/fiber.h"
#include "runtime/globals.h"

namespace fiber_run_detail {

struct Run {
    std::function<void()> body;
};

inline void Enter(void* parameter)
{
    // The guard measures from the base of the stack it runs on.
    ZRstackbase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    ZRRecursionGuardUpdate();
    static_cast<Run*>(parameter)->body();
}

}  // namespace fiber_run_detail

// False when the thread or the fiber could not be set up (the body has not run).
inline bool RunOnFiber(size_t stackSize, std::function<void()> body)
{
    const uintptr_t savedBase = ZRstackbase;
    ZRPlatformFiber self = nullptr, fiber = nullptr;
    if (!ZRPlatformFiberConvertThread(&self))
        return false;
    fiber_run_detail::Run run{std::move(body)};
    const bool made = ZRPlatformFiberCreate(stackSize, fiber_run_detail::Enter, &run, &fiber);
    if (made) {
        ZReffectivestacklimit = uint32_t(stackSize);
        ZRPlatformFiberSwitch(fiber);
        ZRPlatformFiberDelete(fiber);
    }
    ZRPlatformFiberDelete(self);
    ZRstackbase = savedBase;
    ZReffectivestacklimit = kZRDefaultStackLimit;
    ZRRecursionGuardUpdate();
    return made;
}
