// What a constant's name stands for in an expression: a literal node holding the constant's value,
// found among the constants of the handler being parsed and then of its script.
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/name.h"
#include "syntax/literal.h"

ZRParseStatus ZRScriptConstantCreateLiteral(ZRValueRef value, ZRExpression** out)
{
    ZRLiteral* literal = ZRLiteralCreate(value);
    if (literal == nullptr)
        return kZRParseError;
    *out = literal;
    return kZRParseNormal;
}

ZRParseStatus ZRScriptHandler::FindConstant(ZRNameRef name, ZRExpression** out)
{
    for (const ZRScriptConstantInfo& constant : m_constants)
        if (ZRNameIsEqualToCaseless(constant.name, name))
            return ZRScriptConstantCreateLiteral(constant.value, out);
    if (m_handlerList == nullptr)
        return kZRParseNoMatch;
    return m_handlerList->FindConstant(name, out);
}

ZRParseStatus ZRScriptHandlerList::FindConstant(ZRNameRef name, ZRExpression** out)
{
    for (const ZRScriptConstantInfo& constant : m_constants)
        if (ZRNameIsEqualToCaseless(constant.name, name))
            return ZRScriptConstantCreateLiteral(constant.value, out);
    return kZRParseNoMatch;
}
