/*
 * Looks an image up by id or name through the given object, then passes the answer, null included,
 * to one shared step that puts the image's long id into "it".
 */
#include "library/image_lookup.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "syntax/property_code.h"

namespace {

void Report(ZRExecContext& ctxt, ZRObject* image)
{
    if (image == nullptr) {
        // An image that is not found empties "it", but a lookup that left an error pending keeps
        // the old value.
        if (!ZRErrorIsPending())
            ctxt.SetItToEmpty();
        return;
    }
    ZRAutoRef<ZRStringRef> longId;
    if (!image->GetName(kZRPropertyLongId, longId.Out()))
        return;
    if (!ctxt.HasError())
        ctxt.SetIt(longId.Get());
}

}  // namespace

void ZRInterfaceResolveImageById(ZRExecContext& ctxt, ZRObject* object, uint32_t id)
{
    Report(ctxt, object->ResolveImageById(id));
}

void ZRInterfaceResolveImageByName(ZRExecContext& ctxt, ZRObject* object, ZRStringRef name)
{
    Report(ctxt, object->ResolveImageByName(name));
}
