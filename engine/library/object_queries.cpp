// The object references and queries scripts ask for: an object reference written as text.
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "library/object_resolvers.h"
#include "syntax/script_point.h"

bool ZRInterfaceResolveObjectFromText(ZRExecContext& ctxt, ZRStringRef text, ZRObjectTarget& out)
{
    out.Clear();
    ++ZRsuppresserrors;
    ZRScriptPoint sp;
    ZRChunk chunk(false);
    if (ZRScriptPointInitWithText(sp, text) && chunk.Parse(sp, false) == kZRParseNormal) {
        const ZRExecStatus status = ctxt.GetStatus();
        chunk.GetObjectAndPart(ctxt, out, true);
        ctxt.SetStatus(status);
    }
    --ZRsuppresserrors;
    ZRErrorReset();
    return out.GetObject() != nullptr;
}
