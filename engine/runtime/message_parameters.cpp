// Parameter lists in one block from the foundation's memory functions: the count, then the values.
#include "runtime/message_parameters.h"

#include <cassert>
#include <cstddef>
#include <new>

#include "foundation/memory.h"
#include "foundation/value.h"

// Each value is retained as it is copied in, so the list keeps its own references until Destroy
// releases them; on failure *out is left unwritten.
bool ZRMessageParameters::Create(std::span<const ZRValueRef> values, ZRMessageParameters** out)
{
    void* block;
    // Three values need the offset of m_values plus three references; an empty span still gets a
    // block, with count 0.
    if (!ZRMemoryAllocate(offsetof(ZRMessageParameters, m_values) + values.size() * sizeof(ZRValueRef), &block))
        return false;
    ZRMessageParameters* parameters = static_cast<ZRMessageParameters*>(block);
    parameters->m_count = uint32_t(values.size());
    for (size_t index = 0; index < values.size(); ++index) {
        assert(values[index] != nullptr);
        parameters->m_values[index] = ZRValueRetain(values[index]);
    }
    *out = parameters;
    return true;
}

void ZRMessageParameters::Destroy(ZRMessageParameters* parameters)
{
    if (parameters == nullptr)
        return;
    // Must precede the deallocation: the count and the references live inside the block.
    for (uint32_t index = 0; index < parameters->m_count; ++index)
        ZRValueRelease(parameters->m_values[index]);
    ZRMemoryDeallocate(parameters);
}
