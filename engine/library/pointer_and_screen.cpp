// Pointer, key and screen queries: each reads the screen once and formats the answer.
#include "library/pointer_and_screen.h"

#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/ui_context.h"

namespace {

constexpr ZRScriptErrorCode kErrorAborted = 624;

}  // namespace

bool ZRInterfaceEvalMouse(ZRExecContext& ctxt, uint32_t button, ZRStringRef* out)
{
    bool abort = false;
    const bool down = ZRscreen != nullptr && ZRscreen->GetMouseButtonState(uint16_t(button), &abort);
    ZRStringRef answer = ZRSTR(down ? "down" : "up");
    if (answer == nullptr) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    *out = ZRRetain(answer);
    if (abort) {
        ctxt.ThrowError(kErrorAborted);
        return false;
    }
    return true;
}
