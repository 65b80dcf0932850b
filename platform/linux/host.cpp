// The Linux host layer: what stands in for the Windows services the engine calls. Each service
// lives in a file of its own beside this one; what they share is here.
#include <errno.h>

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "host_error.h"

bool ZRPlatformThrowHostFailure(const char* call)
{
    int number = errno;
    ZRAutoRef<ZRStringRef> reason;
    if (!ZRStringFormat(reason.Out(), "%s: %s", call, std::strerror(number)))
        return false;
    return ZRErrorThrowGeneric(reason.Get());
}
