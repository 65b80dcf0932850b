// Buffered streams over the extended data block of an object record: a 32-bit byte count on the
// handle, then the block, read and written 16 KiB at a time. Inside the block values are always
// big-endian (whatever ZRswapbytes says) and records carry a tag header that lets a reader skip
// what it does not understand: ReadTag, Mark, read the known fields, Skip(length). Subclasses that
// transform the block (protected stacks) override Fill and Flush. Every call returns a ZRIOStatus;
// reading past the block's end gives kZRIOStatusEOF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

#include "foundation/memory.h"
#include "foundation/types.h"
#include "objects/color.h"
#include "storage/io_handle.h"

constexpr uint32_t kZRObjectStreamBufferSize = 16384;

class ZRObjectInputStream {
public:
    // A reader of the next length bytes of handle; unicode says which string form the block uses.
    ZRObjectInputStream(ZRIOHandle* handle, uint32_t length, bool unicode);
    ZRObjectInputStream(const ZRObjectInputStream&) = delete;
    ZRObjectInputStream& operator=(const ZRObjectInputStream&) = delete;
    virtual ~ZRObjectInputStream();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        void* block;
        return ZRMemoryAllocate(size, &block) ? block : nullptr;
    }
    static void operator delete(void* block) noexcept { ZRMemoryDeallocate(block); }

    // A record header: its type, the length of the record after it, and its own size (4 or 8).
    ZRIOStatus ReadTag(uint32_t* outType, uint32_t* outLength, uint32_t* outHeaderSize);
    ZRIOStatus ReadUInt8(uint8_t* out);
    ZRIOStatus ReadInt8(int8_t* out);
    ZRIOStatus ReadUInt16(uint16_t* out);
    ZRIOStatus ReadInt16(int16_t* out);
    ZRIOStatus ReadUInt32(uint32_t* out);
    ZRIOStatus ReadInt32(int32_t* out);
    ZRIOStatus ReadUInt64(uint64_t* out);
    ZRIOStatus ReadFloat64(double* out);
    // Unicode form: a 32-bit byte count and UTF-8. Native form: bytes up to a zero byte.
    ZRIOStatus ReadString(ZRStringRef* out, bool unicode);
    ZRIOStatus ReadName(ZRNameRef* out, bool unicode);
    // The native form, mapped through the charset table while ZRtranslatecharset is set.
    ZRIOStatus ReadTranslatedString(ZRStringRef* out);
    ZRIOStatus ReadColor(ZRColor* out);
    // count raw bytes; a null buffer skips them.
    ZRIOStatus Read(void* buffer, uint32_t count);
    // Remembers the position; Skip(count) then moves to the mark plus count.
    ZRIOStatus Mark();
    ZRIOStatus Skip(uint32_t count);
    // Takes what remains of the block from the handle, so that it stands just after the block.
    ZRIOStatus Flush();

    bool IsUnicode() const { return m_unicode; }
    // Bytes of the block the stream can still give: consumable, buffered and on the handle. A
    // count read from the block is never believed beyond it.
    uint64_t BytesLeft() const { return uint64_t(m_end - m_position) + (m_fill - m_end) + m_remaining; }

protected:
    // Makes more bytes consumable; kZRIOStatusEOF when the block is used up.
    virtual ZRIOStatus Fill();

    ZRIOHandle* m_handle;
    int32_t m_mark = 0;
    uint8_t* m_buffer = nullptr;
    uint32_t m_position = 0;
    uint32_t m_end = 0;
    uint32_t m_fill = 0;
    uint32_t m_remaining;
    bool m_unicode;

private:
    template <typename T>
    ZRIOStatus ReadBigEndian(T* out);
    ZRIOStatus ReadNative(ZRStringRef* out, bool translate);
};

class ZRObjectOutputStream {
public:
    // A writer onto handle; Valid() is false when the buffer could not be made.
    explicit ZRObjectOutputStream(ZRIOHandle* handle);
    ZRObjectOutputStream(const ZRObjectOutputStream&) = delete;
    ZRObjectOutputStream& operator=(const ZRObjectOutputStream&) = delete;
    virtual ~ZRObjectOutputStream();

    static void* operator new(size_t size, const std::nothrow_t&) noexcept
    {
        void* block;
        return ZRMemoryAllocate(size, &block) ? block : nullptr;
    }
    static void operator delete(void* block) noexcept { ZRMemoryDeallocate(block); }

    bool Valid() const { return m_buffer != nullptr; }

    // A record header for a record of length bytes after it; lengths above 31 bits are an error.
    ZRIOStatus WriteTag(uint32_t type, uint32_t length);
    ZRIOStatus WriteUInt8(uint8_t value);
    ZRIOStatus WriteUInt16(uint16_t value);
    ZRIOStatus WriteUInt32(uint32_t value);
    ZRIOStatus WriteUInt64(uint64_t value);
    ZRIOStatus WriteFloat32(float value);
    ZRIOStatus WriteFloat64(double value);
    // Unicode text goes with its length; native text with a closing zero, so native text that
    // holds a zero character is refused.
    ZRIOStatus WriteString(ZRStringRef string, bool unicode);
    ZRIOStatus WriteName(ZRNameRef name, bool unicode);
    ZRIOStatus WriteColor(const ZRColor& color);
    ZRIOStatus Write(const void* bytes, uint32_t count);
    // Hands the buffered bytes to the handle; the owner flushes with final set after the last write.
    virtual ZRIOStatus Flush(bool final);

protected:
    ZRIOHandle* m_handle;
    uint8_t* m_buffer = nullptr;
    uint32_t m_flushed = 0;
    uint32_t m_fill = 0;

private:
    template <typename T>
    ZRIOStatus WriteBigEndian(T value);
};

// The 32-bit signed reader as a free function.
ZRIOStatus ZRObjectStreamReadInt32(ZRObjectInputStream* stream, int32_t* out);
// The bytes WriteString will produce for the string.
uint32_t ZRObjectStreamMeasureString(ZRObjectOutputStream* stream, ZRStringRef string, bool unicode);
