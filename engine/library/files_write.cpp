// Writing units of text to byte streams, and the standard output and error streams of scripts.
// Numbers are laid out little-endian byte by byte here rather than through the typed stream
// primitives, whose byte order follows the stack-file swap setting.
#include "library/files.h"

#include <cmath>
#include <cstring>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/system_file.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "storage/text_encoding.h"

namespace {

constexpr ZRScriptErrorCode kErrorNotANumber = 222;

// The text in the encoding, written whole.
ZRIOStatus WriteText(ZRIOHandle* handle, ZRStringRef text, uint32_t encoding)
{
    if (encoding < kZRTextEncodingNative || encoding > kZRTextEncodingBinary)
        return kZRIOStatusError;
    const ZRStringEncoding target = encoding == kZRTextEncodingBinary
                                        ? kZRStringEncodingNative
                                        : ZRTextEncodingToStringEncoding(encoding);
    void* bytes = nullptr;
    size_t count = 0;
    if (!ZRStringConvertToBytes(text, target, false, &bytes, &count)) {
        ZRErrorReset();
        return kZRIOStatusError;
    }
    // Native text is a byte a character: a character beyond the 16-bit range, two units here,
    // writes one "?".
    if (target == kZRStringEncodingNative && !ZRStringIsNative(text)) {
        const char16_t* units = ZRStringGetCharPtr(text);
        if (units == nullptr) {
            ZRErrorReset();
            ZRMemoryDeallocate(bytes);
            return kZRIOStatusError;
        }
        auto* narrowed = static_cast<char*>(bytes);
        size_t kept = 0;
        for (size_t index = 0; index < count; index++) {
            narrowed[kept++] = narrowed[index];
            if ((units[index] & 0xFC00) == 0xD800 && index + 1 < count && (units[index + 1] & 0xFC00) == 0xDC00)
                index++;
        }
        count = kept;
    }
    ZRIOStatus status = ZRIOWriteBytes(bytes, count, handle);
    ZRMemoryDeallocate(bytes);
    return status;
}

// A real made an integer for a unit: truncated toward zero and held in 64 bits (saturating, NaN
// as 0), so that the unit's own width then wraps it.
int64_t TruncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(value);
}

// The value's bytes for the unit, little-endian, into bytes; their count, or 0 for a unit that is
// not numeric.
uint32_t EncodeNumber(double value, uint32_t unit, uint8_t bytes[8])
{
    uint64_t bits = uint64_t(TruncateToInt64(value));
    // The top half of the unsigned 64-bit range is past every signed value.
    if (unit == kZRReadUnitUInt8 && value >= 9223372036854775808.0)
        bits = value >= 18446744073709551616.0 ? UINT64_MAX : uint64_t(value);
    uint32_t width;
    switch (unit) {
    case kZRReadUnitInt1:
    case kZRReadUnitUInt1:
        width = 1;
        break;
    case kZRReadUnitInt2:
    case kZRReadUnitUInt2:
        width = 2;
        break;
    case kZRReadUnitInt4:
    case kZRReadUnitUInt4:
        width = 4;
        break;
    case kZRReadUnitInt8:
    case kZRReadUnitUInt8:
        width = 8;
        break;
    case kZRReadUnitReal4: {
        float single = float(value);
        uint32_t raw;
        std::memcpy(&raw, &single, 4);
        bits = raw;
        width = 4;
        break;
    }
    case kZRReadUnitReal8:
        std::memcpy(&bits, &value, 8);
        width = 8;
        break;
    default:
        return 0;
    }
    for (uint32_t index = 0; index < width; index++)
        bytes[index] = uint8_t(bits >> (8 * index));
    return width;
}

// The comma-separated numbers of the text, each written as the unit. As with items, empty text
// holds none and a comma at the end begins none.
ZRIOStatus WriteNumbers(ZRExecContext& ctxt, ZRIOHandle* handle, ZRStringRef text, uint32_t unit)
{
    uint8_t probe[8];
    if (EncodeNumber(0, unit, probe) == 0)
        return kZRIOStatusError;
    const uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != u',')
            end++;
        ZRAutoRef<ZRStringRef> item;
        if (!ZRStringCopySubstring(text, ZRRange{start, end - start}, item.Out())) {
            ZRErrorReset();
            return kZRIOStatusError;
        }
        double value = 0;
        if (!ZRTypeConvertStringToReal(item.Get(), &value, false)) {
            ctxt.ThrowError(kErrorNotANumber, item.Get());
            return kZRIOStatusError;
        }
        uint8_t bytes[8];
        const uint32_t count = EncodeNumber(value, unit, bytes);
        if (ZRIOWriteBytes(bytes, count, handle) != kZRIOStatusNormal)
            return kZRIOStatusError;
        start = end + 1;
    }
    return kZRIOStatusNormal;
}

// Writes the units into memory and hands the bytes to the stream.
void WriteToStandardStream(ZRExecContext& ctxt, bool (*getStream)(ZRStreamRef*), ZRStringRef data, uint32_t unit)
{
    ZRIOHandle* buffer = ZRIOHandleCreateMemoryWriter();
    if (buffer == nullptr) {
        ZRErrorReset();
        ZRExecContextSetResultToCString(&ctxt, "error writing file");
        return;
    }
    ZRIOStatus status = ZRFilesWriteUnits(ctxt, buffer, data, unit, kZRTextEncodingNative);
    void* bytes = nullptr;
    uint64_t count = 0;
    if (ZRIOHandleTakeBufferAndClose(buffer, &bytes, &count) != kZRIOStatusNormal)
        status = kZRIOStatusError;
    if (status == kZRIOStatusNormal) {
        ZRAutoRef<ZRStreamRef> stream;
        if (!getStream(stream.Out()) || (count > 0 && !ZRStreamWrite(stream.Get(), bytes, count)))
            status = kZRIOStatusError;
    }
    ZRMemoryDeallocate(bytes);
    ZRErrorReset();
    if (status == kZRIOStatusNormal)
        ZRExecContextClearResult(&ctxt);
    else
        ZRExecContextSetResultToCString(&ctxt, "error writing file");
}

}  // namespace

ZRIOStatus ZRFilesWriteUnits(ZRExecContext& ctxt, ZRIOHandle* handle, ZRStringRef text, uint32_t unit,
                             uint32_t encoding)
{
    switch (unit) {
    case kZRReadUnitChar:
    case kZRReadUnitItem:
    case kZRReadUnitLine:
    case kZRReadUnitWord:
        return WriteText(handle, text, encoding);
    default:
        return WriteNumbers(ctxt, handle, text, unit);
    }
}

void ZRFilesExecWriteToStdout(ZRExecContext& ctxt, ZRStringRef data, uint32_t unit)
{
    WriteToStandardStream(ctxt, ZRSStreamGetStandardOutput, data, unit);
}

void ZRFilesExecWriteToStderr(ZRExecContext& ctxt, ZRStringRef data, uint32_t unit)
{
    WriteToStandardStream(ctxt, ZRSStreamGetStandardError, data, unit);
}
