#include "library/multimedia.h"

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "system/system.h"

void ZRMultimediaEvalMciSendString(ZRExecContext& ctxt, ZRStringRef command, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> reply;
    bool error = false;
    if (!ZRSystemSendMCIString(command, reply.Out(), &error)) {
        ZRErrorReset();
        *out = ZRRetain(ZRSTR(""));
        return;
    }
    if (error) {
        ZRExecContextSetResult(&ctxt, reply.Get());
        *out = ZRRetain(ZRSTR(""));
        return;
    }
    ZRExecContextClearResult(&ctxt);
    *out = reply.Take();
}
