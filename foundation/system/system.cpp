// Starting and finishing the system layer, the last system error, the machine's architecture, and
// large pages for big blocks (advice, and mappings of their own).
// The layer's modules start in a fixed order and finish in their own order; both tables are here.
#include "foundation/system.h"

#include <cerrno>

#include <sys/mman.h>

#include "foundation/string.h"
#include "foundation/value.h"
#include "system_private.h"

namespace {

constexpr bool (*kStartupSteps[])() = {
    ZRSCommandLineInitialize,
    ZRSFileErrorInitialize,
    ZRSStandardStreamInitialize,
    ZRSLibraryInitialize,
};

constexpr void (*kFinishSteps[])() = {
    ZRSLibraryFinalize,
    ZRSStandardStreamFinalize,
    ZRSFileErrorFinalize,
    ZRSCommandLineFinalize,
};

}  // namespace

bool ZRSInitialize()
{
    for (bool (*step)() : kStartupSteps)
        if (!step())
            return false;
    return true;
}

void ZRSFinalize()
{
    for (void (*step)() : kFinishSteps)
        step();
}

void ZRSAdviseHugePages(void* block, size_t size)
{
    // madvise takes whole pages: the pages wholly inside the block.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kPage - 1);
    if (end <= begin)
        return;
    int saved = errno;
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    errno = saved;
}

void* ZRSMapPages(size_t size, bool large)
{
    // A large mapping is made with room to spare, then trimmed to the first 2 MB boundary: the
    // system places a mapping only at a page boundary, and large pages go only where 2 MB align.
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    int saved = errno;
    const size_t spare = large ? kLarge : 0;
    void* mapping = mmap(nullptr, size + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        errno = saved;
        return nullptr;
    }
    if (!large) {
        errno = saved;
        return mapping;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = (start + kLarge - 1) & ~(kLarge - 1);
    if (aligned != start)
        (void)munmap(mapping, aligned - start);
    if (const uintptr_t tail = start + size + kLarge - (aligned + size); tail != 0)
        (void)munmap(reinterpret_cast<void*>(aligned + size), tail);
    (void)madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    errno = saved;
    return reinterpret_cast<void*>(aligned);
}

void ZRSUnmapPages(void* block, size_t size)
{
    int saved = errno;
    (void)munmap(block, size);
    errno = saved;
}

void ZRSErrorReset()
{
    errno = 0;
}

uint32_t ZRSErrorGetCode()
{
    return uint32_t(errno);
}

bool ZRSErrorGetDescription(uint32_t, ZRStringRef* out)
{
    int code = errno;
    if (code == 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    return ZRSErrorDescriptionCreate(code, out);
}

bool ZRSInfoGetArchitecture(ZRStringRef* out)
{
    return ZRStringCreateWithCString("x86_64", out);
}
