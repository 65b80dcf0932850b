// Where a node stands in its script. The recorded position is filled in from the reader once it
// offers its token position; until then the base Parse operations only accept.
#include "syntax/expression.h"
#include "syntax/statement.h"

ZRParseStatus ZRStatement::Parse(ZRScriptPoint&)
{
    return kZRParseNormal;
}

ZRParseStatus ZRExpression::Parse(ZRScriptPoint&, bool)
{
    return kZRParseNormal;
}
