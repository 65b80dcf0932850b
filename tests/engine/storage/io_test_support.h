// Helpers of the storage tests: memory writers whose bytes a test compares, and readers over
// byte vectors.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "storage/io_handle.h"

namespace storage_test {

using Bytes = std::vector<uint8_t>;

// A handle closed at the end of the scope, with the bytes a reader reads kept alive beside it.
class Handle {
public:
    explicit Handle(ZRIOHandle* handle) : m_handle(handle) {}
    explicit Handle(Bytes bytes) : m_bytes(std::move(bytes))
    {
        m_handle = ZRIOHandleCreateMemoryReader(m_bytes.data(), m_bytes.size());
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { ZRIOHandleRelease(&m_handle); }
    ZRIOHandle* Get() const { return m_handle; }

private:
    Bytes m_bytes;
    ZRIOHandle* m_handle;
};

inline Handle Writer()
{
    return Handle(ZRIOHandleCreateMemoryWriter());
}

inline Handle Reader(Bytes bytes)
{
    return Handle(std::move(bytes));
}

// What the writer holds so far.
inline Bytes Written(ZRIOHandle* handle)
{
    auto* bytes = static_cast<const uint8_t*>(handle->GetFilePointer());
    return Bytes(bytes, bytes + handle->GetFileSize());
}

}  // namespace storage_test
