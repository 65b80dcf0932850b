// Where a node stands in its script: the reader's line and a column. A statement is parsed right
// after its keyword and points at it; an expression points at the token before the reading position.
#include "syntax/expression.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"

void ZRStatement::SetPosition(ZRScriptPoint& sp)
{
    m_line = sp.GetLine();
    m_column = sp.GetTokenStartColumn();
}

ZRParseStatus ZRStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    return kZRParseNormal;
}

void ZRExpression::SetPosition(ZRScriptPoint& sp)
{
    m_line = sp.GetLine();
    m_column = sp.GetTokenColumn();
}

ZRParseStatus ZRExpression::Parse(ZRScriptPoint& sp, bool)
{
    SetPosition(sp);
    return kZRParseNormal;
}

ZRParseStatus ZRScriptPointThrowParseErrorAtNode(ZRScriptPoint& point, uint16_t code, const ZRExpression& node)
{
    return ZRScriptPointThrowParseErrorAt(point, code, node.m_line, node.m_column);
}
