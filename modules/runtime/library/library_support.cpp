// The library's one way of raising its own errors: the generic error with the reason from the
// table of texts.
#include "library/library_support.h"

#include "foundation/error.h"

bool ZRLibraryThrow(ZRLibraryError error)
{
    ZRStringRef reason = ZRSTR(kZRLibraryErrorTexts[size_t(error)]);
    if (reason == nullptr)
        return false;  // out-of-memory is pending
    return ZRErrorThrowGeneric(reason);
}
