// Library names to paths through the dispatcher's mappings, and loading them.
#include "objects/library_load.h"

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/dispatcher.h"
#include "system/system.h"

namespace {

// The length is tested first so that both characters exist. "./" alone passes, while "../x" does
// not, as its second character is a dot.
bool BeginsWithHere(ZRStringRef path)
{
    return ZRStringGetLength(path) >= 2 && ZRStringGetCharAtIndex(path, 0) == u'.' &&
           ZRStringGetCharAtIndex(path, 1) == u'/';
}

}  // namespace

// On success the caller owns a reference in *out. A name without the leading "./" comes back
// unchanged, without mapping or path resolving.
bool ZRLibraryPathResolve(ZRStringRef name, ZRStringRef* out)
{
    if (!BeginsWithHere(name)) {
        *out = ZRRetain(name);
        return true;
    }
    ZRAutoRef<ZRStringRef> rest, path;
    // The range is an offset and a length: "./foo" has 5 characters, so 3 are taken from offset 2,
    // giving "foo".
    if (!ZRStringCopySubstring(name, ZRRange{2, ZRStringGetLength(name) - 2}, rest.Out()))
        return false;
    // Without a mapping the whole name stands in, "./" included, so the folder step below still
    // applies to it.
    if (ZRdispatcher == nullptr || !ZRdispatcher->LookupLibraryMapping(rest.Get(), path.Out()))
        path.Reset(ZRRetain(name));
    ZRStringRef folder = ZRdispatcher != nullptr ? ZRdispatcher->GetEngineFolder() : nullptr;
    if (folder != nullptr && BeginsWithHere(path.Get())) {
        ZRAutoRef<ZRStringRef> joined;
        if (!ZRStringFormat(joined.Out(), "%@/%@", folder, path.Get()))
            return false;
        path.Reset(joined.Take());
    }
    return ZRSystemResolvePath(path.Get(), out);
}

bool ZRLibraryLoad(ZRStringRef name, ZRSLibraryRef* out)
{
    // Either failure clears the pending error, so callers get only a yes or no.
    ZRAutoRef<ZRStringRef> path;
    if (!ZRLibraryPathResolve(name, path.Out()) || !ZRSLibraryCreateWithPath(path.Get(), out)) {
        ZRErrorReset();
        return false;
    }
    return true;
}
