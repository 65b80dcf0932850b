// The mode hooks that answer from the engine's state.
#include "mode/mode_hooks.h"

#include "exec/error_list.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr ZRScriptErrorCode kZRScriptErrorDoFormUnavailable = 702;

}  // namespace

bool ZRModeGetEnvironment(ZRStringRef* out)
{
    return ZRStringCreateWithCString(ZRnoui ? "installer command line" : "installer", out);
}

bool ZRModeGetEngineFolder(ZRStringRef* out)
{
    // A folder not yet set reads as the empty string, so a successful call still hands back a
    // string.
    return ZRStringCopy(ZRenginefolder != nullptr ? ZRenginefolder : kZREmptyString, out);
}

// Only the home stack is refused, which start-up makes the project's main stack; null and every
// other stack get the normal status.
ZRIOStatus ZRModeCanSaveStack(ZRObject* stack)
{
    if (stack == nullptr || !ZRhomestack.Refers(stack))
        return kZRIOStatusNormal;
    ZRExecContextSetResultToCString(nullptr, "can't save into installer");
    return kZRIOStatusError;
}

bool ZRModeGetStartupErrorMessage(const char** outTitle, ZRStringRef* outReason)
{
    *outTitle = "Initialization Error";
    // The reason is whatever start-up last left in the result variable, so nothing may clear it
    // before this call; a cleared result or a value that is not a string gives "unknown reason".
    ZRValueRef value = ZRresult != nullptr && !ZRresult->IsClear() ? ZRresult->GetValueRef() : nullptr;
    if (value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeString)
        return ZRStringCopy(static_cast<ZRStringRef>(value), outReason);
    return ZRStringCreateWithCString("unknown reason", outReason);
}

// Start-up must set the default stack first, since its name becomes the identity; false, as when
// no "relaunch" handler exists, makes start-up skip the relaunch check.
bool ZRModeGetRelaunchIdentity(ZRStringRef* outName)
{
    ZRObject* stack = ZRdefaultstack.Get();
    if (stack == nullptr || !stack->HandlesMessage(ZREngineName<"relaunch">()))
        return false;
    return ZRStringCopy(ZRNameGetString(stack->GetName()), outName);
}

bool ZRModeExecDoForm(ZRStringRef)
{
    ZRexecerrors.AddAtPosition(kZRScriptErrorDoFormUnavailable, 0, 0);
    return false;
}
