// Starting and finishing the system layer, the last system error and the machine's architecture.
// The layer's modules start in a fixed order and finish in their own order; both tables are here.
#include "foundation/system.h"

#include <cerrno>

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
