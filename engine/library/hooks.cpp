// Output to "msg", the refused server output, the URL fallback, and the neutral server properties.
#include "library/hooks.h"

#include "exec/exec_context.h"
#include "foundation/string.h"
#include "library/message_box.h"
#include "foundation/value.h"

namespace {

// Reading the line endings gives this value every time, because the setter below stores nothing.
constexpr uint32_t kOutputLineEndingsDefault = 2;

}  // namespace

// Just one kind is translated. Any other passes through unchanged, so it must already be a kind
// that ZRMessageBoxPut understands. The put's own result is returned.
bool ZRHookOutput(ZRExecContext& ctxt, uint32_t kind, ZRValueRef value)
{
    // What the debugger shows goes into "msg" as a plain put does.
    return ZRMessageBoxPut(ctxt, kind == kZRHookOutputMessage ? kZRMessageBoxInto : kind, value);
}

bool ZRHookServerOutput(ZRExecContext&)
{
    // No error is thrown and no status is set here, so this false is the caller's only sign that
    // the output went nowhere.
    return false;
}

void ZRHookUrlRequestFallback(ZRExecContext&, ZRHookUrlRequest, ZRStringRef) {}

// The server getters and setters from here down share no state: a getter ignores its target and
// writes a fixed value, and a setter drops its argument. Setting 5 and then reading still gives 0.
void ZRServerGetErrorMode(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = 0;
}

void ZRServerSetErrorMode(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t) {}

void ZRServerGetOutputTextEncoding(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = 0;
}

void ZRServerSetOutputTextEncoding(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t) {}

void ZRServerGetOutputLineEndings(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = kOutputLineEndingsDefault;
}

void ZRServerSetOutputLineEndings(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t) {}

void ZRServerGetSessionLifetime(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t& value)
{
    value = 0;
}

void ZRServerSetSessionLifetime(ZRExecContext&, const ZRKeyedObjectTarget&, uint32_t) {}

void ZRServerGetSessionSavePath(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    // The caller receives a reference of its own, so the shared constant is retained first.
    // Without that, a release by the caller would give up a reference it was never handed.
    value = ZRRetain(kZREmptyString);
}

void ZRServerSetSessionSavePath(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef) {}

void ZRServerGetSessionCookieName(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(kZREmptyString);
}

void ZRServerSetSessionCookieName(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef) {}

void ZRServerGetSessionId(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = ZRRetain(kZREmptyString);
}

void ZRServerSetSessionId(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef) {}
