// The keyed object streams. The reader undoes each piece as it arrives from the handle; the
// writer transforms its buffer just before handing it to the handle. Both clear their buffers
// before freeing them, since they held plain text.
#include "storage/keyed_object_stream.h"

#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/value.h"
#include "storage/stack_security.h"

namespace {

ZRDataRef KeyInForce()
{
    return ZRStackSecurityHasKey() ? static_cast<ZRDataRef>(ZRValueRetain(ZRStackSecurityGetKey())) : nullptr;
}

}  // namespace

ZRDecryptingObjectInputStream::ZRDecryptingObjectInputStream(ZRIOHandle* handle, uint32_t length, bool unicode)
    : ZRObjectInputStream(handle, length, unicode), m_key(KeyInForce())
{
}

ZRDecryptingObjectInputStream::~ZRDecryptingObjectInputStream()
{
    if (m_buffer != nullptr)
        ZRMemoryClearSecure(m_buffer, kZRObjectStreamBufferSize);
    ZRValueRelease(m_key);
}

ZRIOStatus ZRDecryptingObjectInputStream::Fill()
{
    uint32_t before = m_remaining;
    ZRIOStatus status = ZRObjectInputStream::Fill();
    if (status != kZRIOStatusNormal || m_key == nullptr)
        return status;
    uint32_t arrived = before - m_remaining;
    uint8_t* piece = m_buffer + m_fill - arrived;
    ZRStackSecurityTransform(m_key, m_offset, piece, piece, arrived);
    m_offset += arrived;
    return status;
}

ZREncryptingObjectOutputStream::ZREncryptingObjectOutputStream(ZRIOHandle* handle)
    : ZRObjectOutputStream(handle), m_key(KeyInForce())
{
}

ZREncryptingObjectOutputStream::~ZREncryptingObjectOutputStream()
{
    if (m_buffer != nullptr)
        ZRMemoryClearSecure(m_buffer, kZRObjectStreamBufferSize);
    ZRValueRelease(m_key);
}

ZRIOStatus ZREncryptingObjectOutputStream::Flush(bool final)
{
    // The transform keeps no bytes back, so the whole buffer goes out each time.
    if (m_key != nullptr && m_fill != 0)
        ZRStackSecurityEncodeStreamBlock(&m_position, m_key, m_buffer, m_fill, final);
    return ZRObjectOutputStream::Flush(final);
}
