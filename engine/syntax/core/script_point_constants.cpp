// The constants a word may name, as literal nodes for the expression parser.
#include "foundation/auto_ref.h"
#include "syntax/literal.h"
#include "syntax/script_point.h"

// TODO(18): constants of the handler being parsed and of its script, through
// ZRScriptHandler::FindConstant once it is built; until then only
// the built-in constants are found.
ZRParseStatus ZRScriptPoint::FindConstant(ZRExpression** out)
{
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
