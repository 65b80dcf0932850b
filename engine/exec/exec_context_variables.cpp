// The running handler's "it" and the lookup of variables by name at run time, for the context's
// handler or, outside handlers, its script.
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "foundation/string.h"

ZRVarRef* ZRExecContext::GetIt() const
{
    return m_handler != nullptr ? m_handler->GetItReference() : nullptr;
}

bool ZRExecContext::SetItToEmpty()
{
    return SetIt(kZREmptyString);
}

bool ZRExecContext::SetIt(ZRValueRef value)
{
    ZRVarRef* it = GetIt();
    return it == nullptr || it->Set(*this, value, kZRPutInto);
}

bool ZRExecContext::SetItToExecValue(ZRExecValue& value)
{
    ZRVarRef* it = GetIt();
    if (it == nullptr) {
        ZRExecValueRelease(value);
        return true;
    }
    return it->SetExecValue(*this, value, kZRPutInto);
}

ZRVarRef* ZRExecContext::FindVariable(ZRNameRef name)
{
    ZRVarRef* reference = nullptr;
    ZRParseStatus found = kZRParseNoMatch;
    if (m_handler != nullptr)
        found = m_handler->FindVariable(name, &reference);
    else if (m_handlerList != nullptr)
        found = ZRScriptHandlerListFindVariable(m_handlerList, name, false, &reference);
    return found == kZRParseNormal ? reference : nullptr;
}
