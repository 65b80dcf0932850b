// Page-server output stubs: the engine has no output channel for them.
#include "library/server_output.h"

#include "exec/exec_context.h"
#include "library/hooks.h"

namespace {

// Puts of headers, content, markup and binary data all funnel into Refuse, which throws error 467
// unless the output hook returns true; their data arguments are unnamed and do not reach the hook.
// Include and require bypass the hook and throw at once, while the cookie form returns without an
// error.
constexpr ZRScriptErrorCode kErrorOutput = 467;
constexpr ZRScriptErrorCode kErrorInclude = 732;
constexpr ZRScriptErrorCode kErrorRequire = 735;

// Every page-server output form is refused by the output hook.
void Refuse(ZRExecContext& ctxt)
{
    if (!ZRHookServerOutput(ctxt))
        ctxt.ThrowError(kErrorOutput);
}

}  // namespace

void ZRServerExecPutHeader(ZRExecContext& ctxt, ZRStringRef, bool)
{
    Refuse(ctxt);
}

void ZRServerExecPutContent(ZRExecContext& ctxt, ZRStringRef)
{
    Refuse(ctxt);
}

void ZRServerExecPutUnicodeContent(ZRExecContext& ctxt, ZRDataRef)
{
    Refuse(ctxt);
}

void ZRServerExecPutMarkup(ZRExecContext& ctxt, ZRStringRef)
{
    Refuse(ctxt);
}

void ZRServerExecPutUnicodeMarkup(ZRExecContext& ctxt, ZRDataRef)
{
    Refuse(ctxt);
}

void ZRServerExecPutBinary(ZRExecContext& ctxt, ZRDataRef)
{
    Refuse(ctxt);
}

void ZRServerExecPutCookie(ZRExecContext&, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef, uint32_t, bool, bool)
{
}

void ZRServerExecInclude(ZRExecContext& ctxt, ZRStringRef, bool require)
{
    // The flag just picks the error: 735 for require, 732 for include.
    ctxt.ThrowError(require ? kErrorRequire : kErrorInclude);
}
