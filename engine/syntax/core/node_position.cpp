// Where a node stands in its script: the reader's line, and the column where the token before the
// reading position began, so that a node parsed right after its keyword points at the keyword.
#include "syntax/expression.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"

void ZRStatement::SetPosition(ZRScriptPoint& sp)
{
    m_line = sp.GetLine();
    m_column = sp.GetTokenColumn();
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
