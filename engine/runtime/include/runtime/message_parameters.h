// The parameters of a timed message: a short, fixed sequence of values that the message carries to
// its handler. A parameter list has one owner (the pending message, then the delivery) and never
// changes once made; it holds one reference to each of its values.
#pragma once
#include <cstdint>
#include <span>

#include "foundation/types.h"

class ZRMessageParameters {
public:
    // A list holding the values in order (each retained); none of them may be null. False, with
    // out-of-memory pending, when it cannot be allocated.
    static bool Create(std::span<const ZRValueRef> values, ZRMessageParameters** out);
    // Releases the values and frees the list; null is ignored.
    static void Destroy(ZRMessageParameters* parameters);

    uint32_t GetCount() const { return m_count; }
    // The value at index (borrowed); index must be below the count.
    ZRValueRef GetValue(uint32_t index) const { return m_values[index]; }
    std::span<const ZRValueRef> GetValues() const { return {m_values, m_count}; }

    ZRMessageParameters() = delete;
    ZRMessageParameters(const ZRMessageParameters&) = delete;
    ZRMessageParameters& operator=(const ZRMessageParameters&) = delete;

private:
    uint32_t m_count;
    ZRValueRef m_values[];
};
