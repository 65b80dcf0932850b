// The variables a word may name where the reader stands: those of the handler being parsed, or of
// the script outside handlers, declared on first use when none is found.
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "syntax/script_point.h"

namespace {

// Declares the name where the point reads: a local of the handler, else a script local that gets
// its value at once. A null initial value makes a variable reading as its own name. No match where
// the point declares nothing.
ZRParseStatus Declare(ZRScriptPoint& sp, ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out)
{
    if (!sp.DeclaresVariables())
        return kZRParseNoMatch;
    if (ZRScriptHandler* handler = sp.GetHandler())
        return handler->NewVariable(name, initialValue, out);
    if (ZRScriptHandlerList* list = sp.GetHandlerList())
        return list->NewScriptLocal(name, initialValue, out, true);
    return kZRParseNoMatch;
}

}  // namespace

thread_local uint32_t ZRScriptPoint::s_wordLookups = 0;

ZRParseStatus ZRScriptPoint::FindVariable(ZRNameRef name, ZRVarRef** out)
{
    ++s_wordLookups;
    if (m_handler != nullptr)
        return m_handler->FindVariable(name, out);
    if (m_handlerList != nullptr)
        return ZRScriptHandlerListFindVariable(m_handlerList, name, false, out);
    return kZRParseNoMatch;
}

ZRParseStatus ZRScriptPoint::FindOrDeclareVariable(ZRNameRef name, ZRValueRef initialValue, ZRVarRef** out)
{
    const ZRParseStatus found = FindVariable(name, out);
    if (found != kZRParseNoMatch)
        return found;
    return Declare(*this, name, initialValue, out);
}

ZRParseStatus ZRScriptPoint::FindOrDeclareImplicitVariable(ZRNameRef name, ZRVarRef** out)
{
    const ZRParseStatus found = FindVariable(name, out);
    if (found != kZRParseNoMatch)
        return found;
    return Declare(*this, name, nullptr, out);
}
