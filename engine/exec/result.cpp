// The result variable and the engine's variables. Stores into the result never fail towards the
// caller: a value that cannot be stored leaves the result as it was.
#include "exec/result.h"

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "reference_cache_private.h"

ZRVariable* ZRresult = nullptr;
ZRVariable* ZRurlresult = nullptr;
ZRVariable* ZRdialogdata = nullptr;
ZRVariable* ZRmessagevariable = nullptr;
ZRVariable* ZReachvariable = nullptr;
uint32_t ZRresultmode = 0;

namespace {

void StoreResult(ZRValueRef value, uint32_t mode)
{
    ZRresultmode = mode;
    if (ZRresult != nullptr && !ZRVariableSetValue(ZRresult, value))
        ZRErrorReset();
}

// Engine code without a context (the start-up) stores texts here too.
bool StoreCString(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    if (!ZRStringCreateWithCString(text, string.Out())) {
        ZRErrorReset();
        return false;
    }
    StoreResult(string.Get(), 0);
    return true;
}

}  // namespace

bool ZRExecVariablesInitialize()
{
    // A run starts with no "exit to top" (or "quit") of an earlier one pending.
    ZRexittotop = false;
    return ZRVariableCreateWithName(ZRNAME("ZRresult"), &ZRresult) &&
           ZRVariableCreateWithName(ZRNAME("ZRurlresult"), &ZRurlresult) &&
           ZRVariableCreateWithName(ZRNAME("ZRdialogdata"), &ZRdialogdata) &&
           ZRVariableEnsureGlobal(ZRNAME("msg"), &ZRmessagevariable) &&
           (ZRmessagevariable->SetMessageVariable(true), ZRVariableEnsureGlobal(ZRNAME("each"), &ZReachvariable));
}

void ZRExecVariablesFinalize()
{
    for (ZRVariable** variable : {&ZRresult, &ZRurlresult, &ZRdialogdata}) {
        delete *variable;
        *variable = nullptr;
    }
    ZRmessagevariable = nullptr;
    ZReachvariable = nullptr;
    ZRVariableDeleteGlobals();
    ZRresultmode = 0;
    ZRErrorListClear(&ZRparseerrors);
    ZRErrorListClear(&ZRexecerrors);
    ZRKeptReferencesClear();
}

void ZRExecContextSetResult(ZRExecContext*, ZRValueRef value)
{
    StoreResult(value, 0);
}

void ZRExecContextSetResultToCString(ZRExecContext*, const char* text)
{
    StoreCString(text);
}

bool ZRExecContext::SetResultToCString(const char* text)
{
    return StoreCString(text);
}

void ZRExecContextSetResultForIt(ZRExecContext*, ZRValueRef value)
{
    StoreResult(value, 1);
}

void ZRExecContextSetResultAndClearIt(ZRExecContext*, ZRValueRef value)
{
    StoreResult(value, 2);
}
