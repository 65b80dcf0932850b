// Starting and finishing the system layer, the last system error, the machine's architecture and
// the large-page advice for big blocks.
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
