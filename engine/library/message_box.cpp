// Stores into the message box "msg" through the output hook. The variable announces its own
// change, so the message box is shown (or the text written headless) by the store itself.
#include "library/message_box.h"

#include "exec/exec_context.h"
#include "library/hooks.h"

namespace {

constexpr ZRScriptErrorCode kErrorOutput = 467;

// Put prepositions of the statement.
constexpr uint32_t kPrepositionAfter = 1;
constexpr uint32_t kPrepositionBefore = 4;

}  // namespace

void ZRDebuggingExecPutIntoMessageBox(ZRExecContext& ctxt, ZRValueRef value, uint32_t preposition)
{
    const uint32_t kind = preposition == kPrepositionAfter    ? kZRHookOutputAfter
                          : preposition == kPrepositionBefore ? kZRHookOutputBefore
                                                              : kZRHookOutputInto;
    if (!ZRHookOutput(ctxt, kind, value))
        ctxt.ThrowError(kErrorOutput);
}
