// The object input stream: a 16 KiB window over the extended data block, filled from the handle
// as bytes are consumed. Counts read from the block are never believed beyond the bytes the block
// still holds; native strings grow with the bytes that actually arrive.
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string_encoding.h"
#include "storage/io_primitives.h"
#include "storage/object_stream.h"
#include "storage/text_encoding.h"

// No buffer is allocated yet; the first Fill does that. From then on m_position to m_end are
// loaded bytes not yet consumed, and m_remaining counts the bytes of the block still to be fetched
// from the handle.
ZRObjectInputStream::ZRObjectInputStream(ZRIOHandle* handle, uint32_t length, bool unicode)
    : m_handle(handle), m_remaining(length), m_unicode(unicode)
{
}

ZRObjectInputStream::~ZRObjectInputStream()
{
    ZRMemoryDeallocate(m_buffer);
}

ZRIOStatus ZRObjectInputStream::Fill()
{
    // This test comes before the allocation, so an empty block never takes a buffer. It also keeps
    // the stream from reading past its block into whatever follows.
    if (m_remaining == 0)
        return kZRIOStatusEOF;
    if (m_buffer == nullptr && !ZRMemoryAllocate(kZRObjectStreamBufferSize, reinterpret_cast<void**>(&m_buffer)))
        return kZRIOStatusError;
    // Unread bytes move to the front to make room; the two ranges may overlap, hence memmove.
    std::memmove(m_buffer, m_buffer + m_position, m_fill - m_position);
    m_end -= m_position;
    m_fill -= m_position;
    // The mark moves with the bytes and may become negative once its byte has left the window: a
    // mark at 100 is -16284 after 16384 bytes are dropped. Skip counts on this, so the field must
    // stay signed.
    m_mark -= int32_t(m_position);
    m_position = 0;
    // The request is limited by both the block and the free space. A block of 20000 bytes read in
    // order takes 16384 first and 3616 next.
    uint32_t n = m_remaining < kZRObjectStreamBufferSize - m_fill ? m_remaining : kZRObjectStreamBufferSize - m_fill;
    ZRIOStatus status = ZRIORead(m_buffer + m_fill, n, m_handle);
    if (status != kZRIOStatusNormal)
        return status;
    // The counts change only after a successful read, so a failed one does not make unread bytes
    // look loaded.
    m_fill += n;
    m_end += n;
    m_remaining -= n;
    return kZRIOStatusNormal;
}

ZRIOStatus ZRObjectInputStream::Read(void* buffer, uint32_t count)
{
    // A null buffer consumes the bytes without copying them, which is how Skip moves on. If the
    // block ends midway, the bytes before that point are already consumed and copied.
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count != 0) {
        if (m_position == m_end) {
            ZRIOStatus status = Fill();
            if (status != kZRIOStatusNormal)
                return status;
        }
        uint32_t step = count < m_end - m_position ? count : m_end - m_position;
        if (bytes != nullptr) {
            std::memcpy(bytes, m_buffer + m_position, step);
            bytes += step;
        }
        m_position += step;
        count -= step;
    }
    return kZRIOStatusNormal;
}

template <typename T>
ZRIOStatus ZRObjectInputStream::ReadBigEndian(T* out)
{
    // Each byte is shifted in from the right, so 0x12 then 0x34 gives 0x1234 on any host. T has to
    // be unsigned; the signed readers cast their pointer, and 0xFFFE arrives as -2. *out is
    // untouched on failure.
    uint8_t bytes[sizeof(T)];
    ZRIOStatus status = Read(bytes, sizeof bytes);
    if (status != kZRIOStatusNormal)
        return status;
    T value = 0;
    for (uint8_t byte : bytes)
        value = T(value << 8 | byte);
    *out = value;
    return kZRIOStatusNormal;
}

ZRIOStatus ZRObjectInputStream::ReadTag(uint32_t* outType, uint32_t* outLength, uint32_t* outHeaderSize)
{
    uint32_t first;
    ZRIOStatus status = ReadUInt32(&first);
    if (status != kZRIOStatusNormal)
        return status;
    // With the top bit clear, one word holds everything: 0x00000C05 is type 5, length 12.
    if ((first & 0x80000000) == 0) {
        *outType = first & 0xFF;
        *outLength = (first >> 8) & 0x7FFFFF;
        *outHeaderSize = 4;
        return kZRIOStatusNormal;
    }
    // The second word carries the upper 24 bits of the type and the upper 8 of the length.
    // 0x80000123 followed by 0x01000001 gives type 0x123 and length 0x800001.
    uint32_t second;
    status = ReadUInt32(&second);
    if (status != kZRIOStatusNormal)
        return status;
    *outType = (first & 0xFF) | (second & 0xFFFFFF) << 8;
    *outLength = ((first >> 8) & 0x7FFFFF) | (second >> 24) << 23;
    *outHeaderSize = 8;
    return kZRIOStatusNormal;
}

ZRIOStatus ZRObjectInputStream::ReadUInt8(uint8_t* out)
{
    return ReadBigEndian(out);
}

ZRIOStatus ZRObjectInputStream::ReadInt8(int8_t* out)
{
    return ReadBigEndian(reinterpret_cast<uint8_t*>(out));
}

ZRIOStatus ZRObjectInputStream::ReadUInt16(uint16_t* out)
{
    return ReadBigEndian(out);
}

ZRIOStatus ZRObjectInputStream::ReadInt16(int16_t* out)
{
    return ReadBigEndian(reinterpret_cast<uint16_t*>(out));
}

ZRIOStatus ZRObjectInputStream::ReadUInt32(uint32_t* out)
{
    return ReadBigEndian(out);
}

ZRIOStatus ZRObjectInputStream::ReadInt32(int32_t* out)
{
    return ReadBigEndian(reinterpret_cast<uint32_t*>(out));
}

ZRIOStatus ZRObjectInputStream::ReadUInt64(uint64_t* out)
{
    return ReadBigEndian(out);
}

ZRIOStatus ZRObjectInputStream::ReadFloat64(double* out)
{
    uint64_t bits;
    ZRIOStatus status = ReadUInt64(&bits);
    if (status == kZRIOStatusNormal)
        std::memcpy(out, &bits, sizeof bits);
    return status;
}

ZRIOStatus ZRObjectInputStream::ReadColor(ZRColor* out)
{
    // The parts gather in a local, so *out is never left half changed.
    ZRColor color;
    ZRIOStatus status = ReadUInt16(&color.red);
    if (status == kZRIOStatusNormal)
        status = ReadUInt16(&color.green);
    if (status == kZRIOStatusNormal)
        status = ReadUInt16(&color.blue);
    if (status == kZRIOStatusNormal)
        *out = color;
    return status;
}

ZRIOStatus ZRObjectInputStream::ReadNative(ZRStringRef* out, bool translate)
{
    // The text runs to the next zero byte, across refills; it grows as its bytes arrive.
    uint8_t* text = nullptr;
    uint32_t length = 0, capacity = 0;
    ZRIOStatus status;
    for (;;) {
        // If the block ends before a zero byte, Fill's end-of-file status is returned and no
        // string is made.
        if (m_position == m_end && (status = Fill()) != kZRIOStatusNormal)
            break;
        const uint8_t* start = m_buffer + m_position;
        auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, m_end - m_position));
        uint32_t step = uint32_t((zero ? zero : m_buffer + m_end) - start);
        if (length + step > capacity) {
            // Capacity doubles unless more is needed at once: from 10, a need of 12 gives 20 and a
            // need of 50 gives 50. Long texts are thus not moved at every refill.
            uint32_t grown = capacity * 2 > length + step ? capacity * 2 : length + step;
            void* moved;
            if (!ZRMemoryReallocate(text, grown, &moved)) {
                status = kZRIOStatusError;
                break;
            }
            text = static_cast<uint8_t*>(moved);
            capacity = grown;
        }
        // A string that starts with its zero byte gets here with text still null, so the copy is
        // skipped.
        if (step != 0)
            std::memcpy(text + length, start, step);
        length += step;
        // The zero byte is consumed but does not count as text, which leaves the position on the
        // next field.
        m_position += step + (zero ? 1 : 0);
        if (zero) {
            if (translate && ZRtranslatecharset)
                ZRCharsetTranslateBuffer(text, length);
            status = ZRStringCreateWithBytes(text, length, kZRStringEncodingNative, false, out) ? kZRIOStatusNormal
                                                                                              : kZRIOStatusError;
            break;
        }
    }
    ZRMemoryDeallocate(text);
    return status;
}

ZRIOStatus ZRObjectInputStream::ReadString(ZRStringRef* out, bool unicode)
{
    // Native text ends at a zero byte; the unicode form has a four-byte count, then that many
    // bytes of UTF-8.
    if (!unicode)
        return ReadNative(out, false);
    uint32_t count;
    ZRIOStatus status = ReadUInt32(&count);
    if (status != kZRIOStatusNormal)
        return status;
    // The count is tested before the allocation, so a damaged one cannot ask for gigabytes.
    if (count > BytesLeft())
        return kZRIOStatusError;
    void* bytes;
    if (!ZRMemoryAllocate(count, &bytes))
        return kZRIOStatusError;
    status = Read(bytes, count);
    if (status == kZRIOStatusNormal && !ZRStringCreateWithBytes(bytes, count, kZRStringEncodingUTF8, false, out))
        status = kZRIOStatusError;
    ZRMemoryDeallocate(bytes);
    return status;
}

ZRIOStatus ZRObjectInputStream::ReadName(ZRNameRef* out, bool unicode)
{
    ZRAutoRef<ZRStringRef> string;
    ZRIOStatus status = ReadString(string.Out(), unicode);
    if (status != kZRIOStatusNormal)
        return status;
    return ZRNameCreate(string.Get(), out) ? kZRIOStatusNormal : kZRIOStatusError;
}

ZRIOStatus ZRObjectInputStream::ReadTranslatedString(ZRStringRef* out)
{
    return ReadNative(out, true);
}

ZRIOStatus ZRObjectInputStream::Mark()
{
    // The mark is an offset into the window, not into the block; Fill adjusts it whenever the
    // window moves.
    m_mark = int32_t(m_position);
    return kZRIOStatusNormal;
}

ZRIOStatus ZRObjectInputStream::Skip(uint32_t count)
{
    // The count runs from the mark, not from the current position. With the mark at 100 and 30
    // bytes read since, Skip(50) moves on by 20, while Skip(20) fails because it would go
    // backwards. The sum is made in 64 bits so that a large count cannot wrap.
    int64_t target = int64_t(m_mark) + count;
    if (target < int64_t(m_position))
        return kZRIOStatusError;
    uint64_t ahead = uint64_t(target - int64_t(m_position));
    if (ahead > BytesLeft())
        return kZRIOStatusEOF;
    return Read(nullptr, uint32_t(ahead));
}

ZRIOStatus ZRObjectInputStream::Flush()
{
    if (m_remaining == 0)
        return kZRIOStatusNormal;
    // Bytes in the window have already left the handle, so only the unfetched rest is passed over:
    // with 16384 of 20000 loaded, 3616. This leaves the handle at the end of the block.
    ZRIOStatus status = ZRIOSeekRelative(m_handle, m_remaining);
    if (status == kZRIOStatusNormal)
        m_remaining = 0;
    return status;
}

ZRIOStatus ZRObjectStreamReadInt32(ZRObjectInputStream* stream, int32_t* out)
{
    return stream->ReadInt32(out);
}
