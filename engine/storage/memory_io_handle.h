// The memory kind of I/O handle: a reader over bytes it does not own, or a growable writer that
// owns its buffer. The writer grows by doubling below 8 MiB and by an eighth, in whole MiB, above.
#pragma once
#include <cstdint>

#include "platform/io_handle.h"

class ZRMemoryIOHandle : public ZRIOHandle {
public:
    // A writer, empty.
    ZRMemoryIOHandle() = default;
    // A reader over length bytes (borrowed: never written, truncated or freed).
    ZRMemoryIOHandle(const void* bytes, uint64_t length);

    void Close() override;
    bool IsExhausted() override { return m_exhausted; }
    bool Read(void* buffer, uint64_t count, uint64_t* outRead) override;
    bool Write(const void* bytes, uint64_t count) override;
    bool Seek(int64_t offset, int32_t origin) override;
    bool Truncate() override;
    bool Sync() override { return true; }
    bool Flush() override { return true; }
    bool PutBack(uint8_t byte) override;
    uint64_t Tell() override { return m_position; }
    void* GetFilePointer() override { return m_buffer; }
    uint64_t GetFileSize() override { return m_length; }
    bool TakeBuffer(void** outBuffer, uint64_t* outLength) override;
    bool Peek(const uint8_t** outBytes, uint64_t* outCount) override
    {
        *outBytes = m_buffer + m_position;
        *outCount = m_length - m_position;
        return true;
    }

    uint64_t GetCapacity() const { return m_capacity; }
    // The capacity a writer grows to when it must hold need bytes.
    static uint64_t GrownCapacity(uint64_t need);

protected:
    ~ZRMemoryIOHandle() override = default;

    uint8_t* m_buffer = nullptr;
    uint64_t m_position = 0;
    uint64_t m_length = 0;
    uint64_t m_capacity = 0;  // of an owned buffer
    bool m_borrowed = false;
    bool m_exhausted = false;
};
