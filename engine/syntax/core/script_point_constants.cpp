// The constants a word may name, as literal nodes for the expression parser: those of the handler
// being parsed and of its script, then the built-in ones.
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "syntax/literal.h"
#include "syntax/script_point.h"

ZRParseStatus ZRScriptPoint::FindConstant(ZRExpression** out)
{
    if (m_lastSymbol == kZRScriptSymbolQuote)
        return kZRParseNoMatch;
    ++s_wordLookups;
    if (m_tokenLength > 0 && (m_handler != nullptr || m_handlerList != nullptr)) {
        ZRNameRef name;
        if (!ZRScriptPointGetTokenName(*this, &name))
            return kZRParseError;
        const ZRParseStatus found =
            m_handler != nullptr ? m_handler->FindConstant(name, out) : m_handlerList->FindConstant(name, out);
        if (found != kZRParseNoMatch)
            return found;
    }
    const ZRScriptConstant* constant = LookupBuiltinConstant();
    if (constant == nullptr)
        return kZRParseNoMatch;
    ZRAutoRef<ZRValueRef> value;
    if (!ZRScriptConstantCreateValue(*constant, value.Out()))
        return kZRParseError;
    ZRLiteral* literal = new (std::nothrow) ZRLiteral(value.Get());
    if (literal == nullptr)
        return kZRParseError;
    (void)value.Take();
    *out = literal;
    return kZRParseNormal;
}
