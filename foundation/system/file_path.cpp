// Paths between their portable form (text) and the form the system takes (UTF-8 bytes), the
// absolute-path test and the current folder. On this system the two forms name the same path: a
// backslash is an ordinary name byte and there are no drive letters or device names. Only text
// that no file name can hold is refused: the empty path, a zero character (it would cut the path
// short) and a lone surrogate (it has no UTF-8 form).
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "system_private.h"

namespace {

// A surrogate written on its own comes out of the UTF-8 conversion as ED A0..BF.
bool HasEncodedSurrogate(const char* bytes, size_t count)
{
    for (size_t i = 0; i + 1 < count; ++i)
        if (uint8_t(bytes[i]) == 0xED && uint8_t(bytes[i + 1]) >= 0xA0)
            return true;
    return false;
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

bool ZRSFilePathToNative(ZRStringRef path, ZRSNativePath* out)
{
    if (ZRStringGetLength(path) == 0)
        return ZRSFileThrowInvalidPath(path);
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(path, &bytes, &count))
        return false;
    if (std::memchr(bytes, 0, count) != nullptr || HasEncodedSurrogate(bytes, count)) {
        ZRMemoryDeallocate(bytes);
        return ZRSFileThrowInvalidPath(path);
    }
    out->Adopt(bytes, count);
    return true;
}

bool ZRSFilePathFromNative(const char* native, size_t length, ZRStringRef* out)
{
    return ZRStringCreateWithBytes(native, length, kZRStringEncodingUTF8, false, out);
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
