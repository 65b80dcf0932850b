// Parameter records: parsing one operand and freeing a chain.
#include "exec/parameter.h"

#include "foundation/error.h"
#include "foundation/memory.h"
#include "syntax/expression.h"
#include "syntax/script_point.h"

// Manages parameter records, which own their expression and value and link into chains through
// m_next. Parse fills one record from source, while ZRParameterListCreateWithValues builds a chain
// that has values and no expressions. The destructor leaves m_next alone, so a whole chain has to
// be freed with ZRParameterListDelete.
ZRParameter::~ZRParameter()
{
    delete m_expression;
    ZRExecValueRelease(m_value);
}

void* ZRParameter::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* block;
    // Null makes the nothrow new expression skip the constructor and yield null.
    return ZRMemoryAllocate(size, &block) ? block : nullptr;
}

void ZRParameter::operator delete(void* block) noexcept
{
    ZRMemoryDeallocate(block);
}

ZRParseStatus ZRParameter::Parse(ZRScriptPoint& sp)
{
    // The position is taken first, because parsing the expression moves sp past the operand.
    m_line = sp.GetLine();
    m_column = sp.GetTokenColumn();
    if (sp.ParseExpression(false, false, &m_expression) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointThrowParseError(sp, kZRParseErrorParameter);
    return kZRParseNormal;
}

bool ZRParameterListCreateWithValues(std::span<const ZRValueRef> values, ZRParameter** out)
{
    ZRParameter* first = nullptr;
    // tail points at the link to fill next, so the first record needs no special case and an empty
    // span gives a null chain.
    ZRParameter** tail = &first;
    for (ZRValueRef value : values) {
        ZRParameter* parameter = new (std::nothrow) ZRParameter;
        if (parameter == nullptr) {
            ZRParameterListDelete(first);
            return ZRErrorThrowOutOfMemory();
        }
        parameter->SetValue(value);
        *tail = parameter;
        tail = &parameter->m_next;
    }
    *out = first;
    return true;
}

void ZRParameterListDelete(ZRParameter* first)
{
    while (first != nullptr) {
        ZRParameter* next = first->m_next;
        delete first;
        first = next;
    }
}

uint32_t ZRParameterListCountVarRefs(const ZRParameter* first)
{
    uint32_t count = 0;
    for (; first != nullptr; first = first->m_next)
        if (first->m_expression != nullptr && first->m_expression->GetVariableReference() != nullptr)
            ++count;
    return count;
}
