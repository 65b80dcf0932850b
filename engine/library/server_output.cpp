// Page-server output stubs: the engine has no output channel for them.
#include "library/server_output.h"

#include "exec/exec_context.h"

namespace {

constexpr ZRScriptErrorCode kErrorOutput = 467;
constexpr ZRScriptErrorCode kErrorInclude = 732;
constexpr ZRScriptErrorCode kErrorRequire = 735;

}  // namespace

void ZRServerExecPutHeader(ZRExecContext& ctxt, ZRStringRef, bool)
{
    ctxt.ThrowError(kErrorOutput);
}

void ZRServerExecPutContent(ZRExecContext& ctxt, ZRStringRef)
{
    ctxt.ThrowError(kErrorOutput);
}

void ZRServerExecPutUnicodeContent(ZRExecContext& ctxt, ZRDataRef)
{
    ctxt.ThrowError(kErrorOutput);
}

void ZRServerExecPutMarkup(ZRExecContext& ctxt, ZRStringRef)
{
    ctxt.ThrowError(kErrorOutput);
}

void ZRServerExecPutUnicodeMarkup(ZRExecContext& ctxt, ZRDataRef)
{
    ctxt.ThrowError(kErrorOutput);
}

void ZRServerExecPutBinary(ZRExecContext& ctxt, ZRDataRef)
{
    ctxt.ThrowError(kErrorOutput);
}

void ZRServerExecPutCookie(ZRExecContext&, ZRStringRef, ZRStringRef, ZRStringRef, ZRStringRef, uint32_t, bool, bool)
{
}

void ZRServerExecInclude(ZRExecContext& ctxt, ZRStringRef, bool require)
{
    ctxt.ThrowError(require ? kErrorRequire : kErrorInclude);
}
