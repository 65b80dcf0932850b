// Fibers over ucontext: each stack is an anonymous mapping whose lowest page is made inaccessible,
// and swapcontext moves between them. The sanitizers keep their own view of which stack runs, so
// every switch is announced to them: AddressSanitizer learns the bounds of the stack it lands on
// (the thread's own stack is learnt from the first switch away from it), and a fiber that
// finishes tells it so that its fake frames go with it.
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <new>

#include "foundation/error.h"
#include "foundation/string.h"
#include "host_error.h"
#include "platform/fiber.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZR_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZR_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZR_FIBER_TSAN 1
#endif
#endif

#ifdef ZR_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef ZR_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

struct ZRPlatformFiberRecord {
    ucontext_t context;
    void* mapping = nullptr;  // guard page and stack; null for the thread's own fiber
    size_t mappingSize = 0;
    const void* stackBottom = nullptr;  // the lowest usable address; null while unknown
    size_t stackSize = 0;
    ZRPlatformFiberBody body = nullptr;
    void* parameter = nullptr;
    ZRPlatformFiber returnTo = nullptr;  // the fiber that first switched to this one
    bool started = false;
    void* fakeStack = nullptr;  // AddressSanitizer's frames of this fiber while it is suspended
    void* tsanFiber = nullptr;
};

namespace {

thread_local ZRPlatformFiber s_current = nullptr;
// The fiber that switched to the running one: where the sanitizer reports the stack just left.
thread_local ZRPlatformFiber s_previous = nullptr;
size_t s_sizeLimit = 0;

size_t PageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// Tells the sanitizers that the running fiber leaves for to; a fiber leaving for good passes
// null as its fake-stack slot, so its fake frames are freed.
void BeforeSwitch(void** fakeStackSlot, ZRPlatformFiber to)
{
#ifdef ZR_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStackSlot, to->stackBottom, to->stackSize);
#else
    (void)fakeStackSlot;
#endif
#ifdef ZR_FIBER_TSAN
    __tsan_switch_to_fiber(to->tsanFiber, 0);
#else
    (void)to;
#endif
}

// Tells the sanitizers that the running fiber has arrived, and keeps the bounds of the stack it
// came from when they were not known (the thread's own stack).
void AfterSwitch(void* fakeStack)
{
#ifdef ZR_FIBER_ASAN
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fakeStack, &bottom, &size);
    if (s_previous != nullptr && s_previous->stackBottom == nullptr) {
        s_previous->stackBottom = bottom;
        s_previous->stackSize = size;
    }
#else
    (void)fakeStack;
#endif
}

ZRPlatformFiber FromHalves(unsigned high, unsigned low)
{
    return reinterpret_cast<ZRPlatformFiber>(uintptr_t(high) << 32 | uintptr_t(low));
}

// Where every fiber starts. makecontext passes int arguments only, so the record comes in halves.
void Start(unsigned high, unsigned low)
{
    ZRPlatformFiber self = FromHalves(high, low);
    AfterSwitch(nullptr);
    self->body(self->parameter);

    // The body is done: back to the fiber that started it, for good.
    ZRPlatformFiber to = self->returnTo;
    s_previous = self;
    s_current = to;
    BeforeSwitch(nullptr, to);
    setcontext(&to->context);
}

ZRPlatformFiber NewRecord()
{
    ZRPlatformFiber fiber = new (std::nothrow) ZRPlatformFiberRecord;
    if (fiber == nullptr)
        ZRErrorThrowOutOfMemory();
    return fiber;
}

}  // namespace

bool ZRPlatformFiberConvertThread(ZRPlatformFiber* out)
{
    ZRPlatformFiber fiber = NewRecord();
    if (fiber == nullptr)
        return false;
    fiber->started = true;
#ifdef ZR_FIBER_TSAN
    fiber->tsanFiber = __tsan_get_current_fiber();
#endif
    s_current = fiber;
    *out = fiber;
    return true;
}

bool ZRPlatformFiberCreate(size_t stackSize, ZRPlatformFiberBody body, void* parameter, ZRPlatformFiber* out)
{
    size_t page = PageSize();
    if (stackSize == 0 || stackSize > SIZE_MAX - 2 * page || (s_sizeLimit != 0 && stackSize > s_sizeLimit))
        return ZRErrorThrowGeneric(ZRSTR("fiber stack size refused"));
    size_t usable = (stackSize + page - 1) / page * page;
    size_t mappingSize = usable + page;
    void* mapping = mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return ZRPlatformThrowHostFailure("mmap");
    if (mprotect(mapping, page, PROT_NONE) != 0) {
        ZRPlatformThrowHostFailure("mprotect");
        munmap(mapping, mappingSize);
        return false;
    }

    ZRPlatformFiber fiber = NewRecord();
    if (fiber == nullptr) {
        munmap(mapping, mappingSize);
        return false;
    }
    fiber->mapping = mapping;
    fiber->mappingSize = mappingSize;
    fiber->stackBottom = static_cast<char*>(mapping) + page;
    fiber->stackSize = usable;
    fiber->body = body;
    fiber->parameter = parameter;
    getcontext(&fiber->context);
    fiber->context.uc_stack.ss_sp = const_cast<void*>(fiber->stackBottom);
    fiber->context.uc_stack.ss_size = usable;
    fiber->context.uc_link = nullptr;
    uintptr_t address = reinterpret_cast<uintptr_t>(fiber);
    makecontext(&fiber->context, reinterpret_cast<void (*)()>(Start), 2, unsigned(address >> 32),
                unsigned(address & 0xFFFFFFFFu));
#ifdef ZR_FIBER_TSAN
    fiber->tsanFiber = __tsan_create_fiber(0);
#endif
    *out = fiber;
    return true;
}

void ZRPlatformFiberSwitch(ZRPlatformFiber fiber)
{
    ZRPlatformFiber from = s_current;
    assert(from != nullptr && "the thread must be a fiber before it switches");
    if (fiber == from)
        return;
    if (!fiber->started) {
        fiber->started = true;
        fiber->returnTo = from;
    }
    s_previous = from;
    s_current = fiber;
    BeforeSwitch(&from->fakeStack, fiber);
    swapcontext(&from->context, &fiber->context);
    AfterSwitch(from->fakeStack);
}

void ZRPlatformFiberDelete(ZRPlatformFiber fiber)
{
    if (fiber == nullptr)
        return;
    // Only the thread's own fiber may be deleted while it runs: the thread then stops being one.
    assert((fiber != s_current || fiber->mapping == nullptr) && "a running fiber cannot be deleted");
    if (s_current == fiber)
        s_current = nullptr;
    if (s_previous == fiber)
        s_previous = nullptr;
    if (fiber->mapping != nullptr) {
        munmap(fiber->mapping, fiber->mappingSize);
#ifdef ZR_FIBER_TSAN
        __tsan_destroy_fiber(fiber->tsanFiber);
#endif
    }
    delete fiber;
}

size_t ZRPlatformFiberGetStackSize(ZRPlatformFiber fiber)
{
    return fiber->mapping != nullptr ? fiber->stackSize : 0;
}

void ZRPlatformFiberSetSizeLimitForTesting(size_t limit)
{
    s_sizeLimit = limit;
}
