// What the fuzz targets share: bringing the foundation (or the whole engine, with a main stack
// already open so nothing read runs as a plain script) up once, and cutting an input into parts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "exec/error_list.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foundation.h"
#include "foundation/system.h"

namespace fuzz {

inline int StartFoundation()
{
    return ZRFoundationInitialize() && ZRSInitialize() ? 0 : 1;
}

// How often each byte value occurs: writers that store an array's keys in the order of its slots
// write the same contents in another order, so two writings are compared as collections of bytes.
inline std::vector<uint32_t> ByteCounts(const void* bytes, size_t length)
{
    std::vector<uint32_t> counts(256);
    for (size_t i = 0; i < length; ++i)
        ++counts[static_cast<const uint8_t*>(bytes)[i]];
    return counts;
}

inline std::vector<uint32_t> ByteCounts(ZRDataRef data)
{
    return ByteCounts(ZRDataGetBytePtr(data), ZRDataGetLength(data));
}

// Forgets what an input left behind: the pending error and the script error lists, which would
// otherwise grow from one input to the next.
inline void Forget()
{
    ZRErrorListClear(&ZRexecerrors);
    ZRErrorListClear(&ZRparseerrors);
    ZRErrorReset();
}

// The input, taken from the front a piece at a time; reading past the end gives empty pieces and
// zero bytes, so every input means something.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }
    // The bytes up to the next zero byte (which is dropped), or to the end.
    std::string_view Part()
    {
        size_t length = 0;
        while (length < m_size && m_data[length] != 0)
            ++length;
        std::string_view part(reinterpret_cast<const char*>(m_data), length);
        size_t used = length < m_size ? length + 1 : length;
        m_data += used;
        m_size -= used;
        return part;
    }
    const uint8_t* Rest() const { return m_data; }
    size_t RestSize() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace fuzz
