// Paths between their portable form (text) and the form the system takes (bytes), the
// absolute-path test and the current folder. On this system the two forms name the same path: a
// backslash is an ordinary name byte and there are no drive letters or device names.
//
// Names are bytes, not always UTF-8. A byte that is not part of a well-formed UTF-8 sequence
// becomes the lone surrogate U+DC00 + byte in the text and that byte again on the way back, so
// every name the system lists can be used again and two names never read as one. The mapping is
// kept one to one by refusing, as an invalid path, text whose escapes would not read back as
// themselves (escapes that spell valid UTF-8, such as U+DCC3 U+DCA9 for "\xC3\xA9"), as well as
// the empty path, a zero character (it would cut the path short) and any other lone surrogate.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "system_private.h"
#include "utf8_private.h"

namespace {

// Turns each escaped byte (a lone surrogate U+DC80..U+DCFF, written by the UTF-8 conversion as
// ED B2 80 .. ED B3 BF) back into its byte, in place. False for any other encoded surrogate.
bool UnescapeBytes(char* bytes, size_t* count, bool* escaped)
{
    size_t written = 0;
    *escaped = false;
    for (size_t i = 0; i < *count; ++i) {
        uint8_t byte = uint8_t(bytes[i]);
        if (byte == 0xED && i + 2 < *count && uint8_t(bytes[i + 1]) >= 0xA0) {
            uint8_t second = uint8_t(bytes[i + 1]);
            if (second != 0xB2 && second != 0xB3)
                return false;
            bytes[written++] = char((second & 0x01) << 6 | (uint8_t(bytes[i + 2]) & 0x3F) | 0x80);
            i += 2;
            *escaped = true;
            continue;
        }
        bytes[written++] = char(byte);
    }
    bytes[written] = 0;
    *count = written;
    return true;
}

// Whether the bytes read back as the very text they were made from.
bool ReadsBackAs(const char* bytes, size_t count, ZRStringRef path, bool* same)
{
    ZRAutoRef<ZRStringRef> back;
    if (!ZRSFilePathFromNative(bytes, count, back.Out()))
        return false;
    *same = ZRStringIsEqualTo(back.Get(), path, kZRStringOptionExact);
    return true;
}

}  // namespace

ZRSNativePath::~ZRSNativePath()
{
    ZRMemoryDeallocate(m_bytes);
}

void ZRSNativePath::Adopt(char* bytes, size_t length)
{
    ZRMemoryDeallocate(m_bytes);
    m_bytes = bytes;
    m_length = length;
}

char* ZRSNativePath::Release()
{
    m_length = 0;
    return std::exchange(m_bytes, nullptr);
}

bool ZRSFilePathToNative(ZRStringRef path, ZRSNativePath* out)
{
    if (ZRStringGetLength(path) == 0)
        return ZRSFileThrowInvalidPath(path);
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(path, &bytes, &count))
        return false;
    ZRSNativePath native;
    native.Adopt(bytes, count);
    bool escaped = false, same = true;
    if (std::memchr(bytes, 0, count) != nullptr || !UnescapeBytes(bytes, &count, &escaped))
        return ZRSFileThrowInvalidPath(path);
    if (escaped && !ReadsBackAs(bytes, count, path, &same))
        return false;
    if (!same)
        return ZRSFileThrowInvalidPath(path);
    out->Adopt(native.Release(), count);
    return true;
}

bool ZRSFilePathFromNative(const char* native, size_t length, ZRStringRef* out)
{
    if (length > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    // Escaping never makes more units than there are bytes.
    char16_t* units;
    if (!ZRMemoryAllocate((length + 1) * sizeof(char16_t), reinterpret_cast<void**>(&units)))
        return false;
    size_t count = ZRUTF8DecodeEscapingBytes(reinterpret_cast<const uint8_t*>(native), length, units);
    bool made = ZRStringCreateWithChars(units, uint32_t(count), out);
    ZRMemoryDeallocate(units);
    return made;
}

bool ZRSFilePathCopyNativeBytes(ZRStringRef path, char** outBytes)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    *outBytes = native.Release();
    return true;
}

bool ZRSFilePathCreateFromNativeBytes(const char* bytes, size_t length, ZRStringRef* out)
{
    return ZRSFilePathFromNative(bytes, length, out);
}

bool ZRSFilePathIsAbsolute(ZRStringRef path)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    return native.Get()[0] == '/';
}

bool ZRSFileGetCurrentDirectory(ZRStringRef* out)
{
    size_t size = 256;
    for (;;) {
        void* buffer;
        if (!ZRMemoryAllocate(size, &buffer))
            return false;
        if (getcwd(static_cast<char*>(buffer), size) != nullptr) {
            bool made = ZRSFilePathFromNative(static_cast<char*>(buffer), std::strlen(static_cast<char*>(buffer)), out);
            ZRMemoryDeallocate(buffer);
            return made;
        }
        int error = errno;
        ZRMemoryDeallocate(buffer);
        if (error != ERANGE)
            return ZRSFileThrowCError(nullptr, "Failed to get current working directory: %{description}", error);
        size *= 2;
    }
}
