// Fuzz target over text decoding: the first byte picks an encoding (one of the foundation's, or a
// name textDecode knows); the rest is decoded, and the string made is encoded again into every
// form. The byte tables (Mac OS Roman, ISO-8859-1, the old desktop set), byte-order marks and
// UTF-16 data of uniDecode take the same bytes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "library/filters.h"
#include "library/string_encodings.h"
#include "storage/text_encoding.h"
#include "support/fuzz_input.h"

namespace {

// Used both to pick the decoder and as the list of forms to encode into. The pick is taken modulo
// the table's length, so adding or moving an entry changes what the first byte of existing inputs
// selects.
constexpr ZRStringEncoding kEncodings[] = {
    kZRStringEncodingASCII,   kZRStringEncodingNative,  kZRStringEncodingUTF8,    kZRStringEncodingUTF16LE,
    kZRStringEncodingUTF16BE, kZRStringEncodingUTF32LE, kZRStringEncodingUTF32BE, kZRStringEncodingUTF16,
    kZRStringEncodingUTF32,
};

constexpr const char* kNames[] = {"ASCII",    "ISO-8859-1", "MacRoman", "Native",   "UTF-16", "UTF-16BE",
                                  "UTF-16LE", "UTF-32",     "UTF-32BE", "UTF-32LE", "UTF-8",  "CP1252"};

// Every way out of a string; each buffer is freed, each failure forgotten.
void EncodeEverywhere(ZRExecContext& ctxt, ZRStringRef string)
{
    // The result is not checked, as a refusal is a valid outcome; the reference is released before
    // the next encoding.
    for (ZRStringEncoding encoding : kEncodings) {
        ZRAutoRef<ZRDataRef> data;
        ZRStringEncode(string, encoding, false, data.Out());
    }
    // The converters report lengths in two widths, hence both count and size. A buffer is freed
    // only when its call succeeded, and before chars is used again.
    char* chars = nullptr;
    uint32_t count = 0;
    size_t size = 0;
    if (ZRStringConvertToNative(string, &chars, &count))
        ZRMemoryDeallocate(chars);
    if (ZRStringConvertToAscii(string, &chars, &count))
        ZRMemoryDeallocate(chars);
    if (ZRStringConvertToUTF8(string, &chars, &size))
        ZRMemoryDeallocate(chars);
    if (ZRStringConvertToSysString(string, &chars, &size))
        ZRMemoryDeallocate(chars);
    if (ZRStringNormalizeAndConvertToNative(string, &chars, &count))
        ZRMemoryDeallocate(chars);
    char16_t* units = nullptr;
    if (ZRStringConvertToUnicode(string, &units, &count))
        ZRMemoryDeallocate(units);
    uint32_t* points = nullptr;
    if (ZRStringConvertToUTF32(string, &points, &count))
        ZRMemoryDeallocate(points);
    for (const char* name : kNames) {
        ZRAutoRef<ZRStringRef> encodingName;
        ZRAutoRef<ZRDataRef> data;
        if (ZRStringCreateWithCString(name, encodingName.Out()))
            ZRStringsEvalTextEncode(ctxt, encodingName.Get(), string, data.Out());
        // Set back after each name, so that a failure with one encoding does not carry over to the
        // next.
        ctxt.SetStatus(kZRExecStatusNormal);
    }
    ZRErrorReset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    fuzz::Input input(bytes, size);
    uint8_t pick = input.Byte();
    // The data object takes a 32-bit length; without this test the cast below could cut a longer
    // input short.
    if (input.RestSize() > UINT32_MAX)
        return 0;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRDataCreateWithBytes(input.Rest(), uint32_t(input.RestSize()), data.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> string;
    // The lower half of the byte values picks an encoding by constant, the upper half by name: 10
    // % 9 gives entry 1, native, and 130 % 12 gives entry 10, "UTF-8".
    if (pick < 128) {
        ZRStringDecode(data.Get(), kEncodings[pick % std::size(kEncodings)], false, string.Out());
    } else {
        ZRAutoRef<ZRStringRef> name;
        // If the name cannot be made, string stays null and the encoding step below is skipped.
        if (ZRStringCreateWithCString(kNames[pick % std::size(kNames)], name.Out()))
            ZRStringsEvalTextDecode(ctxt, name.Get(), data.Get(), string.Out());
        ctxt.SetStatus(kZRExecStatusNormal);
    }
    if (string.Get() != nullptr)
        EncodeEverywhere(ctxt, string.Get());

    ZRAutoRef<ZRStringRef> unicode;
    // From here on the raw bytes are used, whether or not they decoded above.
    ZRFiltersEvalUniDecode(ctxt, data.Get(), unicode.Out());
    ctxt.SetStatus(kZRExecStatusNormal);
    ZRAutoRef<ZRDataRef> mac, iso;
    ZRFiltersEvalIsoToMac(ctxt, data.Get(), mac.Out());
    ZRFiltersEvalMacToIso(ctxt, data.Get(), iso.Out());
    ctxt.SetStatus(kZRExecStatusNormal);
    uint32_t markLength = 0;
    ZRTextDetectEncoding(input.Rest(), input.RestSize(), &markLength);
    // The translation works on a writable buffer, while libFuzzer's input must not be changed, so
    // it gets a copy.
    std::vector<uint8_t> copy(input.Rest(), input.Rest() + input.RestSize());
    ZRCharsetTranslateBuffer(copy.data(), copy.size());
    // Also empties the script error lists, which would otherwise carry entries over into the next
    // input.
    fuzz::Forget();
    return 0;
}
