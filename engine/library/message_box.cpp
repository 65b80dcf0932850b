// Stores into the message box "msg". The variable announces its own change, so the message box
// is shown (or the text written headless) by the store itself.
#include "library/message_box.h"

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"

namespace {

constexpr ZRScriptErrorCode kErrorOutput = 467;

// Put prepositions of the statement.
constexpr uint32_t kPrepositionAfter = 1;
constexpr uint32_t kPrepositionBefore = 4;

}  // namespace

bool ZRMessageBoxPut(ZRExecContext& ctxt, uint32_t mode, ZRValueRef value)
{
    ZRPutMode putMode;
    switch (mode) {
    case kZRMessageBoxInto:
        putMode = kZRPutInto;
        break;
    case kZRMessageBoxAfter:
        putMode = kZRPutAfter;
        break;
    case kZRMessageBoxBefore:
        putMode = kZRPutBefore;
        break;
    default:
        return false;
    }
    if (ZRmessagevariable == nullptr)
        return false;
    const ZRExecStatus status = ctxt.GetStatus();
    if (!ZRmessagevariable->PutValue(ctxt, value, putMode)) {
        ctxt.SetStatus(status);
        return false;
    }
    return true;
}

void ZRDebuggingExecPutIntoMessageBox(ZRExecContext& ctxt, ZRValueRef value, uint32_t preposition)
{
    const uint32_t mode = preposition == kPrepositionAfter    ? kZRMessageBoxAfter
                          : preposition == kPrepositionBefore ? kZRMessageBoxBefore
                                                              : kZRMessageBoxInto;
    if (!ZRMessageBoxPut(ctxt, mode, value))
        ctxt.ThrowError(kErrorOutput);
}
