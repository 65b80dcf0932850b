// Literal nodes: a value held for the node's life and handed out as a new reference each time.
#include "syntax/literal.h"

#include "exec/exec_value.h"
#include "foundation/value.h"

ZRLiteral::~ZRLiteral()
{
    ZRValueRelease(m_value);
}

void ZRLiteral::Eval(ZRExecContext&, ZRExecValue& out)
{
    out.m_valueRef = ZRValueRetain(m_value);
    out.m_type = kZRExecValueTypeValueRef;
}

ZRLiteral* ZRLiteralCreate(ZRValueRef value)
{
    ZRLiteral* literal = new (std::nothrow) ZRLiteral(value);
    if (literal != nullptr)
        ZRValueRetain(value);
    return literal;
}
