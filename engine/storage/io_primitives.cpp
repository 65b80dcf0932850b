// The typed primitives of stack files and pickles. Integers go through one swap step each way;
// counted strings through one reader and one writer, whose counts are never believed beyond the
// bytes the handle holds (io_counted.h).
#include "storage/io_primitives.h"

#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "io_counted.h"
#include "runtime/engine.h"
#include "storage/stack_security.h"
#include "storage/text_encoding.h"

// Switches on character translation in ZRIOReadCStringWithLength, which also needs its translate
// argument to be true. The writers here do not consult it.
bool ZRtranslatecharset;

namespace {

// Swapping is its own inverse, so the readers and the writers share this step. With ZRswapbytes
// set, 0x1234 becomes 0x3412 and a second pass restores it.
uint16_t Swapped(uint16_t value)
{
    return ZRswapbytes ? __builtin_bswap16(value) : value;
}

uint32_t Swapped(uint32_t value)
{
    return ZRswapbytes ? __builtin_bswap32(value) : value;
}

// Reads into a local first, so a failed or short read leaves *out as it was.
template <typename T>
ZRIOStatus ReadRaw(T* out, ZRIOHandle* handle)
{
    T value;
    ZRIOStatus status = ZRIORead(&value, sizeof value, handle);
    if (status == kZRIOStatusNormal)
        std::memcpy(out, &value, sizeof value);
    return status;
}

// Writes the value as it lies in memory. Callers that need the file's byte order must pass it
// through Swapped beforehand.
template <typename T>
ZRIOStatus WriteRaw(T value, ZRIOHandle* handle)
{
    return ZRIOWriteBytes(&value, sizeof value, handle);
}

// U is the unsigned type of the same width, which picks the right Swapped overload; T is what the
// caller wants. The sign is restored after the swap, so the word 0xFFFE read as int16_t gives -2.
template <typename T, typename U>
ZRIOStatus ReadSwapped(T* out, ZRIOHandle* handle)
{
    U value;
    ZRIOStatus status = ReadRaw(&value, handle);
    if (status == kZRIOStatusNormal)
        *out = T(Swapped(value));
    return status;
}

// Widens a prefix of 1, 2 or 4 bytes to 32 bits. With any other size it reads nothing and succeeds
// with a count of 0, which callers treat as an empty string. A failed 4-byte read leaves *outCount
// unset, so the status must be checked before the count is used.
ZRIOStatus ReadPrefix(ZRIOHandle* handle, uint32_t prefixSize, uint32_t* outCount)
{
    switch (prefixSize) {
    case 1: {
        // Starts at 0 because it is copied out even when the read fails.
        uint8_t count = 0;
        ZRIOStatus status = ZRIOReadUInt8(&count, handle);
        *outCount = count;
        return status;
    }
    case 2: {
        uint16_t count = 0;
        ZRIOStatus status = ZRIOReadUInt16(&count, handle);
        *outCount = count;
        return status;
    }
    case 4: return ZRIOReadUInt32(outCount, handle);
    default: *outCount = 0; return kZRIOStatusNormal;
    }
}

ZRIOStatus StatusOf(bool succeeded)
{
    return succeeded ? kZRIOStatusNormal : kZRIOStatusError;
}

// A string from the counted bytes of a terminated counted string.
ZRIOStatus ReadCountedAsString(ZRStringRef* out, ZRIOHandle* handle, uint32_t prefixSize, bool translate,
                               ZRStringEncoding encoding)
{
    char* buffer;
    uint32_t length;
    // The buffer comes back null for a stored count of 0, and it is set on success only, so the
    // early return has nothing to free.
    ZRIOStatus status = ZRIOReadCStringWithLength(&buffer, &length, handle, prefixSize, true, translate);
    if (status != kZRIOStatusNormal)
        return status;
    bool made = ZRStringCreateWithBytes(buffer, length, encoding, false, out);
    // The string has been built from the bytes by now, so the buffer is freed whether or not that
    // succeeded.
    ZRMemoryDeallocate(buffer);
    return StatusOf(made);
}

// Writes the string's bytes in an encoding as a terminated counted string.
ZRIOStatus WriteAsCounted(ZRStringRef string, ZRIOHandle* handle, uint32_t prefixSize, ZRStringEncoding encoding)
{
    void* bytes;
    size_t count;
    if (!ZRStringConvertToBytes(string, encoding, false, &bytes, &count))
        return kZRIOStatusError;
    // The count is a size_t and the counted writer takes 32 bits, so a larger one is refused
    // before the cast could cut it down. Both outcomes go on to free the converted bytes.
    ZRIOStatus status = count > UINT32_MAX ? kZRIOStatusError
                                           : ZRIOWriteCountedString(static_cast<const char*>(bytes), uint32_t(count),
                                                                    handle, prefixSize, true);
    ZRMemoryDeallocate(bytes);
    return status;
}

// Takes the outcome of a string read together with its string and holds the string's reference for
// the whole call. The name readers can therefore return this directly, with no release of their
// own on either path.
ZRIOStatus NameFromString(ZRIOStatus status, ZRStringRef string, ZRNameRef* out)
{
    ZRAutoRef<ZRStringRef> held(string);
    if (status != kZRIOStatusNormal)
        return status;
    return StatusOf(ZRNameCreate(held.Get(), out));
}

}  // namespace

ZRIOStatus ZRIOReadUInt8(uint8_t* out, ZRIOHandle* handle)
{
    return ReadRaw(out, handle);
}

ZRIOStatus ZRIOReadInt8(int8_t* out, ZRIOHandle* handle)
{
    return ReadRaw(out, handle);
}

ZRIOStatus ZRIOReadUInt16(uint16_t* out, ZRIOHandle* handle)
{
    return ReadSwapped<uint16_t, uint16_t>(out, handle);
}

ZRIOStatus ZRIOReadInt16(int16_t* out, ZRIOHandle* handle)
{
    return ReadSwapped<int16_t, uint16_t>(out, handle);
}

ZRIOStatus ZRIOReadUInt32(uint32_t* out, ZRIOHandle* handle)
{
    return ReadSwapped<uint32_t, uint32_t>(out, handle);
}

ZRIOStatus ZRIOReadInt32(int32_t* out, ZRIOHandle* handle)
{
    return ReadSwapped<int32_t, uint32_t>(out, handle);
}

ZRIOStatus ZRIOWriteUInt8(uint8_t value, ZRIOHandle* handle)
{
    return WriteRaw(value, handle);
}

ZRIOStatus ZRIOWriteInt8(int8_t value, ZRIOHandle* handle)
{
    return WriteRaw(value, handle);
}

ZRIOStatus ZRIOWriteUInt16(uint16_t value, ZRIOHandle* handle)
{
    return WriteRaw(Swapped(value), handle);
}

ZRIOStatus ZRIOWriteInt16(int16_t value, ZRIOHandle* handle)
{
    return WriteRaw(Swapped(uint16_t(value)), handle);
}

ZRIOStatus ZRIOWriteUInt32(uint32_t value, ZRIOHandle* handle)
{
    return WriteRaw(Swapped(value), handle);
}

ZRIOStatus ZRIOWriteInt32(int32_t value, ZRIOHandle* handle)
{
    return WriteRaw(Swapped(uint32_t(value)), handle);
}

// Goes through ReadRaw, so ZRswapbytes has no effect on floating-point values, here or in their
// writers.
ZRIOStatus ZRIOReadFloat32(float* out, ZRIOHandle* handle)
{
    return ReadRaw(out, handle);
}

ZRIOStatus ZRIOReadFloat64(double* out, ZRIOHandle* handle)
{
    return ReadRaw(out, handle);
}

ZRIOStatus ZRIOWriteFloat32(float value, ZRIOHandle* handle)
{
    return WriteRaw(value, handle);
}

ZRIOStatus ZRIOWriteFloat64(double value, ZRIOHandle* handle)
{
    return WriteRaw(value, handle);
}

// A first word with its top bit clear is the whole value. Otherwise its low 15 bits are the bottom
// of the value and a second word supplies bits 15 to 30. The words 0x86A0 and 0x0003 give 3 *
// 32768 + 1696 = 100000. *out is set on success only.
ZRIOStatus ZRIOReadCompactUInt(uint32_t* out, ZRIOHandle* handle)
{
    uint16_t first, second;
    ZRIOStatus status = ZRIOReadUInt16(&first, handle);
    if (status != kZRIOStatusNormal)
        return status;
    if ((first & 0x8000) == 0) {
        *out = first;
        return kZRIOStatusNormal;
    }
    status = ZRIOReadUInt16(&second, handle);
    if (status == kZRIOStatusNormal)
        *out = uint32_t(second) << 15 | (first & 0x7FFFu);
    return status;
}

// Values up to 0x3FFF take one word and larger ones two, although the reader accepts a single word
// up to 0x7FFF. So 20000 (0x4E20) goes out as 0xCE20 then 0x0000 and reads back unchanged.
ZRIOStatus ZRIOWriteCompactUInt(uint32_t value, ZRIOHandle* handle)
{
    if (value <= 0x3FFF)
        return ZRIOWriteUInt16(uint16_t(value), handle);
    // The second word holds bits 15-30; a value with bit 31 set has no form.
    if (value > 0x7FFFFFFF)
        return kZRIOStatusError;
    // The low part goes first because its top bit is what tells the reader that a second word
    // follows.
    ZRIOStatus status = ZRIOWriteUInt16(uint16_t((value & 0x7FFF) | 0x8000), handle);
    if (status != kZRIOStatusNormal)
        return status;
    return ZRIOWriteUInt16(uint16_t(value >> 15), handle);
}

// Collects the three words in a local, so a read that fails midway does not leave the caller with
// a half-changed colour. The order red, green, blue must match ZRIOWriteColor.
ZRIOStatus ZRIOReadColor(ZRColor* out, ZRIOHandle* handle)
{
    ZRColor color;
    ZRIOStatus status = ZRIOReadUInt16(&color.red, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOReadUInt16(&color.green, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOReadUInt16(&color.blue, handle);
    if (status == kZRIOStatusNormal)
        *out = color;
    return status;
}

// Stops at the first failure; the words written before it stay in the output.
ZRIOStatus ZRIOWriteColor(const ZRColor& color, ZRIOHandle* handle)
{
    ZRIOStatus status = ZRIOWriteUInt16(color.red, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(color.green, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(color.blue, handle);
    return status;
}

// The base of the counted string readers. The prefix counts the terminator when there is one, so
// "abc" is stored as 4 and comes back with length 3. The outputs are set on success only, and the
// buffer is then the caller's to free.
ZRIOStatus ZRIOReadCStringWithLength(char** outBuffer, uint32_t* outLength, ZRIOHandle* handle,
                                     uint32_t prefixSize, bool terminated, bool translate)
{
    uint32_t count;
    ZRIOStatus status = ReadPrefix(handle, prefixSize, &count);
    if (status != kZRIOStatusNormal)
        return status;
    // An empty string is a bare zero prefix with no terminator after it, so nothing more may be
    // read. The caller gets a null buffer, not an empty one.
    if (count == 0) {
        *outBuffer = nullptr;
        *outLength = 0;
        return kZRIOStatusNormal;
    }
    // Cannot wrap, since a count of 0 has already returned. A count of 1 gives length 0 with a
    // real buffer holding one zero byte.
    uint32_t length = terminated ? count - 1 : count;
    // Checks the full count, because the block reader below is given the length without the
    // terminator and would accept a string that is one byte short.
    if (!ZRIOCountFits(handle, count))
        return kZRIOStatusError;
    uint8_t* buffer;
    status = ZRIOReadCountedBlock(handle, length, 1, &buffer);
    if (status != kZRIOStatusNormal)
        return status;
    // The stored terminator is read past, never copied: the text always ends in a zero.
    uint8_t terminator;
    // Read apart from the block because the writer adds it as a plain byte, outside the
    // stack-security block. Its value is not looked at, but reading it leaves the handle at the
    // next item.
    if (terminated && (status = ZRIOReadUInt8(&terminator, handle)) != kZRIOStatusNormal) {
        ZRMemoryDeallocate(buffer);
        return status;
    }
    // Has to follow the block read, which undoes the stack security; the translation works on the
    // plain characters in place.
    if (translate && ZRtranslatecharset)
        ZRCharsetTranslateBuffer(buffer, length);
    *outBuffer = reinterpret_cast<char*>(buffer);
    *outLength = length;
    return kZRIOStatusNormal;
}

// Counterpart of ZRIOReadCStringWithLength. Text too long for a 1- or 2-byte prefix is cut to fit
// and still reports success: 300 terminated characters with a 1-byte prefix store 255, then 254
// characters and the zero. A 4-byte prefix refuses instead of cutting.
ZRIOStatus ZRIOWriteCountedString(const char* chars, uint32_t length, ZRIOHandle* handle, uint32_t prefixSize,
                                  bool terminated)
{
    uint64_t t = terminated ? 1 : 0;
    // Zero length is stored as 0 without counting a terminator, the form the reader expects. The
    // sum is made in 64 bits, so the longest 32-bit length plus one does not wrap to 0.
    uint64_t value = length == 0 ? 0 : length + t;
    ZRIOStatus status;
    switch (prefixSize) {
    case 1:
        value = value > 255 ? 255 : value;
        status = ZRIOWriteUInt8(uint8_t(value), handle);
        break;
    case 2:
        value = value > 65535 ? 65535 : value;
        status = ZRIOWriteUInt16(uint16_t(value), handle);
        break;
    case 4:
        // Fails before anything is written, so the output is left as it was.
        if (value > UINT32_MAX)
            return kZRIOStatusError;
        status = ZRIOWriteUInt32(uint32_t(value), handle);
        break;
    // As in ReadPrefix, an unknown prefix size stands for no data: nothing is written, not even
    // the characters.
    default: return kZRIOStatusNormal;
    }
    if (status != kZRIOStatusNormal || value == 0)
        return status;
    // Taken from the value after cutting, not from the length passed in, so the prefix and the
    // bytes that follow it agree.
    status = ZRStackSecurityWriteBlock(chars, uint32_t(value - t), handle);
    if (status == kZRIOStatusNormal && terminated)
        status = ZRIOWriteUInt8(0, handle);
    return status;
}

// Drops the length, so a caller sees the text end at its first zero byte. An empty string gives
// null.
ZRIOStatus ZRIOReadCString(char** out, ZRIOHandle* handle, uint32_t prefixSize)
{
    uint32_t length;
    return ZRIOReadCStringWithLength(out, &length, handle, prefixSize, true, true);
}

ZRIOStatus ZRIOReadCStringUntranslated(char** out, ZRIOHandle* handle, uint32_t prefixSize)
{
    uint32_t length;
    return ZRIOReadCStringWithLength(out, &length, handle, prefixSize, true, false);
}

// The prefix includes the terminator, so one seek passes the characters and the final zero
// together. Nothing is decoded.
ZRIOStatus ZRIOSkipCString(ZRIOHandle* handle, uint32_t prefixSize)
{
    uint32_t count;
    ZRIOStatus status = ReadPrefix(handle, prefixSize, &count);
    if (status != kZRIOStatusNormal || count == 0)
        return status;
    // Refuses a count beyond the end of a handle of known length instead of passing it to the
    // seek.
    if (!ZRIOCountFits(handle, count))
        return kZRIOStatusError;
    return ZRIOSeekRelative(handle, count);
}

// Null is written the same way as an empty string, as a zero prefix, and so reads back as null.
ZRIOStatus ZRIOWriteCString(const char* text, ZRIOHandle* handle, uint32_t prefixSize)
{
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > UINT32_MAX)
        return kZRIOStatusError;
    return ZRIOWriteCountedString(text, uint32_t(length), handle, prefixSize, true);
}

// Reads without translation, since mapping single bytes would break multi-byte UTF-8 sequences.
ZRIOStatus ZRIOReadUTF8CString(ZRStringRef* out, ZRIOHandle* handle, uint32_t prefixSize)
{
    char* buffer;
    uint32_t length;
    ZRIOStatus status = ZRIOReadCStringWithLength(&buffer, &length, handle, prefixSize, true, false);
    if (status != kZRIOStatusNormal)
        return status;
    // The text stops at its first zero byte, even when the stored count goes further. A null
    // buffer, from a zero count, must not reach strlen.
    size_t text = buffer == nullptr ? 0 : std::strlen(buffer);
    bool made = ZRStringCreateWithBytes(buffer, text, kZRStringEncodingUTF8, false, out);
    ZRMemoryDeallocate(buffer);
    return StatusOf(made);
}

ZRIOStatus ZRIOWriteUTF8CString(ZRStringRef string, ZRIOHandle* handle, uint32_t prefixSize)
{
    return WriteAsCounted(string, handle, prefixSize, kZRStringEncodingUTF8);
}

// The two forms differ in layout as well as encoding. Native text has a prefix of prefixSize bytes
// and a terminator; Unicode text has a compact count, no terminator, and ignores prefixSize. The
// flag must therefore match the one used when writing.
ZRIOStatus ZRIOReadString(ZRStringRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    if (!unicode)
        return ReadCountedAsString(out, handle, prefixSize, true, kZRStringEncodingNative);
    uint32_t count;
    ZRIOStatus status = ZRIOReadCompactUInt(&count, handle);
    if (status != kZRIOStatusNormal)
        return status;
    // The count is in bytes, not characters. A count of 0 is passed on too, so that case also gets
    // its string from this call.
    return ZRStackSecurityReadString(out, count, handle);
}

namespace {

// A surrogate without its pair comes out of UTF-16 as three bytes (0xED, then 0xA0 to 0xBF) that no
// UTF-8 reader accepts, so a file holding one would not open again: it is written as U+FFFD, which
// has as many bytes.
void ReplaceLoneSurrogates(char* bytes, size_t count)
{
    // The bound adds to i instead of subtracting from count, which would wrap for counts below 2.
    // The second byte decides: ED 9F BF is the ordinary U+D7FF and stays, while ED A0 80 becomes
    // EF BF BD. Proper pairs are four-byte sequences in UTF-8 and do not match.
    for (size_t i = 0; i + 2 < count; ++i) {
        if (uint8_t(bytes[i]) == 0xED && uint8_t(bytes[i + 1]) >= 0xA0) {
            bytes[i] = char(0xEF);
            bytes[i + 1] = char(0xBF);
            bytes[i + 2] = char(0xBD);
            i += 2;
        }
    }
}

}  // namespace

// Counterpart of ZRIOReadString, with the same two layouts chosen by the flag.
ZRIOStatus ZRIOWriteString(ZRStringRef string, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    if (!unicode)
        return WriteAsCounted(string, handle, prefixSize, kZRStringEncodingNative);
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(string, &bytes, &count))
        return kZRIOStatusError;
    ReplaceLoneSurrogates(bytes, count);
    // The limit is the largest value the compact form can hold, and it is tested on the full
    // size_t before the cast to 32 bits.
    ZRIOStatus status = count > 0x7FFFFFFF ? kZRIOStatusError : ZRIOWriteCompactUInt(uint32_t(count), handle);
    // An empty string is its count alone, with no block after it.
    if (status == kZRIOStatusNormal && count != 0)
        status = ZRStackSecurityWriteBlock(bytes, uint32_t(count), handle);
    ZRMemoryDeallocate(bytes);
    return status;
}

ZRIOStatus ZRIOReadName(ZRNameRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    // Starts as null because NameFromString receives it even when the read fails without setting
    // it.
    ZRStringRef string = nullptr;
    ZRIOStatus status = ZRIOReadString(&string, handle, unicode, prefixSize);
    return NameFromString(status, string, out);
}

ZRIOStatus ZRIOWriteName(ZRNameRef name, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    return ZRIOWriteString(ZRNameGetString(name), handle, unicode, prefixSize);
}

// Older layout, in which Unicode text also uses the prefix and a terminator. The prefix counts
// bytes: "ab" is four bytes of UTF-16BE plus a one-byte terminator, stored as 5. That text is not
// translated, as a byte-wise mapping would damage its two-byte units.
ZRIOStatus ZRIOReadLegacyString(ZRStringRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    if (unicode)
        return ReadCountedAsString(out, handle, prefixSize, false, kZRStringEncodingUTF16BE);
    return ReadCountedAsString(out, handle, prefixSize, true, kZRStringEncodingNative);
}

// Takes the same encoding choice as ZRIOReadLegacyString; the two must change together or old data
// stops reading back.
ZRIOStatus ZRIOWriteLegacyString(ZRStringRef string, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    return WriteAsCounted(string, handle, prefixSize, unicode ? kZRStringEncodingUTF16BE : kZRStringEncodingNative);
}

// Differs from ZRIOReadName in the string layout alone, so names written by ZRIOWriteLegacyName
// must be read here.
ZRIOStatus ZRIOReadLegacyName(ZRNameRef* out, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    ZRStringRef string = nullptr;
    ZRIOStatus status = ZRIOReadLegacyString(&string, handle, unicode, prefixSize);
    return NameFromString(status, string, out);
}

ZRIOStatus ZRIOWriteLegacyName(ZRNameRef name, ZRIOHandle* handle, bool unicode, uint32_t prefixSize)
{
    return ZRIOWriteLegacyString(ZRNameGetString(name), handle, unicode, prefixSize);
}
