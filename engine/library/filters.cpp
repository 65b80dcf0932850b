// The filter functions' bodies over the storage room's coders. The ISO-to-Mac table maps every
// character that ISO-8859-1 and Mac OS Roman share to its place in the other set (the euro sign
// standing in for the currency sign at Mac 0xDB); the other 65 bytes have places of their own.
// The way back is the storage room's charset table. The two are not each other's inverse for the
// control bytes 01-07, 0B and 0C, whose Mac places the unshared ISO characters take.
#include "library/filters.h"

#include <cstdint>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "library/string_encodings.h"
#include "objects/charset.h"
#include "storage/base64.h"
#include "storage/gzip.h"
#include "storage/text_encoding.h"
#include "storage/url_coding.h"
#include "system/text_convert.h"

namespace {

constexpr ZRScriptErrorCode kErrorCompress = 115;
constexpr ZRScriptErrorCode kErrorNotCompressed = 141;
constexpr ZRScriptErrorCode kErrorDecompress = 142;

constexpr uint8_t kIsoToMac[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0xAD, 0xB0,
    0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0x1A, 0xC6, 0xD7, 0xDA, 0xDE, 0xDF,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xF0, 0xF5, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0x01, 0xDC, 0xCE, 0xF9, 0xFA, 0xFB,
    0xFD, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0x02, 0xDD, 0xCF, 0xFE, 0xFF, 0xD9,
    0xCA, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0x03, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0x04, 0xA8, 0xF8,
    0xA1, 0xB1, 0x05, 0x06, 0xAB, 0xB5, 0xA6, 0xE1, 0xFC, 0x07, 0xBC, 0xC8, 0x0B, 0x0C, 0x0E, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0x0F, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0x10, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0x11, 0x12, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0x13, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0x14, 0x15, 0xD8,};

void FailSilently(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

void ThrowAfterReset(ZRExecContext& ctxt, ZRScriptErrorCode code)
{
    ZRErrorReset();
    ctxt.ThrowError(code);
}

void MapBytes(ZRExecContext& ctxt, ZRDataRef data, const uint8_t (&table)[256], ZRDataRef* out)
{
    const uint32_t count = ZRDataGetLength(data);
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    uint8_t* mapped;
    if (!ZRMemoryAllocate(count, reinterpret_cast<void**>(&mapped)))
        return FailSilently(ctxt);
    for (uint32_t i = 0; i < count; ++i)
        mapped[i] = table[bytes[i]];
    if (!ZRDataCreateWithBytesAndRelease(mapped, count, out)) {
        ZRMemoryDeallocate(mapped);
        FailSilently(ctxt);
    }
}

}  // namespace

void ZRFiltersEvalBase64Encode(ZRExecContext& ctxt, ZRDataRef data, ZRStringRef* out)
{
    if (!ZRBase64Encode(data, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalBase64Decode(ZRExecContext& ctxt, ZRStringRef text, ZRDataRef* out)
{
    if (!ZRBase64Decode(text, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalCompress(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out)
{
    if (!ZRGzipCompress(data, out))
        ThrowAfterReset(ctxt, kErrorCompress);
}

void ZRFiltersEvalDecompress(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out)
{
    if (!ZRGzipIsCompressed(data))
        return ThrowAfterReset(ctxt, kErrorNotCompressed);
    if (!ZRGzipDecompress(data, out))
        ThrowAfterReset(ctxt, kErrorDecompress);
}

void ZRFiltersEvalIsoToMac(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out)
{
    MapBytes(ctxt, data, kIsoToMac, out);
}

void ZRFiltersEvalMacToIso(ZRExecContext& ctxt, ZRDataRef data, ZRDataRef* out)
{
    MapBytes(ctxt, data, kZRCharsetMacToIso, out);
}

void ZRFiltersEvalURLEncode(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    if (!ZRFiltersURLEncodeBytes(text, true, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalURLDecode(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef* out)
{
    if (!ZRFiltersURLDecodeBytes(text, true, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalUniEncode(ZRExecContext& ctxt, ZRStringRef text, ZRDataRef* out)
{
    if (!ZRStringEncode(text, kZRStringEncodingUTF16, false, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalUniDecode(ZRExecContext& ctxt, ZRDataRef data, ZRStringRef* out)
{
    if (!ZRStringDecode(data, kZRStringEncodingUTF16, false, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalUniEncodeLanguage(ZRExecContext& ctxt, ZRDataRef data, ZRNameRef language, ZRDataRef* out)
{
    const uint8_t charset = ZRCharsetFromString(ZRNameGetString(language));
    // The UTF-8 decoder drops what it cannot read: bytes missing from the text are a failed
    // conversion, not a result.
    if (charset == kZRCharsetUTF8 && !ZRStringsDecodesWhole(data, kZRStringEncodingUTF8)) {
        FailSilently(ctxt);
        return;
    }
    if (!ZRSystemTextConvert(data, charset, kZRCharsetUnicode, out))
        FailSilently(ctxt);
}

void ZRFiltersEvalUniDecodeLanguage(ZRExecContext& ctxt, ZRDataRef data, ZRNameRef language, ZRDataRef* out)
{
    const uint8_t charset = ZRCharsetFromString(ZRNameGetString(language));
    if (charset != kZRCharsetUTF8) {
        if (!ZRSystemTextConvert(data, kZRCharsetUnicode, charset, out))
            FailSilently(ctxt);
        return;
    }
    // A surrogate without its partner has no UTF-8 form; the coder would write bytes no reader
    // takes back.
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringDecode(data, kZRStringEncodingUTF16, false, text.Out()) || ZRStringsHasLoneSurrogate(text.Get()) ||
        !ZRStringEncode(text.Get(), kZRStringEncodingUTF8, false, out))
        FailSilently(ctxt);
}
