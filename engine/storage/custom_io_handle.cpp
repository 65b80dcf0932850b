// Custom handles: read-only streams whose reads, tells and seeks are a caller's callbacks (the
// capsule hands out its large sections this way). Writing, truncating, putting back, taking the
// buffer and seeking from the end are refused.
#include "storage/io_handle.h"

namespace {

class CustomIOHandle final : public ZRIOHandle {
public:
    CustomIOHandle(const ZRCustomIOCallbacks* callbacks, void* context) : m_callbacks(callbacks), m_context(context) {}

    void Close() override { delete this; }
    bool IsExhausted() override { return m_exhausted; }

    bool Read(void* buffer, uint64_t count, uint64_t* outRead) override
    {
        *outRead = 0;
        if (m_callbacks->read == nullptr)
            return false;
        uint32_t status = m_callbacks->read(m_context, buffer, count, outRead);
        m_exhausted = status == kZRIOStatusEOF;
        return status == kZRIOStatusNormal;
    }

    bool Write(const void*, uint64_t) override { return false; }

    bool Seek(int64_t offset, int32_t origin) override
    {
        if (origin < 0)
            return false;
        m_exhausted = false;
        if (origin == 0)
            return m_callbacks->seekRelative(m_context, offset) == kZRIOStatusNormal;
        return offset >= 0 && m_callbacks->seekAbsolute(m_context, uint64_t(offset)) == kZRIOStatusNormal;
    }

    bool Truncate() override { return false; }
    bool Sync() override { return true; }
    bool Flush() override { return true; }
    bool PutBack(uint8_t) override { return false; }
    uint64_t Tell() override { return m_callbacks->tell(m_context); }
    void* GetFilePointer() override { return nullptr; }
    uint64_t GetFileSize() override { return 0; }
    bool TakeBuffer(void**, uint64_t*) override { return false; }

private:
    const ZRCustomIOCallbacks* m_callbacks;
    void* m_context;
    bool m_exhausted = false;
};

}  // namespace

ZRIOHandle* ZRIOHandleCreateCustom(const ZRCustomIOCallbacks* callbacks, void* context)
{
    return new (std::nothrow) CustomIOHandle(callbacks, context);
}
