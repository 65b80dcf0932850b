// The Unicode services' start-up step and the ICU failure helpers of the wrappers. ICU's data is
// the system's shared data, so start-up only runs ICU's one-time initialisation; it must report
// exactly success before any other module may call ICU.
#include <unicode/uclean.h>
#include <unicode/utypes.h>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation_private.h"
#include "unicode_private.h"

bool ZRUnicodeInitialize()
{
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    return status == U_ZERO_ERROR;
}

void ZRUnicodeFinalize()
{
    ZRUnicodeReleasePropertyTexts();
}

bool ZRUnicodeThrowICUError(UErrorCode status)
{
    if (status == U_MEMORY_ALLOCATION_ERROR)
        return ZRErrorThrowOutOfMemory();
    ZRAutoRef<ZRStringRef> name;
    if (!ZRStringCreateWithCString(u_errorName(status), name.Out()))
        return false;
    return ZRErrorThrowGenericWithMessage(ZRSTR("Unicode service failed: %{status}"), "status", name.Get(), nullptr);
}

bool ZRUnicodeThrowTextTooLong()
{
    return ZRErrorThrowGeneric(ZRSTR("text too long for the Unicode services"));
}
