// The parse halves of user handler calls.
#include "syntax/handler_call.h"

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/error.h"
#include "foundation/value.h"
#include "runtime/handler_provider.h"
#include "syntax/expression_parser.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

// Gives up the reference to the name that the call nodes' constructors retained, and the
// parameters their parse collected. The handlers a lookup stored are not released here.
ZRHandlerCall::~ZRHandlerCall()
{
    ZRValueRelease(m_name);
    ZRParameterListDelete(m_parameters);
}

// Runs once the parameters are parsed, as its results decide how Call binds them.
void ZRHandlerCall::NoteParameters()
{
    m_byReferenceCount = ZRParameterListCountVarRefs(m_parameters);
    uint32_t count = 0;
    for (ZRParameter* parameter = m_parameters; parameter != nullptr; parameter = parameter->m_next)
        ++count;
    // The limit is also the size of the array in which CallWithInlineValues keeps the outer
    // values, so a longer list must take the container path. So must a list with even one
    // by-reference candidate.
    m_inlineValues = m_byReferenceCount == 0 && count <= kZRHandlerCallInlineValues;
    // Marking the lookup as done makes Call skip the running script's list, so a claimed name is
    // sent as a message and the providers are asked only if nobody handles it.
    if (ZRHandlerProviderHasHandler(m_name))
        m_flags |= kZRHandlerCallLookedUp | kZRHandlerCallProviderClaims;
}

ZRCommandCall::ZRCommandCall(ZRNameRef name)
{
    m_call.m_name = ZRRetain(name);
}

ZRParseStatus ZRCommandCall::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // An error already pending is kept as it is; the general code is thrown only when the
    // parameters failed without one.
    if (ZRStatementParseParameters(sp, &m_call.m_parameters) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, kZRParseErrorCommandCall);
    m_call.NoteParameters();
    return kZRParseNormal;
}

ZRFunctionCall::ZRFunctionCall(ZRNameRef name)
{
    m_call.m_name = ZRRetain(name);
}

ZRParseStatus ZRFunctionCall::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    if (ParseParameterList(sp, &m_call.m_parameters) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, kZRParseErrorFunctionCall);
    m_call.NoteParameters();
    return kZRParseNormal;
}

ZRCommandCall* ZRCommandCallCreate(ZRNameRef name)
{
    return new (std::nothrow) ZRCommandCall(name);
}

ZRFunctionCall* ZRFunctionCallCreate(ZRNameRef name)
{
    return new (std::nothrow) ZRFunctionCall(name);
}
