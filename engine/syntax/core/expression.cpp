// The expression base: ownership of the two operands and the answers of expressions that are no
// container. Eval has no base body; every concrete class gives its own.
#include "syntax/expression.h"

#include "foundation/memory.h"

ZRExpression::~ZRExpression()
{
    delete m_left;
    delete m_right;
}

namespace {

// Under a memory checker every node is its own allocation, so that stray uses are caught.
constexpr bool kReuseNodes = !kZRMemoryChecked;

// Freed nodes by size in steps of 16 bytes, up to 512 bytes; larger ones go back at once.
constexpr size_t kNodeStep = 16;
constexpr size_t kNodeClasses = 33;

struct FreeNode {
    FreeNode* m_next;
};

FreeNode* s_freeNodes[kNodeClasses] = {};

size_t NodeClass(size_t size)
{
    return (size + kNodeStep - 1) / kNodeStep;
}

}  // namespace

void* ZRExpression::operator new(size_t size, const std::nothrow_t&) noexcept
{
    const size_t nodeClass = NodeClass(size);
    if (kReuseNodes && nodeClass < kNodeClasses) {
        if (FreeNode* node = s_freeNodes[nodeClass]) {
            s_freeNodes[nodeClass] = node->m_next;
            return node;
        }
        size = nodeClass * kNodeStep;
    }
    void* block;
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRExpression::operator delete(void* block, size_t size) noexcept
{
    const size_t nodeClass = NodeClass(size);
    if (kReuseNodes && block != nullptr && nodeClass < kNodeClasses) {
        FreeNode* node = static_cast<FreeNode*>(block);
        node->m_next = s_freeNodes[nodeClass];
        s_freeNodes[nodeClass] = node;
        return;
    }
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

bool ZRExpression::EvalKeyName(ZRExecContext&, ZRNameRef*)
{
    return false;
}

bool ZRExpression::EvalKeyText(ZRExecContext& ctxt, ZRKeyText&, ZRNameRef* out)
{
    return EvalKeyName(ctxt, out);
}

void ZRExpressionArrayDelete(ZRExpression** array, uint32_t count)
{
    while (count > 0)
        delete array[--count];
}
