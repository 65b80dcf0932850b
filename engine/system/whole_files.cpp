// Whole-file loads and saves. Files are opened unmapped: another process may shorten a file while
// it is read, and a mapping would then fault instead of reading short.
#include "system/whole_files.h"

#include <utility>

#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "platform/file_handle.h"
#include "storage/io_handle.h"
#include "storage/text_encoding.h"
#include "system/system.h"

namespace {

// The file resolved and opened as kind, or null with the result "can't open file".
ZRIOHandle* Open(ZRStringRef path, ZRPlatformFileOpenKind kind)
{
    ZRAutoRef<ZRStringRef> resolved;
    ZRIOHandle* handle = nullptr;
    if (ZRSecurityCanAccessDisk()) {
        if (ZRSystemResolvePath(path, resolved.Out()))
            handle = ZRFileOpen(resolved.Get(), kind, false, false, 0);
        else
            ZRErrorReset();
    }
    if (handle == nullptr)
        ZRExecContextSetResultToCString(nullptr, "can't open file");
    return handle;
}

// Every byte of the handle, which it closes; null (result "error reading file") on failure. All
// that the file holds is read, whatever size it claims (the system's /proc and /sys files claim 0
// or 4096).
bool ReadAll(ZRIOHandle* handle, ZRDataRef* out)
{
    const bool read = ZRIOReadRemaining(handle, out) == kZRIOStatusNormal;
    handle->Close();
    if (read)
        return true;
    ZRErrorReset();
    ZRExecContextSetResultToCString(nullptr, "error reading file");
    return false;
}

bool WriteAll(ZRIOHandle* handle, const void* bytes, uint64_t count)
{
    bool written = ZRIOWriteBytes(bytes, count, handle) == kZRIOStatusNormal;
    handle->Close();
    if (!written)
        ZRExecContextSetResultToCString(nullptr, "error writing file");
    return written;
}

}  // namespace

bool ZRSystemLoadTextFile(ZRStringRef path, ZRStringRef* out, ZRTextEncoding* encoding)
{
    ZRIOHandle* handle = Open(path, kZRPlatformFileOpenRead);
    ZRAutoRef<ZRDataRef> data;
    if (handle == nullptr || !ReadAll(handle, data.Out()))
        return false;
    const uint8_t* bytes = ZRDataGetBytePtr(data.Get());
    const uint32_t length = ZRDataGetLength(data.Get());
    uint32_t mark = 0;
    const ZRTextEncoding detected = ZRTextDetectEncoding(bytes, length, &mark);
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithBytes(bytes + mark, length - mark, ZRTextEncodingToStringEncoding(detected), false,
                                 text.Out()) ||
        !ZRStringNormalizeLineEndings(text.Get(), kZRLineEndingStyleLineFeed,
                                      kZRLineEndingOptionParagraphSeparators | kZRLineEndingOptionLineSeparators,
                                      out, nullptr)) {
        ZRErrorReset();
        ZRExecContextSetResultToCString(nullptr, "error reading file");
        return false;
    }
    if (encoding != nullptr)
        *encoding = detected;
    ZRExecContextClearResult(nullptr);
    return true;
}

bool ZRSystemLoadBinaryFile(ZRStringRef path, ZRDataRef* out)
{
    ZRIOHandle* handle = Open(path, kZRPlatformFileOpenRead);
    if (handle == nullptr || !ReadAll(handle, out))
        return false;
    ZRExecContextClearResult(nullptr);
    return true;
}

bool ZRSystemSaveTextFile(ZRStringRef path, ZRStringRef text, ZRTextEncoding encoding)
{
    ZRAutoRef<ZRStringRef> converted, marked;
    void* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringNormalizeLineEndings(text, kZRLineEndingStyleCarriageReturnLineFeed, 0, converted.Out(), nullptr))
        return false;
    const ZRStringEncoding stringEncoding = ZRTextEncodingToStringEncoding(encoding);
    if (stringEncoding != kZRStringEncodingNative) {
        // The mark is the character U+FEFF in the file's own encoding.
        if (!ZRStringMutableCopy(converted.Get(), marked.Out()) || !ZRStringPrependChar(marked.Get(), 0xFEFF))
            return false;
        converted = std::move(marked);
    }
    if (!ZRStringConvertToBytes(converted.Get(), stringEncoding, false, &bytes, &count))
        return false;
    ZRIOHandle* handle = Open(path, kZRPlatformFileOpenWrite);
    bool saved = handle != nullptr && WriteAll(handle, bytes, count);
    ZRMemoryDeallocate(bytes);
    if (saved)
        ZRExecContextClearResult(nullptr);
    return saved;
}

bool ZRSystemSaveBinaryFile(ZRStringRef path, ZRDataRef data)
{
    ZRIOHandle* handle = Open(path, kZRPlatformFileOpenWrite);
    return handle != nullptr && WriteAll(handle, ZRDataGetBytePtr(data), ZRDataGetLength(data));
}

void ZRSystemLoadResourceFile(ZRStringRef)
{
    ZRExecContextSetResultToCString(nullptr, "not supported");
}

void ZRSystemSaveResourceFile(ZRStringRef, ZRDataRef)
{
    ZRExecContextSetResultToCString(nullptr, "not supported");
}
