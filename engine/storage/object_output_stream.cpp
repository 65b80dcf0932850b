// The object output stream: fields gather in a 16 KiB buffer that goes to the handle whenever it
// is full, and on the owner's final flush.
#include <cstring>

#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_search.h"
#include "storage/object_stream.h"

// A constructor cannot return a status, so a failed allocation is kept as a null buffer and
// reported by the first Write that follows.
ZRObjectOutputStream::ZRObjectOutputStream(ZRIOHandle* handle) : m_handle(handle)
{
    if (!ZRMemoryAllocate(kZRObjectStreamBufferSize, reinterpret_cast<void**>(&m_buffer)))
        m_buffer = nullptr;
}

// Nothing is written here. Bytes still in the buffer are lost unless the owner has called Flush
// and seen it succeed.
ZRObjectOutputStream::~ZRObjectOutputStream()
{
    ZRMemoryDeallocate(m_buffer);
}

ZRIOStatus ZRObjectOutputStream::Flush(bool)
{
    if (m_fill == 0)
        return kZRIOStatusNormal;
    ZRIOStatus status = ZRIOWriteBytes(m_buffer, m_fill, m_handle);
    // The buffer is emptied only on success, so m_flushed plus m_fill stays the number of bytes
    // accepted so far.
    if (status == kZRIOStatusNormal) {
        m_flushed += m_fill;
        m_fill = 0;
    }
    return status;
}

ZRIOStatus ZRObjectOutputStream::Write(const void* data, uint32_t count)
{
    if (m_buffer == nullptr)
        return kZRIOStatusError;
    auto* bytes = static_cast<const uint8_t*>(data);
    while (count != 0) {
        // A full buffer goes out only when another byte arrives: a first write of exactly 16384
        // bytes stays in memory until the next write or flush.
        if (m_fill == kZRObjectStreamBufferSize) {
            ZRIOStatus status = Flush(false);
            if (status != kZRIOStatusNormal)
                return status;
        }
        uint32_t step = count < kZRObjectStreamBufferSize - m_fill ? count : kZRObjectStreamBufferSize - m_fill;
        std::memcpy(m_buffer + m_fill, bytes, step);
        m_fill += step;
        bytes += step;
        count -= step;
    }
    return kZRIOStatusNormal;
}

template <typename T>
ZRIOStatus ZRObjectOutputStream::WriteBigEndian(T value)
{
    uint8_t bytes[sizeof(T)];
    // The highest byte goes first: 0x1234 is shifted by 8 for 0x12, then by 0 for 0x34.
    // ReadBigEndian reverses this.
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = uint8_t(value >> (8 * (sizeof(T) - 1 - i)));
    return Write(bytes, sizeof bytes);
}

ZRIOStatus ZRObjectOutputStream::WriteTag(uint32_t type, uint32_t length)
{
    // The long form has 23 + 8 = 31 bits for the length, so anything larger cannot be stored.
    if (length > 0x7FFFFFFF)
        return kZRIOStatusError;
    // Small tags take one word: type 5 with length 12 is 0x00000C05. The length limit keeps the
    // top bit clear, which is how ReadTag tells the two forms apart.
    if (type < 256 && length <= 0x7FFFFF)
        return WriteUInt32(type | length << 8);
    // The top bit announces a second word. Type 0x123 with length 0x800001 becomes 0x80000123 and
    // 0x01000001.
    ZRIOStatus status = WriteUInt32(0x80000000 | (type & 0xFF) | (length & 0x7FFFFF) << 8);
    if (status != kZRIOStatusNormal)
        return status;
    return WriteUInt32((type >> 8) | (length >> 23) << 24);
}

ZRIOStatus ZRObjectOutputStream::WriteUInt8(uint8_t value)
{
    return WriteBigEndian(value);
}

ZRIOStatus ZRObjectOutputStream::WriteUInt16(uint16_t value)
{
    return WriteBigEndian(value);
}

ZRIOStatus ZRObjectOutputStream::WriteUInt32(uint32_t value)
{
    return WriteBigEndian(value);
}

ZRIOStatus ZRObjectOutputStream::WriteUInt64(uint64_t value)
{
    return WriteBigEndian(value);
}

ZRIOStatus ZRObjectOutputStream::WriteFloat32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteUInt32(bits);
}

ZRIOStatus ZRObjectOutputStream::WriteFloat64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteUInt64(bits);
}

ZRIOStatus ZRObjectOutputStream::WriteString(ZRStringRef string, bool unicode)
{
    // Empty native text is just its terminator. Null native strings end here, so the null test
    // below concerns the unicode form, which writes a zero count.
    if (!unicode && (string == nullptr || ZRStringGetLength(string) == 0))
        return WriteUInt8(0);
    void* bytes;
    size_t count;
    if (string == nullptr)
        return WriteUInt32(0);
    // Native text ends at its zero byte: text holding one would read back cut short, and the rest
    // would be misread as the fields after it.
    uint32_t zero;
    if (!unicode && ZRStringFirstIndexOfChar(string, 0, 0, kZRStringOptionExact, &zero))
        return kZRIOStatusError;
    if (!ZRStringConvertToBytes(string, unicode ? kZRStringEncodingUTF8 : kZRStringEncodingNative, false, &bytes,
                                &count))
        return kZRIOStatusError;
    // The limit leaves room for the terminator within 32 bits and keeps the casts below from
    // cutting the count.
    ZRIOStatus status = count > UINT32_MAX - 1 ? kZRIOStatusError : kZRIOStatusNormal;
    if (status == kZRIOStatusNormal && unicode)
        status = WriteUInt32(uint32_t(count));
    // For "abc" the unicode form is 00 00 00 03 61 62 63 and the native form 61 62 63 00.
    if (status == kZRIOStatusNormal)
        status = Write(bytes, uint32_t(count));
    if (status == kZRIOStatusNormal && !unicode)
        status = WriteUInt8(0);
    ZRMemoryDeallocate(bytes);
    return status;
}

ZRIOStatus ZRObjectOutputStream::WriteName(ZRNameRef name, bool unicode)
{
    return WriteString(ZRNameGetString(name), unicode);
}

ZRIOStatus ZRObjectOutputStream::WriteColor(const ZRColor& color)
{
    // The order red, green, blue must match ReadColor, as nothing in the data names the parts.
    ZRIOStatus status = WriteUInt16(color.red);
    if (status == kZRIOStatusNormal)
        status = WriteUInt16(color.green);
    if (status == kZRIOStatusNormal)
        status = WriteUInt16(color.blue);
    return status;
}

uint32_t ZRObjectStreamMeasureString(ZRObjectOutputStream*, ZRStringRef string, bool unicode)
{
    // The sizes follow the layouts of WriteString: "abc" measures 4 in native form, one byte per
    // character plus the zero byte, and 7 in unicode form with its count.
    if (!unicode)
        return (string == nullptr ? 0 : ZRStringGetLength(string)) + 1;
    if (string == nullptr)
        return 4;
    // UTF-8 length can differ from the character count, so the text is converted just to be
    // measured.
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(string, &bytes, &count))
        return 4;
    ZRMemoryDeallocate(bytes);
    return uint32_t(count) + 4;
}
