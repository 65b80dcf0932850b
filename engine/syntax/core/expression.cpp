// The expression base: ownership of the two operands and the answers of expressions that are no
// container. Eval has no base body; every concrete class gives its own.
#include "syntax/expression.h"

#include "foundation/memory.h"

ZRExpression::~ZRExpression()
{
    delete m_left;
    delete m_right;
}

void* ZRExpression::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block;
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRExpression::operator delete(void* block) noexcept
{
    ZRMemoryDeallocate(block);
}

bool ZRExpression::EvalContainer(ZRExecContext&, ZRContainer&)
{
    return false;
}

ZRVarRef* ZRExpression::GetVariableReference()
{
    return nullptr;
}

bool ZRExpression::GetConstantNumber(double*)
{
    return false;
}

void ZRExpressionArrayDelete(ZRExpression** array, uint32_t count)
{
    while (count > 0)
        delete array[--count];
}
